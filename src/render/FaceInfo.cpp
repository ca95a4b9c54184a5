/*
 * Fills a face's material from a Material or a bare Texture, turning colours into the 8.8
 * fixed-point FaceMaterial; a null argument only clears UseMaterial and leaves Texture and colours
 * as they were.
 */
#include "Prelude.h"

#include "render/FaceInfo.h"

#include "media/Image.h"
#include "media/Material.h"

namespace {

// Each component is scaled by 256 and truncated, so 1.0 becomes 256 and 0.5 becomes 128.
void ToFixed88(int32_t* out, const float* color) {
    for (int i = 0; i < 4; i++)
        out[i] = (int32_t)(color[i] * 256.0f);
}

}  // namespace

void FaceInfo::SetMaterial(Material* material) {
    if (!material) {
        UseMaterial = false;
        return;
    }
    UseMaterial = true;
    // A material without a diffuse image gives the face a null texture.
    Texture = material->TextureDiffuse ? material->TextureDiffuse->LoadedTexture : nullptr;
    ToFixed88(MaterialInfo.Specular, material->ColorSpecular);
    ToFixed88(MaterialInfo.Ambient, material->ColorAmbient);
    ToFixed88(MaterialInfo.Diffuse, material->ColorDiffuse);
}

void FaceInfo::SetMaterial(struct Texture* texture) {
    if (!texture) {
        UseMaterial = false;
        return;
    }
    UseMaterial = true;
    Texture = texture;
    for (int i = 0; i < 4; i++)
        MaterialInfo.Specular[i] = MaterialInfo.Ambient[i] = MaterialInfo.Diffuse[i] = 256;
}
