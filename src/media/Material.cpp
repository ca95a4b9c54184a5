#include "Prelude.h"

#include "media/Material.h"

#include <algorithm>

#include "script/Types.h"

std::vector<Material*> Material::List;

Material* Material::Create(char* name) {
    Material* material = new Material();
    material->Name = name;
    material->Object = NewMaterial(material);
    List.push_back(material);
    return material;
}

void Material::Remove(Material* material) {
    auto it = std::find(List.begin(), List.end(), material);
    if (it != List.end())
        List.erase(it);
}
