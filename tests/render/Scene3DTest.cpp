/*
 * Google Test cases for the 3D scene slots, the vertex buffer list, binding, buffer growth,
 * material conversion and sprite quads in Graphics. Each test starts from a zeroed Internal
 * function record that GfxFunctions points at, so no hardware hook is set unless the test installs
 * one. The counting hooks below record buffer creations, deletions and perspective arguments for
 * the tests to check. TearDown disposes all scene data so that slots and buffers never carry over
 * into the next test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/Material.h"
#include "render/Enums3D.h"
#include "render/FaceInfo.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "render/View.h"

namespace {

// The hardware record's buffer slots, counting what passes through them.
int Created, Deleted;
// Holds the last perspective call's fov, near, far and aspect in that order.
std::vector<float> PerspectiveArgs;

VertexBuffer* CountingCreate(uint32_t capacity) {
    Created++;
    return new VertexBuffer(capacity);
}

// The hook gets an untyped pointer, so it is cast back to VertexBuffer before being deleted.
void CountingDelete(void* buffer) {
    Deleted++;
    delete (VertexBuffer*)buffer;
}

void RecordPerspective(Matrix4x4*, float fov, float nearPlane, float farPlane, float aspect) {
    PerspectiveArgs = {fov, nearPlane, farPlane, aspect};
}

class Scene3DTest : public testing::Test {
protected:
    void SetUp() override {
        // Zeroing Internal drops any hooks a previous test installed, and routing GfxFunctions to
        // it makes later calls use this record.
        Graphics::Internal = {};
        Graphics::GfxFunctions = &Graphics::Internal;
        Created = Deleted = 0;
    }
    void TearDown() override { Graphics::DisposeScene3DData(); }
};

TEST_F(Scene3DTest, SlotsAreTakenInOrderAndKeepTheirSettingsWhenReused) {
    int first = Graphics::CreateScene3D(0);
    ASSERT_EQ(first, 0);
    Scene3D& scene = Graphics::Scene3Ds[0];
    EXPECT_EQ(scene.FOV, 90.0f);
    EXPECT_EQ(scene.NearClippingPlane, 1.0f);
    EXPECT_EQ(scene.FarClippingPlane, 32768.0f);
    EXPECT_TRUE(scene.ClipPolygons);
    EXPECT_EQ(scene.UnloadPolicy, 0);
    ASSERT_NE(scene.Buffer, nullptr);
    // A scene created this way gets a buffer of the 192-vertex capacity that VertexBuffer(0) also
    // receives.
    EXPECT_EQ(scene.Buffer->Capacity, 192u);

    scene.FogDensity = 0.25f;
    scene.Ambient[1] = 0.5f;
    scene.ViewMatrix.Values[3] = 7.0f;
    Graphics::DeleteScene3D(0);
    EXPECT_FALSE(scene.Initialized);
    EXPECT_EQ(scene.Buffer, nullptr);
    // The freed slot 0 is the lowest free one, so it is taken again, and the new argument becomes
    // its UnloadPolicy.
    ASSERT_EQ(Graphics::CreateScene3D(1), 0);
    EXPECT_EQ(scene.FogDensity, 0.25f);
    EXPECT_EQ(scene.Ambient[1], 0.5f);
    EXPECT_EQ(scene.ViewMatrix.Values[3], 0.0f);  // the view is reset
    EXPECT_EQ(scene.UnloadPolicy, 1);

    for (int i = 1; i < MAX_3D_SCENES; i++)
        EXPECT_EQ(Graphics::CreateScene3D(1), i);
    // With every slot in use, creation returns -1. The out-of-range index 40 is then passed to
    // delete and clear, which ignore it.
    EXPECT_EQ(Graphics::CreateScene3D(1), -1);
    Graphics::DeleteScene3D(40);  // ignored
    Graphics::ClearScene3D(40);
}

TEST_F(Scene3DTest, BuffersGoThroughTheHardwareRecordAndUnloadByPolicy) {
    Graphics::Internal.CreateVertexBuffer = CountingCreate;
    Graphics::Internal.DeleteVertexBuffer = CountingDelete;
    EXPECT_EQ(Graphics::CreateVertexBuffer(0, 0), 0);
    EXPECT_EQ(Graphics::CreateVertexBuffer(10, 1), 1);
    EXPECT_EQ(Graphics::CreateVertexBuffer(0, 0), 2);
    int sceneScope = Graphics::CreateScene3D(0);
    int negative = Graphics::CreateScene3D(-1);
    int gameScope = Graphics::CreateScene3D(1);
    // Three direct buffers plus one buffer for each of the three scenes gives 3 + 3 = 6.
    EXPECT_EQ(Created, 6);

    Graphics::UnloadSceneData();
    // Four buffers go: buffers 0 and 2, with policy 0, and the buffers of the policy 0 and policy
    // -1 scenes. The list keeps its size and leaves null entries.
    EXPECT_EQ(Deleted, 4);
    EXPECT_EQ(Graphics::VertexBuffers.size(), 3u);
    EXPECT_EQ(Graphics::VertexBuffers[0], nullptr);
    ASSERT_NE(Graphics::VertexBuffers[1], nullptr);
    EXPECT_EQ(Graphics::VertexBuffers[1]->Capacity, 10u);
    EXPECT_FALSE(Graphics::Scene3Ds[sceneScope].Initialized);
    EXPECT_FALSE(Graphics::Scene3Ds[negative].Initialized);
    EXPECT_TRUE(Graphics::Scene3Ds[gameScope].Initialized);
    EXPECT_EQ(Graphics::CreateVertexBuffer(0, 1), 0);  // the freed index is reused

    Graphics::DeleteVertexBuffer(1);
    Graphics::DeleteVertexBuffer(1);
    Graphics::DeleteVertexBuffer(99);
    // A second delete of index 1 and the out-of-range 99 never reach the hook, so only one
    // deletion is added, giving 4 + 1 = 5.
    EXPECT_EQ(Deleted, 5);
    Graphics::DisposeScene3DData();
    // Disposal frees the recreated buffer 0 and the buffer of the policy 1 scene, giving 5 + 2 =
    // 7.
    EXPECT_EQ(Deleted, 7);
    EXPECT_TRUE(Graphics::VertexBuffers.empty());
}

TEST_F(Scene3DTest, TheBufferListHoldsAtMost2048) {
    for (int i = 0; i < MAX_VERTEX_BUFFERS; i++)
        ASSERT_EQ(Graphics::CreateVertexBuffer(3, 1), i);
    EXPECT_EQ(Graphics::CreateVertexBuffer(3, 1), -1);
    Graphics::DeleteVertexBuffer(700);
    // Deleting index 700 frees it, so the next creation returns 700.
    EXPECT_EQ(Graphics::CreateVertexBuffer(3, 1), 700);
}

TEST_F(Scene3DTest, BindingSetsTheCurrentScenesAndBuffers) {
    Graphics::Internal.MakePerspectiveMatrix = RecordPerspective;
    View view;
    view.Width = 320.0f;
    view.Height = 240.0f;
    Graphics::CurrentView = &view;
    Graphics::CreateScene3D(0);
    Graphics::Scene3Ds[0].FOV = 60.0f;
    Graphics::BindScene3D(0);
    EXPECT_EQ(Graphics::CurrentScene3D, 0);
    ASSERT_EQ(PerspectiveArgs.size(), 4u);
    // FOV is passed in radians, so 60 degrees becomes about 1.0472. The aspect is the view's width
    // over its height, 320 / 240 = 1.333.
    EXPECT_FLOAT_EQ(PerspectiveArgs[0], 60.0f * 0.017453292519943295f);
    EXPECT_EQ(PerspectiveArgs[1], 1.0f);
    EXPECT_EQ(PerspectiveArgs[2], 32768.0f);
    EXPECT_FLOAT_EQ(PerspectiveArgs[3], 320.0f / 240.0f);
    PerspectiveArgs.clear();
    Graphics::Scene3Ds[0].UseCustomProjection = true;
    Graphics::BindScene3D(0);
    // With a custom projection, binding skips the perspective hook.
    EXPECT_TRUE(PerspectiveArgs.empty());
    // The view is a local, so the global pointer is cleared before the view goes out of scope.
    Graphics::CurrentView = nullptr;

    // Index 12 is accepted although this test created no buffers. Binding 5000 leaves -1.
    Graphics::BindVertexBuffer(12);
    EXPECT_EQ(Graphics::CurrentVertexBuffer, 12);
    Graphics::BindVertexBuffer(5000);
    EXPECT_EQ(Graphics::CurrentVertexBuffer, -1);
}

TEST_F(Scene3DTest, VertexBuffersGrowKeepingTheirContentsAndClearToZero) {
    VertexBuffer buffer(0);
    EXPECT_EQ(buffer.Capacity, 192u);
    // The face capacity is capacity / 3 + 1: 192 gives 65, 400 gives 134 and 10 gives 4.
    EXPECT_EQ(VertexBuffer::FaceCapacity(buffer.Capacity), 65u);
    buffer.Vertices[5].Position.X = 123;
    buffer.Faces[2].NumVertices = 4;
    buffer.VertexCount = 6;
    buffer.FaceCount = 3;
    buffer.Resize(400);
    EXPECT_EQ(buffer.Capacity, 400u);
    EXPECT_EQ(buffer.Vertices[5].Position.X, 123);
    EXPECT_EQ(buffer.Faces[2].NumVertices, 4u);
    EXPECT_EQ(buffer.VertexCount, 6u);
    buffer.Vertices[399].Color = 0xFFFFFF;
    buffer.Faces[133].Depth = 1;  // the last face slot of 400 / 3 + 1
    buffer.Init(400);             // same capacity: nothing moves
    EXPECT_EQ(buffer.Vertices[399].Color, 0xFFFFFFu);
    // Clear zeroes both counts and the vertex data itself.
    buffer.Clear();
    EXPECT_EQ(buffer.VertexCount, 0u);
    EXPECT_EQ(buffer.FaceCount, 0u);
    EXPECT_EQ(buffer.Vertices[5].Position.X, 0);
    EXPECT_EQ(buffer.Vertices[399].Color, 0u);
    buffer.Resize(10);
    EXPECT_EQ(buffer.Capacity, 10u);
    EXPECT_EQ(VertexBuffer::FaceCapacity(buffer.Capacity), 4u);
    buffer.Init(0);
    EXPECT_EQ(buffer.Capacity, 192u);
}

TEST_F(Scene3DTest, FacesTakeMaterialColoursInEightPointEight) {
    Texture texture = {};
    FaceInfo face = {};
    face.SetMaterial(&texture);
    EXPECT_TRUE(face.UseMaterial);
    EXPECT_EQ(face.Texture, &texture);
    EXPECT_EQ(face.MaterialInfo.Ambient[3], 256);

    Material material(nullptr);
    material.ColorDiffuse[0] = 0.5f;
    material.ColorSpecular[1] = 0.999f;  // 255.74 truncates
    material.ColorAmbient[2] = -0.999f;  // toward zero
    face.SetMaterial(&material);
    EXPECT_EQ(face.Texture, nullptr);  // no diffuse image
    EXPECT_EQ(face.MaterialInfo.Diffuse[0], 128);
    EXPECT_EQ(face.MaterialInfo.Specular[1], 255);
    EXPECT_EQ(face.MaterialInfo.Ambient[2], -255);
    EXPECT_EQ(face.MaterialInfo.Diffuse[3], 256);

    face.SetMaterial((Material*)nullptr);
    EXPECT_FALSE(face.UseMaterial);
    EXPECT_EQ(face.MaterialInfo.Diffuse[0], 128);  // the rest is kept
}

TEST_F(Scene3DTest, SpriteQuadsSpanTheSourceRectangle) {
    Texture texture = {};
    texture.Width = 64;
    texture.Height = 48;
    VertexAttribute quad[4];
    memset(quad, 0, sizeof quad);
    for (auto& vertex : quad)
        vertex.Color = 0x123456;
    Graphics::MakeSpritePolygon(quad, 1.5f, 2.0f, -3.25f, true, false, 2.0f, 0.5f, &texture, 16, 8, 16, 12);
    // Positions are 16.16 fixed point. X 1.5 gives 98304, and the right edge 1.5 + 16 × 2 = 33.5
    // gives 2195456. Y 2.0 gives 131072, and the lower edge 2 − 12 × 0.5 = −4 gives −262144. Z
    // −3.25 gives −212992.
    const int64_t positions[4][2] = {{98304, 131072}, {2195456, 131072}, {2195456, -262144}, {98304, -262144}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(quad[i].Position.X, positions[i][0]) << i;
        EXPECT_EQ(quad[i].Position.Y, positions[i][1]) << i;
        EXPECT_EQ(quad[i].Position.Z, -212992) << i;
        EXPECT_EQ(quad[i].Color, 0x123456u);
    }
    // Flipped horizontally: corner 0 takes the right edge, 32 / 64.
    EXPECT_EQ(quad[0].UV.X, 32768);
    // Corner 1 takes the source left edge, 16 / 64, which is 16384.
    EXPECT_EQ(quad[1].UV.X, 16384);
    // V runs from the source top, 8, to 8 + 12 = 20, each divided by the texture height 48.
    EXPECT_EQ(quad[0].UV.Y, (8 << 16) / 48);
    EXPECT_EQ(quad[2].UV.Y, (20 << 16) / 48);
    Graphics::MakeSpritePolygonUVs(quad, false, true, nullptr, 16, 8, 16, 12);
    EXPECT_EQ(quad[2].UV.X, 0);  // no texture, no division
}

}  // namespace
