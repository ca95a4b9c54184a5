// Layer sizing, the padded tile grid and the property lookup.
#include <gtest/gtest.h>

#include "core/hash/HashMap.h"
#include "scene/SceneLayer.h"

namespace {

// Holds a layer's size and what each derived field is expected to be for that size.
struct SizeCase {
    int Width, Height;
    int PaddedWidth, PaddedHeight, WidthMask, HeightMask, WidthShift, HeightShift;
    int TileDataSize, ScrollIndexCount;
};

TEST(SceneLayer, SizedLayerPadsToPowersOfTwo) {
    // Each side is padded to the next power of two, with a matching mask and shift. For 20 by 5
    // this gives 32 by 8, masks 31 and 7, and shifts 5 and 3. TileDataSize is 32 × 8 cells × 4
    // bytes = 1024. ScrollIndexCount is the larger padded side, here 32.
    const SizeCase cases[] = {
        {20, 5, 32, 8, 31, 7, 5, 3, 1024, 32},
        {1, 1, 1, 1, 0, 0, 0, 0, 4, 1},
        {2, 3, 2, 4, 1, 3, 1, 2, 32, 4},
        {64, 200, 64, 256, 63, 255, 6, 8, 65536, 256},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        SceneLayer layer(c.Width, c.Height);
        EXPECT_EQ(layer.Width, c.Width);
        EXPECT_EQ(layer.Height, c.Height);
        EXPECT_EQ(layer.PaddedWidth, c.PaddedWidth);
        EXPECT_EQ(layer.PaddedHeight, c.PaddedHeight);
        EXPECT_EQ(layer.WidthMask, c.WidthMask);
        EXPECT_EQ(layer.HeightMask, c.HeightMask);
        EXPECT_EQ(layer.WidthShift, c.WidthShift);
        EXPECT_EQ(layer.HeightShift, c.HeightShift);
        EXPECT_EQ(layer.TileDataSize, c.TileDataSize);
        EXPECT_EQ(layer.ScrollIndexCount, c.ScrollIndexCount);

        // Every cell and scroll line is there and zero (ASan checks the ends).
        int cells = c.PaddedWidth * c.PaddedHeight;
        // Reads the last element of each buffer. Each tile grid covers the padded size, and
        // ScrollIndexes holds 16 entries per scroll index.
        EXPECT_EQ(layer.Tiles[cells - 1], 0u);
        EXPECT_EQ(layer.TilesBackup[cells - 1], 0u);
        EXPECT_EQ(layer.ScrollIndexes[c.ScrollIndexCount * 16 - 1], 0);
        EXPECT_EQ(layer.DeformTableA[1023], 0);
        EXPECT_EQ(layer.DeformTableB[0], 0);
        layer.Dispose();
        // Dispose releases the grid and sets the pointer to null.
        EXPECT_EQ(layer.Tiles, nullptr);
    }
}

TEST(SceneLayer, DefaultsAndScrollDataStartEmpty) {
    SceneLayer layer(4, 4);
    EXPECT_TRUE(layer.Visible);
    EXPECT_EQ(layer.RelativeY, 256);
    EXPECT_EQ(layer.ConstantY, 0);
    EXPECT_EQ(layer.Flags, 0);
    EXPECT_EQ(layer.DrawBehavior, DrawBehavior_HorizontalParallax);
    EXPECT_FLOAT_EQ(layer.Opacity, 1.0f);
    EXPECT_FALSE(layer.Blending);
    EXPECT_FALSE(layer.HasCustomScanlineFunction);
    EXPECT_FALSE(layer.HasCustomRenderFunction);
    EXPECT_EQ(layer.ScrollInfoCount, 0);
    EXPECT_EQ(layer.ScrollInfos, nullptr);
    EXPECT_EQ(layer.ScrollRunCount, 0);
    EXPECT_EQ(layer.ScrollRuns, nullptr);
    EXPECT_EQ(layer.Properties, nullptr);
    EXPECT_EQ(layer.Name[0], '\0');
    layer.Dispose();

    // A layer made without a size has no grid, and Dispose is still called on it.
    SceneLayer empty;
    EXPECT_EQ(empty.Tiles, nullptr);
    EXPECT_EQ(empty.PaddedWidth, 0);
    empty.Dispose();
}

TEST(SceneLayer, PropertiesAreLookedUpByName) {
    SceneLayer layer;
    EXPECT_FALSE(layer.PropertyExists("speed"));
    // With no properties map, a lookup finds nothing and returns a null value.
    EXPECT_EQ(layer.PropertyGet("speed").Type, (uint32_t)VAL_NULL);

    layer.Properties = new HashMap<VMValue>();
    layer.Properties->Put("speed", IntegerVal(12));
    EXPECT_TRUE(layer.PropertyExists("speed"));
    // Property names are matched case-sensitively.
    EXPECT_FALSE(layer.PropertyExists("Speed"));
    VMValue value = layer.PropertyGet("speed");
    EXPECT_EQ(value.Type, (uint32_t)VAL_INTEGER);
    EXPECT_EQ(value.as.Integer, 12);
    EXPECT_EQ(layer.PropertyGet("missing").Type, (uint32_t)VAL_NULL);
    layer.Dispose();
    // Dispose deletes the properties map the layer holds and sets it to null.
    EXPECT_EQ(layer.Properties, nullptr);
}

}  // namespace
