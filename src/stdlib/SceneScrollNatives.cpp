/*
 * Sets how tile layers scroll and bend, and runs the one engine-wide parallax-line set-up. Begin
 * records a layer index, sizes a byte-per-line buffer and clears the settings; each Lines call
 * finds or adds a distinct (relative, constant, deform) setting and writes its position into a
 * range of lines; End copies settings and line bytes into fresh tables on the layer and closes the
 * set-up. The set-up lives in file-level statics, so every script and layer shares the same
 * buffers between Begin and End. The other natives write one layer field or one software-renderer
 * scan line directly.
 */
#include "Prelude.h"

#include "stdlib/SceneScrollNatives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Memory.h"
#include "render/software/SoftwareRenderer.h"
#include "scene/Scene.h"
#include "script/ScriptLock.h"
#include "stdlib/SceneLayerNatives.h"

namespace {

// The position of a setting is stored in one uint8_t per line, so 256 settings, positions 0 to
// 255, is the most the line bytes can name.
enum {
    // A line's setting is one byte.
    MAX_SCROLL_SETTINGS = 256,
};

// The parallax-line set-up: one at a time for the whole engine.
std::vector<BufferedScrollInfo> s_BufferedScrollInfos;
// One byte per line: the position in s_BufferedScrollInfos of the setting that line uses; a line
// never set keeps 0, the first setting added.
std::vector<uint8_t> s_BufferedScrollLines;
// True between Begin and End; Lines and End refuse to act without it.
bool s_ScrollSetupOpen = false;
// The line count fixed at Begin; Lines clips its ranges to it.
int s_BufferedScrollLinesMax = 0;
// Kept as an index into Scene::Layers rather than a pointer, so End can check it against
// Scene::Layers again before use.
int s_BufferedScrollSetupLayer = -1;

// Parallax in 1/256 units as a signed 16-bit value; a product outside it
// gives -32768.
int16_t ToParallax(float value) {
    // Example: 1.5 scales to 384 and 0.25 to 64; 200 scales to 51200, outside the range, giving
    // INT16_MIN. The negated test also sends NaN to INT16_MIN, since every comparison with NaN is
    // false.
    float scaled = value * 256.0f;
    if (!(scaled > -32769.0f && scaled < 32768.0f))
        return INT16_MIN;
    return (int16_t)(int32_t)scaled;
}

// 16.16 fixed point; a value outside 64 bits gives 0.
int64_t ToFixed(float value) {
    // Example: 1.5 gives 98304 (1.5 × 65536). Scaling in double keeps the float's precision, and
    // NaN fails both comparisons and gives 0.
    double scaled = (double)value * 65536.0;
    if (!(scaled > -9.2e18 && scaled < 9.2e18))
        return 0;
    return (int64_t)scaled;
}

// Checks the exact argument count, then resolves argument 0 as a layer; null when either fails,
// after its report.
SceneLayer* LayerAndValues(int argCount, int expected, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, expected, threadID))
        return nullptr;
    return LOCAL::GetLayer(args, 0, threadID);
}

// The position of the setting among the collected ones, added when new;
// -1 when there is no room for another.
int FindOrAddSetting(const BufferedScrollInfo& info) {
    // Settings match only when all three fields are equal, so the same parallax with a different
    // deform value takes a new position. The search is linear over at most 256 entries.
    for (size_t i = 0; i < s_BufferedScrollInfos.size(); i++) {
        const BufferedScrollInfo& other = s_BufferedScrollInfos[i];
        if (other.RelativeParallax == info.RelativeParallax && other.ConstantParallax == info.ConstantParallax &&
            other.CanDeform == info.CanDeform)
            return (int)i;
    }
    // Checking before the push keeps every returned position within 0..255, the range one line
    // byte holds.
    if (s_BufferedScrollInfos.size() >= MAX_SCROLL_SETTINGS)
        return -1;
    s_BufferedScrollInfos.push_back(info);
    return (int)s_BufferedScrollInfos.size() - 1;
}

// Resets the collected data but not the line count or layer index; Begin sets both again before
// the next use.
void CloseSetup() {
    s_BufferedScrollInfos.clear();
    s_BufferedScrollLines.clear();
    // clear keeps the capacity; shrink_to_fit asks to release the line buffer, which holds padded
    // height times tile width bytes.
    s_BufferedScrollLines.shrink_to_fit();
    s_ScrollSetupOpen = false;
}

