/*
 * Script natives of the Scene class for tile layers: finding layers, the scene's size, each
 * layer's drawing state, offsets and properties, and reading or writing single tile cells. A layer
 * argument is an index into Scene::Layers, checked by LOCAL::GetLayer, which reports an index out
 * of range. A cell is one 32-bit word holding the tile ID, two flip bits and two collision planes,
 * each picked out by its TILE_ mask. Field getters and setters are templates applied to member
 * pointers through FamilyNative. Natives that write a cell also raise Scene::AnyLayerTileChange.
 */
#include "Prelude.h"

#include "stdlib/SceneLayerNatives.h"

#include <cstring>

#include "render/TileTable.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"

namespace {

// LAYER_ values are bits of SceneLayer::Flags. TILE_COLLISION_BITS covers both collision planes of
// a cell word.
enum : uint32_t {
    LAYER_COLLIDES = 1,
    LAYER_REPEATS_X = 2,
    LAYER_REPEATS_Y = 4,
    TILE_COLLISION_BITS = TILE_COLLA_MASK | TILE_COLLB_MASK,
};

// The layer of a native taking just the layer; null after a report.
SceneLayer* LayerOnly(int argCount, VMValue* args, uint32_t threadID) {
    // A wrong count is reported by CheckArgCount, and an index out of range by GetLayer. Either
    // way the caller gets null.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return nullptr;
    return LOCAL::GetLayer(args, 0, threadID);
}

// The layer of a native taking the layer and one more value.
SceneLayer* LayerAndValue(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return nullptr;
    return LOCAL::GetLayer(args, 0, threadID);
}

// Gives 1 when any bit of flag is set, so a two-bit mask would read as set if either axis were.
VMValue FlagOf(int argCount, VMValue* args, uint32_t threadID, int flag) {
    SceneLayer* layer = LayerOnly(argCount, args, threadID);
    return layer ? IntegerVal((layer->Flags & flag) != 0) : NullVal();
}

// With the two-bit mask that SetLayerRepeat passes, both axes are set or cleared together.
VMValue SetFlag(int argCount, VMValue* args, uint32_t threadID, int flag) {
    SceneLayer* layer = LayerAndValue(argCount, args, threadID);
    if (!layer)
        return NullVal();
    if (LOCAL::GetInteger(args, 1, threadID))
        layer->Flags |= flag;
    else
        layer->Flags &= ~flag;
    return NullVal();
}

// The layer whose size stands for the scene's: "FG Low", else layer 0.
const SceneLayer* MainLayer() {
    // The first layer with that name wins. The pointer points into Scene::Layers. With no layers
    // the result is null, and GetWidth and GetHeight then report 0.
    for (const SceneLayer& layer : Scene::Layers) {
        if (strcmp(layer.Name, "FG Low") == 0)
            return &layer;
    }
    return Scene::Layers.empty() ? nullptr : &Scene::Layers[0];
}

// The word of the cell (layer, x, y) from args[0..2]; null when there is no
// such layer (reported) or cell (silent).
uint32_t* GetCell(VMValue* args, uint32_t threadID) {
    SceneLayer* layer = LOCAL::GetLayer(args, 0, threadID);
    if (!layer)
        return nullptr;
    int x = LOCAL::GetTruncated(args, 1, threadID);
    int y = LOCAL::GetTruncated(args, 2, threadID);
    // Bounds use Width and Height, which SetLayerInternalSize can lower. The row stride, however,
    // is 1 << WidthShift. For example, with WidthShift 6, the cell (3, 2) is word 3 + 128 = 131. A
    // cell out of range returns null without any report.
    if (x < 0 || y < 0 || x >= layer->Width || y >= layer->Height || !layer->Tiles)
        return nullptr;
    return &layer->Tiles[x + (y << layer->WidthShift)];
}

// A field of a tile cell: its bits, and the place of the lowest.
struct CellField {
    uint32_t Mask;
    int Shift;
};

// The shift moves the masked bits down to bit 0. With shifts 31 and 30, the flips read from the
// top bits of the word.
constexpr CellField TileID{TILE_IDENT_MASK, 0};
constexpr CellField FlipX{TILE_FLIPX_MASK, 31};
constexpr CellField FlipY{TILE_FLIPY_MASK, 30};

// (layer, x, y).
VMValue CellBits(int argCount, VMValue* args, uint32_t threadID, const CellField* field) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    uint32_t* cell = GetCell(args, threadID);
    // The cast to int32_t makes a value that uses bit 31 reach the script as a signed integer.
    return cell ? IntegerVal((int32_t)((*cell & field->Mask) >> field->Shift)) : NullVal();
}

