// Tilesets over sprite sheets and the stepping of animated tiles.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/TextureReference.h"
#include "render/Tileset.h"
#include "scene/Scene.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"
#include "support/RecordingRenderer.h"

namespace {

// A sprite with sheets of the given sizes, freed with the fixture.
class TilesetTest : public testing::Test {
protected:
    // Every sprite made by MakeSprite; TearDown frees each one together with its sheets.
    std::vector<ISprite*> sprites;

    // Adds one texture per size, all with the same file name, so {{256, 72}, {16, 16}} gives two
    // sheets both named "Tiles.png". The sprite is kept for TearDown.
    ISprite* MakeSprite(std::vector<std::pair<uint32_t, uint32_t>> sheets, const char* sheetName = "Tiles.png") {
        ISprite* sprite = new ISprite();
        for (auto& size : sheets) {
            sprite->Spritesheets.push_back(Texture::New(0, TEXTURE_ACCESS_STATIC, size.first, size.second));
            sprite->SpritesheetFilenames.push_back(sheetName);
        }
        sprites.push_back(sprite);
        return sprite;
    }
    // The animated tile's entry in the scene's tile list.
    static TileSpriteInfo& TileEntry(size_t index, TileSpriteInfo value = TileSpriteInfo{}) {
        // Grows the static list so that the index is valid, then overwrites the entry. The
        // returned reference points into the vector's storage, so it stays usable only until the
        // list next grows and moves.
        if (Scene::TileSpriteInfos.size() <= index)
            Scene::TileSpriteInfos.resize(index + 1, TileSpriteInfo{});
        Scene::TileSpriteInfos[index] = value;
        return Scene::TileSpriteInfos[index];
    }
    // The scene-wide lists are static and outlive each test, so they are emptied before the
    // sprites that the tilesets point at are deleted.
    void TearDown() override {
        Scene::TileSpriteInfos.clear();
        Scene::Tilesets.clear();
        for (ISprite* sprite : sprites) {
            for (Texture* sheet : sprite->Spritesheets) {
                // Each sheet came from Texture::New, so it is disposed and then freed through
                // Memory.
                sheet->Dispose();
                Memory::Free(sheet);
            }
            sprite->Spritesheets.clear();
            delete sprite;
        }
    }

