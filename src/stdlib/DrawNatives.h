// The Draw class's drawing natives: shapes, images, textures, video frames,
// scene views, tile layers, single tiles, sprite frames and animators, with
// the draw state the state natives set. Each checks and converts its
// arguments and calls Graphics (or the software renderer for the shapes only
// it draws); all return null. DrawNativeList gives the class with the text
// natives; the state natives are a line of the class of their own.
#ifndef QUERN_STDLIB_DRAW_NATIVES_H
#define QUERN_STDLIB_DRAW_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// ---- shapes (decimals; colours 0xRRGGBB) ---------------------------------------------------------
VMValue Draw_Circle(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_CircleStroke(int argCount, VMValue* args, uint32_t threadID);
// Software-only shapes: drawn into the software frame of the view being
// drawn, nothing otherwise.
VMValue Draw_TriangleBlend(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Quad(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_QuadBlend(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_TriangleTextured(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_QuadTextured(int argCount, VMValue* args, uint32_t threadID);

// ---- sprites, animators, tiles, layers and the screen --------------------------------------------
VMValue Draw_Sprite(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SpritePart(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SpriteBasic(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Animator(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_AnimatorBasic(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Tile(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Layer(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_CopyScreen(int argCount, VMValue* args, uint32_t threadID);

// A rotation in 512ths of a turn, snapped as an animation's flags say, in
// radians.
float SnapSpriteRotation(int flags, int angle);

NativeList DrawNativeList();

#endif
