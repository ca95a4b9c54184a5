/*
 * Script natives for the global palette table. Each native reads its arguments and checks palette
 * and entry numbers through CheckRange. It then reads or writes Graphics::PaletteColors in place
 * and, after changing colours, sets Graphics::PaletteUpdated. GetEntry and GetRange turn argument
 * pairs into pointers into that table, and range natives clip their counts to the palette's end
 * instead of reporting. Single colours pass through the native/ARGB converters, while the
 * transparency natives test and change the stored entry's top byte directly. PaletteNativeList
 * binds them all under their script names, with two flag switches built from SetSwitch.
 */
#include "Prelude.h"

#include "stdlib/PaletteNatives.h"

#include <algorithm>
#include <cstring>

#include "core/math/Math.h"
#include "media/Image.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "stdlib/PaletteFile.h"

namespace {

// The highest valid colour index, shared by CheckEntry and the count limits below.
const int LastEntry = GRAPHICS_PALETTE_SIZE - 1;

// True for 0 to GRAPHICS_PALETTE_COUNT - 1; otherwise CheckRange reports on the thread and the
// caller must stop.
bool CheckPalette(int palette, uint32_t threadID) {
    return LOCAL::CheckRange(palette, 0, GRAPHICS_PALETTE_COUNT - 1, "Palette index", threadID);
}

bool CheckEntry(int entry, uint32_t threadID) {
    return LOCAL::CheckRange(entry, 0, LastEntry, "Palette color index", threadID);
}

// Reads a palette and a colour index from args[first] on and checks both;
// null after a report.
uint32_t* GetEntry(VMValue* args, int first, uint32_t threadID) {
    // Both integers are read before either is checked, so a bad palette stops the call before the
    // entry is tested and gives a single report.
    int palette = LOCAL::GetInteger(args, first, threadID);
    int entry = LOCAL::GetInteger(args, first + 1, threadID);
    if (!CheckPalette(palette, threadID) || !CheckEntry(entry, threadID))
        return nullptr;
    return &Graphics::PaletteColors[palette][entry];
}

// Sets the flag to whether the one integer is nonzero; a wrong argument count leaves the flag
// unchanged.
VMValue SetSwitch(int argCount, VMValue* args, uint32_t threadID, bool* target) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        *target = LOCAL::GetInteger(args, 0, threadID) != 0;
    return NullVal();
}

// Reads a palette, a start and a count, checks the first two and limits
// the count to the palette's end; null after a report.
uint32_t* GetRange(VMValue* args, uint32_t threadID, int* count) {
    // The count is read even when the checks fail, so callers must test the returned pointer
    // before using it.
    int palette = LOCAL::GetInteger(args, 0, threadID);
    int start = LOCAL::GetInteger(args, 1, threadID);
    *count = LOCAL::GetInteger(args, 2, threadID);
    // A negative count passes through unchanged and makes callers do nothing.
    if (!CheckPalette(palette, threadID) || !CheckEntry(start, threadID))
        return nullptr;
    *count = std::min(*count, GRAPHICS_PALETTE_SIZE - start);
    return &Graphics::PaletteColors[palette][start];
}

// For a left rotation [A, B, C] becomes [B, C, A]; for a right one it becomes [C, A, B].
VMValue Rotate(int argCount, VMValue* args, uint32_t threadID, bool left) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    int count = 0;
    uint32_t* colors = GetRange(args, threadID, &count);
    if (!colors)
        return NullVal();
    if (count > 1) {
        if (left)
            std::rotate(colors, colors + 1, colors + count);
        else
            std::rotate(colors, colors + count - 1, colors + count);
    }
    // Marked for upload even when the count was below 2 and nothing moved.
    Graphics::PaletteUpdated = true;
    return NullVal();
}

// One channel group of a against b at f / 256, in wrapping unsigned
// arithmetic with a logical shift.
uint32_t MixChannels(uint32_t a, uint32_t b, uint32_t mask, uint32_t f) {
    // The mask after the sum drops any wrap and any bits carried outside the channel. Example on
    // one channel: a = 0x10, b = 0x30, f = 128 gives 0x10 + (0x20 * 128 >> 8) = 0x20. f = 0 keeps
    // a, and f = 256 gives b exactly.
    return ((a & mask) + ((((b & mask) - (a & mask)) * f) >> 8)) & mask;
}

}  // namespace

