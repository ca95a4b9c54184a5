// The SDL2 renderer's 2D drawing: textured quads, sprite frames and flat
// shapes, all as SDL geometry. Every corner goes through the model-view
// matrix and the view's projection to a pixel of the viewport, so the
// camera, the matrix stack and mirrored frames place pictures where the
// OpenGL renderer does.
#include "Prelude.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math/Matrix4x4.h"
#include "render/Graphics.h"
#include "render/sdl2/SDL2Renderer.h"
#include "render/sdl2/SDL2RendererInternal.h"
#include "render/SpriteQuad.h"
#include "render/Texture.h"

namespace {

const double DegreesToRadians = 0.017453292519943295;
const float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const int CircleSegments = 360;

float s_LineWidth = 1.0f;

struct Point4 {
    float X, Y, Z, W;
};

// m times (x, y, z, 1), divided through by w unless that is 0 or 1.
Point4 Transformed(const float* m, float x, float y, float z) {
    Point4 p = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]};
    if (p.W != 0.0f && p.W != 1.0f)
        p = {p.X / p.W, p.Y / p.W, p.Z / p.W, 1.0f};
    return p;
}

float OutputScale() {
    return Graphics::CurrentRenderTarget ? 1.0f : SDL2Renderer::RenderScale;
}

// Normalised device coordinates to viewport pixels. SDL puts a render
// target's first row where GL does, and the window's top row at the top.
SDL_FPoint ViewportPixel(float ndcX, float ndcY) {
    const Viewport& viewport = Graphics::CurrentViewport;
    float width = viewport.Width * OutputScale(), height = viewport.Height * OutputScale();
    float y = Graphics::CurrentRenderTarget ? ndcY + 1.0f : 1.0f - ndcY;
    return {(ndcX + 1.0f) * 0.5f * width, y * 0.5f * height};
}

// A point of the drawing's space as a viewport pixel; without a projection
// the drawing's space is the viewport's pixels.
SDL_FPoint ToPixel(float x, float y) {
    Point4 p = Transformed(Graphics::ModelViewMatrix->Values, x, y, 0.0f);
    Matrix4x4* projection = SDL2_CurrentProjection();
    if (!projection)
        return {p.X * OutputScale(), p.Y * OutputScale()};
    Point4 clip = Transformed(projection->Values, p.X, p.Y, p.Z);
    return ViewportPixel(clip.X, clip.Y);
}

SDL_Color ColorOf(const float color[4]) {
    auto channel = [](float value) { return (uint8_t)std::lround(std::min(std::max(value, 0.0f), 1.0f) * 255); };
    return {channel(color[0]), channel(color[1]), channel(color[2]), channel(color[3])};
}

SDL_Vertex Vertex(float x, float y, SDL_Color color, float u = 0.0f, float v = 0.0f) {
    return {ToPixel(x, y), color, {u, v}};
}

// Textures blend with the draw's blend mode, as shapes do.
void ApplyBlendMode(SDL_Texture* handle) {
    if (SDL_SetTextureBlendMode(handle, SDL2_CurrentBlendMode()) != 0)
        SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
}

// A textured quad with corners (x0, y0) to (x1, y1) and texture
// coordinates (u0, v0) to (u1, v1); reversed corners mirror it.
void DrawQuad(Texture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    SDL_Texture* handle = SDL2_TextureOf(texture);
    if (!handle)
        return;
    SDL_Color color = ColorOf(Graphics::TextureBlend ? Graphics::BlendColors : White);
    const SDL_Vertex corners[4] = {Vertex(x0, y0, color, u0, v0), Vertex(x1, y0, color, u1, v0),
                                   Vertex(x0, y1, color, u0, v1), Vertex(x1, y1, color, u1, v1)};
    static const int indices[6] = {0, 1, 2, 2, 1, 3};
    ApplyBlendMode(handle);
    SDL_RenderGeometry(SDL2Renderer::Renderer, handle, corners, 4, indices, 6);
}

// Triangles in the blend colour, each three points of the drawing's space.
void DrawFlat(const float* points, int triangles) {
    SDL_Color color = ColorOf(Graphics::BlendColors);
    std::vector<SDL_Vertex> vertices((size_t)triangles * 3);
    for (size_t i = 0; i < vertices.size(); i++)
        vertices[i] = Vertex(points[i * 2], points[i * 2 + 1], color);
    SDL_RenderGeometry(SDL2Renderer::Renderer, nullptr, vertices.data(), (int)vertices.size(), nullptr, 0);
}

