// The Draw class's state natives: blend and tint colours and modes, blend
// factors, the clip, the model-view matrix stack, stencil, smoothing, depth
// testing, the render target, and the software renderer's compare colour,
// colour filter, dot masks and sprite deform. Each checks its arguments and
// hands them to Graphics or the software renderer; all return null but
// Draw.GetCurrentDrawGroup.
#ifndef QUERN_STDLIB_DRAW_STATE_NATIVES_H
#define QUERN_STDLIB_DRAW_STATE_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"

// (colour 0xRRGGBB, alpha) or (red, green, blue, alpha), each 0..1.
VMValue Draw_SetBlendColor(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetTintColor(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetTextureBlend(int argCount, VMValue* args, uint32_t threadID);
// (mode 0..5).
VMValue Draw_SetBlendMode(int argCount, VMValue* args, uint32_t threadID);
// (source, destination): the alpha factors equal the colour factors.
VMValue Draw_SetBlendFactor(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetBlendFactorExtended(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetCompareColor(int argCount, VMValue* args, uint32_t threadID);
// (mode 0..3).
VMValue Draw_SetTintMode(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_UseTinting(int argCount, VMValue* args, uint32_t threadID);
// (filter 0..2).
VMValue Draw_SetFilter(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_UseStencil(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetStencilTestFunction(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetStencilPassOperation(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetStencilFailOperation(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetStencilValue(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetStencilMask(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ClearStencil(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetDotMask(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetHorizontalDotMask(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetVerticalDotMask(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetHorizontalDotMaskOffset(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SetVerticalDotMaskOffset(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_UseFillSmoothing(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_UseStrokeSmoothing(int argCount, VMValue* args, uint32_t threadID);
// (x, y, width, height), truncated toward zero.
VMValue Draw_SetClip(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ClearClip(int argCount, VMValue* args, uint32_t threadID);
// Pushes a copy of the model-view matrix; a 257th level is refused with a
// script error.
VMValue Draw_Save(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Scale(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Rotate(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Restore(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Translate(int argCount, VMValue* args, uint32_t threadID);
// (texture handle).
VMValue Draw_SetTextureTarget(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ResetTextureTarget(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_UseSpriteDeform(int argCount, VMValue* args, uint32_t threadID);
// (line 0..4095, offset); other lines are ignored.
VMValue Draw_SetSpriteDeformLine(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_UseDepthTesting(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_GetCurrentDrawGroup(int argCount, VMValue* args, uint32_t threadID);
// Does nothing, whatever it is given.
VMValue Draw_SetFont(int argCount, VMValue* args, uint32_t threadID);

#endif
