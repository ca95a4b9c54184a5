/*
 * Keeps a fixed table of 3D scene slots and a growable list of vertex buffers, hands out their
 * indices, and forwards binding and drawing to the active renderer's function table. Buffers for
 * both are made through MakeBuffer and released through FreeBuffer, and a scene's Buffer or a list
 * entry is held here until one of those frees it. CurrentScene3D and CurrentVertexBuffer record
 * the last bound indices, with -1 meaning none. UnloadSceneData frees only items whose unload
 * policy allows it, while DisposeScene3DData frees everything and resets both bindings. Sprite
 * quads are built with 16.16 fixed-point positions and texture coordinates.
 */
#include "Prelude.h"

#include "render/Graphics.h"

#include <utility>

#include "core/math/Math.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "render/View.h"

// A slot is free while Initialized is false, and CreateScene3D takes the lowest free one.
Scene3D Graphics::Scene3Ds[MAX_3D_SCENES];
// A null entry is a free index that CreateVertexBuffer reuses before growing the vector; only
// DisposeScene3DData shrinks it.
std::vector<VertexBuffer*> Graphics::VertexBuffers;
int Graphics::CurrentScene3D = -1;
int Graphics::CurrentVertexBuffer = -1;

namespace {

// Buffers go through the hardware renderer, which may keep its own record
// with them, whichever renderer is active.
VertexBuffer* MakeBuffer(uint32_t capacity) {
    return Graphics::Internal.CreateVertexBuffer(capacity);
}

// Accepts null so callers can pass an empty slot or a scene whose buffer failed to allocate.
void FreeBuffer(VertexBuffer* buffer) {
    if (buffer)
        Graphics::Internal.DeleteVertexBuffer(buffer);
}

// Clearing Buffer after the free keeps a later InitScene3D on this slot from freeing the same
// buffer a second time.
void FreeScene(Scene3D* scene) {
    FreeBuffer(scene->Buffer);
    scene->Buffer = nullptr;
    scene->Initialized = false;
}

// Returns null for an out-of-range index or a free slot, so deleting or clearing such an index
// does nothing.
Scene3D* SceneInUse(uint32_t index) {
    if (index >= MAX_3D_SCENES || !Graphics::Scene3Ds[index].Initialized)
        return nullptr;
    return &Graphics::Scene3Ds[index];
}

}  // namespace

// ==== scene slots ============================================================

int Graphics::CreateScene3D(int unloadPolicy) {
    for (uint32_t i = 0; i < MAX_3D_SCENES; i++) {
        if (Scene3Ds[i].Initialized)
            continue;
        // InitScene3D writes UnloadPolicy = 1 and gives the scene a zero-capacity buffer, so the
        // caller's policy has to be stored after it.
        InitScene3D(i, 0);
        Scene3Ds[i].UnloadPolicy = unloadPolicy;
        return (int)i;
    }
    // Reached only when all MAX_3D_SCENES slots are initialized.
    return -1;
}

// Resets the slot whether or not it is in use; out-of-range indices are ignored.
void Graphics::InitScene3D(uint32_t index, uint32_t capacity) {
    if (index >= MAX_3D_SCENES)
        return;
    Scene3D* scene = &Scene3Ds[index];
    Matrix4x4::Identity(&scene->ViewMatrix);
    // A slot taken again without deletion would otherwise lose its buffer.
    if (scene->Buffer)
        FreeBuffer(scene->Buffer);
    scene->Buffer = MakeBuffer(capacity);
    scene->ClipPolygons = true;
    // A failed MakeBuffer still marks the slot initialized, with a null Buffer, which Clear and
    // FreeScene both check for.
    scene->Initialized = true;
    scene->UnloadPolicy = 1;
    if (scene->Buffer)
        scene->Buffer->Clear();
}

void Graphics::DeleteScene3D(uint32_t index) {
    if (Scene3D* scene = SceneInUse(index))
        FreeScene(scene);
}

void Graphics::ClearScene3D(uint32_t index) {
    Scene3D* scene = SceneInUse(index);
    if (!scene)
        return;
    if (scene->Buffer)
        scene->Buffer->Clear();
    // Empties both the buffer held here and the renderer's own record for this index.
    GfxFunctions->ClearScene3D(index);
}