// A line as a band of the line width in pixels, like a GL line.
void DrawBand(float x1, float y1, float x2, float y2) {
    SDL_FPoint a = ToPixel(x1, y1), b = ToPixel(x2, y2);
    float dx = b.x - a.x, dy = b.y - a.y;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
        return;
    float nx = -dy / length * s_LineWidth * 0.5f, ny = dx / length * s_LineWidth * 0.5f;
    SDL_Color color = ColorOf(Graphics::BlendColors);
    const SDL_Vertex corners[4] = {{{a.x + nx, a.y + ny}, color, {0, 0}},
                                   {{b.x + nx, b.y + ny}, color, {0, 0}},
                                   {{a.x - nx, a.y - ny}, color, {0, 0}},
                                   {{b.x - nx, b.y - ny}, color, {0, 0}}};
    static const int indices[6] = {0, 1, 2, 2, 1, 3};
    SDL_RenderGeometry(SDL2Renderer::Renderer, nullptr, corners, 4, indices, 6);
}

SDL_FPoint EllipsePoint(float cx, float cy, float rx, float ry, int degree) {
    return {cx + rx * (float)cos(degree * DegreesToRadians), cy + ry * (float)sin(degree * DegreesToRadians)};
}

void FillEllipseAround(float cx, float cy, float rx, float ry) {
    std::vector<float> points;
    points.reserve(CircleSegments * 6);
    for (int i = 0; i < CircleSegments; i++) {
        SDL_FPoint a = EllipsePoint(cx, cy, rx, ry, i), b = EllipsePoint(cx, cy, rx, ry, i + 1);
        points.insert(points.end(), {cx, cy, a.x, a.y, b.x, b.y});
    }
    DrawFlat(points.data(), CircleSegments);
}

void StrokeEllipseAround(float cx, float cy, float rx, float ry) {
    for (int i = 0; i < CircleSegments; i++) {
        SDL_FPoint a = EllipsePoint(cx, cy, rx, ry, i), b = EllipsePoint(cx, cy, rx, ry, i + 1);
        DrawBand(a.x, a.y, b.x, b.y);
    }
}

void DrawSpriteQuad(const SpriteQuad& quad) {
    float uv[4];
    SpriteQuad::SourceCoords(quad.Sheet, quad.SourceX, quad.SourceY, quad.SourceWidth, quad.SourceHeight, uv);
    DrawQuad(quad.Sheet, quad.X0, quad.Y0, quad.X1, quad.Y1, uv[0], uv[1], uv[2], uv[3]);
}

}  // namespace

// ==== primitives =============================================================

void SDL2_SetLineWidth(float width) {
    s_LineWidth = width > 0.0f ? width : 1.0f;
}

void SDL2_StrokeLine(float x1, float y1, float x2, float y2) {
    DrawBand(x1, y1, x2, y2);
}

// The thickness is not used: only the line width changes strokes.
void SDL2_StrokeCircle(float x, float y, float radius, float) {
    StrokeEllipseAround(x, y, radius, radius);
}

void SDL2_StrokeEllipse(float x, float y, float width, float height) {
    StrokeEllipseAround(x + width * 0.5f, y + height * 0.5f, width * 0.5f, height * 0.5f);
}

void SDL2_StrokeRectangle(float x, float y, float width, float height) {
    DrawBand(x, y, x + width, y);
    DrawBand(x, y + height, x + width, y + height);
    DrawBand(x, y, x, y + height);
    DrawBand(x + width, y, x + width, y + height);
}

void SDL2_FillCircle(float x, float y, float radius) {
    FillEllipseAround(x, y, radius, radius);
}

void SDL2_FillEllipse(float x, float y, float width, float height) {
    FillEllipseAround(x + width * 0.5f, y + height * 0.5f, width * 0.5f, height * 0.5f);
}

void SDL2_FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    const float points[6] = {x1, y1, x2, y2, x3, y3};
    DrawFlat(points, 1);
}

void SDL2_FillRectangle(float x, float y, float width, float height) {
    const float points[12] = {x, y,          x + width, y, x,         y + height,
                              x, y + height, x + width, y, x + width, y + height};
    DrawFlat(points, 2);
}

// ==== textures and sprites ===================================================

// The texture's rectangle (sx, sy, sw, sh) onto (x, y, w, h); a negative
// sx takes the whole texture. Negative w or h mirror the picture.
void SDL2_DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                      float h) {
    if (!texture)
        return;
    float uv[4];
    SpriteQuad::SourceCoords(texture, sx, sy, sw, sh, uv);
    DrawQuad(texture, x, y, x + w, y + h, uv[0], uv[1], uv[2], uv[3]);
}

// Scale, rotation and palette are not used by this renderer.
void SDL2_DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY, float, float,
                     float, unsigned) {
    SpriteQuad quad;
    if (SpriteQuad::OfFrame(sprite, animation, frame, x, y, flipX, flipY, &quad))
        DrawSpriteQuad(quad);
}

void SDL2_DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y,
                         bool flipX, bool flipY, float, float, float, unsigned) {
    SpriteQuad quad;
    if (SpriteQuad::OfPart(sprite, animation, frame, sx, sy, sw, sh, x, y, flipX, flipY, &quad))
        DrawSpriteQuad(quad);
}
