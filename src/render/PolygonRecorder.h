// The 3D draw slots of a renderer that records draw calls as faces of the
// bound scene or vertex buffer (the OpenGL and the software renderer). Both
// point their polygon renderer at the buffers the same way and differ only in
// what their DrawScene3D expects of the recorded faces, which Configure sets.
#ifndef QUERN_RENDER_POLYGON_RECORDER_H
#define QUERN_RENDER_POLYGON_RECORDER_H

#include "Prelude.h"

#include "render/GraphicsFunctions.h"
#include "render/PolygonRenderer.h"

struct PolygonRecorder {
    PolygonRenderer Polygons;
    // The renderer's own fields, set after the shared ones before each call:
    // the colour of vertices that bring none, projection and clipping, culling.
    void (*Configure)(PolygonRenderer& polygons);

    void DrawPolygon3D(void* data, int count, int flags, Texture* texture, Matrix4x4* model, Matrix4x4* normal);
    void DrawSceneLayer3D(TileLayer* layer, int startX, int startY, int endX, int endY, Matrix4x4* model,
                          Matrix4x4* normal);
    void DrawModel(IModel* model, uint16_t animation, uint32_t frame, Matrix4x4* modelMatrix, Matrix4x4* normal);
    void DrawModelSkinned(IModel* model, uint16_t armature, Matrix4x4* modelMatrix, Matrix4x4* normal);
    // Records the faces of vertex buffer index into the bound scene.
    void DrawVertexBuffer(uint32_t index, Matrix4x4* model, Matrix4x4* normal);

    // Fills the five 3D draw slots with calls on Recorder, one record's own.
    template <PolygonRecorder& Recorder>
    static void FillSlots(GraphicsFunctions& gfx);

private:
    // Points Polygons at the bound vertex buffer or scene; false when there
    // is nothing to record into.
    bool Begin(Matrix4x4* model, Matrix4x4* normal);
};

template <PolygonRecorder& Recorder>
void PolygonRecorder::FillSlots(GraphicsFunctions& gfx) {
    gfx.DrawPolygon3D = [](void* data, int count, int flags, Texture* texture, Matrix4x4* model,
                           Matrix4x4* normal) {
        Recorder.DrawPolygon3D(data, count, flags, texture, model, normal);
    };
    gfx.DrawSceneLayer3D = [](TileLayer* layer, int sx, int sy, int ex, int ey, Matrix4x4* model,
                              Matrix4x4* normal) {
        Recorder.DrawSceneLayer3D(layer, sx, sy, ex, ey, model, normal);
    };
    gfx.DrawModel = [](IModel* model, uint16_t animation, uint32_t frame, Matrix4x4* modelMatrix,
                       Matrix4x4* normal) { Recorder.DrawModel(model, animation, frame, modelMatrix, normal); };
    gfx.DrawModelSkinned = [](IModel* model, uint16_t armature, Matrix4x4* modelMatrix, Matrix4x4* normal) {
        Recorder.DrawModelSkinned(model, armature, modelMatrix, normal);
    };
    gfx.DrawVertexBuffer = [](uint32_t index, Matrix4x4* model, Matrix4x4* normal) {
        Recorder.DrawVertexBuffer(index, model, normal);
    };
}

#endif