// The collision bits Scene_SetTile writes: given in their places, and kept
// there so that they cannot change the tile or its flips.
uint32_t CollisionBits(int argCount, VMValue* args, uint32_t threadID) {
    // With six arguments, both planes get every collision bit. With seven, the seventh argument
    // gives the bits already in place. With eight, the seventh and eighth are OR'd together. The
    // final mask drops anything outside the collision planes.
    uint32_t bits = TILE_COLLISION_BITS;
    if (argCount == 7)
        bits = (uint32_t)LOCAL::GetInteger(args, 6, threadID);
    else if (argCount == 8)
        bits = (uint32_t)LOCAL::GetInteger(args, 6, threadID) | (uint32_t)LOCAL::GetInteger(args, 7, threadID);
    return bits & TILE_COLLISION_BITS;
}

}  // namespace

// The range is 0..size-1. With no layers the upper bound is -1, so every index is refused.
SceneLayer* LOCAL::GetLayer(VMValue* args, int index, uint32_t threadID) {
    int layer = GetInteger(args, index, threadID);
    if (!CheckRange(layer, 0, (int)Scene::Layers.size() - 1, "Layer index", threadID))
        return nullptr;
    return &Scene::Layers[(size_t)layer];
}

int LOCAL::GetTruncated(VMValue* args, int index, uint32_t threadID) {
    return ScriptManager::DecimalToInteger(GetDecimal(args, index, threadID));
}

// The template parameter lets a TileLayer member pointer be applied to a SceneLayer. These bodies
// live in this file, so only the explicit instantiations below can be used elsewhere.
template <typename Layer>
VMValue LOCAL::GetLayerInteger(int argCount, VMValue* args, uint32_t threadID, int Layer::*field) {
    SceneLayer* layer = LayerOnly(argCount, args, threadID);
    return layer ? IntegerVal(layer->*field) : NullVal();
}

template <typename Layer>
VMValue LOCAL::SetLayerInteger(int argCount, VMValue* args, uint32_t threadID, int Layer::*field) {
    // The value is read as a decimal and truncated through DecimalToInteger, the same as the cell
    // and offset coordinates.
    if (SceneLayer* layer = LayerAndValue(argCount, args, threadID))
        layer->*field = GetTruncated(args, 1, threadID);
    return NullVal();
}

template <typename Layer>
VMValue LOCAL::GetLayerSwitch(int argCount, VMValue* args, uint32_t threadID, bool Layer::*field) {
    SceneLayer* layer = LayerOnly(argCount, args, threadID);
    return layer ? IntegerVal(layer->*field) : NullVal();
}

template <typename Layer>
VMValue LOCAL::SetLayerSwitch(int argCount, VMValue* args, uint32_t threadID, bool Layer::*field) {
    if (SceneLayer* layer = LayerAndValue(argCount, args, threadID))
        layer->*field = GetInteger(args, 1, threadID) != 0;
    return NullVal();
}

