// Software textures and sprite frames: an unscaled blitter that copies a
// rectangle of a texture (optionally mirrored), a transformed one that scales
// and rotates by mapping every destination pixel back into the texture, and
// textured polygons through the rasterizer. Paletted textures read the global
// palettes; the per-row sprite deform shifts what is written.
#include "Prelude.h"

#include <cmath>

#include "core/ColorUtils.h"
#include "core/math/Math.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/PolygonRasterizer.h"
#include "render/software/SoftwareRendererInternal.h"
#include "render/Texture.h"

namespace {

// FLIP_X and FLIP_Y are bits, so a flip value of 3 mirrors both ways; both blitters return without
// drawing for any flip outside 0 to 3.
enum {
    FLIP_X = 1,
    FLIP_Y = 2,
    // Corners of a textured shape.
    SHAPE_MAX_VERTICES = 16,
};

// One blit: the target, its clip region, the pixel writer and the texture.
struct Blit {
    SW_Target Target;
    SW_Clip Clip;
    SW_Painter Painter;
    const Texture* Source;
    // True only when palettes are switched on globally and the texture is paletted; it picks which
    // TexelColor variant the row loops are built with.
    bool Palette;
    uint32_t PaletteID;
};

// Every blit checks this first, so the row loops can assume a pixel array with at least one row
// and one column.
bool UsableTexture(const Texture* texture) {
    return texture && texture->Pixels && texture->Width > 0 && texture->Height > 0;
}

// Fills the blit in order (target, clip, painter, source); on a false return the struct is partly
// set, and each caller returns without touching it.
bool BeginBlit(Blit& blit, const Texture* texture, uint32_t paletteID, const BlendState& state) {
    if (!UsableTexture(texture) || !SW_GetTarget(blit.Target) || !SW_GetClip(blit.Target, blit.Clip))
        return false;
    if (!SW_BeginBlitPainter(blit.Painter, state))
        return false;
    blit.Source = texture;
    blit.Palette = Graphics::UsePalettes && texture->Paletted;
    blit.PaletteID = paletteID;
    return true;
}

// Index 0 and colours with alpha 0 are transparent. With palette lines on,
// each target row takes its own palette.
template <bool Palette>
inline bool TexelColor(uint32_t texel, uint32_t palette, uint32_t& color) {
    // With a palette the colour decides transparency through its alpha byte; without one, any
    // texel above 0x00FFFFFF has a non-zero alpha byte, so 0x00FF0000 is skipped and 0x01000000 is
    // drawn.
    if (Palette) {
        color = SW_PaletteColor(texel, palette);
        return (color & 0xFF000000u) != 0;
    }
    color = texel;
    return texel > 0x00FFFFFFu;
}

// When palette index lines are on, the palette comes from the table entry for destination row y
// and the blit's paletteID is ignored.
uint32_t RowPalette(const Blit& blit, int y) {
    return Graphics::UsePaletteIndexLines ? Graphics::PaletteIndexLines[y] : blit.PaletteID;
}

// The columns (or rows) of a source rectangle that lie in the texture,
// moving the destination start by what is cut from its side: a mirrored
// rectangle shows its first source column last.
bool ClipSourceRange(int64_t& source, int64_t& length, int64_t& dest, bool mirrored, int64_t limit) {
    // Example, not mirrored: source -3, length 10, limit 8 gives source 0, length 7 and dest moved
    // right by 3. Mirrored, the dropped first columns would sit at the far end, so dest stays put.
    if (source < 0) {
        int64_t cut = -source;
        source = 0;
        length -= cut;
        if (!mirrored)
            dest += cut;
    }
    // Example, mirrored: source 5, length 10, limit 8 cuts 7, leaving length 3; those 7 cut
    // columns would have been drawn first, so dest moves right by 7.
    if (source + length > limit) {
        int64_t cut = source + length - limit;
        length -= cut;
        if (mirrored)
            dest += cut;
    }
    return length > 0;
}

// ==== unscaled blitter =======================================================

struct Rows {
    // Destination rectangle already cut to the clip region, with X2 and Y2 exclusive.
    int X, Y, X2, Y2;
    int64_t FirstColumn, FirstRow;  // source texel of the first target pixel
    // Each is +1 or -1; -1 walks the texture backwards for a mirrored axis.
    int ColumnStep, RowStep;
};

template <SW_PaintKind K, bool Palette>
void BlitRows(Blit& blit, const Rows& r) {
    const Texture* texture = blit.Source;
    for (int y = r.Y; y < r.Y2; y++) {
        // The source row advances with the destination row, or retreats from the last row when
        // RowStep is -1.
        int64_t row = r.FirstRow + (int64_t)(y - r.Y) * r.RowStep;
        const uint32_t* src = texture->Pixels + row * texture->Width + r.FirstColumn;
        int first = r.X, last = r.X2;
        // The deform moves the row; what leaves the clip columns is dropped.
        int shift = SoftwareRenderer::UseSpriteDeform ? SoftwareRenderer::SpriteDeformBuffer[y] : 0;
        // Example: columns 10 to 20 with a shift of -15 give from -5 and to 5; with Clip.X1 at 0
        // the first 5 pixels are skipped, and the source start advances by 5 columns in
        // ColumnStep's direction.
        int64_t from = (int64_t)first + shift, to = (int64_t)last + shift;
        int64_t skip = from < blit.Clip.X1 ? blit.Clip.X1 - from : 0;
        if (to > blit.Clip.X2)
            to = blit.Clip.X2;
        if (from + skip >= to)
            continue;
        uint32_t* dst = blit.Target.Pixels + (size_t)y * blit.Target.Width + from + skip;
        SW_BlitPixels<K, Palette>(blit.Painter, src + skip * r.ColumnStep, r.ColumnStep, dst,
                                  (int)(to - from - skip), RowPalette(blit, y));
    }
}

// Width and height are the source rectangle's size; x and y are its destination top-left before
// clipping.
void DrawSpriteImage(const Texture* texture, int64_t x, int64_t y, int64_t width, int64_t height, int64_t sx,
                     int64_t sy, int flip, uint32_t paletteID, const BlendState& state) {
    Blit blit;
    if (flip < 0 || flip > 3 || !BeginBlit(blit, texture, paletteID, state))
        return;
    bool mirrorX = flip & FLIP_X, mirrorY = flip & FLIP_Y;
    if (!ClipSourceRange(sx, width, x, mirrorX, texture->Width) ||
        !ClipSourceRange(sy, height, y, mirrorY, texture->Height))
        return;
    // Both ends are kept because the first pixel shows sx unmirrored but lastColumn mirrored;
    // cutting the left edge must move whichever end is drawn first.
    int64_t lastColumn = sx + width - 1, lastRow = sy + height - 1;
    int64_t x2 = x + width < blit.Clip.X2 ? x + width : blit.Clip.X2;
    int64_t y2 = y + height < blit.Clip.Y2 ? y + height : blit.Clip.Y2;
    // Example, mirrored: sx 0, width 10, x -3, Clip.X1 0 turns lastColumn 9 into 6, dropping
    // columns 9, 8 and 7 that fell left of the clip.
    if (x < blit.Clip.X1) {
        int64_t cut = blit.Clip.X1 - x;
        sx += cut;
        lastColumn -= cut;
        x = blit.Clip.X1;
    }
    if (y < blit.Clip.Y1) {
        int64_t cut = blit.Clip.Y1 - y;
        sy += cut;
        lastRow -= cut;
        y = blit.Clip.Y1;
    }
    // Leaves when clipping left nothing, or the rectangle lies entirely left of or above 0.
    if (x2 < 0 || y2 < 0 || x2 <= x || y2 <= y)
        return;
    Rows rows = {
        (int)x,           (int)y,          (int)x2, (int)y2, mirrorX ? lastColumn : sx, mirrorY ? lastRow : sy,
        mirrorX ? -1 : 1, mirrorY ? -1 : 1};
    // The lambda receives the painter's kind as a compile-time value, so each kind and palette
    // mode gets its own row loop with no per-pixel branching on them.
    SW_WithPaintKind(blit.Painter, [&](auto kind) {
        if (blit.Palette)
            BlitRows<decltype(kind)::value, true>(blit, rows);
        else
            BlitRows<decltype(kind)::value, false>(blit, rows);
    });
}

// ==== transformed blitter ====================================================

struct Box {
    // The sprite's unrotated rectangle relative to the draw position, in pixels, with R and B
    // exclusive.
    int64_t L, T, R, B;
};

struct SourceRect {
    int64_t X, Y, W, H;
};

// The results carry the sine and cosine tables' scale, which callers remove with a shift of 11.
void Corner(int64_t cx, int64_t cy, int sinA, int cosA, int64_t* xs, int64_t* ys, int i) {
    xs[i] = cx * cosA - cy * sinA;
    ys[i] = cx * sinA + cy * cosA;
}

// Where the rotated box lands, cut to the clip region.
bool TransformedBounds(const Blit& blit, const Box& box, int64_t x, int64_t y, int angle, SW_Clip& out) {
    // The angle indexes the tables directly, so it must already be in 0 to 2047 as AngleOf
    // produces.
    int sinA = SW_SinTable[angle], cosA = SW_CosTable[angle];
    int64_t xs[4], ys[4];
    Corner(box.L, box.T, sinA, cosA, xs, ys, 0);
    Corner(box.R, box.T, sinA, cosA, xs, ys, 1);
    Corner(box.L, box.B, sinA, cosA, xs, ys, 2);
    Corner(box.R, box.B, sinA, cosA, xs, ys, 3);
    int64_t minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 1; i < 4; i++) {
        minX = xs[i] < minX ? xs[i] : minX;
        maxX = xs[i] > maxX ? xs[i] : maxX;
        minY = ys[i] < minY ? ys[i] : minY;
        maxY = ys[i] > maxY ? ys[i] : maxY;
    }
    // The right and bottom get +1 because the shift floors and the ends are exclusive: maxX 5000
    // gives 5000 >> 11 = 2, so x2 is x + 3.
    int64_t x1 = x + (minX >> 11), x2 = x + (maxX >> 11) + 1, y1 = y + (minY >> 11), y2 = y + (maxY >> 11) + 1;
    x1 = x1 > blit.Clip.X1 ? x1 : blit.Clip.X1;
    y1 = y1 > blit.Clip.Y1 ? y1 : blit.Clip.Y1;
    x2 = x2 < blit.Clip.X2 ? x2 : blit.Clip.X2;
    y2 = y2 < blit.Clip.Y2 ? y2 : blit.Clip.Y2;
    if (x2 < 0 || y2 < 0 || x2 <= x1 || y2 <= y1)
        return false;
    out = {(int)x1, (int)y1, (int)x2, (int)y2};
    return true;
}

