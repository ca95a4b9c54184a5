// A model material: colours, texture images and the script object that
// stands for it. The renderer keeps every material in Material::List.
#ifndef QUERN_MEDIA_MATERIAL_H
#define QUERN_MEDIA_MATERIAL_H

#include "Prelude.h"

#include <vector>

class Image;
struct ObjMaterial;

class Material {
public:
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

    // The material holds one reference on each image it points to.
    Image* TextureDiffuse = nullptr;
    Image* TextureSpecular = nullptr;
    Image* TextureAmbient = nullptr;
    Image* TextureEmissive = nullptr;

    ObjMaterial* Object = nullptr;

    // Makes a material named name (taken over; may be null) with its script
    // object and appends it to List.
    static Material* Create(char* name);
    // Takes the material out of List without freeing it.
    static void Remove(Material* material);
};

#endif
