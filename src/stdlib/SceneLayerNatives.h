// The Scene natives that find the scene's tile layers, read and change
// their size, drawing state, flags, offsets and properties, and read and
// write single tiles. A layer is an index into Scene::Layers, reported when
// outside; tile coordinates are decimals truncated toward zero, and a cell
// outside the layer is no error (getters give null, setters do nothing).
#ifndef QUERN_STDLIB_SCENE_LAYER_NATIVES_H
#define QUERN_STDLIB_SCENE_LAYER_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

class SceneLayer;
class TileLayer;

namespace LOCAL {
// The layer at the integer index args[index], or null after "Layer index %d
// out of range. (%d - %d)".
SceneLayer* GetLayer(VMValue* args, int index, uint32_t threadID);
// A decimal argument truncated toward zero; out of range gives INT32_MIN.
int GetTruncated(VMValue* args, int index, uint32_t threadID);
// Natives of (layer) reading a field, and of (layer, value) writing it: a
// number truncated toward zero, or a switch (any value but 0 is on). Layer
// is the class declaring the field: TileLayer for what the renderers read,
// SceneLayer for the rest.
template <typename Layer>
VMValue GetLayerInteger(int argCount, VMValue* args, uint32_t threadID, int Layer::*field);
template <typename Layer>
VMValue SetLayerInteger(int argCount, VMValue* args, uint32_t threadID, int Layer::*field);
template <typename Layer>
VMValue GetLayerSwitch(int argCount, VMValue* args, uint32_t threadID, bool Layer::*field);
template <typename Layer>
VMValue SetLayerSwitch(int argCount, VMValue* args, uint32_t threadID, bool Layer::*field);
}  // namespace LOCAL

VMValue Scene_GetLayerCount(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetLayerIndex(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetLayerExists(int argCount, VMValue* args, uint32_t threadID);
// The size of the layer named "FG Low", else of layer 0.
VMValue Scene_GetWidth(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetHeight(int argCount, VMValue* args, uint32_t threadID);
// (layer, width, height): sizes above 0 and within the layer's storage.
VMValue Scene_SetLayerInternalSize(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetLayerOpacity(int argCount, VMValue* args, uint32_t threadID);
// Reports a value outside 0..1 and stores it all the same.
VMValue Scene_SetLayerOpacity(int argCount, VMValue* args, uint32_t threadID);
// The group modulo the draw groups (signed).
VMValue Scene_SetLayerDrawGroup(int argCount, VMValue* args, uint32_t threadID);
// (layer, blend, [blend mode]).
VMValue Scene_SetLayerBlend(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_SetLayerOffsetPosition(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_GetLayerProperty(int argCount, VMValue* args, uint32_t threadID);
VMValue Scene_LayerPropertyExists(int argCount, VMValue* args, uint32_t threadID);
// (layer, x, y, tile, flip x, flip y, [collision, [collision B]]): the
// collision values in their bit positions (plane A 28-29, plane B 26-27);
// with neither, both planes fully solid.
VMValue Scene_SetTile(int argCount, VMValue* args, uint32_t threadID);
// (layer, x, y, plane A, plane B): two-bit solidities.
VMValue Scene_SetTileCollisionSides(int argCount, VMValue* args, uint32_t threadID);

NativeList SceneLayerNativeList();

#endif