template <bool Palette>
void TransformedRows(Blit& blit, const Box& box, const SourceRect& src, int64_t x, int64_t y, int angle, int flip,
                     const SW_Clip& area) {
    // Each destination pixel is rotated back by the negated angle, masked into the table range, to
    // find where it falls in the unrotated box.
    int sinB = SW_SinTable[(-angle) & 2047], cosB = SW_CosTable[(-angle) & 2047];
    int64_t boxW = box.R - box.L, boxH = box.B - box.T;
    const Texture* texture = blit.Source;
    for (int Y = area.Y1; Y < area.Y2; Y++) {
        int64_t dx = area.X1 - x, dy = Y - y;
        // u and v are the pixel's offset from the draw position, rotated back; moving one pixel
        // right adds cosB and sinB, so the inner loop needs no multiplication.
        int64_t u = cosB * dx - sinB * dy, v = sinB * dx + cosB * dy;
        uint32_t palette = RowPalette(blit, Y);
        int shift = SoftwareRenderer::UseSpriteDeform ? SoftwareRenderer::SpriteDeformBuffer[Y] : 0;
        uint32_t* row = blit.Target.Pixels + (size_t)Y * blit.Target.Width;
        for (int X = area.X1; X < area.X2; X++, u += cosB, v += sinB) {
            int64_t lx = u >> 11, ly = v >> 11;
            // An empty or inverted box lets no pixel past this test, so the divisions by boxW and
            // boxH below never see zero.
            if (lx < box.L || lx >= box.R || ly < box.T || ly >= box.B)
                continue;
            // Scales box position to source position: a box 64 wide over a 32-wide source maps
            // offset 10 to column 5.
            int64_t c = (lx - box.L) * src.W / boxW, r = (ly - box.T) * src.H / boxH;
            // Flipping counts the column back from the source rectangle's right edge.
            int64_t column = (flip & FLIP_X) ? src.X + src.W - 1 - c : src.X + c;
            int64_t line = (flip & FLIP_Y) ? src.Y + src.H - 1 - r : src.Y + r;
            // A source rectangle reaching past its texture shows nothing there.
            if ((uint64_t)column >= texture->Width || (uint64_t)line >= texture->Height)
                continue;
            uint32_t color;
            if (!TexelColor<Palette>(texture->Pixels[line * texture->Width + column], palette, color))
                continue;
            // The deform moves the pixel after sampling; pixels pushed outside the clip columns
            // are dropped.
            int64_t at = (int64_t)X + shift;
            if (at >= blit.Clip.X1 && at < blit.Clip.X2)
                blit.Painter.Put(color, row + at);
        }
    }
}

