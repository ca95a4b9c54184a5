// The record of operations through which Graphics drives a renderer. Slot
// order is fixed. A slot a renderer does not fill keeps its default, which
// does nothing and answers zero, false or null, so the front end calls every
// slot without asking first. The exceptions name what a renderer can do, and
// the front end prepares work only for a renderer that can: UpdateTextureYUV,
// UpdateGlobalPalette and ReadFramebuffer stay null unless filled. The four
// unused slots stay null and are never called.
#ifndef QUERN_RENDER_GRAPHICS_FUNCTIONS_H
#define QUERN_RENDER_GRAPHICS_FUNCTIONS_H

#include "Prelude.h"

struct SDL_Rect;
struct Texture;
class ISprite;
class IModel;
class TileLayer;
struct VertexBuffer;
class Matrix4x4;

// What a UseShader call hands the renderer. Scripts hand over arrays, which
// fill the software renderer's colour filter on the script side and which no
// renderer reads; a renderer's own compiled programs are the other kind.
// Each renderer acts only on the kind it knows.
enum ShaderKind {
    ShaderKind_Program = 0,
    ShaderKind_ScriptArray = 1,
};

// The default of most slots.
template <typename Result, typename... Args>
Result GraphicsDoNothing(Args...) {
    return Result();
}

// The default of the slots whose result reports success (SetRenderTarget,
// SetTexturePalette): a renderer without them accepts the call.
template <typename Result, typename... Args>
Result GraphicsAccept(Args...) {
    return Result(1);
}

// The vertex buffers of a renderer that keeps nothing of its own with them;
// the defaults of CreateVertexBuffer and DeleteVertexBuffer.
VertexBuffer* GraphicsCreatePlainVertexBuffer(uint32_t maxVertices);
void GraphicsDeletePlainVertexBuffer(void* vertexBuffer);

