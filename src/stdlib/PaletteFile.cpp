/*
 * Loads palette files into Graphics::PaletteColors. Load picks a format from the path. The RSDK
 * configuration files go to RSDKSceneReader, and GIF and PNG images are decoded before their
 * colour tables are copied. ACT, COL and QPAL files are read from a resource stream, and ReadRow
 * turns each 48 bytes of RGB into 16 native colours. The row mask skips rows of a colour table or
 * GIF, while in a QPAL file a set bit marks a row that is present.
 */
#include "Prelude.h"

#include "stdlib/PaletteFile.h"

#include <algorithm>
#include <cstring>

#include "core/ColorUtils.h"
#include "core/io/ResourceStream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/GIF.h"
#include "media/PNG.h"
#include "render/Graphics.h"
#include "scene/RSDKSceneReader.h"

namespace {

enum PaletteFormat {
    FORMAT_NONE,
    FORMAT_RSDK_STAGE,
    FORMAT_RSDK_GAME,
    FORMAT_ACT,
    FORMAT_COL,
    FORMAT_OWN,
    FORMAT_GIF,
    FORMAT_PNG
};

bool HasExtension(const char* path, const char* extension) {
    const char* found = StringUtils::GetExtension(path);
    return found && !StringUtils::CompareIgnoreCase(found, extension);
}

// The RSDK configuration files are told by name; the rest by extension,
// so that a name holding ".col" or ".png" in its middle is not misread.
PaletteFormat ChooseFormat(const char* path) {
    // The match is case-insensitive and anywhere in the path, so "Stages/GHZ/StageConfig.bin" is
    // found. This test runs before the extension table, which has no entry for ".bin".
    if (StringUtils::StrCaseStr(path, "StageConfig.bin"))
        return FORMAT_RSDK_STAGE;
    if (StringUtils::StrCaseStr(path, "GameConfig.bin"))
        return FORMAT_RSDK_GAME;
    static const struct {
        const char* Extension;
        PaletteFormat Format;
    } formats[] = {
        {"act", FORMAT_ACT}, {"col", FORMAT_COL}, {"qpal", FORMAT_OWN}, {"gif", FORMAT_GIF}, {"png", FORMAT_PNG}};
    // The first extension that matches wins, compared without case, so "Level.ACT" reads as an ACT
    // table.
    for (const auto& format : formats)
        if (HasExtension(path, format.Extension))
            return format.Format;
    return FORMAT_NONE;
}

// The whole resource in memory, or null when it cannot be opened.
Stream* OpenWhole(const char* path) {
    return ResourceStream::New(path);
}

}  // namespace

void PaletteFile::Load(int palette, const char* path, int rowMask) {
    PaletteFormat format = ChooseFormat(path);
    if (format == FORMAT_NONE) {
        Log::Print(LOG_ERROR, "Cannot read palette \"%s\"!", path);
        return;
    }
    // The RSDK configuration files fill palettes 0 to 7 whatever the
    // palette and row mask.
    if (format == FORMAT_RSDK_STAGE)
        return RSDKSceneReader::StageConfig_GetColors(path);
    if (format == FORMAT_RSDK_GAME)
        return RSDKSceneReader::GameConfig_GetColors(path);
    // GIF and PNG are decoded from the path, not from a stream, and PNG ignores rowMask.
    if (format == FORMAT_GIF)
        return ReadGIF(path, palette, rowMask);
    if (format == FORMAT_PNG)
        return ReadPNG(path, palette);
    Stream* stream = OpenWhole(path);
    if (!stream)
        return;
    if (format == FORMAT_COL)
        stream->Skip(8);
    if (format == FORMAT_OWN)
        ReadOwnFile(stream, palette);
    else
        ReadColorTable(stream, palette, rowMask);
    // The stream is closed on every path after a successful open, including a QPAL file whose
    // magic does not match.
    stream->Close();
}

void PaletteFile::ReadRow(Stream* stream, int palette, int row) {
    // Zeroed so that any byte the read leaves unwritten is 0.
    uint8_t bytes[48] = {};
    stream->ReadBytes(bytes, sizeof bytes);
    // Row r starts at colour 16r, so row 3 fills colours 48 to 63.
    uint32_t* colors = &Graphics::PaletteColors[palette][row * 16];
    ColorUtils::FromRGBBytes(bytes, colors, 16);
    Graphics::ConvertFromARGBtoNative(colors, 16);
}

void PaletteFile::ReadColorTable(Stream* stream, int palette, int rowMask) {
    for (int row = 0; row < 16; row++) {
        // A kept row still skips its 48 bytes, so the following rows stay aligned: rowMask 1 keeps
        // row 0 and reads rows 1 to 15 from byte 48 on.
        if (rowMask >> row & 1)
            stream->Skip(48);
        else
            ReadRow(stream, palette, row);
    }
}

// "QPAL", a palette count, then per palette a row mask and the rows it
// marks present.
void PaletteFile::ReadOwnFile(Stream* stream, int palette) {
    char magic[4] = {};
    stream->ReadBytes(magic, 4);
    // A file without the magic changes no palette.
    if (memcmp(magic, "QPAL", 4) != 0)
        return;
    int32_t count = stream->ReadInt32();
    // The loop stops at count or at the last palette, whichever comes first, so count 3 from
    // palette P fills P, P + 1 and P + 2. A count of 0 or less loads nothing.
    for (int32_t i = 0; i < count && palette + i < GRAPHICS_PALETTE_COUNT; i++) {
        // Here a set bit means the row is present in the file; an absent row has no bytes and
        // keeps its colours.
        uint16_t rows = stream->ReadUInt16();
        for (int row = 0; row < 16; row++)
            if (rows >> row & 1)
                ReadRow(stream, palette + i, row);
    }
}

void PaletteFile::ReadGIF(const char* path, int palette, int rowMask) {
    GIF* gif = GIF::Load(path, {Graphics::PreferredPixelFormat, false});
    if (!gif)
        return;
    if (gif->Colors) {
        // The loop stops once row 16r reaches the colour count, so a 64-colour table fills rows 0
        // to 3. The colours were decoded in Graphics::PreferredPixelFormat and are copied without
        // ReadRow's conversion.
        for (int row = 0; row < 16 && row * 16 < gif->NumPaletteColors; row++)
            if (!(rowMask >> row & 1))
                memcpy(&Graphics::PaletteColors[palette][row * 16], &gif->Colors[row * 16], 16 * sizeof(uint32_t));
    }
    // The decoded data and the GIF object are both released here after the copy.
    Memory::Free(gif->Data);
    delete gif;
}

void PaletteFile::ReadPNG(const char* path, int palette) {
    PNG* png = PNG::Load(path, {Graphics::PreferredPixelFormat, true});
    if (!png)
        return;
    // A PNG without a palette leaves the palette unchanged.
    if (png->Paletted && png->Colors) {
        // At most GRAPHICS_PALETTE_SIZE colours are copied; entries past the PNG's colour count
        // keep their old values.
        size_t count = std::min<size_t>(png->NumPaletteColors, GRAPHICS_PALETTE_SIZE);
        memcpy(Graphics::PaletteColors[palette], png->Colors, count * sizeof(uint32_t));
    }
    Memory::Free(png->Data);
    delete png;
}