void DrawSpriteImageTransformed(const Texture* texture, int64_t x, int64_t y, int64_t offsetX, int64_t offsetY,
                                int64_t boxW, int64_t boxH, const SourceRect& src, int flip, int angle,
                                uint32_t paletteID, const BlendState& state) {
    if (flip < 0 || flip > 3)
        return;
    Box box = {offsetX, offsetY, offsetX + boxW, offsetY + boxH};
    // Mirrors the box around the draw position: offsetX -4 with width 16 spans -4 to 12 unflipped
    // and -12 to 4 flipped.
    if (flip & FLIP_X) {
        box.R = -offsetX;
        box.L = box.R - boxW;
    }
    if (flip & FLIP_Y) {
        box.B = -offsetY;
        box.T = box.B - boxH;
    }
    Blit blit;
    SW_Clip area;
    if (!BeginBlit(blit, texture, paletteID, state) || !TransformedBounds(blit, box, x, y, angle, area))
        return;
    if (blit.Palette)
        TransformedRows<true>(blit, box, src, x, y, angle, flip, area);
    else
        TransformedRows<false>(blit, box, src, x, y, angle, flip, area);
}

// ==== sprites ================================================================

// Radians to 2048 steps per turn, negative angles wrapping.
int AngleOf(float rotation) {
    // 1024 / pi gives 2048 steps per turn; the mask wraps negatives, so -pi/2 becomes -512, which
    // wraps to 1536.
    return SW_Trunc(rotation * 1024.0 / Math::Pi) & 2047;
}

