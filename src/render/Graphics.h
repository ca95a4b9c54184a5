// The renderer-independent drawing front end. Every renderer-specific
// operation goes through the active GraphicsFunctions record: Internal (the
// hardware renderer chosen at start-up) or, while a scene view is drawn in
// software, SoftwareRenderer::BackendFunctions.
//
// A slot the active record leaves unfilled keeps its default (see
// GraphicsFunctions.h), so a renderer that offers only part of the table
// cannot bring the front end down.
#ifndef QUERN_RENDER_GRAPHICS_H
#define QUERN_RENDER_GRAPHICS_H

#include "Prelude.h"

#include <map>
#include <string>
#include <vector>

#include "core/math/Matrix4x4.h"
#include "render/DrawState.h"
#include "render/GraphicsFunctions.h"
#include "render/Scene3D.h"

struct AnimFrame;
template <typename T>
class HashMap;
class ImageFormat;
class ISprite;
struct PixelLayout;
class TileLayer;
struct SDL_Rect;
struct SDL_Surface;
struct Texture;
struct TextureReference;
struct TileSpriteInfo;
struct VertexAttribute;
struct View;

enum {
    GRAPHICS_STACK_SIZE = 256,
    GRAPHICS_PALETTE_COUNT = 256,
    GRAPHICS_PALETTE_SIZE = 256,
    GRAPHICS_PALETTE_LINES = 4096,
};

class Graphics {
public:
    // ---- renderer records and start-up state ------------------------------
    static GraphicsFunctions& Internal;
    static GraphicsFunctions*& GfxFunctions;
    // "opengl" or "sdl2" once chosen; "default" before.
    static const char*& Renderer;
    static bool& VsyncEnabled;
    // Sample count, 0 for off.
    static int& MultisamplingEnabled;
    // The largest texture the hardware renderer makes, set by its Init; 0
    // where it names no maximum (SDL's software renderer).
    static int& MaxTextureWidth;
    static int& MaxTextureHeight;
    static bool& SupportsBatching;
    static float& PixelOffset;
    // The game draws its scene views with the software renderer.
    static bool& UseSoftwareRenderer;
    // Frames presented so far.
    static uint32_t& CurrentFrame;
    // The last object passed to UseShader, and its ShaderKind.
    static void*& CurrentShader;
    static int& CurrentShaderKind;
    // The scene view being drawn.
    static View*& CurrentView;

    // ---- draw state --------------------------------------------------------
    // Blend and tint colours R, G, B, A, each 0..1.
    static float (&BlendColors)[4];
    static int& BlendMode;
    static float (&TintColors)[4];
    static int& TintMode;
    static bool& UseTinting;
    static bool& TextureBlend;
    static bool& UseDepthTesting;
    static bool& SmoothFill;
    static bool& SmoothStroke;
    // The backups hold the screen's viewport and clip while a texture is the
    // render target.
    static Viewport& CurrentViewport;
    static Viewport& BackupViewport;
    static ClipArea& CurrentClip;
    static ClipArea& BackupClip;
    // Model-view matrices; MatrixStackID entries are in use and the topmost
    // of them is ModelViewMatrix.
    static Matrix4x4 (&MatrixStack)[GRAPHICS_STACK_SIZE];
    static uint32_t& MatrixStackID;
    static Matrix4x4*& ModelViewMatrix;
    static std::vector<GraphicsState>& StateStack;
    static int& StencilTest;
    static int& StencilOpPass;
    static int& StencilOpFail;

    // ---- textures and palettes --------------------------------------------
    // Every texture made through Graphics, newest first.
    static Texture*& TextureHead;
    // Textures by renderer ID, filled by the hardware renderers.
    static HashMap<Texture*>*& TextureMap;
    // The renderer's colour order: ARGB8888, ABGR8888 under OpenGL.
    static uint32_t& PreferredPixelFormat;
    // While set, textures are made and updated in memory only.
    static bool& NoInternalTextures;
    static bool& TextureInterpolate;
    static uint32_t (&PaletteColors)[GRAPHICS_PALETTE_COUNT][GRAPHICS_PALETTE_SIZE];
    // Palette number for each screen line.
    static uint8_t (&PaletteIndexLines)[GRAPHICS_PALETTE_LINES];
    static bool& UsePalettes;
    static bool& UsePaletteIndexLines;
    static bool& PaletteUpdated;
    static Texture*& PaletteTexture;
    // Null for the screen.
    static Texture*& CurrentRenderTarget;
    static uint32_t*& FramebufferPixels;
    static size_t& FramebufferSize;

