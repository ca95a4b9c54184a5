// Turning an animation and a 24.8 frame into geometry: blended frames of
// vertex-animated meshes, node transforms from channels of keys, and the
// skinning of every skeleton of an armature in 16.16 fixed point.
#include "Prelude.h"

#include <cmath>
#include <cstring>

#include "core/hash/HashMap.h"
#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "media/Armature.h"
#include "media/IModel.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelNode.h"

namespace {

// Wrapping 64-bit arithmetic, as Vector's: overflow of damaged data wraps.
int64_t Add64(int64_t a, int64_t b) {
    // The arithmetic goes through unsigned types, so overflow wraps instead of being undefined.
    return (int64_t)((uint64_t)a + (uint64_t)b);
}

int64_t FixedMul(int64_t a, int64_t b) {
    // The 64-bit product wraps, and the division truncates toward zero. Example: 1.5 (98304) times
    // 2.0 (131072) gives 12884901888, and dividing by 65536 gives 196608, which is 3.0.
    return (int64_t)((uint64_t)a * (uint64_t)b) / 65536;
}

// ==== frame selection ================================================================================

// The stored frame of the k-th step of an animation, always one that the
// mesh holds.
struct FramePair {
    uint32_t Current;
    uint32_t Next;
};

// The caller makes sure FrameCount is at least 1. Without an animation every stored frame loops
// from 0.
FramePair SelectFrames(const Mesh* mesh, const ModelAnim* animation, uint32_t key) {
    uint32_t stored = (uint32_t)mesh->FrameCount;
    uint32_t span = stored;
    uint32_t start = 0;
    if (animation) {
        // A Length up to the stored count is kept, and a larger one wraps. Example: stored 10,
        // StartFrame 8, Length 4: key 5 gives step 1, so frames 9 and 0; key 3 gives frame 1 and
        // then wraps back to 8.
        span = animation->Length % (stored + 1);
        start = animation->StartFrame;
    }
    // A zero span becomes one step, so Current and Next are both the start frame.
    if (span == 0)
        span = 1;
    uint32_t k = key % span;
    return {(uint32_t)(((uint64_t)start + k) % stored), (uint32_t)(((uint64_t)start + (k + 1) % span) % stored)};
}

template <typename T>
T* FrameOf(T* buffer, const Mesh* mesh, uint32_t frame) {
    // Buffers are laid out frame by frame, VertexCount entries each; a null buffer stays null.
    return buffer ? buffer + (size_t)frame * (size_t)mesh->VertexCount : nullptr;
}

bool AllocateBlendBuffers(Mesh* mesh) {
    // At least one entry is allocated, so an empty mesh still gets a buffer. The buffers stay on
    // the mesh and are reused by later calls.
    size_t count = mesh->VertexCount > 0 ? (size_t)mesh->VertexCount : 1;
    if (!mesh->InterpolatedPositions)
        mesh->InterpolatedPositions =
            (Vector3*)Memory::TrackedMalloc("Mesh::InterpolatedPositions", count * sizeof(Vector3));
    if (mesh->NormalBuffer && !mesh->InterpolatedNormals)
        mesh->InterpolatedNormals =
            (Vector3*)Memory::TrackedMalloc("Mesh::InterpolatedNormals", count * sizeof(Vector3));
    // Fails if either needed allocation gave null; normals are needed only when the mesh has them.
    return mesh->InterpolatedPositions && (!mesh->NormalBuffer || mesh->InterpolatedNormals);
}

void Blend(Vector3* out, const Vector3* a, const Vector3* b, int32_t count, int64_t t) {
    for (int32_t i = 0; i < count; i++)
        out[i] = Vector::Interpolate(a[i], b[i], t);
}

// ==== channels =======================================================================================

const Vector3 ZeroPosition = {0, 0, 0};
// 65536 is 1.0 in 16.16, and the identity rotation has W = 1.
const Vector3 UnitScale = {65536, 65536, 65536};
const Vector4 IdentityRotation = {0, 0, 0, 65536};

// Key k of a kind, wrapping around its count; with no keys of that kind the
// neutral value stands in.
template <typename Key, typename Value>
Value KeyAt(const std::vector<Key>& keys, uint32_t count, uint32_t k, Value neutral) {
    if (count == 0 || keys.empty())
        return neutral;
    // The stored count and the vector's size can differ, and the smaller one wins. Example: count
    // 4, k 5 gives key 1.
    if (count > keys.size())
        count = (uint32_t)keys.size();
    return keys[k % count].Value;
}

int64_t Scale16(int64_t value) {
    // The shift is done on the unsigned value, so negative components shift without undefined
    // behaviour.
    return (int64_t)((uint64_t)value << 16);
}

Vector4 BlendRotation(Vector4 q0, Vector4 q1, int64_t t) {
    // Flipping q0 when the dot product is negative makes the blend take the shorter way round,
    // since q and -q are the same rotation.
    if (Vector::DotProduct(q0, q1) < 0)
        q0 = {-q0.X, -q0.Y, -q0.Z, -q0.W};
    Vector4 q = Vector::Interpolate(q0, q1, t);
    int64_t length = Vector::Length(q);
    if (length == 0)
        return IdentityRotation;
    // The components are shifted up 16 bits before the division by the length, so the unit result
    // stays in 16.16; a zero length returns the identity instead of dividing by zero.
    return {Scale16(q.X) / length, Scale16(q.Y) / length, Scale16(q.Z) / length, Scale16(q.W) / length};
}

float ToFloat(int64_t value) {
    return (float)((double)value / 65536.0);
}

// Rotation, then each row scaled by its axis's scale, then the position.
void ComposeTransform(Matrix4x4* out, Vector3 position, Vector4 rotation, Vector3 scale) {
    float x = ToFloat(rotation.X), y = ToFloat(rotation.Y), z = ToFloat(rotation.Z), w = ToFloat(rotation.W);
    float sx = ToFloat(scale.X), sy = ToFloat(scale.Y), sz = ToFloat(scale.Z);
    float* m = out->Values;
    // These are the standard terms for turning a quaternion into a rotation matrix, with the
    // translation in elements 3, 7 and 11 as the model uses elsewhere.
    m[0] = sx * (1.0f - 2.0f * (y * y + z * z));
    m[1] = 2.0f * sx * (x * y - z * w);
    m[2] = 2.0f * sx * (x * z + y * w);
    m[3] = ToFloat(position.X);
    m[4] = 2.0f * sy * (x * y + z * w);
    m[5] = sy * (1.0f - 2.0f * (x * x + z * z));
    m[6] = 2.0f * sy * (y * z - x * w);
    m[7] = ToFloat(position.Y);
    m[8] = 2.0f * sz * (x * z - y * w);
    m[9] = 2.0f * sz * (y * z + x * w);
    m[10] = sz * (1.0f - 2.0f * (x * x + y * y));
    m[11] = ToFloat(position.Z);
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

// ==== skinning =======================================================================================

// A matrix in 16.16, converted once per bone: row i is Values[4i..4i+3].
struct FixedMatrix {
    // Only the top three rows are kept; the bottom row is taken to be 0 0 0 1 and is never read.
    int64_t M[12];

    explicit FixedMatrix(const Matrix4x4* m) {
        for (int k = 0; k < 12; k++)
            M[k] = Math::ToInt64(m->Values[k] * 65536.0);
    }
    // The affine transform, as Vector::Multiply does it.
    Vector3 Point(Vector3 v) const { return {Row(v, 0, M[3]), Row(v, 4, M[7]), Row(v, 8, M[11])}; }
    // The upper-left 3 x 3 part alone.
    Vector3 Direction(Vector3 v) const { return {Row(v, 0, 0), Row(v, 4, 0), Row(v, 8, 0)}; }
    int64_t Row(Vector3 v, int r, int64_t add) const {
        // The row is dotted with v, then add is put in: the translation for points and 0 for
        // directions.
        return Add64(Add64(FixedMul(v.X, M[r]), FixedMul(v.Y, M[r + 1])), Add64(FixedMul(v.Z, M[r + 2]), add));
    }
};

void Accumulate(Vector3* out, Vector3 value, int64_t fraction) {
    // Adds to what is there, so the outputs must be zeroed first, as SkinSkeleton does.
    out->X = Add64(out->X, FixedMul(value.X, fraction));
    out->Y = Add64(out->Y, FixedMul(value.Y, fraction));
    out->Z = Add64(out->Z, FixedMul(value.Z, fraction));
}

// The global inverse first, then the offset, then the node's transform; a
// bone without a node uses its offset alone.
void UpdateFinalTransform(MeshBone* bone, Matrix4x4* globalInverse) {
    Matrix4x4* source = bone->OffsetMatrix;
    // When the product is written into FinalTransform, source points there so the copy below is
    // skipped. A bone with neither matrix gets the identity.
    if (bone->NodeTransform && bone->OffsetMatrix) {
        Matrix4x4::Multiply(bone->FinalTransform, bone->OffsetMatrix, bone->NodeTransform);
        source = bone->FinalTransform;
    }
    else if (bone->NodeTransform) {
        source = bone->NodeTransform;
    }
    if (!source)
        Matrix4x4::Identity(bone->FinalTransform);
    else if (source != bone->FinalTransform)
        Matrix4x4::Copy(bone->FinalTransform, source);
    if (globalInverse)
        Matrix4x4::Multiply(bone->FinalTransform, globalInverse, bone->FinalTransform);
}

void SkinBone(Skeleton* skeleton, const MeshBone* bone) {
    // Converted once per bone, not once per vertex.
    FixedMatrix final(bone->FinalTransform);
    for (const BoneWeight& weight : bone->Weights) {
        int32_t v = weight.VertexID;
        // Weights that wrap their sum to 0 come only from damaged files.
        if (v < 0 || v >= skeleton->NumVertices || skeleton->VertexWeights[v] == 0)
            continue;
        uint32_t total = skeleton->VertexWeights[v];
        // Turns the weight into a 16.16 share of the vertex's total, so the shares sum to about
        // 1.0 even for weights that are not normalized. Example: weights 30 and 90 out of 120 give
        // 16384 and 49152.
        int64_t fraction = (int64_t)((uint64_t)weight.Weight * 65536) / (int64_t)total;
        Accumulate(&skeleton->SkinnedPositions[v], final.Point(skeleton->BindPositions[v]), fraction);
        if (skeleton->SkinnedNormals)
            Accumulate(&skeleton->SkinnedNormals[v], final.Direction(skeleton->BindNormals[v]), fraction);
    }
}

void SkinSkeleton(Skeleton* skeleton) {
    // Every final transform is brought up to date before any vertex is touched, even when there is
    // nothing to skin.
    for (uint32_t b = 0; b < skeleton->NumBones; b++)
        UpdateFinalTransform(skeleton->Bones[b], skeleton->GlobalInverseMatrix);
    if (!skeleton->SkinnedPositions || skeleton->NumVertices <= 0)
        return;
    size_t bytes = (size_t)skeleton->NumVertices * sizeof(Vector3);
    // Zeroed because SkinBone accumulates; a vertex with no weights stays at the origin.
    memset(skeleton->SkinnedPositions, 0, bytes);
    if (skeleton->SkinnedNormals)
        memset(skeleton->SkinnedNormals, 0, bytes);
    for (uint32_t b = 0; b < skeleton->NumBones; b++)
        SkinBone(skeleton, skeleton->Bones[b]);
}

}  // namespace

// ==== frames =========================================================================================

uint32_t IModel::GetKeyFrame(uint32_t frame) {
    // Example: 0x0305 is key frame 3, 5/255 of the way to the next.
    return frame >> 8;
}

int64_t IModel::GetInBetween(uint32_t frame) {
    // 257.0039367675781 is the float nearest 65536 / 255; 255 gives 65536.
    int64_t t = (int64_t)((double)(frame & 0xFF) * 257.0039367675781);
    return t < 0 ? 0 : t > 65536 ? 65536 : t;
}

void IModel::DoVertexFrameInterpolation(Mesh* mesh, ModelAnim* animation, uint32_t frame, Vector3** positions,
                                        Vector3** normals, Vector2** uvs) {
    *positions = *normals = nullptr;
    *uvs = nullptr;
    if (mesh->FrameCount < 1 || mesh->VertexCount < 0)
        return;
    FramePair pair = SelectFrames(mesh, animation, GetKeyFrame(frame));
    int64_t t = GetInBetween(frame);
    // t reaches 65536 only when the low byte is 255; the next frame is then shown whole. Example:
    // 0x03FF shows the frame after step 3.
    uint32_t shown = t >= 65536 ? pair.Next : pair.Current;
    *uvs = FrameOf(mesh->UVBuffer, mesh, t >= 65536 ? pair.Next : pair.Current);
    // At an exact frame the outputs point into the stored buffers with no copying. Between frames
    // they point at the mesh's blend buffers, which the next call for the same mesh overwrites.
    if (t == 0 || t >= 65536) {
        *positions = FrameOf(mesh->PositionBuffer, mesh, shown);
        *normals = FrameOf(mesh->NormalBuffer, mesh, shown);
        return;
    }
    if (!AllocateBlendBuffers(mesh)) {
        *uvs = nullptr;
        return;
    }
    Blend(mesh->InterpolatedPositions, FrameOf(mesh->PositionBuffer, mesh, pair.Current),
          FrameOf(mesh->PositionBuffer, mesh, pair.Next), mesh->VertexCount, t);
    if (mesh->NormalBuffer)
        Blend(mesh->InterpolatedNormals, FrameOf(mesh->NormalBuffer, mesh, pair.Current),
              FrameOf(mesh->NormalBuffer, mesh, pair.Next), mesh->VertexCount, t);
    *positions = mesh->InterpolatedPositions;
    *normals = mesh->NormalBuffer ? mesh->InterpolatedNormals : nullptr;
}

// ==== node animation =================================================================================

void IModel::UpdateChannel(Matrix4x4* out, NodeAnim* channel, uint32_t frame) {
    uint32_t k = GetKeyFrame(frame);
    int64_t t = GetInBetween(frame);
    // At the end of a step (low byte 255) the next key is taken whole, with no blending.
    if (t >= 65536)
        k++;
    Vector3 position = KeyAt(channel->PositionKeys, channel->NumPositionKeys, k, ZeroPosition);
    Vector4 rotation = KeyAt(channel->RotationKeys, channel->NumRotationKeys, k, IdentityRotation);
    Vector3 scale = KeyAt(channel->ScalingKeys, channel->NumScalingKeys, k, UnitScale);
    // Positions and scales blend linearly, and rotations through BlendRotation; a kind with no
    // keys blends its neutral value with itself.
    if (t > 0 && t < 65536) {
        position = Vector::Interpolate(
            position, KeyAt(channel->PositionKeys, channel->NumPositionKeys, k + 1, ZeroPosition), t);
        scale =
            Vector::Interpolate(scale, KeyAt(channel->ScalingKeys, channel->NumScalingKeys, k + 1, UnitScale), t);
        rotation = BlendRotation(
            rotation, KeyAt(channel->RotationKeys, channel->NumRotationKeys, k + 1, IdentityRotation), t);
    }
    ComposeTransform(out, position, rotation, scale);
}

void IModel::AnimateNode(ModelNode* node, SkeletalAnim* animation, uint32_t frame, Matrix4x4* parent) {
    HashMap<NodeAnim*>* lookup = animation ? animation->NodeLookup : nullptr;
    if (lookup) {
        // A node with no channel, or no name, keeps whatever local transform it had, such as the
        // bind pose or an earlier frame.
        node->Walk([lookup, frame](ModelNode* each) {
            if (!each->Name)
                return;
            NodeAnim* channel = lookup->Get(lookup->Hash(each->Name, (uint32_t)strlen(each->Name)));
            if (channel)
                UpdateChannel(each->TransformMatrix, channel, frame);
        });
    }
    // Runs after every local transform has been set, so the globals come from the new locals.
    node->Transform(parent);
}

void IModel::Pose() {
    if (BaseArmature && BaseArmature->RootNode)
        BaseArmature->RootNode->Transform(nullptr);
}

void IModel::Pose(Armature* armature, SkeletalAnim* animation, uint32_t frame) {
    if (armature && armature->RootNode)
        AnimateNode(armature->RootNode, animation, frame, nullptr);
}

void IModel::Animate(Armature* armature, ModelAnim* animation, uint32_t frame) {
    // A vertex animation has no Skeletal part, so it changes nothing here.
    if (!animation || !animation->Skeletal)
        return;
    if (!armature)
        armature = BaseArmature;
    if (!armature)
        return;
    Pose(armature, animation->Skeletal, frame);
    SkinArmature(armature);
}

void IModel::Animate(uint16_t animation, uint32_t frame) {
    if (Animations.empty())
        return;
    // Example: with 5 animations, index 9 plays animation 4.
    size_t index = animation < Animations.size() ? animation : Animations.size() - 1;
    Animate(BaseArmature, Animations[index], frame);
}

void IModel::SkinArmature(Armature* armature) {
    if (!armature)
        return;
    // Each skeleton is skinned on its own, from its own bones and vertices.
    for (uint32_t s = 0; s < armature->NumSkeletons; s++)
        SkinSkeleton(armature->Skeletons[s]);
}