VMValue Palette_GetColor(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    uint32_t* entry = GetEntry(args, 0, threadID);
    if (!entry)
        return NullVal();
    // Converted on a copy so the stored native value stays untouched. Alpha is dropped from the
    // result, leaving 0xRRGGBB.
    uint32_t color = *entry;
    Graphics::ConvertFromNativeToARGB(&color, 1);
    return IntegerVal((int)(color & 0xFFFFFF));
}

VMValue Palette_SetColor(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    uint32_t* entry = GetEntry(args, 0, threadID);
    // The colour is read before the entry pointer is tested. The top byte is forced to 0xFF so a
    // set colour is always opaque before conversion.
    uint32_t color = (uint32_t)LOCAL::GetInteger(args, 2, threadID) | 0xFF000000u;
    if (!entry)
        return NullVal();
    Graphics::ConvertFromARGBtoNative(&color, 1);
    *entry = color;
    Graphics::PaletteUpdated = true;
    return NullVal();
}

VMValue Palette_GetColorTransparent(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    uint32_t* entry = GetEntry(args, 0, threadID);
    // Returns 1 when the stored entry's top byte is zero, 0 otherwise, and null after a range
    // report.
    return entry ? IntegerVal(*entry < 0x1000000u) : NullVal();
}

VMValue Palette_SetColorTransparent(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    uint32_t* entry = GetEntry(args, 0, threadID);
    bool transparent = LOCAL::GetInteger(args, 2, threadID) != 0;
    if (!entry)
        return NullVal();
    *entry = transparent ? *entry & 0x00FFFFFFu : *entry | 0xFF000000u;
    Graphics::PaletteUpdated = true;
    return NullVal();
}

VMValue Palette_CopyColors(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 5, threadID))
        return NullVal();
    int v[5];
    for (int i = 0; i < 5; i++)
        v[i] = LOCAL::GetInteger(args, i, threadID);
    // Argument order is source palette, source index, destination palette, destination index and
    // count.
    if (!CheckPalette(v[0], threadID) || !CheckEntry(v[1], threadID) || !CheckPalette(v[2], threadID) ||
        !CheckEntry(v[3], threadID))
        return NullVal();
    // Limited by the room left after both indices. Example: source index 250, destination 0 and
    // count 10 give min(10, 6, 256) = 6.
    int count = std::min({v[4], GRAPHICS_PALETTE_SIZE - v[1], GRAPHICS_PALETTE_SIZE - v[3]});
    // Overlapping ranges of one palette copy as if through a buffer.
    if (count > 0)
        memmove(&Graphics::PaletteColors[v[2]][v[3]], &Graphics::PaletteColors[v[0]][v[1]],
                (size_t)count * sizeof(uint32_t));
    // Set even when count is zero or negative and nothing was copied.
    Graphics::PaletteUpdated = true;
    return NullVal();
}

VMValue Palette_MixPalettes(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 6, threadID))
        return NullVal();
    int palettes[3];
    for (int i = 0; i < 3; i++)
        palettes[i] = LOCAL::GetInteger(args, i, threadID);
    float amount = LOCAL::GetDecimal(args, 3, threadID);
    int start = LOCAL::GetInteger(args, 4, threadID);
    int count = LOCAL::GetInteger(args, 5, threadID);
    // All three palettes are checked before start, and the first failure ends the call.
    for (int palette : palettes)
        if (!CheckPalette(palette, threadID))
            return NullVal();
    if (!CheckEntry(start, threadID))
        return NullVal();
    // Amount 0.5 gives f = 128. Values outside 0..1 are clamped first, so f stays within 0 to 256.
    uint32_t f = (uint32_t)Math::ToInt32(Math::Clamp(amount, 0.0f, 1.0f) * 256.0f);
    const uint32_t* a = Graphics::PaletteColors[palettes[1]];
    const uint32_t* b = Graphics::PaletteColors[palettes[2]];
    // The destination may equal a or b. Each index is read before it is written, so mixing in
    // place gives the same result.
    uint32_t* out = Graphics::PaletteColors[palettes[0]];
    // The end bound is recomputed on each pass but does not change. A count of 0 or below mixes
    // nothing.
    for (int i = start; i < start + std::min(count, GRAPHICS_PALETTE_SIZE - start); i++)
        out[i] = MixChannels(a[i], b[i], 0xFF00, f) | MixChannels(a[i], b[i], 0xFF00FF, f) | 0xFF000000u;
    Graphics::PaletteUpdated = true;
    return NullVal();
}