    // ---- lifecycle (Graphics.cpp) ------------------------------------------
    // Fills the renderer records from the "dev" "renderer" setting; once,
    // before the window exists.
    static void ChooseBackend();
    static uint32_t GetWindowFlags();
    // Sets up the draw state and starts the hardware renderer on the
    // application's window.
    static void Init();
    // Blend and tint colours, palettes and stencil settings to their start.
    static void Reset();
    // Releases every texture and the renderer.
    static void Dispose();
    // Every member back to a fresh process's value. Frees nothing: what an
    // earlier run left belongs to whoever still holds it.
    static void ResetState();
    static void SetVSync(bool enabled);
    static void Resize(int width, int height);
    static void Clear();
    static void Present();
    // What Shader.Set and Shader.Unset hand over: a script array (which
    // they copy into the software renderer's colour filter themselves), or
    // null for none.
    static void UseShader(void* shader);
    // The same for an object of the given ShaderKind.
    static void UseShader(void* shader, int kind);
    static void SetTextureInterpolation(bool interpolate);
    static void SetLineWidth(float width);
    // Always through Internal, even while a view is drawn in software: the
    // hardware renderer draws the sprite later with what it builds here.
    static void MakeFrameBufferID(ISprite* sprite);
    static void DeleteFrameBufferID(ISprite* sprite);
    // Around one software-drawn view: switch to the software record, then
    // back, uploading the render target's pixels through Internal.
    static void SoftwareStart();
    static void SoftwareEnd();
    // Whether the software record is the active one.
    static bool IsSoftwareActive();
    // One tile layer of a software-drawn view, by the software renderer's
    // own tile walkers.
    static void SoftwareDrawSceneLayer(TileLayer* layer, View* view, int index, bool useCustomFunctions);