// The frame and its sheet, or null when the frame names no sheet.
const Texture* FrameSheet(ISprite* sprite, int animation, int frame, AnimFrame& out) {
    // A true result from the range check means the sprite, animation or frame is out of range, and
    // nothing is drawn.
    if (Graphics::SpriteRangeCheck(sprite, animation, frame))
        return nullptr;
    out = sprite->Animations[(size_t)animation].Frames[(size_t)frame];
    return sprite->GetSpritesheet(out.SheetNumber);
}

struct Placement {
    // The destination point after adding the origin translation and subtracting the view position.
    int64_t X, Y;
    int Flip;
};

bool PlaceSprite(int x, int y, bool flipX, bool flipY, Placement& place) {
    SW_Origin origin;
    if (!SW_GetOrigin(origin))
        return false;
    // The translation is added before truncating and the view position subtracted after.
    place.X = (int64_t)SW_Trunc(x + origin.TX) - origin.ViewX;
    place.Y = (int64_t)SW_Trunc(y + origin.TY) - origin.ViewY;
    place.Flip = (flipX ? FLIP_X : 0) | (flipY ? FLIP_Y : 0);
    return true;
}

// The comparisons are exact, so a scale of 1.0001 already takes the transformed path.
bool Unscaled(float scaleX, float scaleY, float rotation) {
    return scaleX == 1.0f && scaleY == 1.0f && rotation == 0.0f;
}

// ==== textured polygons ======================================================

Vector3 ShapePoint(const SW_Origin& origin, float x, float y) {
    // Coordinates and translation are truncated separately, then scaled by 65536 into the
    // rasterizer's 16.16 fixed point, with z set to 1.0 in that scale.
    int64_t px = (int64_t)SW_Trunc(x) + SW_Trunc(origin.TX) - origin.ViewX;
    int64_t py = (int64_t)SW_Trunc(y) + SW_Trunc(origin.TY) - origin.ViewY;
    return {px * 65536, py * 65536, 65536};
}

