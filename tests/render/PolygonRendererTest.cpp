// How 3D draw calls become faces: growth of the face list, the visibility
// and near-plane rules, fixed-point limits and tile layers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/math/Matrix4x4.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/PolygonRenderer.h"
#include "render/Texture.h"
#include "render/Tileset.h"
#include "render/VertexBuffer.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"
#include "support/LogFixture.h"
#include "support/RecordingRenderer.h"
#include "support/TileScene.h"

namespace {

const int64_t One = 65536;

VertexAttribute At(double x, double y, double z) {
    VertexAttribute v = {};
    v.Position = {(int64_t)(x * One), (int64_t)(y * One), (int64_t)(z * One), 0};
    return v;
}

class PolygonRendererTest : public LogFixture {
protected:
    VertexBuffer buffer{0};
    PolygonRenderer renderer = {};

    void SetUp() override {
        LogFixture::SetUp();
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        renderer.VertexBuf = &buffer;
        renderer.CurrentColor = 0xFFFFFF;
    }
    void TearDown() override {
        Graphics::Dispose();
        LogFixture::TearDown();
    }
};

// Faces grow on their own: a buffer of one-vertex faces outgrows the
// face room its vertex capacity gives.
TEST_F(PolygonRendererTest, FacesOfOneVertexGrowTheFaceList) {
    VertexAttribute point = At(0, 0, 5);
    for (int i = 0; i < 300; i++)
        renderer.DrawPolygon3D(&point, 1, 0, nullptr);
    ASSERT_EQ(buffer.FaceCount, 300u);
    EXPECT_GE(buffer.FaceSlots, 300u);
    for (uint32_t i = 0; i < buffer.FaceCount; i++)
        EXPECT_EQ(buffer.Faces[i].NumVertices, 1u);
}

TEST_F(PolygonRendererTest, ShrinkingABufferDropsTheFacesThatNoLongerFit) {
    VertexAttribute triangle[3] = {At(0, 0, 5), At(1, 0, 5), At(0, 1, 5)};
    for (int i = 0; i < 10; i++)
        renderer.DrawPolygon3D(triangle, 3, 0, nullptr);
    buffer.Resize(10);
    EXPECT_EQ(buffer.Capacity, 10u);
    EXPECT_EQ(buffer.VertexCount, 9u);
    EXPECT_EQ(buffer.FaceCount, 3u);
}

struct VisibilityCase {
    const char* Name;
    std::vector<VertexAttribute> Vertices;
    bool Kept;
};

// With the model matrix alone W' is 1.0, so the view volume is -1..1.
TEST_F(PolygonRendererTest, OnlyPolygonsWhollyBeyondOnePlaneOrTooNearAreDropped) {
    const double justFar = 1.0 + 1.0 / One;
    const VisibilityCase cases[] = {
        {"vertex at depth 1.0", {At(0, 0, 1.0), At(0.5, 0, 2), At(0, 0.5, 2)}, false},
        {"vertex just beyond depth 1.0", {At(0, 0, justFar), At(0.5, 0, 2), At(0, 0.5, 2)}, true},
        {"quad spanning the view", {At(-5, -5, 2), At(5, -5, 2), At(5, 5, 2), At(-5, 5, 2)}, true},
        {"quad left of the view", {At(-5, -5, 2), At(-2, -5, 2), At(-2, 5, 2), At(-5, 5, 2)}, false},
        {"quad below the view", {At(-5, 2, 2), At(5, 2, 2), At(5, 5, 2), At(-5, 5, 2)}, false},
        {"triangle behind", {At(0, 0, -2), At(0.5, 0, -2), At(0, 0.5, -2)}, false},
    };
    renderer.DoClipping = true;
    for (const VisibilityCase& c : cases) {
        buffer.Clear();
        std::vector<VertexAttribute> vertices = c.Vertices;
        renderer.DrawPolygon3D(vertices.data(), (int)vertices.size(), 0, nullptr);
        EXPECT_EQ(buffer.FaceCount, c.Kept ? 1u : 0u) << c.Name;
    }
}

TEST_F(PolygonRendererTest, ClippingAgainstTheNearPlaneKeepsWhatLiesBeyondIt) {
    renderer.DoClipping = renderer.ClipPolygons = true;
    renderer.BuildFrustumPlanes(1.0f, 100.0f);
    VertexAttribute triangle[3] = {At(0, 0, 0.5), At(0.5, 0, 3), At(0, 0.5, 3)};
    renderer.DrawPolygon3D(triangle, 3, 0, nullptr);
    ASSERT_EQ(buffer.FaceCount, 1u);
    ASSERT_EQ(buffer.Faces[0].NumVertices, 4u);
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_GE(buffer.Vertices[i].Position.Z, One);
}

// Products past 32 bits saturate rather than wrap.
TEST_F(PolygonRendererTest, HugeProductsSaturate) {
    Matrix4x4 scale;
    Matrix4x4::IdentityScale(&scale, 1.0e9f, 1.0e9f, 1.0f);
    renderer.ModelMatrix = &scale;
    VertexAttribute triangle[3] = {At(1000, -1000, 5), At(0, 0, 5), At(1, 0, 5)};
    renderer.DrawPolygon3D(triangle, 3, 0, nullptr);
    ASSERT_EQ(buffer.VertexCount, 3u);
    EXPECT_EQ(buffer.Vertices[0].Position.X, INT32_MAX);
    EXPECT_EQ(buffer.Vertices[0].Position.Y, INT32_MIN);
}

class PolygonRendererLayerTest : public PolygonRendererTest {
protected:
    ISprite sprite;
    Texture* sheet = nullptr;
    SceneLayer layer;