VMValue Palette_SetPaletteIndexLines(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    int palette = LOCAL::GetInteger(args, 0, threadID);
    // Line numbers arrive as decimals and are converted to integers before clamping.
    int first = Math::ToInt32(LOCAL::GetDecimal(args, 1, threadID));
    int end = Math::ToInt32(LOCAL::GetDecimal(args, 2, threadID));
    if (!CheckPalette(palette, threadID))
        return NullVal();
    // The table starts at line 0; the end stays exclusive, so line 4095 is
    // never set here.
    first = std::clamp(first, 0, GRAPHICS_PALETTE_LINES - 1);
    end = std::min(end, GRAPHICS_PALETTE_LINES - 1);
    for (int line = first; line < end; line++)
        Graphics::PaletteIndexLines[line] = (uint8_t)palette;
    return NullVal();
}

VMValue Palette_LoadFromImage(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int palette = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckPalette(palette, threadID))
        return NullVal();
    Image* image = LOCAL::GetImage(args, 1, threadID);
    Texture* texture = image ? image->LoadedTexture : nullptr;
    // A missing image, an image with no loaded texture or a texture without pixel data ends the
    // call silently, leaving the palette unchanged.
    if (!texture || !texture->Pixels)
        return NullVal();
    uint32_t* out = Graphics::PaletteColors[palette];
    uint32_t width = std::min(texture->Width, (uint32_t)GRAPHICS_PALETTE_SIZE);
    size_t written = 0;
    // Example: a 16x16 texture fills all 256 entries, a 300x2 texture gives row 0's first 256
    // pixels, and a 4x4 texture writes 16 entries and leaves the rest as they were.
    for (uint32_t y = 0; y < texture->Height && written < GRAPHICS_PALETTE_SIZE; y++) {
        const uint32_t* row = texture->Pixels + (size_t)y * texture->Width;
        for (uint32_t x = 0; x < width && written < GRAPHICS_PALETTE_SIZE; x++)
            out[written++] = row[x] | 0xFF000000u;
    }
    Graphics::PaletteUpdated = true;
    return NullVal();
}

VMValue Palette_LoadFromResource(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    int palette = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckPalette(palette, threadID))
        return NullVal();
    const char* path = LOCAL::GetString(args, 1, threadID);
    // The optional third argument defaults to 0 and is read before the path is tested.
    int rowMask = argCount > 2 ? LOCAL::GetInteger(args, 2, threadID) : 0;
    if (!path)
        return NullVal();
    PaletteFile::Load(palette, path, rowMask);
    // Marked for upload after the load call, whatever that call did.
    Graphics::PaletteUpdated = true;
    return NullVal();
}

namespace {

// Fields of the front end's state, which a row cannot name directly.
bool* UsePalettes() { return &Graphics::UsePalettes; }
bool* UsePaletteIndexLines() { return &Graphics::UsePaletteIndexLines; }

}  // namespace

// FamilyNative and StateFamilyNative entries pair a shared helper with a template argument. Rotate
// takes the direction flag, and SetSwitch takes the accessor for the flag it sets.
NativeList PaletteNativeList() {
    static const NativeEntry natives[] = {
        {"EnablePaletteUsage", StateFamilyNative<SetSwitch, UsePalettes>},
        {"LoadFromResource", Palette_LoadFromResource},
        {"LoadFromImage", Palette_LoadFromImage},
        {"GetColor", Palette_GetColor},
        {"SetColor", Palette_SetColor},
        {"GetColorTransparent", Palette_GetColorTransparent},
        {"SetColorTransparent", Palette_SetColorTransparent},
        {"MixPalettes", Palette_MixPalettes},
        // (palette, start, count): by one entry towards the start or the end; the
        // count is limited to the palette's end, and below 2 changes nothing.
        {"RotateColorsLeft", FamilyNative<Rotate, true>},
        {"RotateColorsRight", FamilyNative<Rotate, false>},
        {"CopyColors", Palette_CopyColors},
        {"UsePaletteIndexLines", StateFamilyNative<SetSwitch, UsePaletteIndexLines>},
        {"SetPaletteIndexLines", Palette_SetPaletteIndexLines},
    };
    return MakeNativeList(natives);
}
