/*
 * Builds the faces of one model frame into a vertex buffer. DrawModel picks the animation and the
 * armature. DrawModelInternal then either walks the armature's node tree (DrawNode, then
 * DrawNodeMeshes) or draws every mesh with vertex-frame interpolation. Every path ends in the
 * DrawMesh overload that takes buffers. That overload writes each face's transformed vertices at
 * the slots FaceVertex and Vertex, past the buffer's committed count; ClipFace trims them, and
 * AddFace commits them by raising VertexCount. Between faces both slots equal Buffer->VertexCount,
 * so a dropped face's vertices are simply overwritten by the next face.
 */
#include "Prelude.h"

#include "render/ModelRenderer.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/ColorUtils.h"
#include "media/Armature.h"
#include "media/IModel.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelNode.h"
#include "render/FixedTransform.h"
#include "render/Graphics.h"
#include "render/PolygonRenderer.h"
#include "render/VertexBuffer.h"

namespace {

// 1.0 in the 16.16 fixed point that positions use here, so Z <= One means Z' at most 1.0.
const int64_t One = 65536;

// A matrix ready for many points: the translation made fixed point once.
struct PreparedMatrix {
    const float* Values;
    int64_t Translation[4];

    // Element 4 * r + 3 is the last entry of row r. Converting these four translations once per
    // matrix spares the conversion for every vertex drawn with it.
    explicit PreparedMatrix(const Matrix4x4* m) : Values(m->Values) {
        for (int r = 0; r < 4; r++)
            Translation[r] = FixedTransform::Constant(m->Values[4 * r + 3]);
    }
    // Output component r applies matrix row r to (x, y, z) and adds that row's prepared
    // translation.
    Vector4 Apply(int64_t x, int64_t y, int64_t z) const {
        return {FixedTransform::Row(Values, 0, Translation[0], x, y, z),
                FixedTransform::Row(Values, 1, Translation[1], x, y, z),
                FixedTransform::Row(Values, 2, Translation[2], x, y, z),
                FixedTransform::Row(Values, 3, Translation[3], x, y, z)};
    }
};

// Every vertex the face builder reads, each buffer null when absent.
struct MeshSource {
    Vector3* Positions;
    Vector3* Normals;
    Vector2* UVs;
    uint32_t* Colors;
};

// A negative material index, or one past the model's materials, gives a null material rather than
// an out-of-bounds read.
Material* MeshMaterial(IModel* model, Mesh* mesh) {
    if (mesh->MaterialIndex < 0 || (size_t)mesh->MaterialIndex >= model->Materials.size())
        return nullptr;
    return model->Materials[(size_t)mesh->MaterialIndex];
}

// The faces of the first frame's geometry cannot be trusted beyond the
// vertices the mesh holds, nor past the longest polygon a face can hold.
bool FaceFits(const int32_t* indices, int count, int32_t vertexCount) {
    // One bad index skips the whole face. For example, with vertexCount 4, a face holding index 4
    // or -2 is rejected.
    for (int i = 0; i < count; i++) {
        if (indices[i] < 0 || indices[i] >= vertexCount)
            return false;
    }
    return true;
}

}  // namespace

// The model renderer writes into the polygon renderer's own VertexBuf. Keeping PolyRenderer lets
// ClipFace clip against its frustum.
ModelRenderer::ModelRenderer(PolygonRenderer* polygonRenderer)
    : PolyRenderer(polygonRenderer), Buffer(polygonRenderer->VertexBuf) {
    Init();
}

// PolyRenderer stays null, so ClipFace can only apply the near-plane rule.
ModelRenderer::ModelRenderer(VertexBuffer* buffer) : Buffer(buffer) {
    Init();
}

void ModelRenderer::Init() {
    // Both slots start at the buffer's current vertex count, so new faces are appended after what
    // it already holds. A null buffer gives 0, and DrawModel returns before using it.
    FaceVertex = Vertex = Buffer ? Buffer->VertexCount : 0;
    ClipFaces = false;
    CurrentArmature = nullptr;
}

// Only the pointers are stored; the matrices must stay alive until drawing ends.
void ModelRenderer::SetMatrices(Matrix4x4* model, Matrix4x4* view, Matrix4x4* projection, Matrix4x4* normal) {
    ModelMatrix = model;
    ViewMatrix = view;
    ProjectionMatrix = projection;
    NormalMatrix = normal;
}

void ModelRenderer::DrawModel(IModel* model, uint16_t animation, uint32_t frame) {
    if (!model || !Buffer)
        return;
    // For example, with 3 animations a request for animation 7 becomes 2. With none, animation is
    // forced to 0 and no posing is done.
    uint16_t count = (uint16_t)model->Animations.size();
    // A skeletal model drawn without a chosen armature poses and draws its base armature.
    if (!model->UseVertexAnimation && !CurrentArmature)
        CurrentArmature = model->BaseArmature;
    if (count == 0)
        animation = 0;
    else {
        if (animation >= count)
            animation = (uint16_t)(count - 1);
        if (!model->UseVertexAnimation)
            model->Animate(CurrentArmature, model->Animations[animation], frame);
    }
    DrawModelInternal(model, animation, frame);
}