    void SetUp() override {
        PolygonRendererTest::SetUp();
        sheet = Graphics::CreateTexture(0, 0, 64, 16);
        sprite.AddAnimation("TileSprite", 0, 0);
        for (int i = 0; i < 4; i++) {
            sprite.AddFrame(0, i * 16, 0, 16, 16, 0, 0);
            Scene::TileSpriteInfos.push_back({&sprite, 0, i, 0});
        }
        sprite.Spritesheets.push_back(sheet);
        Scene::TileWidth = Scene::TileHeight = 16;
        Scene::EmptyTile = 0;
        layer = SceneLayer(4, 4);
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 4; x++)
                layer.Tiles[x + (y << layer.WidthShift)] = 1 + (uint32_t)((x + y) % 3);
        }
    }
    void TearDown() override {
        ReleaseTileScene(&layer);
        sprite.Spritesheets.clear();
        PolygonRendererTest::TearDown();
    }
};

TEST_F(PolygonRendererLayerTest, EveryNonEmptyCellOfTheRegionBecomesOneQuad) {
    layer.Tiles[1 + (1 << layer.WidthShift)] = 0;
    renderer.DrawSceneLayer3D(&layer, 0, 0, 3, 2);
    ASSERT_EQ(buffer.FaceCount, 5u);
    for (uint32_t i = 0; i < buffer.FaceCount; i++) {
        EXPECT_EQ(buffer.Faces[i].NumVertices, 4u);
        EXPECT_EQ(buffer.Faces[i].Texture, sheet);
    }
    // The second cell of the first row: x from 16 to 32 pixels, in the
    // plane y = 0, with the UVs of frame 2 (x 32..48 of 64).
    const VertexAttribute* quad = buffer.Vertices + 4;
    EXPECT_EQ(quad[0].Position.X, 16 * One);
    EXPECT_EQ(quad[1].Position.X, 32 * One);
    EXPECT_EQ(quad[2].Position.Z, 16 * One);
    EXPECT_EQ(quad[0].Position.Y, 0);
    EXPECT_EQ(quad[0].UV.X, One / 2);
    EXPECT_EQ(quad[1].UV.X, One * 3 / 4);
}

// A wide layer of the largest tiles a map may have reaches past the int
// range in pixels: its last cell stays at the far right (where positions
// saturate), none of its corners wrapped round to the left.
TEST_F(PolygonRendererLayerTest, CellsPastTheIntRangeInPixelsKeepTheirPlace) {
    const int width = 1 << 19;
    SceneLayer wide(width, 1);
    for (int x = 0; x < width; x++)
        wide.Tiles[x] = 0;
    wide.Tiles[width - 1] = 1;
    Scene::TileWidth = Scene::TileHeight = 4096;
    renderer.DrawSceneLayer3D(&wide, 0, 0, width, 1);
    ReleaseTileScene(&wide);
    ASSERT_EQ(buffer.FaceCount, 1u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(buffer.Vertices[i].Position.X, INT32_MAX) << i;
    EXPECT_EQ(buffer.Vertices[2].Position.Z, 4096 * One);
}

// A region reaching past the layer is cut to it.
TEST_F(PolygonRendererLayerTest, RegionsPastTheLayerAreClampedToIt) {
    renderer.DrawSceneLayer3D(&layer, -5, -1, 1000, 2);
    EXPECT_EQ(buffer.FaceCount, 8u);
    buffer.Clear();
    renderer.DrawSceneLayer3D(&layer, 3, 3, 2, 9);
    EXPECT_EQ(buffer.FaceCount, 0u);
}

}  // namespace