struct GraphicsFunctions {
    void (*Init)() = GraphicsDoNothing;                  // 0
    uint32_t (*GetWindowFlags)() = GraphicsDoNothing;    // 1
    void (*SetVSync)(bool enabled) = GraphicsDoNothing;  // 2
    void (*Unused3)() = nullptr;                         // 3
    void (*Dispose)() = GraphicsDoNothing;               // 4
    Texture* (*CreateTexture)(uint32_t format, uint32_t access, uint32_t width,
                              uint32_t height) = GraphicsDoNothing;
    void (*Unused6)() = nullptr;                                                          // 6
    void (*Unused7)() = nullptr;                                                          // 7
    int (*LockTexture)(Texture* texture, void** pixels, int* pitch) = GraphicsDoNothing;  // 8
    int (*UpdateTexture)(Texture* texture, SDL_Rect* rect, void* pixels, int pitch) = GraphicsDoNothing;
    int (*UpdateTextureYUV)(Texture* texture, SDL_Rect* rect, void* y, int yPitch, void* u, int uPitch, void* v,
                            int vPitch) = nullptr;  // 10
    int (*SetTexturePalette)(Texture* texture, void* colors, unsigned count) = GraphicsAccept;
    void (*UnlockTexture)(Texture* texture) = GraphicsDoNothing;    // 12
    void (*DisposeTexture)(Texture* texture) = GraphicsDoNothing;   // 13
    void (*UseShader)(void* shader, int kind) = GraphicsDoNothing;  // 14
    void (*Unused15)() = nullptr;                                   // 15
    void (*SetUniformTexture)(Texture* texture, int location, int unit) = GraphicsDoNothing;
    void (*SetUniformF)(int location, int count, float* values) = GraphicsDoNothing;  // 17
    void (*SetUniformI)(int location, int count, int* values) = GraphicsDoNothing;    // 18
    void (*UpdateGlobalPalette)() = nullptr;                                          // 19
    void (*UpdateViewport)() = GraphicsDoNothing;                                     // 20
    void (*UpdateClipRect)() = GraphicsDoNothing;                                     // 21
    void (*UpdateOrtho)(float left, float top, float right, float bottom) = GraphicsDoNothing;
    void (*UpdatePerspective)(float fov, float aspect, float nearPlane, float farPlane) = GraphicsDoNothing;
    void (*UpdateProjectionMatrix)() = GraphicsDoNothing;  // 24
    void (*MakePerspectiveMatrix)(Matrix4x4* out, float fov, float nearPlane, float farPlane,
                                  float aspect) = GraphicsDoNothing;
    void (*Clear)() = GraphicsDoNothing;    // 26
    void (*Present)() = GraphicsDoNothing;  // 27
    // False when the renderer refuses the texture as a target.
    bool (*SetRenderTarget)(Texture* texture) = GraphicsAccept;                     // 28
    void (*ReadFramebuffer)(void* pixels, int width, int height) = nullptr;         // 29
    void (*UpdateWindowSize)(int width, int height) = GraphicsDoNothing;            // 30
    void (*SetBlendColor)(float r, float g, float b, float a) = GraphicsDoNothing;  // 31
    void (*SetBlendMode)(int srcColor, int dstColor, int srcAlpha, int dstAlpha) = GraphicsDoNothing;
    void (*SetTintColor)(float r, float g, float b, float a) = GraphicsDoNothing;    // 33
    void (*SetTintMode)(int mode) = GraphicsDoNothing;                               // 34
    void (*SetTintEnabled)(bool enabled) = GraphicsDoNothing;                        // 35
    void (*SetLineWidth)(float width) = GraphicsDoNothing;                           // 36
    void (*StrokeLine)(float x1, float y1, float x2, float y2) = GraphicsDoNothing;  // 37
    void (*StrokeCircle)(float x, float y, float radius, float thickness) = GraphicsDoNothing;
    void (*StrokeEllipse)(float x, float y, float width, float height) = GraphicsDoNothing;
    void (*StrokeRectangle)(float x, float y, float width, float height) = GraphicsDoNothing;
    void (*FillCircle)(float x, float y, float radius) = GraphicsDoNothing;                // 41
    void (*FillEllipse)(float x, float y, float width, float height) = GraphicsDoNothing;  // 42
    void (*FillTriangle)(float x1, float y1, float x2, float y2, float x3, float y3) = GraphicsDoNothing;
    void (*FillRectangle)(float x, float y, float width, float height) = GraphicsDoNothing;
    void (*DrawTexture)(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                        float h) = GraphicsDoNothing;  // 45
    void (*DrawSprite)(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
                       float scaleW, float scaleH, float rotation, unsigned paletteID) = GraphicsDoNothing;
    void (*DrawSpritePart)(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y,
                           bool flipX, bool flipY, float scaleW, float scaleH, float rotation,
                           unsigned paletteID) = GraphicsDoNothing;  // 47
    void (*DrawPolygon3D)(void* data, int vertexCount, int vertexFlag, Texture* texture, Matrix4x4* modelMatrix,
                          Matrix4x4* normalMatrix) = GraphicsDoNothing;
    void (*DrawSceneLayer3D)(TileLayer* layer, int sx, int sy, int sw, int sh, Matrix4x4* modelMatrix,
                             Matrix4x4* normalMatrix) = GraphicsDoNothing;  // 49
    void (*DrawModel)(IModel* model, uint16_t animation, uint32_t frame, Matrix4x4* modelMatrix,
                      Matrix4x4* normalMatrix) = GraphicsDoNothing;  // 50
    void (*DrawModelSkinned)(IModel* model, uint16_t armature, Matrix4x4* modelMatrix,
                             Matrix4x4* normalMatrix) = GraphicsDoNothing;  // 51
    void (*DrawVertexBuffer)(uint32_t vertexBufferIndex, Matrix4x4* modelMatrix,
                             Matrix4x4* normalMatrix) = GraphicsDoNothing;
    void (*BindVertexBuffer)(uint32_t vertexBufferIndex) = GraphicsDoNothing;                     // 53
    void (*UnbindVertexBuffer)() = GraphicsDoNothing;                                             // 54
    void (*BindScene3D)(uint32_t sceneIndex) = GraphicsDoNothing;                                 // 55
    void (*ClearScene3D)(uint32_t sceneIndex) = GraphicsDoNothing;                                // 56
    void (*DrawScene3D)(uint32_t sceneIndex, uint32_t drawMode) = GraphicsDoNothing;              // 57
    VertexBuffer* (*CreateVertexBuffer)(uint32_t maxVertices) = GraphicsCreatePlainVertexBuffer;  // 58
    void (*DeleteVertexBuffer)(void* vertexBuffer) = GraphicsDeletePlainVertexBuffer;             // 59
    void (*MakeFrameBufferID)(ISprite* sprite) = GraphicsDoNothing;                               // 60
    void (*DeleteFrameBufferID)(ISprite* sprite) = GraphicsDoNothing;                             // 61
    void (*SetStencilEnabled)(bool enabled) = GraphicsDoNothing;                                  // 62
    bool (*IsStencilEnabled)() = GraphicsDoNothing;                                               // 63
    void (*SetStencilTestFunc)(int stencilTest) = GraphicsDoNothing;                              // 64
    void (*SetStencilPassFunc)(int stencilOp) = GraphicsDoNothing;                                // 65
    void (*SetStencilFailFunc)(int stencilOp) = GraphicsDoNothing;                                // 66
    void (*SetStencilValue)(int value) = GraphicsDoNothing;                                       // 67
    void (*SetStencilMask)(int mask) = GraphicsDoNothing;                                         // 68
    void (*ClearStencil)() = GraphicsDoNothing;                                                   // 69
    void (*SetDepthTesting)(bool enabled) = GraphicsDoNothing;                                    // 70
};

#endif