    // ---- draw state (GraphicsDrawState.cpp) --------------------------------
    static void SetBlendMode(int mode);
    // Explicit BlendFactors; BlendMode keeps its value.
    static void SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
    // Stores the colour clamped to 0..1 and passes the clamped colour on.
    static void SetBlendColor(float r, float g, float b, float a);
    static void SetTintColor(float r, float g, float b, float a);
    static void SetTintMode(int mode);
    static void SetTintEnabled(bool enabled);
    static BlendState GetBlendState();
    // Saves the draw state and the model-view matrix. A 257th state ends
    // the process.
    static void PushState();
    // Restores the last saved state; nothing when none is saved.
    static void PopState();
    // Pushes a copy of the current matrix; a 257th ends the process.
    static void Save();
    static void Restore();
    static void Translate(float x, float y, float z);
    // About x, then y, then z; radians.
    static void Rotate(float x, float y, float z);
    static void Scale(float x, float y, float z);
    // A negative x makes the viewport the whole render target (or window).
    static void SetViewport(float x, float y, float width, float height);
    static void ResetViewport();
    static void SetClip(int x, int y, int width, int height);
    // Disables the clip, keeping its rectangle.
    static void ClearClip();
    static void UpdateOrtho(float width, float height);
    static void UpdateOrthoFlipped(float width, float height);
    // The view being drawn when it holds the matrices its projection lives
    // in (the hardware renderers keep the projection there); null otherwise.
    static View* ProjectionView();
    // Makes that view's projection orthographic over the rectangle, depth
    // -500..500.
    static void SetViewOrtho(float left, float top, float right, float bottom);
    static void UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane);
    static void UpdateProjectionMatrix();
    static void MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect);
    // out = model x view x projection, leaving out whichever are null.
    static void CalculateMVPMatrix(Matrix4x4* out, Matrix4x4* model, Matrix4x4* view, Matrix4x4* projection);
    // The point through the model-view matrix into viewport pixels (no
    // division by w); out receives x, y, z.
    static void ProjectToScreen(float x, float y, float z, float* out);
    static void SetDepthTesting(bool enabled);
    static void SetStencilEnabled(bool enabled);
    static bool GetStencilEnabled();
    // Values outside 0..7 are ignored.
    static void SetStencilTestFunc(int test);
    static void SetStencilPassFunc(int op);
    static void SetStencilFailFunc(int op);
    // Clamped to 0..255.
    static void SetStencilValue(int value);
    static void SetStencilMask(int mask);
    static void ClearStencil();

    // ---- 3D scenes and vertex buffers (GraphicsScene3D.cpp) -----------------
    // Indices of 32 or more are ignored by the scene operations.
    static Scene3D (&Scene3Ds)[MAX_3D_SCENES];
    // Up to MAX_VERTEX_BUFFERS entries; null entries are free.
    static std::vector<VertexBuffer*>& VertexBuffers;
    static int& CurrentScene3D;       // -1 for none
    static int& CurrentVertexBuffer;  // -1 for none
    // The first free slot, initialised; -1 when all are in use.
    static int CreateScene3D(int unloadPolicy);
    // Takes a slot into use with a fresh buffer, keeping its other settings.
    static void InitScene3D(uint32_t index, uint32_t capacity);
    static void DeleteScene3D(uint32_t index);
    static void ClearScene3D(uint32_t index);
    static void BindScene3D(uint32_t index);
    static void DrawScene3D(uint32_t index, uint32_t drawMode);
    // The first free entry or a new one; -1 when all 2048 are in use.
    static int CreateVertexBuffer(uint32_t capacity, int unloadPolicy);
    static void DeleteVertexBuffer(uint32_t index);
    // An index of 2048 or more unbinds.
    static void BindVertexBuffer(uint32_t index);
    static void UnbindVertexBuffer();
    static void DrawPolygon3D(void* data, int vertexCount, int vertexFlags, Texture* texture, Matrix4x4* modelMatrix,
                              Matrix4x4* normalMatrix);
    static void DrawSceneLayer3D(TileLayer* layer, int startX, int startY, int endX, int endY,
                                 Matrix4x4* modelMatrix, Matrix4x4* normalMatrix);
    static void DrawModel(IModel* model, uint16_t animation, uint32_t frame, Matrix4x4* modelMatrix,
                          Matrix4x4* normalMatrix);
    static void DrawModelSkinned(IModel* model, uint16_t armature, Matrix4x4* modelMatrix,
                                 Matrix4x4* normalMatrix);
    static void DrawVertexBuffer(uint32_t index, Matrix4x4* modelMatrix, Matrix4x4* normalMatrix);
    // Frees the scene-scope vertex buffers and scene slots on a restart.
    static void UnloadSceneData();
    // Frees every vertex buffer and scene slot (at shutdown).
    static void DisposeScene3DData();
    // A textured quad at (x, y, z) growing right and down (y decreasing).
    static void MakeSpritePolygon(VertexAttribute quad[4], float x, float y, float z, bool flipX, bool flipY,
                                  float scaleX, float scaleY, Texture* texture, int sx, int sy, int sw, int sh);
    static void MakeSpritePolygonUVs(VertexAttribute quad[4], bool flipX, bool flipY, Texture* texture, int sx,
                                     int sy, int sw, int sh);

    // ---- textures (GraphicsTextures.cpp) ------------------------------------
    // Null on failure, and for a texture larger than the renderer's maximum
    // (logged); otherwise linked at the front of the texture list.
    static Texture* CreateTexture(uint32_t format, uint32_t access, uint32_t width, uint32_t height);
    // A static ARGB8888 texture holding width x height pixels whose rows lie
    // pitch bytes apart (left zero, and not uploaded, when pixels is null).
    static Texture* CreateTextureFromPixels(uint32_t width, uint32_t height, void* pixels, int pitch);
    static Texture* CreateTextureFromSurface(SDL_Surface* surface);
    // Takes the pixels and palette out of a decoded picture, deletes it and
    // makes a texture of them (a memory-only one when the settings force
    // software textures). Null when the texture cannot be made, as for a
    // picture larger than the renderer's maximum (logged with the file's
    // name); nothing leaks then.
    static Texture* CreateTextureFromImage(ImageFormat* image, const char* filename);
    // The running renderer's pixel order and palette mode, which pictures
    // are decoded straight into.
    static PixelLayout DecodeLayout();
    static int LockTexture(Texture* texture, void** pixels, int* pitch);
    // Copies the rectangle (null: the whole texture; cut to the texture) row
    // by row from pixels, whose rows lie pitch bytes apart (0: exactly the
    // rectangle's width), into the texture's pixels, then uploads it.
    // Returns 1 in memory-only mode, else the renderer's result (0 for
    // success); -1 without pixels or with rows shorter than the rectangle.
    static int UpdateTexture(Texture* texture, SDL_Rect* rect, void* pixels, int pitch);
    static int UpdateYUVTexture(Texture* texture, SDL_Rect* rect, void* y, int yPitch, void* u, int uPitch, void* v,
                                int vPitch);
    static void UnlockTexture(Texture* texture);
    // The texture takes ownership of colours (a Memory block).
    static bool SetTexturePalette(Texture* texture, void* colors, uint32_t count);
    static bool ConvertTextureToRGBA(Texture* texture);
    // Maps the texture onto global palette paletteIndex (0..255).
    static bool ConvertTextureToPalette(Texture* texture, uint32_t paletteIndex);
    // Releases the renderer's object (through Internal when the hardware
    // renderer made one), unlinks and frees the texture.
    static void DisposeTexture(Texture* texture);
    // Converts colours between 0xAARRGGBB and PreferredPixelFormat in place.
    static void ConvertFromARGBtoNative(uint32_t* colors, int count);
    static void ConvertFromNativeToARGB(uint32_t* colors, int count);
    // Uploads PaletteColors through the palette texture (OpenGL only).
    static void UpdateGlobalPalette();
    // Null for the screen. A texture the renderer refuses as a target
    // changes nothing.
    static void SetRenderTarget(Texture* target);
    // Copies a rectangle of the frame buffer into the texture, scaled by
    // nearest sampling; needs a renderer that reads frame buffers.
    static void CopyScreen(int srcX, int srcY, int srcW, int srcH, int dstX, int dstY, int dstW, int dstH,
                           Texture* texture);
    // Textures are made and updated in memory only while the software
    // record is active or NoInternalTextures is set.
    static bool IsMemoryOnly();

    // ---- sprite sheets and 2D drawing (GraphicsSprites.cpp) ------------------
    // Sheet textures shared between sprites, by normalised sheet name.
    static std::map<std::string, TextureReference*>& SpriteSheetTextureMap;
    // The holder with one more reference, or null when the name is unknown.
    static TextureReference* GetSpriteSheet(const char* name);
    // A known name gets one more reference and keeps its texture (the given
    // one stays the caller's); otherwise the texture is entered with one.
    static TextureReference* AddSpriteSheet(const char* name, Texture* texture);
    // Drops one reference; the last one disposes the texture.
    static void DisposeSpriteSheet(const char* name);
    // Disposes every sheet whatever its count.
    static void DeleteSpriteSheetMap();
    static void DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
                           float scaleX, float scaleY, float rotation, uint32_t paletteID = 0);
    // The source rectangle within the frame comes before the position.
    static void DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
                               int y, bool flipX, bool flipY, float scaleX, float scaleY, float rotation,
                               uint32_t paletteID = 0);
    // True when the frame must not be drawn: a null sprite, or an animation
    // or frame that does not exist (reported through ReportScriptError).
    // Renderers also skip a frame whose sheet did not load.
    static bool SpriteRangeCheck(ISprite* sprite, int animation, int frame);
    // Reports a drawing error as a runtime error of the running script: the
    // script manager installs it when it starts; until then the message is
    // only logged.
    typedef void (*ScriptErrorHook)(const char* message);
    static ScriptErrorHook ReportScriptError;
    static void StrokeLine(float x1, float y1, float x2, float y2);
    static void StrokeCircle(float x, float y, float radius, float thickness);
    static void StrokeEllipse(float x, float y, float width, float height);
    static void StrokeRectangle(float x, float y, float width, float height);
    // Three StrokeLine calls, the last closing at the first point.
    static void StrokeTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    static void FillCircle(float x, float y, float radius);
    static void FillEllipse(float x, float y, float width, float height);
    static void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    static void FillRectangle(float x, float y, float width, float height);
    static void DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                            float h);

    // ---- tile layers (GraphicsTileLayers.cpp) ---------------------------------
    // Draws one tile layer of the view in view coordinates. With
    // useCustomFunctions, a layer that has a script render function runs it
    // instead. Nothing while a view is drawn in software.
    static void DrawSceneLayer(TileLayer* layer, View* view, int index, bool useCustomFunctions);
    // Lines scrolled in bands, or columns for a vertical-parallax layer.
    static void DrawSceneLayer_HorizontalParallax(TileLayer* layer, View* view);
    // Does nothing: DrawSceneLayer_HorizontalParallax draws both directions.
    static void DrawSceneLayer_VerticalParallax(TileLayer* layer, View* view);
    // The tile's sprite frame at (x, y).
    static void DrawTile(int tile, int x, int y, bool flipX, bool flipY);
    // The entry of a tile word whose sprite frame exists; null for the empty
    // tile and for entries that name none.
    static const TileSpriteInfo* GetDrawableTile(uint32_t word);
    // The sprite frame a tile entry names; null when it names none.
    static const AnimFrame* GetTileFrame(const TileSpriteInfo& info);

private:
    static void LinkTexture(Texture* texture);
    static void UnlinkTexture(Texture* texture);
};

#endif
