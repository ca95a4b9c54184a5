// What the OpenGL renderer's own files share: the renderer's data behind a
// Texture, its caches of GL state, and the operations one file defines and
// another registers or calls. Not for use outside the renderer.
#ifndef QUERN_RENDER_GL_RENDERER_INTERNAL_H
#define QUERN_RENDER_GL_RENDERER_INTERNAL_H

#include "Prelude.h"

#include <GL/glew.h>

class GLShader;
class ISprite;
class Matrix4x4;
struct SDL_Rect;
struct Texture;
struct View;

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
// The viewport last given to GL: x, y, width, height in drawable pixels.
extern int GL_Viewport[4];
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
void GL_DisposeTexture(Texture* texture);
// False for a texture that is no render target.
bool GL_SetRenderTarget(Texture* texture);
void GL_ReadFramebuffer(void* pixels, int width, int height);
// Makes the palette texture's lookups exact (nearest, clamped).
void GL_UpdateGlobalPalette();

// ---- viewport, projections, blending, shaders (GLRendererState.cpp) ----------
// Makes one of the renderer's programs current (null keeps the current).
void GL_UseShader(GLShader* shader);
// The table's entry: only programs are the renderer's; a script array (a
// software colour filter) means nothing here and is ignored.
void GL_UseShaderOfKind(void* shader, int kind);
// The view being drawn, whose projection the draws upload; null when it has
// no matrices yet.
View* GL_ProjectionView();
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

// ---- the 2D batch (GLBatch.cpp) -------------------------------------------------
// One corner of a 2D draw, already through the model-view matrix, with the
// colour it is drawn in.
struct GL_BatchVertex {
    float X, Y, Z;
    float U, V;
    float Color[4];
    // 1 for a flat shape's corner, 0 for a textured one: a program with
    // the i_flat attribute takes the texel of a flat corner as white.
    float Flat;
};

// What a run of batched draws shares; such a run reaches GL as one draw.
// Flat shapes also join a run of textured quads whose program draws flat
// corners, in the same mode, smoothing and colour.
struct GL_BatchState {
    GLShader* Shader;
    Texture* Source;  // null for flat shapes
    GLenum Mode;      // GL_TRIANGLES or GL_LINES
    bool Smooth;      // polygon smoothing, for filled shapes
    // The u_color of a program without vertex colours; zero for the others.
    float Color[4];
};

// 2D draws wait in the batch until the state or the view's projection
// changes. Every operation of the renderer that draws another way or
// changes GL state calls GL_FlushBatch first, so GL sees the draws in the
// order they were made.
void GL_FlushBatch();
void GL_MakeBatchBuffers();
void GL_DeleteBatchBuffers();
// Drops the batch and its buffer names without deleting them: the context
// they lived in is gone.
void GL_ForgetBatchBuffers();
// Room for vertexCount vertices and indexCount indices drawn in the given
// state, flushing what the batch holds first when it was drawn in another
// state or leaves no room. The indices count from *first.
GL_BatchVertex* GL_BatchReserve(const GL_BatchState& state, int vertexCount, int indexCount, uint16_t** indices,
                                uint16_t* first);
// For the 3D path: binds a face texture (repeating), the palette of the
// current program, and the two matrices when they changed (either may be
// null).
void GL_Bind3DTexture(Texture* texture);
void GL_Prepare3DPalette();
void GL_Upload3DMatrices(Matrix4x4* projection, Matrix4x4* modelView);

// ---- 2D drawing (GLDrawing2D.cpp) ---------------------------------------------
void GL_Make2DTables();
void GL_StrokeLine(float x1, float y1, float x2, float y2);
void GL_StrokeCircle(float x, float y, float radius, float thickness);
void GL_StrokeEllipse(float x, float y, float width, float height);
void GL_StrokeRectangle(float x, float y, float width, float height);
void GL_FillCircle(float x, float y, float radius);
void GL_FillEllipse(float x, float y, float width, float height);
void GL_FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
void GL_FillRectangle(float x, float y, float width, float height);
void GL_DrawTextureSlot(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                        float h);
void GL_DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY, float scaleW,
                   float scaleH, float rotation, unsigned paletteID);
void GL_DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y,
                       bool flipX, bool flipY, float scaleW, float scaleH, float rotation, unsigned paletteID);

// ---- filled circles (GLFanCover.cpp) --------------------------------------------
// Reads the rasterizer's subpixel precision; after the context exists.
void GL_InitFanCover();
// The points of a filled circle's fan, out of circle[0..360] (the unit
// circle's points at every whole degree) scaled by (rx, ry) about (cx, cy),
// that the pixels it fills need under the current model-view matrix,
// projection and viewport: their numbers in order, 0 and 360 among them.
// Returns their count.
int GL_FanCover(float cx, float cy, float rx, float ry, const float (*circle)[2], uint16_t* kept);
// The longest radius in pixels of the ellipse with radii (rx, ry) about
// (cx, cy) under the current model-view matrix, projection and viewport;
// 0 where the transform is not affine or the ellipse is flat or very large.
double GL_WindowRadius(float cx, float cy, float rx, float ry);

// ---- 3D drawing (GLDrawing3D.cpp) ----------------------------------------------
// Fills the 3D slots of the renderer record.
void GL_Set3DFunctions(struct GraphicsFunctions& gfx);

// The complete state of one 3D draw: runs of faces of the same state are
// drawn as one call, and a state is applied only when it changes.
struct GL_State {
    uint32_t Entry;
    bool CullOn;
    GLenum CullFace;
    GLenum FrontFace;
    GLShader* Program;
    Texture* StateTexture;
    bool UsePalette;
    bool DepthWrite;
    int BlendMode;
    GLenum Primitive;
    float Diffuse[4];
    float Specular[4];
    float Ambient[4];
};

// Whether two states draw alike.
bool GL_SameState(const GL_State& a, const GL_State& b);

#endif
