// The files an RSDK scene takes from its folder and the game: the tileset
// image, whose colour table is palette 0, and the palette banks of the game
// and stage configuration files.
#include "Prelude.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/ColorUtils.h"
#include "core/io/ResourceStream.h"
#include "core/Memory.h"
#include "media/GIF.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "scene/RSDKSceneReader.h"
#include "scene/Scene.h"
#include "scene/SceneInput.h"
#include "scene/TileSheet.h"

namespace {

enum {
    PALETTE_BANKS = 8,
    BANK_ROWS = 16,
    ROW_COLORS = 16,
    ROW_BYTES = ROW_COLORS * 3,
};

// ==== tileset =====================================================================================

// The image's colour table becomes palette 0.
void TakeTilesetPalette(const char* path) {
    GIF* gif = GIF::Load(path, {Graphics::PreferredPixelFormat, false});
    if (!gif)
        return;
    if (gif->Colors) {
        size_t count = std::min<size_t>(gif->NumPaletteColors, GRAPHICS_PALETTE_SIZE);
        memcpy(Graphics::PaletteColors[0], gif->Colors, count * sizeof(uint32_t));
        Graphics::PaletteUpdated = true;
    }
    Memory::Free(gif->Data);
    delete gif;
}

// Tile values reach 1024 tiles: an image of fewer leaves the rest with an
// entry that draws nothing, one of more gives only its first 1024.
void AddTileEntries(Tileset& tileset, int index) {
    int count = tileset.NumCols * tileset.NumRows;
    if (count > RSDK_TILE_COUNT)
        count = RSDK_TILE_COUNT;
    TileSheet::AddTiles(tileset, count, index);
    while (Scene::TileSpriteInfos.size() < RSDK_TILE_COUNT)
        Scene::TileSpriteInfos.push_back(TileSpriteInfo{tileset.Sprite, 0, -1, index});
    tileset.TileCount = count;
}

// ==== palettes ====================================================================================

// The banks as stored: which rows each holds, and their colours.
struct PaletteBanks {
    uint16_t Rows[PALETTE_BANKS];
    uint8_t Colors[PALETTE_BANKS][BANK_ROWS][ROW_BYTES];
};

void SkipStrings(SceneInput& input) {
    int count = input.Byte();
    for (int i = 0; i < count; i++)
        input.Skip(input.Byte());
}

void ReadBanks(SceneInput& input, PaletteBanks& banks) {
    for (int bank = 0; bank < PALETTE_BANKS; bank++) {
        banks.Rows[bank] = input.UInt16();
        for (int row = 0; row < BANK_ROWS; row++) {
            if (banks.Rows[bank] >> row & 1)
                input.Bytes(banks.Colors[bank][row], ROW_BYTES);
        }
    }
}

void ApplyBanks(const PaletteBanks& banks) {
    for (int bank = 0; bank < PALETTE_BANKS; bank++) {
        for (int row = 0; row < BANK_ROWS; row++) {
            if (!(banks.Rows[bank] >> row & 1))
                continue;
            uint32_t* colors = &Graphics::PaletteColors[bank][row * ROW_COLORS];
            ColorUtils::FromRGBBytes(banks.Colors[bank][row], colors, ROW_COLORS);
            Graphics::ConvertFromARGBtoNative(colors, ROW_COLORS);
        }
    }
    Graphics::PaletteUpdated = true;
}

// The banks follow the header and the object names; the sounds after them
// are not read. Nothing changes unless every bank is there.
void ReadConfigPalettes(const char* path, bool gameConfig) {
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream)
        return;
    SceneInput input(stream, "Configuration file");
    if (stream->Length() >= 4 && input.UInt32() == RSDKSceneReader::Magic) {
        if (gameConfig) {
            for (int i = 0; i < 3; i++)
                input.Skip(input.Byte());
            input.Skip(1 + 2);
        }
        else {
            input.Skip(1);
        }
        SkipStrings(input);
        PaletteBanks banks;
        ReadBanks(input, banks);
        if (!input.Failed)
            ApplyBanks(banks);
    }
    stream->Close();
}

}  // namespace

// Palette mode stays on after the scene load; the sheet is read in it.
bool RSDKSceneReader::LoadTileset(const char* folder) {
    Graphics::UsePalettes = true;
    char path[4096];
    snprintf(path, sizeof path, "%s16x16Tiles.gif", folder);
    TakeTilesetPalette(path);
    ISprite* sprite = TileSheet::Open(path);
    if (!sprite)
        return false;

    int index = (int)Scene::Tilesets.size();
    Scene::TileSpriteInfos.clear();
    Tileset tileset(sprite, Scene::TileWidth, Scene::TileHeight, 0, 0, 0, path);
    AddTileEntries(tileset, index);
    sprite->RefreshGraphicsID();
    Scene::Tilesets.push_back(tileset);
    return true;
}

void RSDKSceneReader::StageConfig_GetColors(const char* path) {
    ReadConfigPalettes(path, false);
}

void RSDKSceneReader::GameConfig_GetColors(const char* path) {
    ReadConfigPalettes(path, true);
}