// Texture coordinates are fractions of the texture: 1.0 stands for its whole
// width or height, the unit the rasterizer samples in.
int64_t ShapeCoordinate(float fraction) {
    // NaN fails both comparisons, and values too large for int64_t would not convert, so both
    // become 0; 0.5 gives 32768.
    double scaled = (double)fraction * 65536.0;
    if (!(scaled > -9.2e18 && scaled < 9.2e18))
        return 0;
    return (int64_t)scaled;
}

}  // namespace

void SoftwareRenderer::DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y,
                                   float w, float h) {
    SW_Origin origin;
    if (!SW_GetOrigin(origin) || !UsableTexture(texture))
        return;
    // The source is cut to what the texture holds past sx: a texture 100 wide with sx 90 and sw 20
    // gives width 10.
    double width = sw < (double)texture->Width - sx ? sw : (double)texture->Width - sx;
    double height = sh < (double)texture->Height - sy ? sh : (double)texture->Height - sy;
    SourceRect src = {SW_Trunc(sx), SW_Trunc(sy), SW_Trunc(width), SW_Trunc(height)};
    // Unlike PlaceSprite, translation and view are combined before a single truncation.
    int64_t X = SW_Trunc(x + origin.TX - origin.ViewX), Y = SW_Trunc(y + origin.TY - origin.ViewY);
    int64_t boxW = SW_Trunc(w), boxH = SW_Trunc(h);
    BlendState state = SW_CurrentBlendState;
    // The source rectangle is copied as it is when the destination has its
    // size, else stretched over the destination.
    if (boxW == src.W && boxH == src.H)
        DrawSpriteImage(texture, X, Y, src.W, src.H, src.X, src.Y, 0, 0, state);
    else
        DrawSpriteImageTransformed(texture, X, Y, 0, 0, boxW, boxH, src, 0, 0, 0, state);
}

void SoftwareRenderer::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
                                  float scaleX, float scaleY, float rotation, unsigned paletteID) {
    AnimFrame f;
    Placement at;
    const Texture* sheet = FrameSheet(sprite, animation, frame, f);
    if (!sheet || !PlaceSprite(x, y, flipX, flipY, at))
        return;
    BlendState state = SW_CurrentBlendState;
    if (Unscaled(scaleX, scaleY, rotation)) {
        // A flipped frame is placed mirrored around the draw position: OffsetX -4 and Width 16 at
        // x 100 cover 96 to 111 unflipped and 88 to 103 flipped.
        int64_t cx = (at.Flip & FLIP_X) ? at.X - f.OffsetX - f.Width : at.X + f.OffsetX;
        int64_t cy = (at.Flip & FLIP_Y) ? at.Y - f.OffsetY - f.Height : at.Y + f.OffsetY;
        DrawSpriteImage(sheet, cx, cy, f.Width, f.Height, f.X, f.Y, at.Flip, paletteID, state);
        return;
    }
    SourceRect src = {f.X, f.Y, f.Width, f.Height};
    // Offsets and size are scaled, then truncated, so small scales can shrink the box to zero and
    // draw nothing.
    DrawSpriteImageTransformed(sheet, at.X, at.Y, SW_Trunc(scaleX * (double)f.OffsetX),
                               SW_Trunc(scaleY * (double)f.OffsetY), SW_Trunc(scaleX * (double)f.Width),
                               SW_Trunc(scaleY * (double)f.Height), src, at.Flip, AngleOf(rotation), paletteID,
                               state);
}

