/*
 * Tests the software sprite and texture blitters. NumberedSheet fills a sheet whose texels encode
 * their own coordinates, so a drawn pixel can be traced back to its source. SpriteOf wraps a sheet
 * rectangle in a one-frame ISprite kept alive by the fixture. Draw always renders that first frame
 * through Graphics::DrawSprite, and Snapshot and Block copy target pixels so two draws can be
 * compared. The cases cover offsets and mirroring, edge clipping, texture blend and tint, global
 * palettes and palette lines, quarter-turn rotation, nearest-texel scaling, DrawTexture
 * stretching, sprite deform rows, rectangles beyond their sheet, and textured quads and shapes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/math/Math.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareTarget.h"
#include "render/Texture.h"

namespace {

class SoftwareSpritesTest : public SoftwareTarget {
protected:
    // Keeps every sprite made by SpriteOf alive until the fixture is destroyed, so the raw
    // pointers the tests hold stay valid.
    std::vector<std::unique_ptr<ISprite>> sprites;

    // A sheet whose texel (x, y) is 0xFF0000xy plus `base`, x and y below 16.
    Texture* NumberedSheet(int w, int h, uint32_t base = 0) {
        Texture* sheet = MakeTexture(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                sheet->Pixels[y * w + x] = 0xFF000000u | base | (uint32_t)((x & 15) << 4 | (y & 15));
        return sheet;
    }
    // One animation of one frame cut from the sheet.
    ISprite* SpriteOf(Texture* sheet, int x, int y, int w, int h, int offsetX = 0, int offsetY = 0,
                      int sheetNumber = 0) {
        // The new sprite is owned by `sprites` at once, and the raw pointer is taken back from the
        // vector.
        sprites.emplace_back(new ISprite());
        ISprite* sprite = sprites.back().get();
        sprite->Spritesheets.push_back(sheet);
        // The single animation holds one frame built from the given rectangle, offsets and sheet
        // index. The other AddFrame arguments stay zero.
        sprite->AddAnimation("frame", 0, 0);
        sprite->AddFrame(0, 0, x, y, w, h, offsetX, offsetY, 0, sheetNumber);
        return sprite;
    }
    static void Draw(ISprite* sprite, int x, int y, bool flipX = false, bool flipY = false, float scaleX = 1,
                     float scaleY = 1, float rotation = 0, unsigned palette = 0) {
        // Always draws animation 0, frame 0, which is the only frame SpriteOf makes.
        Graphics::DrawSprite(sprite, 0, 0, x, y, flipX, flipY, scaleX, scaleY, rotation, palette);
    }
    // A copy of all Width * Height pixels, for comparing two whole draws.
    std::vector<uint32_t> Snapshot() const { return {Target->Pixels, Target->Pixels + Width * Height}; }
    // The target's block at (x, y) of the given size.
    std::vector<uint32_t> Block(int x, int y, int w, int h) const {
        // Row-major, w * h entries, read through Pixel.
        std::vector<uint32_t> block;
        for (int row = y; row < y + h; row++)
            for (int column = x; column < x + w; column++)
                block.push_back(Pixel(column, row));
        return block;
    }
};

TEST_F(SoftwareSpritesTest, AnUnscaledFrameIsCopiedAtItsOffset) {
    Texture* sheet = NumberedSheet(16, 16);
    ISprite* sprite = SpriteOf(sheet, 2, 3, 4, 5, -1, -2);
    // Drawn at (10, 10) with offset (-1, -2), the frame's top-left lands at (9, 8).
    Draw(sprite, 10, 10);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 4; x++)
            ASSERT_EQ(Pixel(9 + x, 8 + y), sheet->Pixels[(3 + y) * 16 + 2 + x]) << x << "," << y;
    // Only the frame's 4 * 5 = 20 pixels may change.
    EXPECT_EQ(CountPixels(0), Width * Height - 20);

    // Mirrored about the origin: the box runs left of it, columns reversed.
    FillTarget(0);
    Draw(sprite, 10, 10, true, true);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 4; x++)
            ASSERT_EQ(Pixel(10 + 1 - 4 + x, 10 + 2 - 5 + y), sheet->Pixels[(3 + 4 - y) * 16 + 2 + 3 - x]);
}

TEST_F(SoftwareSpritesTest, AMirroredSpriteCutByTheLeftEdgeShowsTheSamePixels) {
    Texture* sheet = NumberedSheet(16, 16);
    ISprite* sprite = SpriteOf(sheet, 0, 0, 12, 6);
    Draw(sprite, 20, 30, true);
    // Mirrored at 20, the 12-wide box spans 8..19, which is why the reference block starts at
    // column 8.
    std::vector<uint32_t> whole = Block(8, 30, 12, 6);
    FillTarget(0);
    Draw(sprite, 5, 30, true);
    // Drawn at 5, the box spans -7..4: its last five columns are visible.
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(Pixel(x, 30 + y), whole[y * 12 + 7 + x]);
}

TEST_F(SoftwareSpritesTest, WithoutTextureBlendSpritesAreOpaqueButStillTinted) {
    Texture* sheet = MakeTexture(4, 4, 0xFF808080);
    ISprite* sprite = SpriteOf(sheet, 0, 0, 4, 4);
    FillTarget(0xFF000000);
    Graphics::SetBlendMode(BlendMode_ADD);
    SetDrawColor(0xFFFFFF, 10);
    // With TextureBlend off, the ADD mode and opacity 10 are ignored and the texel is copied as it
    // is.
    Draw(sprite, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0xFF808080u);

    Graphics::SetTintEnabled(true);
    Graphics::SetTintMode(TintMode_SRC_BLEND);
    Graphics::SetTintColor(1, 0, 0, 1);
    // A full-strength red SRC_BLEND tint replaces the colour even though the draw stays opaque.
    Draw(sprite, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);

    // With texture blend on, the same draw adds 10/255 of the tinted colour.
    Graphics::SetTintEnabled(false);
    Graphics::TextureBlend = true;
    Draw(sprite, 8, 0);
    // 0x80 * 10 / 255 = 5.02, truncated to 5, is added to each black channel.
    EXPECT_EQ(Pixel(8, 0), 0xFF050505u);
    // Normal blending at opacity 0 draws nothing.
    Graphics::SetBlendMode(BlendMode_NORMAL);
    SetDrawColor(0xFFFFFF, 0);
    // TextureBlend is still on here, so opacity 0 applies and leaves the target's black.
    Draw(sprite, 16, 0);
    EXPECT_EQ(Pixel(16, 0), 0xFF000000u);
}

TEST_F(SoftwareSpritesTest, PalettedFramesReadTheGlobalPalettes) {
    Graphics::UsePalettes = true;
    Texture* sheet = MakeTexture(3, 4);
    // The paletted sheet stores indices: each row holds 0, 1 and 2 in its three columns.
    sheet->Paletted = true;
    for (int y = 0; y < 4; y++) {
        sheet->Pixels[y * 3 + 0] = 0;
        sheet->Pixels[y * 3 + 1] = 1;
        sheet->Pixels[y * 3 + 2] = 2;
    }
    Graphics::PaletteColors[5][0] = 0xFFFFFFFF;
    Graphics::PaletteColors[5][1] = 0xFF00FF00;
    Graphics::PaletteColors[5][2] = 0x00FF0000;
    Graphics::PaletteColors[255][1] = 0xFF0000FF;
    Graphics::PaletteColors[7][1] = 0xFFFF00FF;
    ISprite* sprite = SpriteOf(sheet, 0, 0, 3, 4);
    FillTarget(0xFF123456);
    // The last argument selects palette 5.
    Draw(sprite, 0, 0, false, false, 1, 1, 0, 5);
    EXPECT_EQ(Pixel(0, 0), 0xFF123456u);  // index 0
    EXPECT_EQ(Pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(2, 0), 0xFF123456u);  // alpha 0
    // A palette id past the last palette reads the last.
    Draw(sprite, 10, 0, false, false, 1, 1, 0, 4000);
    // Column 1 reads palette 255, entry 1.
    EXPECT_EQ(Pixel(11, 0), 0xFF0000FFu);

    // Palette lines: each target row takes its own palette.
    Graphics::UsePaletteIndexLines = true;
    // Row 21 is mapped to palette 7, which overrides the palette 5 passed to the draw.
    Graphics::PaletteIndexLines[21] = 7;
    Draw(sprite, 0, 20, false, false, 1, 1, 0, 5);
    EXPECT_EQ(Pixel(1, 21), 0xFFFF00FFu);
    // Row 20's line entry keeps its start value, and the test expects palette 0 to be read there.
    EXPECT_EQ(Pixel(1, 20), Graphics::PaletteColors[0][1]);
}

TEST_F(SoftwareSpritesTest, RotationTurnsClockwiseInStepsOfAQuarterTurn) {
    Texture* sheet = MakeTexture(2, 1);
    sheet->Pixels[0] = 0xFFAA0000;
    sheet->Pixels[1] = 0xFF00BB00;
    ISprite* sprite = SpriteOf(sheet, 0, 0, 2, 1);
    // A quarter turn of pi / 2 sends the texel to the right of the origin to the pixel below it.
    Draw(sprite, 20, 20, false, false, 1, 1, (float)(Math::Pi / 2));
    EXPECT_EQ(Pixel(20, 20), 0xFFAA0000u);
    EXPECT_EQ(Pixel(20, 21), 0xFF00BB00u);
    // Only the two texels are drawn; rotation adds no stray pixels.
    EXPECT_EQ(CountPixels(0), Width * Height - 2);
    FillTarget(0);
    Draw(sprite, 20, 20, false, false, 1, 1, (float)(-Math::Pi / 2));
    EXPECT_EQ(Pixel(20, 20), 0xFFAA0000u);
    // A negative quarter turn sends the same texel above the origin instead.
    EXPECT_EQ(Pixel(20, 19), 0xFF00BB00u);
}

TEST_F(SoftwareSpritesTest, TheTransformedBlitterAtAngleZeroReproducesTheUnscaledOne) {
    Texture* sheet = NumberedSheet(16, 16);
    ISprite* sprite = SpriteOf(sheet, 1, 2, 9, 7, -3, 2);
    // Bit 0 of flip mirrors in x and bit 1 mirrors in y, so all four combinations are checked.
    for (int flip = 0; flip < 4; flip++) {
        FillTarget(0);
        Draw(sprite, 20, 20, flip & 1, flip & 2);
        std::vector<uint32_t> unscaled = Snapshot();
        FillTarget(0);
        // A full turn is angle 0 of the transformed blitter.
        Draw(sprite, 20, 20, flip & 1, flip & 2, 1, 1, (float)(2 * Math::Pi));
        EXPECT_EQ(Snapshot(), unscaled) << flip;
    }
}

TEST_F(SoftwareSpritesTest, ScaledFramesSampleTheNearestTexel) {
    Texture* sheet = NumberedSheet(4, 4);
    ISprite* sprite = SpriteOf(sheet, 0, 0, 4, 4);
    // Scaled 2 across and 3 down, the 4x4 frame covers 8x12 pixels, and pixel (x, y) reads texel
    // (x / 2, y / 3); 8 * 12 = 96 pixels change.
    Draw(sprite, 10, 10, false, false, 2, 3);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(Pixel(10 + x, 10 + y), sheet->Pixels[(y / 3) * 4 + x / 2]) << x << "," << y;
    EXPECT_EQ(CountPixels(0), Width * Height - 96);
}

// The source rectangle is copied as it is when the destination has its
// size, and stretched over the destination otherwise.
TEST_F(SoftwareSpritesTest, DrawTextureStretchesTheSourceRectangleOverTheDestination) {
    Texture* texture = NumberedSheet(64, 64);
    struct Case {
        float size;
        int scale;
    } cases[] = {{16, 1}, {32, 2}, {48, 3}};
    for (const Case& c : cases) {
        FillTarget(0);
        // Source rectangle (16, 16) of 16x16, destination at (2, 1) with side c.size, so each case
        // scales by 1, 2 or 3.
        Graphics::DrawTexture(texture, 16, 16, 16, 16, 2, 1, c.size, c.size);
        int drawn = 0;
        // The bounds also stop at the target's edge, so a large draw is checked only where it is
        // visible; `drawn` counts the checked pixels.
        for (int y = 0; y < c.scale * 16 && 1 + y < Height; y++)
            for (int x = 0; x < c.scale * 16 && 2 + x < Width; x++, drawn++)
                ASSERT_EQ(Pixel(2 + x, 1 + y), texture->Pixels[(16 + y / c.scale) * 64 + 16 + x / c.scale])
                    << c.size << ": " << x << "," << y;
        EXPECT_EQ(CountPixels(0), Width * Height - drawn) << c.size;
    }
}

TEST_F(SoftwareSpritesTest, SpriteDeformShiftsRowsAndDropsWhatLeavesTheClip) {
    Texture* sheet = MakeTexture(8, 3, 0xFFFFFFFF);
    ISprite* sprite = SpriteOf(sheet, 0, 0, 8, 3);
    SoftwareRenderer::UseSpriteDeform = true;
    // The deform buffer is indexed by target row: row 11 shifts right by 5 and row 12 shifts left
    // by 3.
    SoftwareRenderer::SpriteDeformBuffer[11] = 5;
    SoftwareRenderer::SpriteDeformBuffer[12] = -3;
    // The 16-pixel-wide clip sets the right edge that row 11 runs into.
    Graphics::SetClip(0, 0, 16, 48);
    Draw(sprite, 2, 10);
    EXPECT_EQ(Pixel(2, 10), 0xFFFFFFFFu);
    // Row 11's columns 2..9 move to 7..14, leaving column 6 and column 15 empty.
    EXPECT_EQ(Pixel(7, 11), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(6, 11), 0u);
    EXPECT_EQ(Pixel(14, 11), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(15, 11), 0u);
    // Row 12 moves left past the clip's left edge: three columns are lost.
    EXPECT_EQ(Pixel(0, 12), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(6, 12), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(7, 12), 0u);
    // Row 12's columns 2..9 move to -1..6; the clip keeps 0..6, which is the 7 in the count next
    // to two full rows of 8.
    EXPECT_EQ(CountPixels(0xFFFFFFFF), 8 + 8 + 7);
}

// A frame reaching past its sheet, a part reaching past its frame, and a
// frame naming a sheet that does not exist: only what exists is drawn.
TEST_F(SoftwareSpritesTest, RectanglesOutsideTheirSheetDrawOnlyWhatExists) {
    Texture* sheet = NumberedSheet(8, 8);
    // The frame starts at (4, 6) on an 8x8 sheet, so only columns 4..7 and rows 6..7 exist: 4 * 2
    // = 8 pixels.
    ISprite* past = SpriteOf(sheet, 4, 6, 10, 10);
    Draw(past, 0, 0);
    EXPECT_EQ(CountPixels(0), Width * Height - 4 * 2);
    // The first drawn pixel is the frame's own top-left texel.
    EXPECT_EQ(Pixel(0, 0), sheet->Pixels[6 * 8 + 4]);
    FillTarget(0);
    Draw(past, 20, 20, true, true);
    EXPECT_EQ(CountPixels(0), Width * Height - 4 * 2);
    FillTarget(0);
    Draw(past, 20, 20, false, false, 2, 2, 0.5f);
    // Scaled by 2 and rotated by 0.5 radians, at most 39 pixels may change.
    EXPECT_GT(CountPixels(0), Width * Height - 4 * 2 * 4 - 8);

    FillTarget(0);
    ISprite* frame = SpriteOf(sheet, 2, 2, 4, 4);
    // The part rectangle at (-2, -1) of 3x3 overlaps the 4x4 frame in one column and two rows, and
    // that overlap starts at sheet texel (2, 2).
    Graphics::DrawSpritePart(frame, 0, 0, -2, -1, 3, 3, 10, 10, false, false, 1, 1, 0);
    EXPECT_EQ(CountPixels(0), Width * Height - 1 * 2);
    EXPECT_EQ(Pixel(10, 10), sheet->Pixels[2 * 8 + 2]);

    FillTarget(0);
    // Sheet index 3 names no loaded sheet, so nothing is drawn.
    ISprite* missing = SpriteOf(sheet, 0, 0, 4, 4, 0, 0, 3);
    Draw(missing, 0, 0);
    EXPECT_EQ(CountPixels(0), Width * Height);
}

TEST_F(SoftwareSpritesTest, TexturedShapesTakeCoordinatesAsFractionsOfTheTexture) {
    Texture* texture = NumberedSheet(8, 8);
    SetDrawColor(0xFFFFFF);
    const int white[] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    const float whole[] = {0, 0, 1, 0, 1, 1, 0, 1}, half[] = {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f};
    // Corners are given as x, y pairs clockwise from the top-left, with u, v in 0..1 of the
    // texture; the whole texture over an 8x8 quad maps texel for texel.
    SoftwareRenderer::DrawQuadTextured(texture, 8, 8, 16, 8, 16, 16, 8, 16, white, whole);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(Pixel(8 + x, 8 + y), texture->Pixels[y * 8 + x]) << x << "," << y;

    // Half the texture over twice the size.
    FillTarget(0);
    SoftwareRenderer::DrawQuadTextured(texture, 0, 0, 8, 0, 8, 8, 0, 8, white, half);
    // Half the texture spread over 8x8 gives each texel 2x2 pixels, so pixel (7, 7) reads texel
    // (3, 3).
    EXPECT_EQ(Pixel(7, 7), texture->Pixels[3 * 8 + 3]);
    EXPECT_EQ(Pixel(1, 1), texture->Pixels[0]);
}

TEST_F(SoftwareSpritesTest, TexturedShapesKeepTheirFirstSixteenCorners) {
    Texture* texture = MakeTexture(1, 1, 0xFFFFFFFF);
    SetDrawColor(0xFFFFFF);
    std::vector<float> xs, ys, us, vs;
    std::vector<int> colors;
    // A square of 16 corners, then four more far to the right.
    const float square[][2] = {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 20}, {0, 10}};
    // i / 2 repeats each of the eight square points, making 16 corners that still trace the 20x20
    // square.
    for (int i = 0; i < 16; i++) {
        xs.push_back(square[i / 2][0]);
        ys.push_back(square[i / 2][1]);
    }
    for (int i = 0; i < 4; i++) {
        xs.push_back(60);
        ys.push_back(40);
    }
    us.assign(20, 0);
    vs.assign(20, 0);
    colors.assign(20, 0xFFFFFF);
    SoftwareRenderer::DrawShapeTextured(texture, 20, xs.data(), ys.data(), colors.data(), us.data(), vs.data());
    // Only the 20x20 square is filled, so the four corners at (60, 40) are dropped.
    EXPECT_EQ(CountPixels(0xFFFFFFFF), 400);
}

}  // namespace
