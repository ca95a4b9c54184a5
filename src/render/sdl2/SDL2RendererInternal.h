// What the SDL2 renderer's own files share: the renderer's data behind a
// Texture and the operations one file defines and another registers or
// calls. Not for use outside the renderer.
#ifndef QUERN_RENDER_SDL2_RENDERER_INTERNAL_H
#define QUERN_RENDER_SDL2_RENDERER_INTERNAL_H

#include "Prelude.h"

#include <SDL2/SDL.h>

class ISprite;
class Matrix4x4;
struct Texture;

// Held in Texture::DriverData, tracked as "Texture::DriverData".
struct SDL2_TextureData {
    SDL_Texture* Handle;
};

// The SDL texture behind a texture; null for memory-only textures.
SDL_Texture* SDL2_TextureOf(const Texture* texture);

// ---- textures and render targets (SDL2Textures.cpp) --------------------------
Texture* SDL2_CreateTexture(uint32_t format, uint32_t access, uint32_t width, uint32_t height);
int SDL2_UpdateTexture(Texture* texture, SDL_Rect* rect, void* pixels, int pitch);
int SDL2_SetTexturePalette(Texture* texture, void* colors, unsigned count);
void SDL2_UpdateGlobalPalette();
void SDL2_DisposeTexture(Texture* texture);
bool SDL2_SetRenderTarget(Texture* texture);

// ---- viewport, clip, projections, blending (SDL2RendererState.cpp) ----------
void SDL2_UpdateViewport();
void SDL2_UpdateClipRect();
void SDL2_UpdateOrtho(float left, float top, float right, float bottom);
void SDL2_MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect);
void SDL2_SetBlendColor(float r, float g, float b, float a);
void SDL2_SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
// The mode of the last SetBlendMode, which every draw uses.
SDL_BlendMode SDL2_CurrentBlendMode();
// The view whose projection the draws use; null when it has none.
Matrix4x4* SDL2_CurrentProjection();

// ---- 2D drawing (SDL2Drawing2D.cpp) -------------------------------------------
void SDL2_SetLineWidth(float width);
void SDL2_StrokeLine(float x1, float y1, float x2, float y2);
void SDL2_StrokeCircle(float x, float y, float radius, float thickness);
void SDL2_StrokeEllipse(float x, float y, float width, float height);
void SDL2_StrokeRectangle(float x, float y, float width, float height);
void SDL2_FillCircle(float x, float y, float radius);
void SDL2_FillEllipse(float x, float y, float width, float height);
void SDL2_FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
void SDL2_FillRectangle(float x, float y, float width, float height);
void SDL2_DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w, float h);
void SDL2_DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY, float scaleW,
                     float scaleH, float rotation, unsigned paletteID);
void SDL2_DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y,
                         bool flipX, bool flipY, float scaleW, float scaleH, float rotation, unsigned paletteID);

#endif
