// Where a sprite frame, or a part of one, lands: the rectangle of its sheet
// and the corners it covers, the frame's offset mirrored about the position
// by the flips (a mirrored frame lies on the other side of the position).
// The hardware renderers draw it as one textured quad.
#ifndef QUERN_RENDER_SPRITE_QUAD_H
#define QUERN_RENDER_SPRITE_QUAD_H

#include "Prelude.h"

class ISprite;
struct Texture;

struct SpriteQuad {
    Texture* Sheet;
    float SourceX, SourceY, SourceWidth, SourceHeight;
    // (X0, Y0) takes the source's top left, (X1, Y1) its bottom right.
    float X0, Y0, X1, Y1;

    // False when nothing is to be drawn: animation or frame out of range
    // (reported), or a frame whose sheet did not load.
    static bool OfFrame(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
                        SpriteQuad* out);
    // The part (sx, sy, sw, sh) of the frame, cut to the frame; false also
    // for a part that starts outside the frame.
    static bool OfPart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y,
                       bool flipX, bool flipY, SpriteQuad* out);
    // Texture coordinates u0, v0, u1, v1 of the texture's rectangle (sx,
    // sy, sw, sh); a negative sx takes the whole texture.
    static void SourceCoords(const Texture* texture, float sx, float sy, float sw, float sh, float out[4]);
};

#endif