// Each Layer/native pairing in the table needs a line here. SetLayerInteger<SceneLayer> is not
// instantiated.
template VMValue LOCAL::GetLayerInteger<TileLayer>(int, VMValue*, uint32_t, int TileLayer::*);
template VMValue LOCAL::GetLayerInteger<SceneLayer>(int, VMValue*, uint32_t, int SceneLayer::*);
template VMValue LOCAL::SetLayerInteger<TileLayer>(int, VMValue*, uint32_t, int TileLayer::*);
template VMValue LOCAL::GetLayerSwitch<TileLayer>(int, VMValue*, uint32_t, bool TileLayer::*);
template VMValue LOCAL::SetLayerSwitch<TileLayer>(int, VMValue*, uint32_t, bool TileLayer::*);
template VMValue LOCAL::GetLayerSwitch<SceneLayer>(int, VMValue*, uint32_t, bool SceneLayer::*);
template VMValue LOCAL::SetLayerSwitch<SceneLayer>(int, VMValue*, uint32_t, bool SceneLayer::*);

// ==== finding layers ==============================================================================

VMValue Scene_GetLayerCount(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return IntegerVal((int)Scene::Layers.size());
}

VMValue Scene_GetLayerIndex(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    const char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NullVal();
    // A linear search by exact name, where the first match wins. When no name matches, the native
    // gives -1 and makes no report.
    for (size_t i = 0; i < Scene::Layers.size(); i++) {
        if (strcmp(Scene::Layers[i].Name, name) == 0)
            return IntegerVal((int)i);
    }
    return IntegerVal(-1);
}

VMValue Scene_GetLayerExists(int argCount, VMValue* args, uint32_t threadID) {
    // An existing layer gives 1. A missing one gives null with a report from GetLayer, not 0.
    return LayerOnly(argCount, args, threadID) ? IntegerVal(1) : NullVal();
}

VMValue Scene_GetWidth(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    const SceneLayer* layer = MainLayer();
    return IntegerVal(layer ? layer->Width : 0);
}

VMValue Scene_GetHeight(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    const SceneLayer* layer = MainLayer();
    return IntegerVal(layer ? layer->Height : 0);
}

// The tiles stay where they are: a size beyond their storage would let
// tile access and drawing reach past it, so it is refused.
VMValue Scene_SetLayerInternalSize(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    SceneLayer* layer = LOCAL::GetLayer(args, 0, threadID);
    if (!layer)
        return NullVal();
    int width = LOCAL::GetInteger(args, 1, threadID);
    int height = LOCAL::GetInteger(args, 2, threadID);
    // The check is against the padded storage and not the current size, so a layer can be grown
    // back up to its storage after being shrunk.
    if (width > layer->PaddedWidth || height > layer->PaddedHeight) {
        LOCAL::Report(threadID, "Layer size %d x %d is larger than the layer's storage. (%d x %d)", width, height,
                      layer->PaddedWidth, layer->PaddedHeight);
        return NullVal();
    }
    // A zero or negative dimension leaves that side unchanged. For example, (layer, 0, 32) changes
    // only the height.
    if (width > 0)
        layer->Width = width;
    if (height > 0)
        layer->Height = height;
    return NullVal();
}

// ==== drawing state ===============================================================================

VMValue Scene_GetLayerOpacity(int argCount, VMValue* args, uint32_t threadID) {
    SceneLayer* layer = LayerOnly(argCount, args, threadID);
    return layer ? DecimalVal(layer->Opacity) : NullVal();
}

VMValue Scene_SetLayerOpacity(int argCount, VMValue* args, uint32_t threadID) {
    SceneLayer* layer = LayerAndValue(argCount, args, threadID);
    if (!layer)
        return NullVal();
    float opacity = LOCAL::GetDecimal(args, 1, threadID);
    // A value outside 0..1 is reported, but it is stored all the same.
    if (opacity < 0.0f)
        LOCAL::Report(threadID, "Opacity cannot be lower than 0.0.");
    else if (opacity > 1.0f)
        LOCAL::Report(threadID, "Opacity cannot be higher than 1.0.");
    layer->Opacity = opacity;
    return NullVal();
}

