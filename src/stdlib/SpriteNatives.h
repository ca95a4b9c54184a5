// The Sprite, Image, Texture and Shader classes: reading a loaded sprite's
// animations, frames and hitboxes and converting its sheets between palette
// indices and colours; an image's size; blank script textures and copies
// between them; the software renderer's custom colour filter.
#ifndef QUERN_STDLIB_SPRITE_NATIVES_H
#define QUERN_STDLIB_SPRITE_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// ---- Sprite (the handle first; after a sprite error each answers as noted) ------------------------
VMValue Sprite_GetAnimationCount(int argCount, VMValue* args, uint32_t threadID);        // 0
VMValue Sprite_GetAnimationName(int argCount, VMValue* args, uint32_t threadID);         // null
VMValue Sprite_GetAnimationIndexByName(int argCount, VMValue* args, uint32_t threadID);  // -1
VMValue Sprite_GetFrameCount(int argCount, VMValue* args, uint32_t threadID);            // 0
// (sprite, animation, frame, hitbox): [top, left, right, bottom], all 0.0
// for a hitbox, frame or animation that does not exist.
VMValue Sprite_GetFrameHitbox(int argCount, VMValue* args, uint32_t threadID);
// (sprite, palette 0..255).
VMValue Sprite_MakePalettized(int argCount, VMValue* args, uint32_t threadID);
VMValue Sprite_MakeNonPalettized(int argCount, VMValue* args, uint32_t threadID);

// ---- Texture ---------------------------------------------------------------------------------------
// (width, height, unload scope): a handle to a blank texture; width and
// height lie in 1 to 8192.
VMValue Texture_Create(int argCount, VMValue* args, uint32_t threadID);
// (destination, source): the overlap of the two, row by row from the top left.
VMValue Texture_Copy(int argCount, VMValue* args, uint32_t threadID);

// ---- Shader ----------------------------------------------------------------------------------------
// (array of colours 0xRRGGBB indexed by 15-bit colour).
VMValue Shader_Set(int argCount, VMValue* args, uint32_t threadID);
VMValue Shader_Unset(int argCount, VMValue* args, uint32_t threadID);

// The hitbox of a sprite frame as four int32 (left, top, right, bottom),
// or null when the animation, frame or hitbox does not exist.
const int32_t* FindSpriteHitbox(ISprite* sprite, int animation, int frame, int hitbox);
// A new array [top, left, right, bottom] of the hitbox, all 0.0 for null.
VMValue HitboxToArray(const int32_t* box);

NativeList SpriteNativeList();
NativeList ImageNativeList();
NativeList TextureNativeList();
NativeList ShaderNativeList();

#endif
