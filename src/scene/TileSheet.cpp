/*
 * Loads a tileset image as a sprite, can blank one colour out of its sheet, and appends frames to
 * the sprite's single animation, pushing one Scene::TileSpriteInfos entry per frame. Each entry
 * records the index of the frame it shows. To get that index, AddEntry is called just before the
 * matching AddFrame. FreeAll deletes every tileset's sprite and empties both scene lists together.
 */
#include "Prelude.h"

#include "scene/TileSheet.h"

#include "core/Log.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/Tileset.h"
#include "scene/Scene.h"

namespace {

const uint32_t ColourMask = 0x00FFFFFF;

void AddEntry(ISprite* sprite, int tilesetIndex) {
    // The count is read before the frame is added, so it is the index the next AddFrame will get:
    // with 3 frames already, the entry gets 3 and the following frame becomes frame 3.
    int frame = (int)sprite->Animations[0].Frames.size();
    Scene::TileSpriteInfos.push_back(TileSpriteInfo{sprite, 0, frame, tilesetIndex});
}

// Palette index 0 is the transparent one of paletted drawing.
void ClearPaletted(Texture* sheet, uint32_t native) {
    // Only the first 256 palette entries are tested, and the pixel's low byte picks the flag, so
    // the lookup stays within the table.
    bool matches[256] = {};
    for (uint32_t i = 0; i < sheet->NumPaletteColors && i < 256; i++)
        matches[i] = (sheet->PaletteColors[i] & ColourMask) == native;
    size_t pixels = (size_t)sheet->Width * sheet->Height;
    for (size_t i = 0; i < pixels; i++) {
        // A pixel whose palette entry has the colour becomes index 0.
        if (matches[sheet->Pixels[i] & 0xFF])
            sheet->Pixels[i] = 0;
    }
}

void ClearColour(Texture* sheet, uint32_t native) {
    size_t pixels = (size_t)sheet->Width * sheet->Height;
    for (size_t i = 0; i < pixels; i++) {
        // Alpha is left out of the test, so the colour matches at any alpha, and a match is
        // cleared to all zero, alpha included.
        if ((sheet->Pixels[i] & ColourMask) == native)
            sheet->Pixels[i] = 0;
    }
}

}  // namespace

ISprite* TileSheet::Open(const char* path) {
    ISprite* sprite = new ISprite();
    // The sprite is deleted on failure, so the caller owns the result only when it is not null.
    if (!sprite->AddSpriteSheet(path)) {
        delete sprite;
        return nullptr;
    }
    sprite->ReserveAnimationCount(1);
    sprite->AddAnimation("TileSprite", 0, 0);
    return sprite;
}

// The sheet may be shared with other sprites of the same image, which then
// see the colour cleared as well.
void TileSheet::MakeTransparent(ISprite* sprite, uint32_t rgb) {
    Texture* sheet = sprite->Spritesheets[0];
    if (!sheet->Pixels)
        return;
    // Full alpha is added so the converter gets a whole ARGB value, and the alpha bits are masked
    // off afterwards to match the helpers' colour-only test.
    uint32_t native = 0xFF000000u | rgb;
    Graphics::ConvertFromARGBtoNative(&native, 1);
    native &= ColourMask;
    if (sheet->Paletted && sheet->PaletteColors)
        ClearPaletted(sheet, native);
    else
        ClearColour(sheet, native);
    // The whole sheet is uploaded again, four bytes to a pixel row.
    Graphics::UpdateTexture(sheet, nullptr, sheet->Pixels, (int)sheet->Width * 4);
}

bool TileSheet::HasRoomFor(int64_t count, const char* path) {
    // A negative count is refused, and the sum is taken in 64 bits. With 131000 entries, 100 more
    // make 131100, which is past the 131072 limit, so the image is refused.
    if (count >= 0 && (int64_t)Scene::TileSpriteInfos.size() + count <= SCENE_MAX_TILES)
        return true;
    Log::Print(LOG_ERROR, "Tileset \"%s\" takes the scene past %d tiles!", path, (int)SCENE_MAX_TILES);
    return false;
}

void TileSheet::AddBlank(ISprite* sprite, int tilesetIndex) {
    AddEntry(sprite, tilesetIndex);
    sprite->AddFrame(0, 0, 0, 0, 1, 1, 0, 0, 0);
}

void TileSheet::AddTiles(const Tileset& tileset, int count, int tilesetIndex) {
    ISprite* sprite = tileset.Sprite;
    int stepX = tileset.TileWidth + tileset.Spacing, stepY = tileset.TileHeight + tileset.Spacing;
    sprite->Animations[0].Frames.reserve(sprite->Animations[0].Frames.size() + (size_t)count);
    for (int j = 0; j < count; j++) {
        AddEntry(sprite, tilesetIndex);
        // Example: 8 columns, margin 1, 16-pixel tiles and spacing 2 give a step of 18, so tile 10
        // (column 2, row 1) starts at x = 1 + 36 = 37.
        int x = tileset.Margin + stepX * (j % tileset.NumCols);
        int y = tileset.Margin + stepY * (j / tileset.NumCols);
        sprite->AddFrame(0, 0, x, y, tileset.TileWidth, tileset.TileHeight, -(tileset.TileWidth / 2),
                         -(tileset.TileHeight / 2), 0);
    }
}

void TileSheet::FreeAll() {
    for (Tileset& tileset : Scene::Tilesets)
        delete tileset.Sprite;
    // Entries point at the sprites just deleted, so both lists are cleared together.
    Scene::Tilesets.clear();
    Scene::TileSpriteInfos.clear();
}