// Without draw groups (no scene set them up) the group is kept as given.
VMValue Scene_SetLayerDrawGroup(int argCount, VMValue* args, uint32_t threadID) {
    SceneLayer* layer = LayerAndValue(argCount, args, threadID);
    if (!layer)
        return NullVal();
    int group = LOCAL::GetInteger(args, 1, threadID);
    // The modulo wraps groups past the count: with 4 groups, group 5 becomes 1.
    layer->DrawGroup = Scene::PriorityPerLayer > 0 ? group % Scene::PriorityPerLayer : group;
    return NullVal();
}

VMValue Scene_SetLayerBlend(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    SceneLayer* layer = LOCAL::GetLayer(args, 0, threadID);
    if (!layer)
        return NullVal();
    layer->Blending = LOCAL::GetInteger(args, 1, threadID) != 0;
    // With no third argument BlendMode goes back to 0. The uint8_t cast keeps only the low 8 bits
    // of a given mode.
    layer->BlendMode = argCount > 2 ? (uint8_t)LOCAL::GetInteger(args, 2, threadID) : 0;
    return NullVal();
}

// ==== offsets and properties ======================================================================

VMValue Scene_SetLayerOffsetPosition(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    if (SceneLayer* layer = LOCAL::GetLayer(args, 0, threadID)) {
        layer->OffsetX = LOCAL::GetTruncated(args, 1, threadID);
        layer->OffsetY = LOCAL::GetTruncated(args, 2, threadID);
    }
    return NullVal();
}

VMValue Scene_GetLayerProperty(int argCount, VMValue* args, uint32_t threadID) {
    SceneLayer* layer = LayerAndValue(argCount, args, threadID);
    // The name is read only once the layer is found, so a bad layer gives null and the name is
    // never checked.
    const char* name = layer ? LOCAL::GetString(args, 1, threadID) : nullptr;
    return name ? layer->PropertyGet(name) : NullVal();
}

VMValue Scene_LayerPropertyExists(int argCount, VMValue* args, uint32_t threadID) {
    SceneLayer* layer = LayerAndValue(argCount, args, threadID);
    const char* name = layer ? LOCAL::GetString(args, 1, threadID) : nullptr;
    return name ? IntegerVal(layer->PropertyExists(name)) : NullVal();
}

// ==== tiles =======================================================================================

VMValue Scene_SetTile(int argCount, VMValue* args, uint32_t threadID) {
    // Arguments are (layer, x, y, id, flipX, flipY [, planes]). The word is built from every
    // argument even when the cell does not exist. For example, id 5 with flipX 1 and six arguments
    // gives 5 | TILE_FLIPX_MASK | both planes.
    if (!LOCAL::CheckAtLeastArgCount(argCount, 6, threadID))
        return NullVal();
    uint32_t* cell = GetCell(args, threadID);
    uint32_t word = (uint32_t)LOCAL::GetInteger(args, 3, threadID) & TILE_IDENT_MASK;
    if (LOCAL::GetInteger(args, 4, threadID))
        word |= TILE_FLIPX_MASK;
    if (LOCAL::GetInteger(args, 5, threadID))
        word |= TILE_FLIPY_MASK;
    word |= CollisionBits(argCount, args, threadID);
    if (cell) {
        // The change flag is raised only when a cell was actually written.
        Scene::AnyLayerTileChange = true;
        *cell = word;
    }
    return NullVal();
}

VMValue Scene_SetTileCollisionSides(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 5, threadID))
        return NullVal();
    uint32_t* cell = GetCell(args, threadID);
    // Each plane keeps two bits, so 5 becomes 1. The tile ID and flip bits of the cell are kept as
    // they were.
    uint32_t planeA = (uint32_t)LOCAL::GetInteger(args, 3, threadID) & 3;
    uint32_t planeB = (uint32_t)LOCAL::GetInteger(args, 4, threadID) & 3;
    if (cell) {
        Scene::AnyLayerTileChange = true;
        *cell = (*cell & ~TILE_COLLISION_BITS) | planeA << TILE_COLLA_SHIFT | planeB << TILE_COLLB_SHIFT;
    }
    return NullVal();
}

