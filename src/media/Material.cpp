/*
 * Keeps every created material in List, optionally paired with a script object made through Hooks,
 * and resolves model texture names to images by trying candidate paths through Hooks.FindImage.
 * Create appends and Remove unlists; Discard also cuts the script object loose before deleting.
 * Dispose drops the image references and frees the owned strings, and the destructor calls it.
 */
#include "Prelude.h"

#include "media/Material.h"

#include <algorithm>
#include <string>

#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Image.h"

Material::ScriptHooks Material::Hooks = {};
std::vector<Material*> Material::List;

Material::~Material() {
    Dispose();
}

Material* Material::Create(char* name) {
    Material* material = new Material(name);
    // Without the hook the material keeps a null Object, and Discard then skips ForgetObject.
    if (Hooks.NewObject)
        material->Object = Hooks.NewObject(material);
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

void Material::Discard(Material* material) {
    // The object is told first, so it never keeps pointing at the material deleted below.
    if (material->Object && Hooks.ForgetObject)
        Hooks.ForgetObject(material->Object);
    Remove(material);
    delete material;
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
    Image* image = nullptr;
    // Checked after joining, so a candidate that still begins with the scheme once joined is never
    // looked up.
    if (Hooks.FindImage && !StringUtils::StartsWith(candidate, FileScheme))
        image = Hooks.FindImage(candidate);
    Memory::Free(joined);
    return image;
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

void Material::ReleaseImage(Image* image) {
    if (image && image->TakeRef())
        delete image;
}

void Material::Dispose() {
    ReleaseImage(TextureDiffuse);
    ReleaseImage(TextureSpecular);
    ReleaseImage(TextureAmbient);
    ReleaseImage(TextureEmissive);
    // Nulled so that a later Dispose, such as the destructor's, releases nothing twice.
    TextureDiffuse = TextureSpecular = TextureAmbient = TextureEmissive = nullptr;
    for (char** name : {&Name, &TextureDiffuseName, &TextureSpecularName, &TextureAmbientName, &TextureEmissiveName}) {
        Memory::Free(*name);
        *name = nullptr;
    }
}
