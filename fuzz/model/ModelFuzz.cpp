// libFuzzer target for the model readers of the engine's own (own "QMDL",
// MD3, RSDK "MDL" and a zero byte), driven as a script's Resources.LoadModel
// runs them. The whole input is the file; one without any of those magics
// is passed over, as it would go to assimp, a library the engine calls
// rather than a reader of its own. Any file must be loaded or refused
// without touching memory outside it, in bounded time and memory, and a
// loaded model must animate and draw into a vertex buffer.
#include "Prelude.h"

#include <cstddef>
#include <cstdint>

#include "core/math/Matrix4x4.h"
#include "FuzzGame.h"
#include "media/IModel.h"
#include "media/MD3Model.h"
#include "media/QuernModel.h"
#include "media/RSDKModel.h"
#include "render/PolygonRenderer.h"
#include "render/VertexBuffer.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"

namespace {

const char* const Path = "Models/Fuzz.bin";

bool HasOwnMagic(const uint8_t* data, size_t size) {
    if (size < 4)
        return false;
    uint32_t magic = (uint32_t)data[0] << 24 | (uint32_t)data[1] << 16 | (uint32_t)data[2] << 8 | data[3];
    return magic == QuernModel::Magic || magic == MD3Model::Magic || magic == RSDKModel::Magic;
}

// The first animations at a key frame and between two, then the model's
// own armature when it has bones.
void Draw(IModel* model) {
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    VertexBuffer buffer(0);
    PolygonRenderer renderer = {};
    renderer.VertexBuf = &buffer;
    renderer.ModelMatrix = renderer.NormalMatrix = &identity;
    renderer.CurrentColor = 0xFFFFFF;
    size_t animations = model->Animations.empty() ? 1 : model->Animations.size();
    for (size_t a = 0; a < animations && a < 4; a++) {
        for (uint32_t frame : {0u, 0x1C0u, 0x7FFFu}) {
            buffer.Clear();
            renderer.DrawModel(model, (uint16_t)a, frame);
        }
    }
    int armature = model->NewArmature();
    if (armature >= 0) {
        buffer.Clear();
        renderer.DrawModelSkinned(model, (uint16_t)armature);
        model->DeleteArmature((uint32_t)armature);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (FuzzGame::Start(), true);
    (void)ready;
    if (!HasOwnMagic(data, size))
        return 0;
    FuzzGame::Put(Path, data, size);
    int index = Scene::LoadModelResource(Path, SCOPE_SCENE);
    ResourceType* entry = index >= 0 ? Scene::ModelList[(size_t)index] : nullptr;
    if (entry && entry->AsModel)
        Draw(entry->AsModel);
    Scene::DisposeInScope(SCOPE_SCENE);
    FuzzGame::Remove(Path);
    return 0;
}