NativeList SceneLayerNativeList() {
    // GetTileWidth and GetTileHeight bind the addresses of TileTable's fields, so they report the
    // values held at the time of the call.
    static const NativeEntry natives[] = {
        {"GetLayerCount", Scene_GetLayerCount},
        {"GetLayerIndex", Scene_GetLayerIndex},
        {"GetLayerExists", Scene_GetLayerExists},
        {"GetWidth", Scene_GetWidth},
        {"GetHeight", Scene_GetHeight},
        {"GetLayerWidth", FamilyNative<LOCAL::GetLayerInteger<TileLayer>, &TileLayer::Width>},
        {"GetLayerHeight", FamilyNative<LOCAL::GetLayerInteger<TileLayer>, &TileLayer::Height>},
        {"SetLayerInternalSize", Scene_SetLayerInternalSize},
        {"GetLayerVisible", FamilyNative<LOCAL::GetLayerSwitch<SceneLayer>, &SceneLayer::Visible>},
        {"SetLayerVisible", FamilyNative<LOCAL::SetLayerSwitch<SceneLayer>, &SceneLayer::Visible>},
        {"GetLayerOpacity", Scene_GetLayerOpacity},
        {"SetLayerOpacity", Scene_SetLayerOpacity},
        {"GetLayerUsePaletteIndexLines",
         FamilyNative<LOCAL::GetLayerSwitch<TileLayer>, &TileLayer::UsePaletteIndexLines>},
        {"SetLayerUsePaletteIndexLines",
         FamilyNative<LOCAL::SetLayerSwitch<TileLayer>, &TileLayer::UsePaletteIndexLines>},
        {"GetLayerDrawGroup", FamilyNative<LOCAL::GetLayerInteger<SceneLayer>, &SceneLayer::DrawGroup>},
        {"SetLayerDrawGroup", Scene_SetLayerDrawGroup},
        {"SetLayerBlend", Scene_SetLayerBlend},
        {"GetLayerHorizontalRepeat", FamilyNative<FlagOf, LAYER_REPEATS_X>},
        {"GetLayerVerticalRepeat", FamilyNative<FlagOf, LAYER_REPEATS_Y>},
        {"SetLayerRepeat", FamilyNative<SetFlag, LAYER_REPEATS_X | LAYER_REPEATS_Y>},
        {"SetLayerHorizontalRepeat", FamilyNative<SetFlag, LAYER_REPEATS_X>},
        {"SetLayerVerticalRepeat", FamilyNative<SetFlag, LAYER_REPEATS_Y>},
        {"SetLayerCollidable", FamilyNative<SetFlag, LAYER_COLLIDES>},
        {"GetLayerOffsetX", FamilyNative<LOCAL::GetLayerInteger<TileLayer>, &TileLayer::OffsetX>},
        {"GetLayerOffsetY", FamilyNative<LOCAL::GetLayerInteger<TileLayer>, &TileLayer::OffsetY>},
        {"SetLayerOffsetX", FamilyNative<LOCAL::SetLayerInteger<TileLayer>, &TileLayer::OffsetX>},
        {"SetLayerOffsetY", FamilyNative<LOCAL::SetLayerInteger<TileLayer>, &TileLayer::OffsetY>},
        {"SetLayerOffsetPosition", Scene_SetLayerOffsetPosition},
        {"GetLayerProperty", Scene_GetLayerProperty},
        {"LayerPropertyExists", Scene_LayerPropertyExists},
        {"GetTileWidth", FamilyNative<LOCAL::NoArgumentInteger, &TileTable::TileWidth>},
        {"GetTileHeight", FamilyNative<LOCAL::NoArgumentInteger, &TileTable::TileHeight>},
        {"GetTileID", FamilyNative<CellBits, &TileID>},
        {"GetTileFlipX", FamilyNative<CellBits, &FlipX>},
        {"GetTileFlipY", FamilyNative<CellBits, &FlipY>},
        {"SetTile", Scene_SetTile},
        {"SetTileCollisionSides", Scene_SetTileCollisionSides},
    };
    return MakeNativeList(natives);
}