// Unlike delete and clear, this does not require the slot to be initialized.
void Graphics::BindScene3D(uint32_t index) {
    if (index >= MAX_3D_SCENES)
        return;
    Scene3D* scene = &Scene3Ds[index];
    if (!scene->UseCustomProjection && CurrentView) {
        // The constant is pi/180, turning FOV from degrees to radians (90 becomes about 1.5708).
        // The aspect is the current view's width over height. With a custom projection or no
        // current view, the stored matrix is left unchanged.
        GfxFunctions->MakePerspectiveMatrix(&scene->ProjectionMatrix, scene->FOV * 0.017453292519943295,
                                            scene->NearClippingPlane, scene->FarClippingPlane,
                                            CurrentView->Width / CurrentView->Height);
    }
    GfxFunctions->BindScene3D(index);
    CurrentScene3D = (int)index;
}

void Graphics::DrawScene3D(uint32_t index, uint32_t drawMode) {
    if (index < MAX_3D_SCENES)
        GfxFunctions->DrawScene3D(index, drawMode);
}

// ==== vertex buffers =========================================================

VertexBuffer* GraphicsCreatePlainVertexBuffer(uint32_t maxVertices) {
    return new VertexBuffer(maxVertices);
}

void GraphicsDeletePlainVertexBuffer(void* vertexBuffer) {
    delete (VertexBuffer*)vertexBuffer;
}

// Finds the first null entry. For entries [A, null, B] this gives index 1; with no gap it gives
// size(), which is then appended. The MAX_VERTEX_BUFFERS limit applies to that index.
int Graphics::CreateVertexBuffer(uint32_t capacity, int unloadPolicy) {
    size_t index = 0;
    while (index < VertexBuffers.size() && VertexBuffers[index])
        index++;
    if (index >= MAX_VERTEX_BUFFERS)
        return -1;
    VertexBuffer* buffer = MakeBuffer(capacity);
    if (!buffer)
        return -1;
    buffer->UnloadPolicy = unloadPolicy;
    if (index == VertexBuffers.size())
        VertexBuffers.push_back(buffer);
    else
        VertexBuffers[index] = buffer;
    return (int)index;
}

// The entry is nulled rather than erased, so the indices of later buffers stay valid.
void Graphics::DeleteVertexBuffer(uint32_t index) {
    if (index >= VertexBuffers.size() || !VertexBuffers[index])
        return;
    FreeBuffer(VertexBuffers[index]);
    VertexBuffers[index] = nullptr;
}

// Only the MAX_VERTEX_BUFFERS bound is checked here, not whether the entry exists; an index past
// it unbinds instead.
void Graphics::BindVertexBuffer(uint32_t index) {
    if (index >= MAX_VERTEX_BUFFERS) {
        UnbindVertexBuffer();
        return;
    }
    GfxFunctions->BindVertexBuffer(index);
    CurrentVertexBuffer = (int)index;
}

void Graphics::UnbindVertexBuffer() {
    GfxFunctions->UnbindVertexBuffer();
    CurrentVertexBuffer = -1;
}

// ==== 3D draw calls ==========================================================

void Graphics::DrawPolygon3D(void* data, int vertexCount, int vertexFlags, Texture* texture,
                             Matrix4x4* modelMatrix, Matrix4x4* normalMatrix) {
    GfxFunctions->DrawPolygon3D(data, vertexCount, vertexFlags, texture, modelMatrix, normalMatrix);
}

void Graphics::DrawSceneLayer3D(TileLayer* layer, int startX, int startY, int endX, int endY,
                                Matrix4x4* modelMatrix, Matrix4x4* normalMatrix) {
    GfxFunctions->DrawSceneLayer3D(layer, startX, startY, endX, endY, modelMatrix, normalMatrix);
}

void Graphics::DrawModel(IModel* model, uint16_t animation, uint32_t frame, Matrix4x4* modelMatrix,
                         Matrix4x4* normalMatrix) {
    GfxFunctions->DrawModel(model, animation, frame, modelMatrix, normalMatrix);
}