// Replaces the layer's bands and line indexes by the collected ones; false
// when memory runs out (the layer then keeps its own).
bool InstallSetup(SceneLayer& layer) {
    size_t count = s_BufferedScrollInfos.size();
    // The layer's own line count, which need not match the buffer sized at Begin; the copy below
    // takes the smaller of the two.
    size_t lines = (size_t)layer.ScrollIndexCount * SCENE_LAYER_LINES_PER_TILE;
    // An empty set-up or layer still allocates one element, so a zero count never asks for zero
    // bytes and a null result always means failure.
    ScrollInfo* infos = (ScrollInfo*)Memory::Calloc(count ? count : 1, sizeof(ScrollInfo));
    uint8_t* indexes = (uint8_t*)Memory::Calloc(lines ? lines : 1, 1);
    // Nothing on the layer is touched until both allocations succeed; a half-done allocation is
    // released here.
    if (!infos || !indexes) {
        Memory::Free(infos);
        Memory::Free(indexes);
        return false;
    }
    for (size_t i = 0; i < count; i++) {
        infos[i].Relative = s_BufferedScrollInfos[i].RelativeParallax;
        infos[i].Constant = s_BufferedScrollInfos[i].ConstantParallax;
        infos[i].Deforms = (uint8_t)s_BufferedScrollInfos[i].CanDeform;
    }
    // Lines past the buffer stay zero from Calloc and so use setting 0; buffered lines past the
    // layer's count are dropped. Example: 1000 layer lines and 800 buffered copies 800 and leaves
    // 200 on setting 0.
    memcpy(indexes, s_BufferedScrollLines.data(), std::min(lines, s_BufferedScrollLines.size()));
    // The old tables are freed only now, after the new ones are filled.
    Memory::Free(layer.ScrollInfos);
    Memory::Free(layer.ScrollIndexes);
    layer.ScrollInfos = infos;
    // ScrollIndexCount is left as it was, since the index table was sized from it.
    layer.ScrollInfoCount = (int)count;
    layer.ScrollIndexes = indexes;
    return true;
}

// A function or bound method, or null to switch the function off; false
// after a type report.
bool GetLayerFunction(VMValue* args, int index, uint32_t threadID, VMValue* function) {
    // The lock is held while the argument's object type is inspected; without it nothing is stored
    // and false is returned with no report.
    ScriptLock lock;
    if (!lock.Held())
        return false;
    VMValue value = args[index];
    // Null passes, as do functions and bound methods; any other value is reported as needing a
    // function.
    if (!IsNull(value) && !IsObjectType(value, OBJ_FUNCTION) && !IsBoundMethod(value)) {
        LOCAL::ReportType(args, index, threadID, GetObjectTypeString(OBJ_FUNCTION));
        return false;
    }
    *function = value;
    return true;
}

// Shared body of the two custom-function setters: has and stored name the flag member and the
// value member to write.
VMValue SetLayerFunction(int argCount, VMValue* args, uint32_t threadID, bool SceneLayer::*has,
                         VMValue SceneLayer::*stored) {
    SceneLayer* layer = LayerAndValues(argCount, 2, args, threadID);
    VMValue function = NullVal();
    if (!layer || !GetLayerFunction(args, 1, threadID, &function))
        return NullVal();
    // Null only clears the flag and leaves the last stored function in place; a function sets
    // both.
    layer->*has = !IsNull(function);
    if (!IsNull(function))
        layer->*stored = function;
    return NullVal();
}

}  // namespace

// ==== parallax and deformation ====================================================================

VMValue Scene_SetLayerScroll(int argCount, VMValue* args, uint32_t threadID) {
    // Writes the layer's Y parallax pair: relative 0.5 stores 128, constant 1 stores 256.
    if (SceneLayer* layer = LayerAndValues(argCount, 3, args, threadID)) {
        layer->RelativeY = ToParallax(LOCAL::GetDecimal(args, 1, threadID));
        layer->ConstantY = ToParallax(LOCAL::GetDecimal(args, 2, threadID));
    }
    return NullVal();
}

// The integer is cast to a byte, so 258 stores 2; 0 to 2 are the DrawBehavior constants linked for
// scripts.
VMValue Scene_SetLayerDrawBehavior(int argCount, VMValue* args, uint32_t threadID) {
    if (SceneLayer* layer = LayerAndValues(argCount, 2, args, threadID))
        layer->DrawBehavior = (uint8_t)LOCAL::GetInteger(args, 1, threadID);
    return NullVal();
}

