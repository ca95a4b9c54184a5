/*
 * Tests that fonts never yield sprites and exercises the glyph atlas packer: PackBoxes places
 * boxes with a one-pixel gap, grows the atlas until they fit and refuses sizes past 65535, while
 * the node functions split a leaf into a left remainder beside the box and a right remainder below
 * it. Packages are released with Memory::Free and node trees with FreePackageNode.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/FontFace.h"
#include "core/io/MemoryStream.h"
#include "core/Memory.h"
#include "support/LogFixture.h"

namespace {

TEST(FontFace, FontsNeverBecomeSprites) {
    uint8_t bytes[16] = {};
    MemoryStream* stream = MemoryStream::New(bytes, sizeof bytes);
    // The call returns null without moving the stream.
    EXPECT_EQ(FontFace::SpriteFromFont(stream, 12, "Fonts/Body.ttf"), nullptr);
    EXPECT_EQ(stream->Position(), 0u);
    stream->Close();
    EXPECT_EQ(FontFace::SpriteFromFont(nullptr, 0, nullptr), nullptr);
}

TEST(GlyphPacking, FourBoxesGrowTheAtlasUntilTheyFit) {
    // 16x16 fails at the second box, 16x32 at the fourth; 32x32 holds all.
    FT_GlyphBox boxes[4];
    for (int i = 0; i < 4; i++)
        boxes[i] = {'A' + i, -7, -7, 10, 10};
    FT_Package* package = PackBoxes(boxes, 4, 16, 16);
    ASSERT_NE(package, nullptr);
    // Each box takes 11 pixels, its size plus the gap, so three fit across 32 at x 0, 11 and 22,
    // and the fourth starts a row at y 11.
    EXPECT_EQ(package->width, 32);
    EXPECT_EQ(package->height, 32);
    const int expected[4][2] = {{0, 0}, {11, 0}, {22, 0}, {0, 11}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(boxes[i].x, expected[i][0]) << "box " << i;
        EXPECT_EQ(boxes[i].y, expected[i][1]) << "box " << i;
        EXPECT_EQ(boxes[i].id, 'A' + i);
    }
    Memory::Free(package);
}

TEST(GlyphPacking, EmptyListsAndEmptyBoxesKeepTheStartingSize) {
    FT_Package* package = PackBoxes(nullptr, 0, 64, 8);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->width, 64);
    EXPECT_EQ(package->height, 8);
    Memory::Free(package);

    FT_GlyphBox boxes[] = {{1, -1, -1, 0, 50}, {2, -1, -1, 50, 0}, {3, -1, -1, 4, 4}};
    package = PackBoxes(boxes, 3, 8, 8);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->width, 8);
    EXPECT_EQ(package->height, 8);
    EXPECT_EQ(boxes[0].x, -1);
    EXPECT_EQ(boxes[1].y, -1);
    EXPECT_EQ(boxes[2].x, 0);
    EXPECT_EQ(boxes[2].y, 0);
    Memory::Free(package);
}

TEST(GlyphPacking, AtlasesThatCannotHoldTheBoxesAreRefused) {
    struct Case {
        int width, height, box;
        const char* message;
    } cases[] = {
        {16, 16, 70000, "package too big: 65536 x 65536\n"},
        {0, 16, 10, "package too big: 0 x 32\n"},
    };
    for (const Case& c : cases) {
        FT_GlyphBox box = {1, 0, 0, c.box, 10};
        // Captures console output so the refusal message can be compared.
        OutputCapture console;
        EXPECT_EQ(PackBoxes(&box, 1, c.width, c.height), nullptr);
        EXPECT_EQ(console.Take(), c.message);
    }
}

TEST(GlyphPacking, ABoxAsWideAsItsLeafLeavesALeftChildThatFitsNothing) {
    FT_PackageNode* root = NewPackageNode(0, 0, 10, 30);
    FT_GlyphBox box = {7, 0, 0, 9, 9};
    ASSERT_EQ(FindNode(root, 9, 9), root);
    // Inserting at the padded 10x10 in a 10x30 leaf leaves a 0-wide left child and a right child
    // 20 high starting at y 10.
    InsertNode(root, &box, 10, 10);
    EXPECT_TRUE(root->used);
    EXPECT_EQ(root->box, &box);
    EXPECT_EQ(root->left->box->width, 0);
    EXPECT_EQ(root->right->box->y, 10);
    EXPECT_EQ(root->right->box->height, 20);

    // The right child now holds an exact fit, whose left child is -1 wide.
    FT_GlyphBox second = {8, 0, 0, 10, 10};
    FT_PackageNode* leaf = FindNode(root, 10, 10);
    ASSERT_EQ(leaf, root->right);
    InsertNode(leaf, &second, 11, 11);
    EXPECT_EQ(second.y, 10);
    EXPECT_EQ(leaf->left->box->width, -1);
    // A 0-wide node still fits a 0x0 request, while nothing holds 11 across.
    EXPECT_EQ(FindNode(root, 0, 0), root->left);
    EXPECT_EQ(FindNode(root, 1, 1), leaf->right);
    EXPECT_EQ(FindNode(root, 11, 1), nullptr);
    FreePackageNode(root);
}

}  // namespace