void Graphics::DrawModelSkinned(IModel* model, uint16_t armature, Matrix4x4* modelMatrix,
                                Matrix4x4* normalMatrix) {
    GfxFunctions->DrawModelSkinned(model, armature, modelMatrix, normalMatrix);
}

void Graphics::DrawVertexBuffer(uint32_t index, Matrix4x4* modelMatrix, Matrix4x4* normalMatrix) {
    GfxFunctions->DrawVertexBuffer(index, modelMatrix, normalMatrix);
}

// ==== unloading ==============================================================

void Graphics::UnloadSceneData() {
    // Taken by reference so that the freed entry can be nulled in place. Buffers go only at policy
    // 0, whereas scenes go at 0 or below.
    for (VertexBuffer*& buffer : VertexBuffers) {
        if (buffer && buffer->UnloadPolicy == 0) {
            FreeBuffer(buffer);
            buffer = nullptr;
        }
    }
    for (Scene3D& scene : Scene3Ds) {
        if (scene.Initialized && scene.UnloadPolicy <= 0)
            FreeScene(&scene);
    }
}

void Graphics::DisposeScene3DData() {
    for (VertexBuffer* buffer : VertexBuffers)
        FreeBuffer(buffer);
    // Emptying the vector makes new buffer indices start again at 0.
    VertexBuffers.clear();
    for (Scene3D& scene : Scene3Ds) {
        if (scene.Initialized)
            FreeScene(&scene);
    }
    CurrentScene3D = -1;
    CurrentVertexBuffer = -1;
}

// ==== sprite quads ===========================================================

void Graphics::MakeSpritePolygon(VertexAttribute quad[4], float x, float y, float z, bool flipX, bool flipY,
                                 float scaleX, float scaleY, Texture* texture, int sx, int sy, int sw, int sh) {
    // The quad extends downward by lowering y, so bottom is below y. Example: x=10, sw=16,
    // scaleX=2 gives right=42; y=10, sh=8, scaleY=1 gives bottom=2.
    float right = x + sw * scaleX;
    float bottom = y - sh * scaleY;
    // Corner order is top-left, top-right, bottom-right, bottom-left, the same order
    // MakeSpritePolygonUVs assigns its coordinates.
    const float corners[4][2] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}};
    for (int i = 0; i < 4; i++) {
        // Script numbers: NaN and values past the int64 range are defined too.
        quad[i].Position = {Math::ToInt64(corners[i][0] * 65536.0), Math::ToInt64(corners[i][1] * 65536.0),
                            Math::ToInt64(z * 65536.0), 0};
        // Sprite quads carry no normal.
        quad[i].Normal = {0, 0, 0, 0};
    }
    MakeSpritePolygonUVs(quad, flipX, flipY, texture, sx, sy, sw, sh);
}

void Graphics::MakeSpritePolygonUVs(VertexAttribute quad[4], bool flipX, bool flipY, Texture* texture, int sx,
                                    int sy, int sw, int sh) {
    // The sums are taken in 64 bits so that sx + sw cannot overflow int. A flip swaps the ends,
    // mirroring the texture read while the corners keep their places.
    int64_t left = sx, right = (int64_t)sx + sw, top = sy, bottom = (int64_t)sy + sh;
    if (flipX)
        std::swap(left, right);
    if (flipY)
        std::swap(top, bottom);
    // A missing or empty texture gives zero coordinates rather than a
    // division by zero.
    int64_t width = texture ? texture->Width : 0;
    int64_t height = texture ? texture->Height : 0;
    // Parts may start left of or above the sheet: multiplied, as shifting a
    // negative number is not defined.
    auto u = [width](int64_t value) { return width ? value * 65536 / width : 0; };
    auto v = [height](int64_t value) { return height ? value * 65536 / height : 0; };
    quad[0].UV = {u(left), v(top)};
    quad[1].UV = {u(right), v(top)};
    quad[2].UV = {u(right), v(bottom)};
    quad[3].UV = {u(left), v(bottom)};
}
