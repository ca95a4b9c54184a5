#include "Prelude.h"

#include "media/Material.h"

#include <algorithm>

#include "core/Memory.h"
#include "media/Image.h"
#include "script/Types.h"

std::vector<Material*> Material::List;

Material::~Material() {
    Dispose();
}

Material* Material::Create(char* name) {
    Material* material = new Material(name);
    material->Object = NewMaterial(material);
    List.push_back(material);
    return material;
}

bool Material::Remove(Material* material) {
    auto it = std::find(List.begin(), List.end(), material);
    if (it == List.end())
        return false;
    List.erase(it);
    return true;
}

void Material::ReleaseImage(Image* image) {
    if (image && image->TakeRef())
        delete image;
}

void Material::Dispose() {
    ReleaseImage(TextureDiffuse);
    ReleaseImage(TextureSpecular);
    ReleaseImage(TextureAmbient);
    ReleaseImage(TextureEmissive);
    TextureDiffuse = TextureSpecular = TextureAmbient = TextureEmissive = nullptr;
    Memory::Free(Name);
    Name = nullptr;
}