void SoftwareRenderer::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh,
                                      int x, int y, bool flipX, bool flipY, float scaleX, float scaleY,
                                      float rotation, unsigned paletteID) {
    AnimFrame f;
    Placement at;
    const Texture* sheet = FrameSheet(sprite, animation, frame, f);
    if (!sheet || !PlaceSprite(x, y, flipX, flipY, at))
        return;
    // The part is cut to the frame, so it shows nothing of its neighbours.
    int64_t px = sx, py = sy, pw = sw, ph = sh;
    // A negative start shortens the part by the same amount: sx -2 with sw 10 becomes px 0, pw 8.
    if (px < 0) {
        pw += px;
        px = 0;
    }
    if (py < 0) {
        ph += py;
        py = 0;
    }
    // The part ends at the frame's edge; pw goes to 0 or below when px is at or past the frame's
    // width.
    pw = pw < f.Width - px ? pw : f.Width - px;
    ph = ph < f.Height - py ? ph : f.Height - py;
    if (pw <= 0 || ph <= 0)
        return;
    BlendState state = SW_CurrentBlendState;
    if (Unscaled(scaleX, scaleY, rotation)) {
        // When flipped, the part lands where it would appear inside the mirrored whole frame, so
        // px moves it left rather than right.
        int64_t cx = (at.Flip & FLIP_X) ? at.X - f.OffsetX - pw - px : at.X + f.OffsetX + px;
        int64_t cy = (at.Flip & FLIP_Y) ? at.Y - f.OffsetY - ph - py : at.Y + f.OffsetY + py;
        DrawSpriteImage(sheet, cx, cy, pw, ph, f.X + px, f.Y + py, at.Flip, paletteID, state);
        return;
    }
    SourceRect src = {f.X + px, f.Y + py, pw, ph};
    // The part's offset inside the frame is added before scaling, keeping it in place relative to
    // the whole frame.
    DrawSpriteImageTransformed(sheet, at.X, at.Y, SW_Trunc(scaleX * (double)(px + f.OffsetX)),
                               SW_Trunc(scaleY * (double)(py + f.OffsetY)), SW_Trunc(scaleX * (double)pw),
                               SW_Trunc(scaleY * (double)ph), src, at.Flip, AngleOf(rotation), paletteID, state);
}

void SoftwareRenderer::DrawShapeTextured(Texture* texture, unsigned count, const float* x, const float* y,
                                         const int* color, const float* u, const float* v) {
    SW_Origin origin;
    if (!SW_GetOrigin(origin))
        return;
    BlendState state = SW_CurrentBlendState;
    // When AlterBlendState refuses the state, the shape is not drawn.
    if (!AlterBlendState(state))
        return;
    // Vertices past the sixteenth are ignored, so larger shapes are drawn from their first sixteen
    // points.
    if (count > SHAPE_MAX_VERTICES)
        count = SHAPE_MAX_VERTICES;
    Vector3 positions[SHAPE_MAX_VERTICES];
    Vector2 uvs[SHAPE_MAX_VERTICES];
    int32_t colors[SHAPE_MAX_VERTICES];
    // Every vertex colour is multiplied by the current draw colour, then converted to the target's
    // native pixel order.
    uint32_t tint = ColorUtils::ToRGB((int)SW_ColR, (int)SW_ColG, (int)SW_ColB);
    for (unsigned i = 0; i < count; i++) {
        positions[i] = ShapePoint(origin, x[i], y[i]);
        uint32_t shaded = ColorUtils::Multiply((uint32_t)color[i], tint);
        Graphics::ConvertFromARGBtoNative(&shaded, 1);
        colors[i] = (int32_t)shaded;
        uvs[i] = {ShapeCoordinate(u[i]), ShapeCoordinate(v[i])};
    }
    PolygonRasterizer::DrawBlendPerspective(texture, positions, uvs, colors, (int)count, state);
}

void SoftwareRenderer::DrawTriangleTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3,
                                            float y3, const int colors[3], const float uv[6]) {
    const float xs[] = {x1, x2, x3}, ys[] = {y1, y2, y3};
    // uv holds interleaved u, v pairs, one pair per vertex.
    const float us[] = {uv[0], uv[2], uv[4]}, vs[] = {uv[1], uv[3], uv[5]};
    DrawShapeTextured(texture, 3, xs, ys, colors, us, vs);
}

void SoftwareRenderer::DrawQuadTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3,
                                        float y3, float x4, float y4, const int colors[4], const float uv[8]) {
    const float xs[] = {x1, x2, x3, x4}, ys[] = {y1, y2, y3, y4};
    const float us[] = {uv[0], uv[2], uv[4], uv[6]}, vs[] = {uv[1], uv[3], uv[5], uv[7]};
    DrawShapeTextured(texture, 4, xs, ys, colors, us, vs);
}
