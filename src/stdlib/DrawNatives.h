// The Draw class's drawing natives: shapes, images, textures, video frames,
// scene views, tile layers, single tiles, sprite frames and animators, with
// the draw state the state natives set. Each checks and converts its
// arguments and calls Graphics (or the software renderer for the shapes only
// it draws); all return null. DrawNativeList gives the whole class, the
// text and state natives included.
#ifndef QUERN_STDLIB_DRAW_NATIVES_H
#define QUERN_STDLIB_DRAW_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// ---- shapes (decimals; colours 0xRRGGBB) ---------------------------------------------------------
VMValue Draw_Line(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Circle(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_CircleStroke(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Ellipse(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_EllipseStroke(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Triangle(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_TriangleStroke(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Rectangle(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_RectangleStroke(int argCount, VMValue* args, uint32_t threadID);
// Software-only shapes: drawn into the software frame of the view being
// drawn, nothing otherwise.
VMValue Draw_TriangleBlend(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Quad(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_QuadBlend(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_TriangleTextured(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_QuadTextured(int argCount, VMValue* args, uint32_t threadID);

// ---- images, textures and video frames (handle first) --------------------------------------------
VMValue Draw_Image(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ImagePart(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ImageSized(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ImagePartSized(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Texture(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_TextureSized(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_TexturePart(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Video(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_VideoPart(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_VideoSized(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_VideoPartSized(int argCount, VMValue* args, uint32_t threadID);

// ---- scene views (view, position, then the source rectangle) -------------------------------------
// Renders the view into its draw target and draws that. A view already
// being drawn, here or by an enclosing Draw.View, is refused.
VMValue Draw_View(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ViewPart(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ViewSized(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_ViewPartSized(int argCount, VMValue* args, uint32_t threadID);

// ---- sprites, animators, tiles, layers and the screen --------------------------------------------
VMValue Draw_Sprite(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SpritePart(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_SpriteBasic(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Animator(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_AnimatorBasic(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Tile(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Layer(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_CopyScreen(int argCount, VMValue* args, uint32_t threadID);
VMValue Draw_Clear(int argCount, VMValue* args, uint32_t threadID);

// A rotation in 512ths of a turn, snapped as an animation's flags say, in
// radians.
float SnapSpriteRotation(int flags, int angle);

NativeList DrawNativeList();

#endif