    // The animator's frame after each of n updates.
    static std::vector<int> Frames(Tileset& tileset, int tile, int n) {
        // The first value is read after the first update, so a frame that changes on the fifth
        // update shows up at position 4.
        std::vector<int> frames;
        for (int i = 0; i < n; i++) {
            tileset.RunAnimations();
            frames.push_back(tileset.GetTileAnimSequence(tile)->CurrentFrame);
        }
        return frames;
    }
};

TEST_F(TilesetTest, GeometryComesFromTheFirstSheet) {
    ISprite* sprite = MakeSprite({{256, 72}, {16, 16}});
    // Columns and rows come from the first sheet by integer division: 256/16 = 16 and 72/16 = 4,
    // with the 8 leftover rows dropped. The 16 x 16 second sheet is ignored.
    Tileset tileset(sprite, 16, 16, 1, 10, 65, "Stage/Tiles.png");
    EXPECT_EQ(tileset.Sprite, sprite);
    EXPECT_EQ(tileset.NumCols, 16);
    EXPECT_EQ(tileset.NumRows, 4);
    EXPECT_EQ(tileset.TileWidth, 16);
    EXPECT_EQ(tileset.FirstGlobalID, 1);
    EXPECT_EQ(tileset.StartTile, 10);
    EXPECT_EQ(tileset.TileCount, 65);
    EXPECT_EQ(tileset.Filename, "Stage/Tiles.png");
    EXPECT_EQ(tileset.PaletteID, 0);
    EXPECT_TRUE(tileset.AnimatorMap.empty());

    // A zero tile size gives no columns rather than a division by zero.
    Tileset flat(sprite, 0, 0, 0, 0, 1, "x");
    EXPECT_EQ(flat.NumCols, 0);
    EXPECT_EQ(flat.NumRows, 0);
}

TEST_F(TilesetTest, ImageWithoutSheetMakesAnEmptyTilesetThatIgnoresAnimations) {
    ISprite* sprite = MakeSprite({});
    // With no sheet at all, the tileset keeps no sprite, no tile count and no file name.
    Tileset tileset(sprite, 16, 16, 0, 0, 10, "Missing.png");
    EXPECT_EQ(tileset.Sprite, nullptr);
    EXPECT_EQ(tileset.NumCols, 0);
    EXPECT_EQ(tileset.TileCount, 0);
    EXPECT_TRUE(tileset.Filename.empty());

    // The entry's FrameIndex starts at 3, so the later check shows that AddTileAnimSequence left
    // the entry untouched.
    TileSpriteInfo& info = TileEntry(3, TileSpriteInfo{nullptr, 0, 3, 0});
    tileset.AddTileAnimSequence(3, &info, {1, 2}, {4, 4});
    EXPECT_TRUE(tileset.AnimatorMap.empty());
    EXPECT_TRUE(sprite->Animations.empty());
    EXPECT_EQ(info.FrameIndex, 3);
}

TEST_F(TilesetTest, TileListBuildsFramesAndStepsByDuration) {
    ISprite* sprite = MakeSprite({{256, 64}});
    Tileset tileset(sprite, 16, 16, 0, 0, 65, "Tiles.png");
    TileSpriteInfo& info = TileEntry(5);
    // On the 16-column sheet, tile 17 is column 1, row 1, giving (16, 16), and tile 6 is (96, 0).
    // Each frame's offset is minus half the 16-pixel tile. The animation is named after the tile
    // index.
    tileset.AddTileAnimSequence(5, &info, {5, 6, 17}, {4, 4, 4});

    ASSERT_EQ(sprite->Animations.size(), 1u);
    const Animation& animation = sprite->Animations[0];
    EXPECT_STREQ(animation.Name, "5");
    ASSERT_EQ(animation.Frames.size(), 3u);
    const AnimFrame& frame = animation.Frames[2];
    EXPECT_EQ(frame.X, 16);
    EXPECT_EQ(frame.Y, 16);
    EXPECT_EQ(frame.Width, 16);
    EXPECT_EQ(frame.OffsetX, -8);
    EXPECT_EQ(frame.OffsetY, -8);
    EXPECT_EQ(animation.Frames[1].X, 96);

    TileAnimator* animator = tileset.GetTileAnimSequence(5);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->TileIndex, 5);
    EXPECT_EQ(animator->FrameCount, 3);
    EXPECT_FLOAT_EQ(animator->Speed, 1.0f);
    EXPECT_EQ(info.Sprite, sprite);
    EXPECT_EQ(info.AnimationIndex, 0);
    EXPECT_EQ(info.FrameIndex, 0);

