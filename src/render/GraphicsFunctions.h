// The record of operations through which Graphics drives a renderer. Slot
// order is fixed; a slot a renderer does not fill stays null.
#ifndef QUERN_RENDER_GRAPHICS_FUNCTIONS_H
#define QUERN_RENDER_GRAPHICS_FUNCTIONS_H

#include "Prelude.h"

struct SDL_Rect;
struct Texture;
class ISprite;
class IModel;
class SceneLayer;
struct VertexBuffer;
class Matrix4x4;

// What a UseShader call hands the renderer. Scripts hand over arrays (the
// software renderer's colour filter table); a renderer's own compiled
// programs are the other kind. Each renderer acts only on the kind it knows.
enum ShaderKind {
    ShaderKind_Program = 0,
    ShaderKind_ScriptArray = 1,
};

struct GraphicsFunctions {
    void (*Init)();                                                    // 0
    uint32_t (*GetWindowFlags)();                                      // 1
    void (*SetVSync)(bool enabled);                                    // 2
    void (*Unused3)();                                                 // 3
    void (*Dispose)();                                                 // 4
    Texture* (*CreateTexture)(uint32_t format, uint32_t access, uint32_t width, uint32_t height);
    void (*Unused6)();                                                 // 6
    void (*Unused7)();                                                 // 7
    int (*LockTexture)(Texture* texture, void** pixels, int* pitch);   // 8
    int (*UpdateTexture)(Texture* texture, SDL_Rect* rect, void* pixels, int pitch);
    int (*UpdateTextureYUV)(Texture* texture, SDL_Rect* rect, void* y, int yPitch, void* u, int uPitch,
                            void* v, int vPitch);                      // 10
    int (*SetTexturePalette)(Texture* texture, void* colors, unsigned count);
    void (*UnlockTexture)(Texture* texture);                           // 12
    void (*DisposeTexture)(Texture* texture);                          // 13
    void (*UseShader)(void* shader, int kind);                         // 14
    void (*Unused15)();                                                // 15
    void (*SetUniformTexture)(Texture* texture, int location, int unit);
    void (*SetUniformF)(int location, int count, float* values);       // 17
    void (*SetUniformI)(int location, int count, int* values);         // 18
    void (*UpdateGlobalPalette)();                                     // 19
    void (*UpdateViewport)();                                          // 20
    void (*UpdateClipRect)();                                          // 21
    void (*UpdateOrtho)(float left, float top, float right, float bottom);
    void (*UpdatePerspective)(float fov, float aspect, float nearPlane, float farPlane);
    void (*UpdateProjectionMatrix)();                                  // 24
    void (*MakePerspectiveMatrix)(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect);
    void (*Clear)();                                                   // 26
    void (*Present)();                                                 // 27
    // False when the renderer refuses the texture as a target.
    bool (*SetRenderTarget)(Texture* texture);                         // 28
    void (*ReadFramebuffer)(void* pixels, int width, int height);      // 29
    void (*UpdateWindowSize)(int width, int height);                   // 30
    void (*SetBlendColor)(float r, float g, float b, float a);         // 31
    void (*SetBlendMode)(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
    void (*SetTintColor)(float r, float g, float b, float a);          // 33
    void (*SetTintMode)(int mode);                                     // 34
    void (*SetTintEnabled)(bool enabled);                              // 35
    void (*SetLineWidth)(float width);                                 // 36
    void (*StrokeLine)(float x1, float y1, float x2, float y2);        // 37
    void (*StrokeCircle)(float x, float y, float radius, float thickness);
    void (*StrokeEllipse)(float x, float y, float width, float height);
    void (*StrokeRectangle)(float x, float y, float width, float height);
    void (*FillCircle)(float x, float y, float radius);                // 41
    void (*FillEllipse)(float x, float y, float width, float height);  // 42
    void (*FillTriangle)(float x1, float y1, float x2, float y2, float x3, float y3);
    void (*FillRectangle)(float x, float y, float width, float height);
    void (*DrawTexture)(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                        float h);                                      // 45
    void (*DrawSprite)(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
                       float scaleW, float scaleH, float rotation, unsigned paletteID);
    void (*DrawSpritePart)(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
                           int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation,
                           unsigned paletteID);                        // 47
    void (*DrawPolygon3D)(void* data, int vertexCount, int vertexFlag, Texture* texture,
                          Matrix4x4* modelMatrix, Matrix4x4* normalMatrix);
    void (*DrawSceneLayer3D)(SceneLayer* layer, int sx, int sy, int sw, int sh, Matrix4x4* modelMatrix,
                             Matrix4x4* normalMatrix);                 // 49
    void (*DrawModel)(IModel* model, uint16_t animation, uint32_t frame, Matrix4x4* modelMatrix,
                      Matrix4x4* normalMatrix);                        // 50
    void (*DrawModelSkinned)(IModel* model, uint16_t armature, Matrix4x4* modelMatrix,
                             Matrix4x4* normalMatrix);                 // 51
    void (*DrawVertexBuffer)(uint32_t vertexBufferIndex, Matrix4x4* modelMatrix, Matrix4x4* normalMatrix);
    void (*BindVertexBuffer)(uint32_t vertexBufferIndex);              // 53
    void (*UnbindVertexBuffer)();                                      // 54
    void (*BindScene3D)(uint32_t sceneIndex);                          // 55
    void (*ClearScene3D)(uint32_t sceneIndex);                         // 56
    void (*DrawScene3D)(uint32_t sceneIndex, uint32_t drawMode);       // 57
    VertexBuffer* (*CreateVertexBuffer)(uint32_t maxVertices);         // 58
    void (*DeleteVertexBuffer)(void* vertexBuffer);                    // 59
    void (*MakeFrameBufferID)(ISprite* sprite);                        // 60
    void (*DeleteFrameBufferID)(ISprite* sprite);                      // 61
    void (*SetStencilEnabled)(bool enabled);                           // 62
    bool (*IsStencilEnabled)();                                        // 63
    void (*SetStencilTestFunc)(int stencilTest);                       // 64
    void (*SetStencilPassFunc)(int stencilOp);                         // 65
    void (*SetStencilFailFunc)(int stencilOp);                         // 66
    void (*SetStencilValue)(int value);                                // 67
    void (*SetStencilMask)(int mask);                                  // 68
    void (*ClearStencil)();                                            // 69
    void (*SetDepthTesting)(bool enabled);                             // 70
};

#endif
