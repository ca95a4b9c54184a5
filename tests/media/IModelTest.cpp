// The model structures and their operations: materials, armature slots,
// vertex-frame selection and blending, and node channels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Armature.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelNode.h"
#include "support/ModelFixture.h"

namespace {

char* Owned(const char* text) {
    return StringUtils::Duplicate(text);
}

class IModelTest : public ModelTest {};

// ==== materials ======================================================================================

TEST_F(IModelTest, MaterialsAreFoundAndNamedByName) {
    IModel model;
    EXPECT_EQ(model.FindMaterial(nullptr), -1);
    EXPECT_EQ(model.FindMaterial("wood"), -1);
    EXPECT_FALSE(model.HasMaterials());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(model.AddUniqueMaterial(Material::Create(Owned("wood"))), i);
    EXPECT_STREQ(model.Materials[0]->Name, "wood");
    EXPECT_STREQ(model.Materials[1]->Name, "wood_copy");
    EXPECT_STREQ(model.Materials[2]->Name, "wood_copy_copy");
    EXPECT_EQ(model.FindMaterial("wood_copy"), 1);
    EXPECT_TRUE(model.HasMaterials());

    Material* replacement = Material::Create(Owned("wood_copy"));
    Material* replaced = model.Materials[1];
    EXPECT_EQ(model.AddMaterial(replacement), 1);
    EXPECT_EQ(model.Materials.size(), 3u);
    EXPECT_EQ(model.Materials[1], replacement);
    model.Materials.push_back(replaced);
    model.DiscardMaterials();
    EXPECT_TRUE(Material::List.empty());
}

// ==== armatures ======================================================================================

TEST_F(IModelTest, ArmatureSlotsStayStable) {
    Place(AssimpModels + "/glTF2/simple_skin/simple_skin.gltf", "skin.gltf");
    IModel* model = LoadModel("skin.gltf");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->NewArmature(), 0);
    EXPECT_EQ(model->NewArmature(), 1);
    Armature* second = model->ArmatureList[1];
    model->DeleteArmature(0);
    EXPECT_EQ(model->ArmatureList[0], nullptr);
    model->DeleteArmature(2);  // one past the end: nothing
    EXPECT_EQ(model->ArmatureList.size(), 2u);
    EXPECT_EQ(model->NewArmature(), 0);
    EXPECT_EQ(model->ArmatureList[1], second);
    // A copy's bones follow its own nodes, not the base's.
    MeshBone* bone = model->ArmatureList[0]->Skeletons[0]->Bones[0];
    ModelNode* node = model->ArmatureList[0]->RootNode->Search(bone->Name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(bone->NodeTransform, node->GlobalTransform);

    IModel vertexModel;
    vertexModel.UseVertexAnimation = true;
    EXPECT_EQ(vertexModel.NewArmature(), -1);
    EXPECT_FALSE(vertexModel.HasBones());
}

// ==== vertex frames ==================================================================================

// A mesh of frames stored frames, each with one vertex at (f, 0, 0) and a
// normal of (0, f, 0).
Mesh* FrameMesh(int frames) {
    Mesh* mesh = new Mesh();
    mesh->VertexCount = 1;
    mesh->FrameCount = frames;
    mesh->VertexFlag = VertexType_Normal | VertexType_UV;
    mesh->AllocateFrames();
    for (int f = 0; f < frames; f++) {
        mesh->PositionBuffer[f] = {f * 65536, 0, 0};
        mesh->NormalBuffer[f] = {0, f * 65536, 0};
        mesh->UVBuffer[f] = {f, f};
    }
    return mesh;
}

// A vertex-animated model of one such mesh.
struct FrameModel {
    IModel Model;
    Mesh* Frames;
    explicit FrameModel(int frames) : Frames(FrameMesh(frames)) { Model.Meshes.push_back(Frames); }
};

void SetRange(ModelAnim* animation, uint32_t start, uint32_t length) {
    animation->StartFrame = start;
    animation->Length = length;
}

// The x of the vertex the frame shows, in frames.
double Shown(IModel& model, Mesh* mesh, ModelAnim* animation, uint32_t frame) {
    Vector3 *positions, *normals;
    Vector2* uvs;
    model.DoVertexFrameInterpolation(mesh, animation, frame, &positions, &normals, &uvs);
    EXPECT_NE(positions, nullptr);
    return positions ? (double)positions[0].X / 65536.0 : -1.0;
}

TEST_F(IModelTest, InBetweenValuesCoverTheWholeStep) {
    const uint32_t frames[] = {0, 1, 128, 254, 255, 0x1234FF};
    const int64_t values[] = {0, 257, 32896, 65278, 65536, 65536};
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(IModel::GetInBetween(frames[i]), values[i]) << frames[i];
    EXPECT_EQ(IModel::GetKeyFrame(0x1234FF), 0x1234u);
}

TEST_F(IModelTest, VertexFramesAreChosenAndBlended) {
    FrameModel frames(4);
    IModel& model = frames.Model;
    Mesh* mesh = frames.Frames;
    ModelAnim all;
    SetRange(&all, 0, 4);

    Vector3 *positions, *normals;
    Vector2* uvs;
    // 0x0180 blends frames 1 and 2 at 32896 / 65536; the coordinates are
    // frame 1's.
    model.DoVertexFrameInterpolation(mesh, &all, 0x0180, &positions, &normals, &uvs);
    EXPECT_EQ(positions, mesh->InterpolatedPositions);
    EXPECT_EQ(positions[0].X, 65536 + 32896);
    EXPECT_EQ(normals[0].Y, 65536 + 32896);
    EXPECT_EQ(uvs, mesh->UVBuffer + 1);
    // 0x03FF: key 3 at t = 65536 shows the next frame, which wraps to 0,
    // straight from the stored buffer.
    model.DoVertexFrameInterpolation(mesh, &all, 0x03FF, &positions, &normals, &uvs);
    EXPECT_EQ(positions, mesh->PositionBuffer);
    EXPECT_EQ(uvs, mesh->UVBuffer);
    EXPECT_EQ(Shown(model, mesh, nullptr, 0x0200), 2.0);
}

TEST_F(IModelTest, AnimationsStayInsideTheStoredFrames) {
    FrameModel frames(4);
    IModel& model = frames.Model;
    Mesh* mesh = frames.Frames;
    // A length past the frames wraps by modulo (frames + 1): 6 % 5 = 1.
    ModelAnim longer;
    SetRange(&longer, 0, 6);
    for (uint32_t key = 0; key < 5; key++)
        EXPECT_EQ(Shown(model, mesh, &longer, key << 8), 0.0) << key;
    ModelAnim none;
    SetRange(&none, 0, 0);
    EXPECT_EQ(Shown(model, mesh, &none, 0x0300), 0.0);
    // Starting at frame 2 for four frames runs 2, 3, 0, 1: never past the
    // last stored frame.
    ModelAnim late;
    SetRange(&late, 2, 4);
    const double expected[] = {2, 3, 0, 1, 2};
    for (uint32_t key = 0; key < 5; key++)
        EXPECT_EQ(Shown(model, mesh, &late, key << 8), expected[key]) << key;
    EXPECT_EQ(Shown(model, mesh, &late, 0x0080), 2.0 + 32896.0 / 65536.0);
    EXPECT_EQ(Shown(model, mesh, &late, 0x0180), 3.0 - 3.0 * 32896.0 / 65536.0);
    // A start far past the frames wraps too.
    ModelAnim far;
    SetRange(&far, 0xFFFFFFF0, 3);
    for (uint32_t key = 0; key < 3; key++)
        EXPECT_EQ(Shown(model, mesh, &far, key << 8), (double)((0xFFFFFFF0ull + key) % 4)) << key;
}

// Two animations of one file play their own ranges.
TEST_F(IModelTest, EachAnimationPlaysItsOwnRange) {
    FrameModel frames(20);
    IModel& model = frames.Model;
    Mesh* mesh = frames.Frames;
    ModelAnim idle, walk;
    SetRange(&idle, 0, 10);
    SetRange(&walk, 10, 5);
    for (uint32_t key = 0; key < 12; key++) {
        EXPECT_EQ(Shown(model, mesh, &idle, key << 8), (double)(key % 10)) << key;
        EXPECT_EQ(Shown(model, mesh, &walk, key << 8), (double)(10 + key % 5)) << key;
    }
}

// ==== node channels ==================================================================================

Vector4 Quaternion(double x, double y, double z, double w) {
    return {(int64_t)(x * 65536), (int64_t)(y * 65536), (int64_t)(z * 65536), (int64_t)(w * 65536)};
}

TEST_F(IModelTest, ChannelsGiveTheirKeysAndBlendTheShortWay) {
    NodeAnim channel;
    // One key of each kind: the same transform at every frame.
    channel.PositionKeys = {{0.0, {65536, 2 * 65536, 3 * 65536}}};
    channel.RotationKeys = {{0.0, Quaternion(0, 0, 0, 1)}};
    channel.ScalingKeys = {{0.0, {2 * 65536, 2 * 65536, 2 * 65536}}};
    channel.NumPositionKeys = channel.NumRotationKeys = channel.NumScalingKeys = 1;
    Matrix4x4 first, later;
    IModel::UpdateChannel(&first, &channel, 0);
    IModel::UpdateChannel(&later, &channel, 0x2A80);
    EXPECT_TRUE(Matrix4x4::Equals(&first, &later));
    EXPECT_EQ(first.Values[0], 2.0f);
    EXPECT_EQ(first.Values[3], 1.0f);
    EXPECT_EQ(first.Values[11], 3.0f);

    // A quaternion and its negation are one rotation: blending them gives
    // that rotation at every step.
    double s = std::sqrt(0.5);
    channel.RotationKeys = {{0.0, Quaternion(0, 0, s, s)}, {1.0, Quaternion(0, 0, -s, -s)}};
    channel.NumRotationKeys = 2;
    channel.ScalingKeys[0].Value = {65536, 65536, 65536};
    for (uint32_t frame : {0x000u, 0x040u, 0x080u, 0x0C0u, 0x0FFu}) {
        Matrix4x4 m;
        IModel::UpdateChannel(&m, &channel, frame);
        EXPECT_NEAR(m.Values[0], 0.0, 1e-4) << frame;
        EXPECT_NEAR(m.Values[1], -1.0, 1e-4) << frame;
        EXPECT_NEAR(m.Values[4], 1.0, 1e-4) << frame;
    }

    // No keys at all: no move, no turn, unit scale.
    NodeAnim empty;
    Matrix4x4 identity, m;
    Matrix4x4::Identity(&identity);
    IModel::UpdateChannel(&m, &empty, 0x1280);
    EXPECT_TRUE(Matrix4x4::Equals(&m, &identity));
}

TEST_F(IModelTest, AnimateByIndexClampsToTheLastAnimation) {
    Place(AssimpModels + "/glTF2/simple_skin/simple_skin.gltf", "skin.gltf");
    IModel* model = LoadModel("skin.gltf");
    ASSERT_NE(model, nullptr);
    Skeleton* skeleton = model->BaseArmature->Skeletons[0];
    std::vector<Vector3> before(skeleton->SkinnedPositions, skeleton->SkinnedPositions + skeleton->NumVertices);
    model->Animate((uint16_t)7, 0x300);
    std::vector<Vector3> clamped(skeleton->SkinnedPositions, skeleton->SkinnedPositions + skeleton->NumVertices);
    model->Animate(model->BaseArmature, model->Animations[0], 0x300);
    for (int v = 0; v < skeleton->NumVertices; v++)
        EXPECT_EQ(skeleton->SkinnedPositions[v].X, clamped[(size_t)v].X);
    EXPECT_NE(memcmp(before.data(), clamped.data(), before.size() * sizeof(Vector3)), 0);

    IModel none;
    none.Animate((uint16_t)0, 0);  // no animations: nothing happens
}

// A vertex with weights of 0.5 on two bones, one of which has no node and
// so transforms by its offset alone.
TEST_F(IModelTest, SkinningNormalisesWeightsAndUsesOffsetsOfBonesWithoutNodes) {
    Vector3 bind[1] = {{65536, 0, 0}};
    Skeleton* skeleton = new Skeleton();
    skeleton->NumVertices = 1;
    skeleton->BindPositions = bind;
    skeleton->VertexWeights = (uint32_t*)Memory::Calloc(1, sizeof(uint32_t));
    skeleton->NumBones = 2;
    skeleton->Bones = new MeshBone*[2];
    Matrix4x4 node;
    Matrix4x4::Identity(&node);
    for (int b = 0; b < 2; b++) {
        MeshBone* bone = skeleton->Bones[b] = new MeshBone();
        bone->OffsetMatrix = Matrix4x4::Create();
        bone->FinalTransform = Matrix4x4::Create();
        bone->Weights = {{0, 16384}};
        skeleton->VertexWeights[0] += 16384;
    }
    skeleton->Bones[0]->NodeTransform = &node;
    node.Values[3] = 2.0f;                               // node: moves by 2 in x
    skeleton->Bones[1]->OffsetMatrix->Values[7] = 4.0f;  // offset alone: moves by 4 in y
    skeleton->AllocateSkinned();
    Armature armature;
    armature.SetSkeletons({skeleton});
    IModel model;
    model.SkinArmature(&armature);
    // Half of (3, 0, 0) and half of (1, 4, 0).
    EXPECT_EQ(skeleton->SkinnedPositions[0].X, 2 * 65536);
    EXPECT_EQ(skeleton->SkinnedPositions[0].Y, 2 * 65536);
    skeleton->BindPositions = nullptr;
}

}  // namespace
