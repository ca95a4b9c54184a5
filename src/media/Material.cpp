#include "Prelude.h"

#include "media/Material.h"

#include <algorithm>
#include <string>

#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Image.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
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

namespace {

const char FileScheme[] = "file://";

// Texture names come from model files: a file URL names a file of the game
// data like any other path, and never one outside it.
const char* WithoutFileScheme(const char* path) {
    while (StringUtils::StartsWith(path, FileScheme))
        path += sizeof FileScheme - 1;
    return path;
}

}  // namespace

Image* Material::TryLoadForModel(const char* path, const char* directory) {
    char* joined = directory ? StringUtils::ConcatPaths(directory, path) : nullptr;
    const char* candidate = joined ? joined : path;
    int index = StringUtils::StartsWith(candidate, FileScheme) ? -1 : Scene::LoadImageResource(candidate, 0);
    Memory::Free(joined);
    ResourceType* entry = Scene::GetImageResource(index);
    if (!entry || !entry->AsImage)
        return nullptr;
    entry->AsImage->AddRef();
    return entry->AsImage;
}

Image* Material::LoadForModel(const char* path, const char* directory) {
    path = path ? WithoutFileScheme(path) : nullptr;
    // An empty name would find the folders themselves.
    if (!path || !*path)
        return nullptr;
    std::string name(path);
    const std::string candidates[] = {name, name + ".png", "Textures/" + name, "Textures/" + name + ".png"};
    for (const char* folder : {directory, (const char*)nullptr}) {
        for (const std::string& candidate : candidates) {
            if (Image* image = TryLoadForModel(candidate.c_str(), folder))
                return image;
        }
    }
    return nullptr;
}

Image* Material::LoadForModel(ObjString* path, const char* directory) {
    if (!path)
        return nullptr;
    return LoadForModel(path->Chars, directory);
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
    for (char** name : {&Name, &TextureDiffuseName, &TextureSpecularName, &TextureAmbientName, &TextureEmissiveName}) {
        Memory::Free(*name);
        *name = nullptr;
    }
}
