// The importer's nodes, bones and node animations.
#include "Prelude.h"

#include <cmath>
#include <cstring>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "media/Armature.h"
#include "media/IModel.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelFixed.h"
#include "media/ModelImporter.h"
#include "media/ModelImporterShared.h"
#include "media/ModelNode.h"

namespace {

// ==== bones ==========================================================================================

// A weight in 16.16: the product truncated, of which the low 32 bits count
// (a NaN or enormous weight gives 0 and is dropped).
int64_t ToWeight(float weight) {
    // 0.5 becomes 32768 and 1.0 becomes 65536. The range test keeps the conversion to int64
    // defined and also turns NaN away. Only the low 32 bits survive, sign-extended, so 40000.0
    // gives 2621440000, which wraps to -1673527296.
    double scaled = (double)weight * 65536.0;
    if (!(scaled > -9.2e18 && scaled < 9.2e18))
        return 0;
    return (int64_t)(int32_t)(uint32_t)(uint64_t)(int64_t)scaled;
}

// A bone without a matching node is kept with only a warning, and its NodeTransform is not set
// here.
void LinkBoneNode(IModel* model, MeshBone* bone, const char* meshName) {
    ModelNode* node = model->BaseArmature->RootNode->Search(bone->Name);
    if (node)
        bone->NodeTransform = node->GlobalTransform;
    else
        LoadingFile::Report(LOG_WARN, "Model importer: In mesh %s: Couldn't find node for bone %s", meshName,
                            bone->Name);
}

// The bone's weights; a weight on a vertex that the mesh lacks is dropped.
void LoadWeights(Skeleton* skeleton, MeshBone* bone, const aiBone* source, const char* meshName) {
    // Checked against the skeleton's vertex count, so VertexWeights, sized from it, is never
    // indexed past its end, and a weight that comes out as 0 is dropped. Each vertex's total sums
    // in 32-bit unsigned arithmetic, so a sum beyond that range wraps.
    unsigned outside = 0;
    for (unsigned i = 0; source->mWeights && i < source->mNumWeights; i++) {
        const aiVertexWeight& weight = source->mWeights[i];
        if (weight.mVertexId >= (unsigned)skeleton->NumVertices) {
            outside++;
            continue;
        }
        int64_t value = ToWeight(weight.mWeight);
        if (value == 0)
            continue;
        bone->Weights.push_back({(int32_t)weight.mVertexId, value});
        skeleton->VertexWeights[weight.mVertexId] += (uint32_t)value;
    }
    if (outside > 0)
        LoadingFile::Report(LOG_WARN,
                            "Model importer: In mesh %s: Bone %s weighs %u vertices the mesh does not have",
                            meshName, bone->Name, outside);
}

// The name is set first because LinkBoneNode searches by it and both that function and LoadWeights
// put it in their warnings.
MeshBone* LoadBone(IModel* model, Skeleton* skeleton, const aiBone* source, const char* meshName) {
    MeshBone* bone = new MeshBone();
    bone->Name = ImporterName(source->mName);
    bone->OffsetMatrix = ImporterMatrix(source->mOffsetMatrix);
    bone->FinalTransform = Matrix4x4::Create();
    LinkBoneNode(model, bone, meshName);
    LoadWeights(skeleton, bone, source, meshName);
    return bone;
}

// ==== animations =====================================================================================

int32_t ClampToInt32(double value) {
    // Truncates toward zero within range: -3.7 gives -3 and 1e10 gives INT32_MAX. Anything at or
    // below -2^31 gives INT32_MIN, and NaN fails the first test and gives 0.
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    return value < 2147483647.0 ? (int32_t)value : INT32_MAX;
}

// Keeps assimp's animation behaviours 1 to 3 (constant, linear, repeat) and maps anything else to
// 0, the default behaviour.
int32_t KnownState(int state) {
    return state >= 1 && state <= 3 ? state : 0;
}

// A null source array gives no keys whatever n says; key times are copied unchanged, in ticks.
void LoadVectorKeys(std::vector<AnimVectorKey>* keys, uint32_t* count, const aiVectorKey* source, unsigned n) {
    *count = source ? n : 0;
    keys->resize(*count);
    for (uint32_t i = 0; i < *count; i++) {
        const aiVector3D& v = source[i].mValue;
        (*keys)[i] = {source[i].mTime, {ToFixed(v.x), ToFixed(v.y), ToFixed(v.z)}};
    }
}

// assimp stores a quaternion as w, x, y, z; the key is written as x, y, z, w.
void LoadRotationKeys(NodeAnim* channel, const aiNodeAnim* source) {
    channel->NumRotationKeys = source->mRotationKeys ? source->mNumRotationKeys : 0;
    channel->RotationKeys.resize(channel->NumRotationKeys);
    for (uint32_t i = 0; i < channel->NumRotationKeys; i++) {
        const aiQuaternion& q = source->mRotationKeys[i].mValue;
        channel->RotationKeys[i] = {source->mRotationKeys[i].mTime,
                                    {ToFixed(q.x), ToFixed(q.y), ToFixed(q.z), ToFixed(q.w)}};
    }
}

NodeAnim* LoadChannel(const aiNodeAnim* source) {
    NodeAnim* channel = new NodeAnim();
    channel->NodeName = ImporterName(source->mNodeName);
    channel->PreState = KnownState(source->mPreState);
    channel->PostState = KnownState(source->mPostState);
    LoadVectorKeys(&channel->PositionKeys, &channel->NumPositionKeys, source->mPositionKeys,
                   source->mNumPositionKeys);
    LoadRotationKeys(channel, source);
    LoadVectorKeys(&channel->ScalingKeys, &channel->NumScalingKeys, source->mScalingKeys, source->mNumScalingKeys);
    return channel;
}

}  // namespace

