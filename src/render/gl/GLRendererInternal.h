// What the OpenGL renderer's own files share: the renderer's data behind a
// Texture, its caches of GL state, and the operations one file defines and
// another registers or calls. Not for use outside the renderer.
#ifndef QUERN_RENDER_GL_RENDERER_INTERNAL_H
#define QUERN_RENDER_GL_RENDERER_INTERNAL_H

#include "Prelude.h"

#include <GL/glew.h>

struct SDL_Rect;
struct Texture;
class Matrix4x4;

// Held in Texture::DriverData, tracked as "Texture::DriverData".
struct GL_TextureData {
    GLuint TextureID;  // for planar YUV the Y plane
    GLuint TextureU;
    GLuint TextureV;
    bool YUV;          // YV12 and IYUV own the two extra planes
    bool Framebuffer;  // a render target
    GLuint FBO;
    GLuint RBO;  // the render target's depth buffer
    GLenum TextureTarget;
    GLenum TextureStorageFormat;
    GLenum PixelDataFormat;
    GLenum PixelDataType;
    // Set by the first bind of the 2D path; wrap modes never change after.
    bool WrapApplied;
};

// ---- state caches (GLRenderer.cpp) -------------------------------------------
extern bool GL_ClippingEnabled;
extern GLenum GL_ActiveTexture;
// Last texture bound on unit 0 by the 2D path.
extern Texture* GL_LastTexture;
extern GLenum GL_ActiveCullMode;
// Index lists of the 3D path.
extern GLenum GL_VertexIndexBufferFormat;
extern int GL_VertexIndexBufferMaxElements;
extern int GL_VertexIndexBufferStride;

// ---- textures and render targets (GLTextures.cpp) ----------------------------
Texture* GL_CreateTexture(uint32_t format, uint32_t access, uint32_t width, uint32_t height);
int GL_LockTexture(Texture* texture, void** pixels, int* pitch);
int GL_UpdateTexture(Texture* texture, SDL_Rect* rect, void* pixels, int pitch);
int GL_UpdateTextureYUV(Texture* texture, SDL_Rect* rect, void* pixelsY, int pitchY, void* pixelsU, int pitchU,
                        void* pixelsV, int pitchV);
void GL_UnlockTexture(Texture* texture);
void GL_DisposeTexture(Texture* texture);
void GL_SetRenderTarget(Texture* texture);
void GL_ReadFramebuffer(void* pixels, int width, int height);

// ---- viewport, projections, blending, shaders (GLRendererState.cpp) ----------
void GL_UseShader(void* shader);
void GL_SetUniformTexture(Texture* texture, int location, int unit);
void GL_SetUniformF(int location, int count, float* values);
void GL_SetUniformI(int location, int count, int* values);
void GL_UpdateViewport();
void GL_UpdateClipRect();
void GL_UpdateOrtho(float left, float top, float right, float bottom);
void GL_UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane);
void GL_MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect);
void GL_SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
// The GL factor of a BlendFactor; GL_ZERO for ZERO and every unknown value.
GLenum GL_GetBlendFactorFromQuernEnum(int factor);
// The 3D path's blend functions for a BlendMode.
void GL_SetBlendFuncByMode(int mode);
void GL_SetLineWidth(float width);
void GL_SetDepthTesting(bool enabled);

#endif