void ModelRenderer::DrawModelInternal(IModel* model, uint16_t animation, uint32_t frame) {
    // Computed once per draw. Without projection, the transform uses the model matrix alone.
    if (DoProjection)
        Graphics::CalculateMVPMatrix(&MVPMatrix, ModelMatrix, ViewMatrix, ProjectionMatrix);
    else
        Graphics::CalculateMVPMatrix(&MVPMatrix, ModelMatrix, nullptr, nullptr);
    // Skeletal path: the tree is drawn from the root with an identity parent. A model with no base
    // armature or no root draws nothing.
    if (!model->UseVertexAnimation) {
        if (model->BaseArmature && model->BaseArmature->RootNode) {
            Matrix4x4 identity;
            Matrix4x4::Identity(&identity);
            DrawNode(model, model->BaseArmature->RootNode, &identity);
        }
        return;
    }
    // Vertex-animated path: every mesh uses the plain MVP matrix.
    for (Mesh* mesh : model->Meshes)
        DrawMesh(model, mesh, animation, frame, &MVPMatrix);
}

void ModelRenderer::DrawNode(IModel* model, ModelNode* node, Matrix4x4* parent) {
    // Trees come from model files: the walk keeps its own stack.
    std::vector<std::pair<ModelNode*, Matrix4x4>> pending;
    // Each stack entry carries the matrix accumulated by its parent, so no node needs a pointer
    // back up the tree.
    pending.push_back({node, *parent});
    while (!pending.empty()) {
        ModelNode* current = pending.back().first;
        Matrix4x4 nodeMatrix;
        // The parent matrix is read before pop_back, since popping would invalidate the reference
        // to back().
        Matrix4x4::Multiply(&nodeMatrix, current->LocalTransform, &pending.back().second);
        pending.pop_back();
        DrawNodeMeshes(model, current, &nodeMatrix);
        // Children are pushed in reverse, so the first child is popped first. This gives the same
        // preorder a recursive walk would.
        for (size_t i = current->Children.size(); i-- > 0;)
            pending.push_back({current->Children[i], nodeMatrix});
    }
}

// Skinned meshes ignore the node matrix and use MVPMatrix. The others share one matrix combining
// MVP with the node's.
void ModelRenderer::DrawNodeMeshes(IModel* model, ModelNode* node, Matrix4x4* nodeMatrix) {
    Matrix4x4 meshMatrix;
    bool made = false;
    for (Mesh* mesh : node->Meshes) {
        if (mesh->SkeletonIndex >= 0) {
            DrawMesh(model, mesh, mesh->SkeletonIndex, &MVPMatrix);
            continue;
        }
        // This matrix is built lazily, at most once per node, and only if the node has an
        // unskinned mesh.
        if (!made) {
            Graphics::CalculateMVPMatrix(&meshMatrix, ModelMatrix, DoProjection ? ViewMatrix : nullptr,
                                         DoProjection ? ProjectionMatrix : nullptr);
            Matrix4x4::Multiply(&meshMatrix, nodeMatrix, &meshMatrix);
            made = true;
        }
        DrawMesh(model, mesh, mesh->PositionBuffer, mesh->NormalBuffer, mesh->UVBuffer, &meshMatrix);
    }
}

// The skinned buffers are used only when the skeleton exists and covers at least the mesh's
// VertexCount. Otherwise FaceFits could pass indices past their end. Positions and normals each
// fall back to the mesh's own buffer separately.
void ModelRenderer::DrawMesh(IModel* model, Mesh* mesh, int32_t skeletonIndex, Matrix4x4* matrix) {
    Vector3* positions = mesh->PositionBuffer;
    Vector3* normals = mesh->NormalBuffer;
    Armature* armature = CurrentArmature;
    if (armature && skeletonIndex >= 0 && (uint32_t)skeletonIndex < armature->NumSkeletons) {
        Skeleton* skeleton = armature->Skeletons[skeletonIndex];
        if (skeleton && skeleton->NumVertices >= mesh->VertexCount) {
            positions = skeleton->SkinnedPositions ? skeleton->SkinnedPositions : positions;
            normals = skeleton->SkinnedNormals ? skeleton->SkinnedNormals : normals;
        }
    }
    DrawMesh(model, mesh, positions, normals, mesh->UVBuffer, matrix);
}

void ModelRenderer::DrawMesh(IModel* model, Mesh* mesh, uint16_t animation, uint32_t frame, Matrix4x4* matrix) {
    Vector3* positions = mesh->PositionBuffer;
    Vector3* normals = mesh->NormalBuffer;
    Vector2* uvs = mesh->UVBuffer;
    if (model->UseVertexAnimation) {
        // An out-of-range animation passes a null animation. The interpolation may replace any of
        // the three buffers through the pointers.
        ModelAnim* anim = animation < model->Animations.size() ? model->Animations[animation] : nullptr;
        model->DoVertexFrameInterpolation(mesh, anim, frame, &positions, &normals, &uvs);
    }
    DrawMesh(model, mesh, positions, normals, uvs, matrix);
}

