// A model material: colours, texture images and the script object that
// stands for it. The renderer keeps every material in Material::List.
//
// A material lives until its script object is collected: the collector
// takes it out of List and deletes it (see ScriptManager::FreeValue).
#ifndef QUERN_MEDIA_MATERIAL_H
#define QUERN_MEDIA_MATERIAL_H

#include "Prelude.h"

#include <vector>

class Image;
struct ObjMaterial;
struct ObjString;

class Material {
public:
    // What a material needs of the script runtime above media, which installs
    // it as it starts (MaterialImpl::Init), as the host installs its fatal
    // exit: making the script object that owns a material, cutting an object
    // loose from a material deleted before it, and finding a texture among
    // the game's images (with a reference of its own; null when none loads).
    // Until then a material gets no script object and finds no texture.
    struct ScriptHooks {
        ObjMaterial* (*NewObject)(Material* material);
        void (*ForgetObject)(ObjMaterial* object);
        Image* (*FindImage)(const char* path);
    };
    static ScriptHooks Hooks;

    static std::vector<Material*> List;

    // Owned by the material; null when it has none.
    char* Name = nullptr;

    float ColorDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ColorSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ColorAmbient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ColorEmissive[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    float Shininess = 0.0f;
    float ShininessStrength = 1.0f;
    float Opacity = 1.0f;

    // Owned paths under which the textures' images are known, or null.
    char* TextureDiffuseName = nullptr;
    char* TextureSpecularName = nullptr;
    char* TextureAmbientName = nullptr;
    char* TextureEmissiveName = nullptr;

    // The material holds one reference on each image it points to.
    Image* TextureDiffuse = nullptr;
    Image* TextureSpecular = nullptr;
    Image* TextureAmbient = nullptr;
    Image* TextureEmissive = nullptr;

    ObjMaterial* Object = nullptr;

    explicit Material(char* name = nullptr) : Name(name) {}
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Makes a material named name (taken over; may be null) with its script
    // object and appends it to List.
    static Material* Create(char* name);
    // Takes the material out of List without freeing it; false when it was
    // not listed.
    static bool Remove(Material* material);
    // Deletes a material that its script object does not own yet (a reader
    // giving up), leaving the object standing for nothing.
    static void Discard(Material* material);
    // Finds a model's texture: path, then path + ".png", then both under
    // "Textures/", first inside directory (when given), then without it.
    // Only the game data is searched: a leading "file://" is dropped, and
    // a path that leaves the Resources folder finds nothing.
    // The image comes with a reference of its own; null when none loads.
    static Image* LoadForModel(const char* path, const char* directory);
    // The same for a script string (defined with the script side's
    // Material class, which has string objects).
    static Image* LoadForModel(ObjString* path, const char* directory);
    // One attempt: path joined to directory (when given) through the
    // game's image list (Hooks.FindImage); a file URL finds nothing.
    static Image* TryLoadForModel(const char* path, const char* directory);
    // Drops the material's reference on an image, deleting the image when
    // that was the last one. Null does nothing.
    static void ReleaseImage(Image* image);
    // Releases the four textures and frees the name and texture names.
    void Dispose();
};

#endif