// Needs MeshIDs filled and model->Meshes loaded, since a node's mesh indices go through MeshIDs.
// An index beyond the table, or one naming a mesh without vertices, is dropped. TransformMatrix
// starts as a copy of the local transform, while GlobalTransform is only allocated here.
ModelNode* MakeImportedNode(IModel* model, ModelNode* parent, const aiNode* source) {
    ModelNode* node = new ModelNode();
    node->Name = ImporterName(source->mName);
    node->Parent = parent;
    node->LocalTransform = ImporterMatrix(source->mTransformation);
    node->TransformMatrix = Matrix4x4::Create();
    Matrix4x4::Copy(node->TransformMatrix, node->LocalTransform);
    node->GlobalTransform = Matrix4x4::Create();
    for (unsigned i = 0; source->mMeshes && i < source->mNumMeshes; i++) {
        unsigned e = source->mMeshes[i];
        if (e < ModelImporter::MeshIDs.size() && ModelImporter::MeshIDs[e] >= 0)
            node->Meshes.push_back(model->Meshes[(size_t)ModelImporter::MeshIDs[e]]);
    }
    return node;
}

// VertexWeights gets one more entry than the mesh has vertices and starts at zero, as LoadWeights
// adds into it. If it cannot be allocated the loop is skipped and the skeleton has no bones. The
// bind positions and normals are the mesh's own buffers, and null bones are skipped. The Bones
// array always has at least one slot.
Skeleton* ModelImporter::LoadBones(IModel* model, Mesh* mesh, aiMesh* source) {
    Skeleton* skeleton = new Skeleton();
    skeleton->NumVertices = mesh->VertexCount;
    skeleton->VertexWeights = (uint32_t*)Memory::TrackedCalloc("Skeleton::VertexWeights",
                                                               (size_t)mesh->VertexCount + 1, sizeof(uint32_t));
    skeleton->BindPositions = mesh->PositionBuffer;
    skeleton->BindNormals = mesh->NormalBuffer;
    skeleton->GlobalInverseMatrix = model->GlobalInverseMatrix;
    std::vector<MeshBone*> bones;
    for (unsigned i = 0; skeleton->VertexWeights && i < source->mNumBones; i++) {
        if (source->mBones[i])
            bones.push_back(LoadBone(model, skeleton, source->mBones[i], mesh->Name));
    }
    skeleton->NumBones = (uint32_t)bones.size();
    skeleton->Bones = new MeshBone*[bones.size() ? bones.size() : 1];
    for (size_t i = 0; i < bones.size(); i++)
        skeleton->Bones[i] = bones[i];
    return skeleton;
}

// mDuration 47.5 at 24 ticks per second gives a Duration of ceil(48.5) = 49 ticks. Length is then
// 49 / 24 * 60 = 122.5, truncated to 122 at 60 per second, and the animation's Length is 49. A
// TicksPerSecond of 0 is taken as 24. Channels are kept in order and looked up by node name.
SkeletalAnim* ModelImporter::LoadAnimation(IModel*, ModelAnim* animation, aiAnimation* source) {
    SkeletalAnim* skeletal = new SkeletalAnim();
    skeletal->ParentAnim = animation;
    skeletal->Duration = std::ceil(source->mDuration + 1.0);
    skeletal->TicksPerSecond = source->mTicksPerSecond != 0.0 ? source->mTicksPerSecond : 24.0;
    skeletal->Length = ClampToInt32(skeletal->Duration / skeletal->TicksPerSecond * 60.0);
    animation->StartFrame = 0;
    animation->Length = (uint32_t)ClampToInt32(skeletal->Duration);
    skeletal->NodeLookup = new HashMap<NodeAnim*>(Murmur::EncryptData, 256);
    for (unsigned i = 0; source->mChannels && i < source->mNumChannels; i++) {
        if (!source->mChannels[i])
            continue;
        NodeAnim* channel = LoadChannel(source->mChannels[i]);
        skeletal->Channels.push_back(channel);
        skeletal->NodeLookup->Put(channel->NodeName, channel);
    }
    return skeletal;
}