void ModelRenderer::DrawMesh(IModel* model, Mesh* mesh, Vector3* positions, Vector3* normals, Vector2* uvs,
                             Matrix4x4* matrix) {
    int faceSize = model->FaceVertexCount;
    // A face must hold 1 to MAX_POLYGON_VERTICES (16) vertices. Meshes without positions or
    // indices draw nothing.
    if (!positions || !mesh->VertexIndexBuffer || faceSize <= 0 || faceSize > MAX_POLYGON_VERTICES)
        return;
    Material* material = MeshMaterial(model, mesh);
    // Any set of attributes draws: what a mesh lacks, its faces go without.
    MeshSource source = {positions, (mesh->VertexFlag & VertexType_Normal) ? normals : nullptr,
                         (mesh->VertexFlag & VertexType_UV) ? uvs : nullptr,
                         (mesh->VertexFlag & VertexType_Color) ? mesh->ColorBuffer : nullptr};
    PreparedMatrix m(matrix);
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    PreparedMatrix n(NormalMatrix ? NormalMatrix : &identity);
    const int32_t* indices = mesh->VertexIndexBuffer;
    // The loop stops at a -1 at a face's start, or when fewer than faceSize indices remain. For
    // example, VertexIndexCount 10 with faceSize 3 draws faces at 0, 3 and 6 and ignores index 9.
    for (int32_t at = 0; at + faceSize <= mesh->VertexIndexCount && indices[at] != -1; at += faceSize) {
        if (!FaceFits(indices + at, faceSize, mesh->VertexCount))
            continue;
        // Room must be made before taking the reference to Buffer->Vertices, because Resize may
        // move the array.
        EnsureRoom(faceSize);
        for (int i = 0; i < faceSize; i++) {
            int32_t index = indices[at + i];
            VertexAttribute& out = Buffer->Vertices[Vertex++];
            const Vector3& p = source.Positions[index];
            out.Position = m.Apply(p.X, p.Y, p.Z);
            if (source.Normals) {
                const Vector3& q = source.Normals[index];
                out.Normal = NormalMatrix ? n.Apply(q.X, q.Y, q.Z) : Vector4{q.X, q.Y, q.Z, 0};
            }
            else
                out.Normal = {0, 0, 0, 0};
            if (source.UVs)
                out.UV = source.UVs[index];
            // Mesh colours are tinted by CurrentColor and kept to 24 bits. Meshes without colours
            // take CurrentColor itself.
            out.Color =
                source.Colors ? ColorUtils::Tint(source.Colors[index], CurrentColor) & 0xFFFFFF : CurrentColor;
        }
        // Only kept vertices become a face.
        int kept = ClipFace(faceSize);
        if (kept > 0)
            AddFace(kept, material);
        // After AddFace this steps past the committed face. After a drop, it rewinds so the next
        // face overwrites the dropped vertices.
        Vertex = FaceVertex = Buffer->VertexCount;
    }
}

void ModelRenderer::EnsureRoom(int count) {
    // Summed in 64 bits so the total cannot wrap. The MAX_CLIP_POINTS extra room lets a clipped
    // polygon, which may have more vertices than the face, be copied back in place.
    uint64_t needed = (uint64_t)Vertex + (uint64_t)count + MAX_CLIP_POINTS;
    if (Buffer->Capacity < needed)
        Buffer->Resize((uint32_t)needed);
}

int ModelRenderer::ClipFace(int count) {
    if (!ClipFaces)
        return count;
    // Rewinds to the face's first vertex, so the tests read the vertices just written.
    Vertex = FaceVertex;
    VertexAttribute* face = Buffer->Vertices + FaceVertex;
    if (!PolygonRenderer::CheckPolygonVisible(face, count))
        return 0;
    if (PolyRenderer && PolyRenderer->ClipPolygons) {
        PolygonClipBuffer clip;
        count = PolyRenderer->ClipPolygon(clip, face, count);
        if (count == 0)
            return 0;
        // The clipped polygon replaces the face in the same slots.
        PolygonRenderer::CopyVertices(clip.Points, face, count);
    }
    else {
        // Unclipped, a vertex at or behind the near plane cannot be
        // projected: the face goes, as the polygon renderer's would.
        for (int i = 0; i < count; i++) {
            if (face[i].Position.Z <= One)
                return 0;
        }
    }
    // Both slots move past the kept vertices.
    FaceVertex = Vertex = FaceVertex + (uint32_t)count;
    return count;
}

void ModelRenderer::AddFace(int count, Material* material) {
    // The face record is zeroed before its fields are set, so nothing is left over from earlier
    // use. Raising VertexCount is what makes the written vertices part of the buffer.
    Buffer->ReserveFaces(Buffer->FaceCount + 1);
    FaceInfo* face = &Buffer->Faces[Buffer->FaceCount];
    memset(face, 0, sizeof *face);
    face->DrawMode = DrawMode;
    face->NumVertices = (uint32_t)count;
    face->CullMode = FaceCullMode;
    face->SetBlendState(Graphics::GetBlendState());
    face->SetMaterial(material);
    Buffer->FaceCount++;
    Buffer->VertexCount += (uint32_t)count;
}