    // The first change comes on the fifth update (timer 5 exceeds 4,
    // leaving 1), then one every fourth; the last frame loops to frame 0.
    EXPECT_EQ(Frames(tileset, 5, 14), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0}));
    // Updates 5, 9 and 13 each drop the timer to 1, so after the fourteenth update it holds 2. The
    // entry's FrameIndex follows CurrentFrame back to 0.
    EXPECT_FLOAT_EQ(animator->Timer, 2.0f);
    EXPECT_EQ(info.FrameIndex, 0);

    // While the animator is paused, updates leave the frame where it is.
    animator->Paused = true;
    EXPECT_EQ(Frames(tileset, 5, 8), std::vector<int>(8, 0));

    // RestartAnimations clears Paused and the timer, so the first change again lands on the fifth
    // update and is written through to the entry.
    tileset.RestartAnimations();
    EXPECT_FALSE(animator->Paused);
    EXPECT_FLOAT_EQ(animator->Timer, 0.0f);
    EXPECT_EQ(Frames(tileset, 5, 5), (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(info.FrameIndex, 1);
}

// The tile list grows (and moves) when a tileset is added at run time; the
// animator must go on writing into the list as it is now.
TEST_F(TilesetTest, AnimatorFollowsTheTileListWhenItGrows) {
    ISprite* sprite = MakeSprite({{64, 64}});
    Tileset tileset(sprite, 16, 16, 0, 0, 16, "Tiles.png");
    // On the 64-pixel sheet with 4 columns, tiles 1 and 2 each last one update. The timer reaches
    // 2 on the second update, which exceeds 1, so the tile moves to frame 1.
    tileset.AddTileAnimSequence(2, &TileEntry(2), {1, 2}, {1, 1});
    Scene::TileSpriteInfos.shrink_to_fit();
    for (int i = 0; i < 1000; i++)
        Scene::TileSpriteInfos.push_back(TileSpriteInfo{});
    tileset.RunAnimations();
    tileset.RunAnimations();
    EXPECT_EQ(Scene::TileSpriteInfos[2].FrameIndex, 1);
    EXPECT_EQ(Scene::TileSpriteInfos[2].Sprite, sprite);

    // An entry that has gone is not written.
    Scene::TileSpriteInfos.clear();
    // With the list emptied, index 2 names no entry: neither call may write, and the restart still
    // puts the animator back on frame 0.
    tileset.RunAnimations();
    tileset.RestartAnimations();
    EXPECT_EQ(tileset.GetTileAnimSequence(2)->CurrentFrame, 0);

    // A pointer outside the list keeps nothing to write later.
    TileSpriteInfo loose{};
    // An entry outside Scene::TileSpriteInfos has no index, so the animator gets TileIndex -1 and
    // never writes to it.
    tileset.AddTileAnimSequence(3, &loose, {4}, {1});
    EXPECT_EQ(tileset.GetTileAnimSequence(3)->TileIndex, -1);
    EXPECT_EQ(loose.FrameIndex, 0);
}

// Ids that name no tile add no frame instead of cutting the sheet outside
// its tiles.
TEST_F(TilesetTest, AnimationTileIdsAreRangeChecked) {
    ISprite* sprite = MakeSprite({{64, 64}});
    // The tileset starts at tile 4 and holds 16 tiles on a 4-column sheet. Of the six ids only one
    // passes the range check, and its frame lands at X 48.
    Scene::Tilesets.push_back(Tileset(sprite, 16, 16, 0, 4, 16, "Tiles.png"));
    Tileset& tileset = Scene::Tilesets[0];
    tileset.AddTileAnimSequence(1, &TileEntry(5), {-1, 3, 16, 19, 20, 5000}, {1, 1, 1, 1, 1, 1});
    const Animation& animation = sprite->Animations[0];
    ASSERT_EQ(animation.Frames.size(), 1u);
    EXPECT_EQ(animation.Frames[0].X, 48);
    EXPECT_EQ(tileset.GetTileAnimSequence(1)->FrameCount, 1);

    // When no id is valid, the animator gets no animation (index -1) and the entry's FrameIndex is
    // set to -1.
    tileset.AddTileAnimSequence(2, &TileEntry(6), {-7, 99}, {1, 1});
    EXPECT_EQ(tileset.GetTileAnimSequence(2)->AnimationIndex, -1);
    EXPECT_EQ(Scene::TileSpriteInfos[6].FrameIndex, -1);
}

TEST_F(TilesetTest, SeveralFramesPassInOneUpdateAndZeroDurationHolds) {
    ISprite* sprite = MakeSprite({{64, 64}});
    Tileset tileset(sprite, 16, 16, 0, 0, 17, "Tiles.png");
    TileSpriteInfo& info = TileEntry(0);
    // With speed 5, one update puts 5 on the timer. That passes frame 0 (2, leaving 3) and frame 1
    // (2, leaving 1), and stops at frame 2, whose duration of 0 holds it there from then on.
    tileset.AddTileAnimSequence(0, &info, {0, 1, 2, 3}, {2, 2, 0, 2});
    TileAnimator* animator = tileset.GetTileAnimSequence(0);
    animator->Speed = 5.0f;
    tileset.RunAnimations();
    EXPECT_EQ(animator->CurrentFrame, 2);
    EXPECT_FLOAT_EQ(animator->Timer, 1.0f);
    EXPECT_EQ(Frames(tileset, 0, 3), std::vector<int>(3, 2));

    // Neither a negative duration nor a speed too large to subtract from
    // can keep the update from returning.
    sprite->Animations[0].Frames[2].Duration = -3;
    animator->FrameDuration = -3.0f;
    EXPECT_EQ(Frames(tileset, 0, 2), std::vector<int>(2, 2));
    animator->FrameDuration = 2.0f;
    // 1e30 minus 2 rounds back to 1e30 in float, so a loop that subtracted durations until the
    // timer fell would never end. The update must still return.
    animator->Speed = 1e30f;
    tileset.RunAnimations();
    EXPECT_EQ(animator->CurrentFrame, 2);
}

TEST_F(TilesetTest, SecondTileListRebuildsFramesButKeepsTheAnimator) {
    ISprite* sprite = MakeSprite({{64, 64}});
    Tileset tileset(sprite, 16, 16, 0, 0, 17, "Tiles.png");
    TileSpriteInfo& info = TileEntry(2);
    tileset.AddTileAnimSequence(2, &info, {1, 2, 3}, {4, 4, 4});
    TileAnimator* first = tileset.GetTileAnimSequence(2);
    // A second list for the same tile rebuilds the sprite's frames in place: tile 9 becomes (16,
    // 32). The existing animator is kept with its old frame count of 3 and duration of 4.
    tileset.AddTileAnimSequence(2, &info, {9}, {8});

    ASSERT_EQ(sprite->Animations.size(), 1u);
    EXPECT_EQ(sprite->Animations[0].Frames.size(), 1u);
    EXPECT_EQ(sprite->Animations[0].Frames[0].X, 16);
    EXPECT_EQ(sprite->Animations[0].Frames[0].Y, 32);
    EXPECT_EQ(sprite->FrameCount, 1);
    EXPECT_EQ(tileset.GetTileAnimSequence(2), first);
    EXPECT_EQ(first->FrameCount, 3);
    EXPECT_FLOAT_EQ(first->FrameDuration, 4.0f);

    // Empty lists remove the animator and leave the tile's animation with no frames.
    tileset.AddTileAnimSequence(2, &info, std::vector<int>(), std::vector<int>());
    EXPECT_EQ(tileset.GetTileAnimSequence(2), nullptr);
    EXPECT_TRUE(sprite->Animations[0].Frames.empty());
}

TEST_F(TilesetTest, TileOfAnotherTilesetUsesItsSharedSheet) {
    ISprite* own = MakeSprite({{64, 64}, {32, 32}}, "A.png");
    own->SpritesheetFilenames[1] = "B.png";
    ISprite* other = MakeSprite({{32, 32}}, "B.png");
    Scene::Tilesets.push_back(Tileset(own, 16, 16, 0, 0, 17, "A.png"));
    Scene::Tilesets.push_back(Tileset(other, 8, 8, 0, 17, 17, "B.png"));
    Tileset& tileset = Scene::Tilesets[0];
    TileSpriteInfo& info = TileEntry(1);
    // Tile 22 lies in the second tileset (start 17), so it is tile 5 there. On its 4-column sheet
    // of 8-pixel tiles that is (8, 8). The frame uses this sprite's sheet 1, whose file name
    // matches the other tileset's file.
    tileset.AddTileAnimSequence(1, &info, {22}, {4});
    const AnimFrame& frame = own->Animations[0].Frames[0];
    EXPECT_EQ(frame.SheetNumber, 1);
    EXPECT_EQ(frame.X, 8);  // tile 5 of a 4-column sheet of 8-pixel tiles
    EXPECT_EQ(frame.Y, 8);
    EXPECT_EQ(frame.Width, 8);
}

class TilesetSheetTest : public LogFixture {};

TEST_F(TilesetSheetTest, ATileOfAnotherTilesetBringsItsSheetAlong) {
    // The recording renderer stands in for the graphics back end, so the test can list each call
    // the tile code makes.
    RecordingRenderer::Fill(&Graphics::Internal);
    Graphics::Init();
    std::filesystem::create_directories("Resources/Sprites");
    ResourceManager::Init(nullptr);
    Magick("-size 64x64 xc:red Resources/Sprites/A.gif");
    Magick("-size 32x32 xc:blue Resources/Sprites/B.gif");
    ISprite* own = new ISprite();
    ISprite* other = new ISprite();
    ASSERT_NE(own->AddSpriteSheet("Sprites/A.gif"), nullptr);
    ASSERT_NE(other->AddSpriteSheet("Sprites/B.gif"), nullptr);
    Scene::Tilesets.push_back(Tileset(own, 16, 16, 0, 0, 17, "Sprites/A.gif"));
    Scene::Tilesets.push_back(Tileset(other, 8, 8, 0, 17, 17, "Sprites/B.gif"));
    TileSpriteInfo info{};
    Scene::TileSpriteInfos.assign(2, info);
    // This first Take discards what setup recorded, so the next Take shows only what
    // AddTileAnimSequence asked of the renderer.
    RecordingRenderer::Take();
    Scene::Tilesets[0].AddTileAnimSequence(1, &Scene::TileSpriteInfos[1], {22}, {4});
    EXPECT_EQ(RecordingRenderer::Take(), std::vector<std::string>{"MakeFrameBufferID"});
    ASSERT_EQ(own->Spritesheets.size(), 2u);
    // The other tileset's sheet is added to this sprite as the very same texture, and its
    // reference count rises to 2.
    EXPECT_EQ(own->Spritesheets[1], other->Spritesheets[0]);
    EXPECT_EQ(Graphics::SpriteSheetTextureMap.at("Sprites/B.gif")->References, 2u);
    const AnimFrame& frame = own->Animations[0].Frames[0];
    EXPECT_EQ(frame.SheetNumber, 1);
    EXPECT_EQ(frame.X, 8);
    EXPECT_EQ(frame.Width, 8);
    Scene::Tilesets.clear();
    Scene::TileSpriteInfos.clear();
    delete own;
    delete other;
    // Deleting both sprites drops both references, which removes the sheet from the shared map.
    EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());
    ResourceManager::Dispose();
    Graphics::Dispose();
}

