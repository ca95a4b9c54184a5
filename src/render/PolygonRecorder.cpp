/*
 * Each 3D draw slot calls Begin first: it binds the polygon renderer through SetBuffers, takes the
 * draw mode from the bound scene, and stores the model and normal matrices. Then Configure applies
 * the renderer's own settings, and the call is forwarded. A false Begin skips the draw.
 * DrawVertexBuffer binds differently: the indexed vertex buffer is the source, and the current
 * scene's buffer is the destination.
 */
#include "Prelude.h"

#include "render/PolygonRecorder.h"

#include "render/Graphics.h"

bool PolygonRecorder::Begin(Matrix4x4* model, Matrix4x4* normal) {
    PolygonRenderer& p = Polygons;
    if (!p.SetBuffers())
        return false;
    // When drawing into a bare vertex buffer there is no scene, so the mode is 0.
    p.DrawMode = p.BoundScene ? p.BoundScene->DrawMode : 0;
    p.ModelMatrix = model;
    p.NormalMatrix = normal;
    // Configure runs after the shared fields, so it may override them.
    Configure(p);
    return true;
}

void PolygonRecorder::DrawPolygon3D(void* data, int count, int flags, Texture* texture, Matrix4x4* model,
                                    Matrix4x4* normal) {
    if (Begin(model, normal))
        Polygons.DrawPolygon3D((VertexAttribute*)data, count, flags, texture);
}

void PolygonRecorder::DrawSceneLayer3D(TileLayer* layer, int startX, int startY, int endX, int endY,
                                       Matrix4x4* model, Matrix4x4* normal) {
    if (Begin(model, normal))
        Polygons.DrawSceneLayer3D(layer, startX, startY, endX, endY);
}

void PolygonRecorder::DrawModel(IModel* model, uint16_t animation, uint32_t frame, Matrix4x4* modelMatrix,
                                Matrix4x4* normal) {
    if (Begin(modelMatrix, normal))
        Polygons.DrawModel(model, animation, frame);
}

void PolygonRecorder::DrawModelSkinned(IModel* model, uint16_t armature, Matrix4x4* modelMatrix,
                                       Matrix4x4* normal) {
    if (Begin(modelMatrix, normal))
        Polygons.DrawModelSkinned(model, armature);
}

void PolygonRecorder::DrawVertexBuffer(uint32_t index, Matrix4x4* model, Matrix4x4* normal) {
    // Needs a valid, initialized current scene with a buffer and an index inside both the limit
    // and the list. An empty source draws nothing.
    int current = Graphics::CurrentScene3D;
    if (index >= MAX_VERTEX_BUFFERS || current < 0 || current >= MAX_3D_SCENES)
        return;
    Scene3D* scene = &Graphics::Scene3Ds[current];
    if (!scene->Initialized || !scene->Buffer || index >= Graphics::VertexBuffers.size())
        return;
    VertexBuffer* source = Graphics::VertexBuffers[index];
    if (!source || !source->FaceCount || !source->VertexCount)
        return;
    PolygonRenderer& p = Polygons;
    p.BoundScene = scene;
    // VertexBuf holds the source here; PolygonRenderer::DrawVertexBuffer takes the destination
    // from BoundScene.
    p.VertexBuf = source;
    p.ViewMatrix = &scene->ViewMatrix;
    p.ProjectionMatrix = &scene->ProjectionMatrix;
    p.DrawMode = scene->DrawMode;
    p.ModelMatrix = model;
    p.NormalMatrix = normal;
    Configure(p);
    p.DrawVertexBuffer();
}