VMValue Scene_SetLayerTileDeforms(int argCount, VMValue* args, uint32_t threadID) {
    SceneLayer* layer = LayerAndValues(argCount, 4, args, threadID);
    if (!layer)
        return NullVal();
    // The AND with the table size minus one wraps the line; with a power-of-two table, -1 picks
    // the last entry. An out-of-range deform value arrives as INT32_MIN from GetTruncated.
    int line = LOCAL::GetInteger(args, 1, threadID) & (SCENE_LAYER_DEFORM_LINES - 1);
    layer->DeformTableA[line] = LOCAL::GetTruncated(args, 2, threadID);
    layer->DeformTableB[line] = LOCAL::GetTruncated(args, 3, threadID);
    return NullVal();
}

VMValue Scene_SetLayerTileDeformOffsets(int argCount, VMValue* args, uint32_t threadID) {
    if (SceneLayer* layer = LayerAndValues(argCount, 3, args, threadID)) {
        layer->DeformOffsetA = LOCAL::GetTruncated(args, 1, threadID);
        layer->DeformOffsetB = LOCAL::GetTruncated(args, 2, threadID);
    }
    return NullVal();
}

// ==== parallax-line set-up ========================================================================

// The line count follows the tile width, as stored tables expect.
VMValue Scene_SetLayerSetParallaxLinesBegin(int argCount, VMValue* args, uint32_t threadID) {
    SceneLayer* layer = LayerAndValues(argCount, 1, args, threadID);
    if (!layer)
        return NullVal();
    // An unfinished set-up is reported and discarded, its collected settings lost, before the new
    // one starts.
    if (s_ScrollSetupOpen) {
        LOCAL::Report(threadID, "Did not end scroll line setup before beginning new one");
        CloseSetup();
    }
    // A negative tile width counts as 0, giving an empty buffer in which Lines sets nothing.
    // Example: padded height 64 and tile width 16 give 1024 lines.
    s_BufferedScrollLinesMax = layer->PaddedHeight * std::max(Scene::TileWidth, 0);
    s_BufferedScrollLines.assign((size_t)s_BufferedScrollLinesMax, 0);
    // The layer's position in Scene::Layers, from the pointer GetLayer returned.
    s_BufferedScrollSetupLayer = (int)(layer - Scene::Layers.data());
    s_BufferedScrollInfos.clear();
    s_ScrollSetupOpen = true;
    return NullVal();
}

VMValue Scene_SetLayerSetParallaxLines(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 5, threadID))
        return NullVal();
    // All five arguments are read before the open check, so type errors are reported even when no
    // set-up is open.
    int start = LOCAL::GetInteger(args, 0, threadID);
    int end = LOCAL::GetInteger(args, 1, threadID);
    BufferedScrollInfo info;
    info.RelativeParallax = ToParallax(LOCAL::GetDecimal(args, 2, threadID));
    info.ConstantParallax = ToParallax(LOCAL::GetDecimal(args, 3, threadID));
    info.CanDeform = LOCAL::GetInteger(args, 4, threadID);
    if (!s_ScrollSetupOpen) {
        LOCAL::Report(threadID, "Did not start scroll line setup before setting lines.");
        return NullVal();
    }
    // The setting is added before the range is clipped, so an empty range can still use up one of
    // the 256 positions.
    int setting = FindOrAddSetting(info);
    if (setting < 0) {
        LOCAL::Report(threadID, "Scroll line setup cannot hold more than %d settings.", (int)MAX_SCROLL_SETTINGS);
        return NullVal();
    }
    for (int line = std::max(start, 0); line < end && line < s_BufferedScrollLinesMax; line++)
        s_BufferedScrollLines[(size_t)line] = (uint8_t)setting;
    return NullVal();
}

VMValue Scene_SetLayerSetParallaxLinesEnd(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    if (!s_ScrollSetupOpen) {
        LOCAL::Report(threadID, "Did not start scroll line setup before ending.");
        return NullVal();
    }
    // The recorded index is checked again here, because Scene::Layers is indexed only now.
    if (s_BufferedScrollSetupLayer < 0 || (size_t)s_BufferedScrollSetupLayer >= Scene::Layers.size()) {
        LOCAL::Report(threadID, "Invalid layer set in scroll line setup.");
        return NullVal();
    }
    // A failed install is reported but the set-up is still closed below, so its data is dropped
    // and a new Begin is needed.
    if (!InstallSetup(Scene::Layers[(size_t)s_BufferedScrollSetupLayer]))
        LOCAL::Report(threadID, "Out of memory for the scroll line setup.");
    CloseSetup();
    return NullVal();
}

// ==== custom drawing ==============================================================================