TEST_F(TilesetTest, SpriteAnimationDrivesTheTile) {
    ISprite* sprite = MakeSprite({{64, 64}});
    // The sprite's only animation gives the animator speed 2, loop index 1 and duration 3. Update
    // 1 sets the timer to 2; update 2 takes it to 4, which exceeds 3, so the tile moves to frame
    // 1. From there the loop index keeps it on frame 1.
    sprite->AddAnimation("Water", 2, 1);
    sprite->AddFrame(0, 3);
    sprite->AddFrame(0, 6);
    Tileset tileset(sprite, 16, 16, 0, 0, 17, "Tiles.png");
    // Entry 6 is made before the reference to entry 4 is taken, so that growing the list cannot
    // move the storage under that reference.
    TileEntry(6);
    TileSpriteInfo& info = TileEntry(4);
    tileset.AddTileAnimSequence(4, &info, sprite, 0);
    TileAnimator* animator = tileset.GetTileAnimSequence(4);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->FrameCount, 2);
    EXPECT_EQ(animator->LoopIndex, 1);
    EXPECT_FLOAT_EQ(animator->Speed, 2.0f);
    EXPECT_FLOAT_EQ(animator->FrameDuration, 3.0f);
    EXPECT_EQ(Frames(tileset, 4, 7), (std::vector<int>{0, 1, 1, 1, 1, 1, 1}));

    TileSpriteInfo& none = Scene::TileSpriteInfos[6];
    // Animation 9 does not exist on the sprite, so the animator gets index -1 and the entry's
    // FrameIndex is set to -1. Running the animations afterwards must cope with such an animator.
    tileset.AddTileAnimSequence(6, &none, sprite, 9);
    EXPECT_EQ(tileset.GetTileAnimSequence(6)->AnimationIndex, -1);
    EXPECT_EQ(none.FrameIndex, -1);
    tileset.RunAnimations();

    // A null sprite removes the tile's animator.
    tileset.AddTileAnimSequence(4, &info, nullptr, 0);
    EXPECT_EQ(tileset.GetTileAnimSequence(4), nullptr);
}

}  // namespace
