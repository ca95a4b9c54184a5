/*
 * Builds the sheet rectangle and the four corners for drawing a sprite frame or part of one, and
 * normalised texture coordinates for a sheet rectangle. Both builders resolve the frame through
 * FrameOf, which gives null when Graphics::SpriteRangeCheck rejects the animation or frame, then
 * fetch the frame's sheet. A flip multiplies the offsets and extents by -1, so the corners mirror
 * about (x, y).
 */
#include "Prelude.h"

#include "render/SpriteQuad.h"

#include <algorithm>

#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"

namespace {

const AnimFrame* FrameOf(ISprite* sprite, int animation, int frame) {
    if (Graphics::SpriteRangeCheck(sprite, animation, frame))
        return nullptr;
    // The range check has passed, so both indices are valid here.
    return &sprite->Animations[(size_t)animation].Frames[(size_t)frame];
}

}  // namespace

// A frame whose sheet did not load (the loader reported it) has no image;
// drawing it would read another sheet or none at all.
bool SpriteQuad::OfFrame(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
                         SpriteQuad* out) {
    const AnimFrame* f = FrameOf(sprite, animation, frame);
    Texture* sheet = f ? sprite->GetSpritesheet(f->SheetNumber) : nullptr;
    if (!sheet)
        return false;
    // Example: OffsetX -8, Width 16, x 100 and flipX give X0 = 108 and X1 = 92, so X0 lies right
    // of X1 and the quad is drawn mirrored.
    float dx = flipX ? -1.0f : 1.0f, dy = flipY ? -1.0f : 1.0f;
    *out = {sheet,
            (float)f->X,
            (float)f->Y,
            (float)f->Width,
            (float)f->Height,
            x + dx * f->OffsetX,
            y + dy * f->OffsetY,
            x + dx * (f->OffsetX + f->Width),
            y + dy * (f->OffsetY + f->Height)};
    return true;
}

bool SpriteQuad::OfPart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y,
                        bool flipX, bool flipY, SpriteQuad* out) {
    const AnimFrame* f = FrameOf(sprite, animation, frame);
    if (!f || sx < 0 || sy < 0 || sx >= f->Width || sy >= f->Height)
        return false;
    // The part is cut at the frame's edge: a frame 32 wide with sx 24 and sw 16 gives a partWidth
    // of 8.
    int partWidth = std::min(f->Width - sx, sw), partHeight = std::min(f->Height - sy, sh);
    Texture* sheet = sprite->GetSpritesheet(f->SheetNumber);
    // A zero or negative sw or sh leaves nothing to draw.
    if (partWidth <= 0 || partHeight <= 0 || !sheet)
        return false;
    float dx = flipX ? -1.0f : 1.0f, dy = flipY ? -1.0f : 1.0f;
    // The part's first corner starts sx and sy further along the frame's offset, in the flipped
    // direction.
    float x0 = x + dx * (f->OffsetX + sx), y0 = y + dy * (f->OffsetY + sy);
    *out = {sheet, (float)(f->X + sx),  (float)(f->Y + sy),  (float)partWidth, (float)partHeight, x0,
            y0,    x0 + dx * partWidth, y0 + dy * partHeight};
    return true;
}

void SpriteQuad::SourceCoords(const Texture* texture, float sx, float sy, float sw, float sh, float out[4]) {
    out[0] = out[1] = 0.0f;
    out[2] = out[3] = 1.0f;
    // The defaults of 0, 0, 1, 1 cover the whole texture.
    if (sx < 0.0f)
        return;
    float width = (float)texture->Width, height = (float)texture->Height;
    // Example: on a texture 256 wide, sx 64 and sw 32 give u0 0.25 and u1 0.375.
    out[0] = sx / width;
    out[1] = sy / height;
    out[2] = (sx + sw) / width;
    out[3] = (sy + sh) / height;
}
