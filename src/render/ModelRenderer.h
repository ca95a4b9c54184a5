// Turns one frame of a model into faces of a vertex buffer: animates it,
// transforms every vertex of every mesh, attaches normals, texture
// coordinates and colours, optionally drops or clips each face against the
// view through the polygon renderer, and appends the faces with the current
// blend state and the mesh's material. Lives for one draw call.
#ifndef QUERN_RENDER_MODEL_RENDERER_H
#define QUERN_RENDER_MODEL_RENDERER_H

#include "Prelude.h"

#include "core/math/Matrix4x4.h"
#include "core/math/Vector.h"

class Armature;
class IModel;
class Material;
class Mesh;
class ModelNode;
struct PolygonRenderer;
struct VertexBuffer;

class ModelRenderer {
public:
    // Null for a renderer made over a bare vertex buffer.
    PolygonRenderer* PolyRenderer = nullptr;
    VertexBuffer* Buffer = nullptr;
    // Vertex slots of the buffer: the first of the face being built and the
    // next to write. Slots, not pointers, so that growing the buffer keeps
    // them valid.
    uint32_t FaceVertex = 0;
    uint32_t Vertex = 0;
    Matrix4x4* ModelMatrix = nullptr;
    Matrix4x4* ViewMatrix = nullptr;
    Matrix4x4* ProjectionMatrix = nullptr;
    Matrix4x4* NormalMatrix = nullptr;
    Matrix4x4 MVPMatrix;
    bool DoProjection = false;
    bool ClipFaces = false;
    // Null: the model's base armature.
    Armature* CurrentArmature = nullptr;
    uint32_t DrawMode = 0;
    uint8_t FaceCullMode = 0;
    uint32_t CurrentColor = 0xFFFFFF;  // 0xRRGGBB

    explicit ModelRenderer(PolygonRenderer* polygonRenderer);
    explicit ModelRenderer(VertexBuffer* buffer);

    void Init();
    void SetMatrices(Matrix4x4* model, Matrix4x4* view, Matrix4x4* projection, Matrix4x4* normal);
    // The frame is 24.8.
    void DrawModel(IModel* model, uint16_t animation, uint32_t frame);
    void DrawModelInternal(IModel* model, uint16_t animation, uint32_t frame);
    // The node's subtree, depth first, without native recursion.
    void DrawNode(IModel* model, ModelNode* node, Matrix4x4* parent);
    // The face builder.
    void DrawMesh(IModel* model, Mesh* mesh, Vector3* positions, Vector3* normals, Vector2* uvs, Matrix4x4* matrix);
    // Positions and normals skinned by the skeleton, else the mesh's own.
    void DrawMesh(IModel* model, Mesh* mesh, int32_t skeletonIndex, Matrix4x4* matrix);
    void DrawMesh(IModel* model, Mesh* mesh, uint16_t animation, uint32_t frame, Matrix4x4* matrix);
    // Commits the face whose vertices were just written.
    void AddFace(int count, Material* material);
    // The vertex count of the face to keep after the visibility tests and
    // clipping; 0 drops it.
    int ClipFace(int count);

private:
    void DrawNodeMeshes(IModel* model, ModelNode* node, Matrix4x4* nodeMatrix);
    // Room for a face of count vertices plus what clipping may add.
    void EnsureRoom(int count);
};

#endif