VMValue Scene_SetLayerCustomScanlineFunction(int argCount, VMValue* args, uint32_t threadID) {
    // The function goes into CustomScanlineFunction with its flag in HasCustomScanlineFunction;
    // null switches it off.
    return SetLayerFunction(argCount, args, threadID, &SceneLayer::HasCustomScanlineFunction,
                            &SceneLayer::CustomScanlineFunction);
}

VMValue Scene_SetLayerCustomRenderFunction(int argCount, VMValue* args, uint32_t threadID) {
    return SetLayerFunction(argCount, args, threadID, &SceneLayer::HasCustomRenderFunction,
                            &SceneLayer::CustomRenderFunction);
}

// A line outside the buffer is reported and changes nothing.
VMValue Scene_SetTileScanline(int argCount, VMValue* args, uint32_t threadID) {
    // At least five arguments; the three optional ones default to full opacity and no wrap.
    if (!LOCAL::CheckAtLeastArgCount(argCount, 5, threadID))
        return NullVal();
    int line = LOCAL::GetInteger(args, 0, threadID);
    if (!LOCAL::CheckRange(line, 0, SOFTWARE_MAX_ROWS - 1, "Scan line", threadID))
        return NullVal();
    TileScanLine& scanLine = SoftwareRenderer::TileScanLineBuffer[line];
    scanLine.SrcX = ToFixed(LOCAL::GetDecimal(args, 1, threadID));
    scanLine.SrcY = ToFixed(LOCAL::GetDecimal(args, 2, threadID));
    scanLine.DeltaX = ToFixed(LOCAL::GetDecimal(args, 3, threadID));
    scanLine.DeltaY = ToFixed(LOCAL::GetDecimal(args, 4, threadID));
    // Opacity is scaled to 0..255: 0.5 gives 127.5, stored as 127 by truncation; 2 clamps to 255.
    float opacity = argCount > 5 ? LOCAL::GetDecimal(args, 5, threadID) * 255.0f : 255.0f;
    // A negative or NaN opacity fails both tests and stores 0.
    scanLine.Opacity = (uint8_t)(opacity >= 255.0f ? 255 : opacity > 0.0f ? (int)opacity : 0);
    scanLine.ColumnWrap = argCount > 6 ? LOCAL::GetInteger(args, 6, threadID) : 0;
    scanLine.RowWrap = argCount > 7 ? LOCAL::GetInteger(args, 7, threadID) : 0;
    return NullVal();
}

NativeList SceneScrollNativeList() {
    // The deform offset and split-line getters and setters go through the generic layer-integer
    // natives bound by FamilyNative to TileLayer members, so the setters truncate a decimal toward
    // zero.
    static const NativeEntry natives[] = {
        {"SetLayerScroll", Scene_SetLayerScroll},
        {"SetLayerDrawBehavior", Scene_SetLayerDrawBehavior},
        {"SetLayerTileDeforms", Scene_SetLayerTileDeforms},
        {"SetLayerTileDeformOffsets", Scene_SetLayerTileDeformOffsets},
        {"SetLayerDeformOffsetA", FamilyNative<LOCAL::SetLayerInteger<TileLayer>, &TileLayer::DeformOffsetA>},
        {"SetLayerDeformOffsetB", FamilyNative<LOCAL::SetLayerInteger<TileLayer>, &TileLayer::DeformOffsetB>},
        {"GetLayerDeformOffsetA", FamilyNative<LOCAL::GetLayerInteger<TileLayer>, &TileLayer::DeformOffsetA>},
        {"GetLayerDeformOffsetB", FamilyNative<LOCAL::GetLayerInteger<TileLayer>, &TileLayer::DeformOffsetB>},
        {"SetLayerTileDeformSplitLine",
         FamilyNative<LOCAL::SetLayerInteger<TileLayer>, &TileLayer::DeformSplitLine>},
        {"GetLayerDeformSplitLine", FamilyNative<LOCAL::GetLayerInteger<TileLayer>, &TileLayer::DeformSplitLine>},
        {"SetLayerSetParallaxLinesBegin", Scene_SetLayerSetParallaxLinesBegin},
        {"SetLayerSetParallaxLines", Scene_SetLayerSetParallaxLines},
        {"SetLayerSetParallaxLinesEnd", Scene_SetLayerSetParallaxLinesEnd},
        {"SetLayerCustomScanlineFunction", Scene_SetLayerCustomScanlineFunction},
        {"SetLayerCustomRenderFunction", Scene_SetLayerCustomRenderFunction},
        {"SetTileScanline", Scene_SetTileScanline},
    };
    return MakeNativeList(natives);
}
