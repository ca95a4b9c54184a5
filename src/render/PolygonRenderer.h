// Turns 3D draw calls into faces of a vertex buffer: transforms the caller's
// vertices into the space the owning renderer wants, drops or clips what
// cannot be seen, and appends the vertices with one FaceInfo per polygon.
// Each renderer owns one and sets its fields before every call.
#ifndef QUERN_RENDER_POLYGON_RENDERER_H
#define QUERN_RENDER_POLYGON_RENDERER_H

#include "Prelude.h"

#include "render/Clipper.h"
#include "render/VertexBuffer.h"

class Armature;
class IModel;
class Matrix4x4;
class TileLayer;
struct Scene3D;
struct Texture;

enum {
    // Bits of the vertex flags of DrawPolygon3D.
    VertexFlag_Normals = 1,
    VertexFlag_UVs = 2,
    VertexFlag_Colors = 4,
    // The longest polygon a draw call may bring: what the renderers can
    // hold per face.
    MAX_POLYGON_VERTICES = 16,
};

struct AnimFrame;

struct PolygonRenderer {
    Scene3D* BoundScene;
    // Where faces go; for DrawVertexBuffer the source, the destination then
    // being BoundScene's buffer.
    VertexBuffer* VertexBuf;
    Matrix4x4* ModelMatrix;
    Matrix4x4* NormalMatrix;
    Matrix4x4* ViewMatrix;
    Matrix4x4* ProjectionMatrix;
    uint32_t DrawMode;
    uint8_t FaceCullMode;
    uint32_t CurrentColor;  // 0xRRGGBB of vertices that bring none
    // Transform by model, view and projection; else by the model alone.
    bool DoProjection;
    // Run the visibility tests and the near-plane rule.
    bool DoClipping;
    // Clip against the frustum planes instead of dropping what nears them.
    bool ClipPolygons;
    int NumFrustumPlanes;
    struct Frustum Frustum[2];

    // Points the renderer at the bound vertex buffer, or else at the bound
    // scene; false when there is nothing to draw into.
    bool SetBuffers();
    void BuildFrustumPlanes(float nearPlane, float farPlane);
    // The clipped vertex count (3..15), else 0.
    int ClipPolygon(PolygonClipBuffer& buffer, VertexAttribute* vertices, int count);
    // False when every vertex lies beyond the same side of the view volume.
    static bool CheckPolygonVisible(VertexAttribute* vertices, int count);
    static void CopyVertices(VertexAttribute* source, VertexAttribute* destination, int count);
    // The sprite frame a global tile index draws and its sheet; null for the
    // empty tile and for indices without a whole frame.
    static const AnimFrame* TileFrame(uint32_t index, Texture** texture);
    // Far to near by Depth.
    static int FaceSortFunction(const void* a, const void* b);

    void DrawPolygon3D(VertexAttribute* vertices, int count, int vertexFlags, Texture* texture);
    void DrawVertexBuffer();
    // Tile coordinates, end exclusive; clamped to the layer.
    void DrawSceneLayer3D(TileLayer* layer, int startX, int startY, int endX, int endY);
    void DrawModel(IModel* model, uint16_t animation, uint32_t frame);
    void DrawModelSkinned(IModel* model, uint16_t armature);

private:
    // Sets up a model renderer on this one and draws the model with it.
    void DrawModelWith(IModel* model, Armature* armature, uint16_t animation, uint32_t frame);
    void MakeMatrix(Matrix4x4* out);
    // Transforms count vertices into the buffer at first; the number with
    // Z' at most 1.0 is returned in nearCount.
    void TransformVertices(VertexBuffer* buffer, uint32_t first, VertexAttribute* vertices, int count, int flags,
                           int& nearCount);
    // Applies the visibility and clipping rules to the polygon at first;
    // the vertex count to keep, 0 to drop it.
    int CullAndClip(VertexBuffer* buffer, uint32_t first, int count, int nearCount, uint32_t spare);
    FaceInfo* AppendFace(VertexBuffer* buffer, int count);
    // Transforms, tests and appends one polygon; false when it was dropped.
    bool AddPolygon(VertexBuffer* buffer, VertexAttribute* vertices, int count, int flags, uint32_t spare);
    // One cell of a tile layer: a quad in the plane y = 0 at (x, z) pixels.
    void DrawTile(const AnimFrame* frame, Texture* texture, uint32_t tile, int64_t x, int64_t z);
};

#endif
