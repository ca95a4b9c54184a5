/*
 * Holds Graphics' static state and its lifecycle: ChooseBackend picks a hardware renderer and
 * fills Internal, Init builds the texture map, matrix stack and viewport before starting that
 * renderer, and Dispose tears everything down. Most per-frame calls forward to whichever record
 * GfxFunctions points at, which is Internal except between SoftwareStart and SoftwareEnd, when it
 * is the software renderer's record. ResetState returns every static to its start value without
 * freeing anything.
 */
#include "Prelude.h"

#include "render/Graphics.h"

#include <cstring>

#include <SDL2/SDL.h>

#include "core/hash/HashMap.h"
#include "core/Host.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/text/INI.h"
#include "render/gl/GLRenderer.h"
#include "render/sdl2/SDL2Renderer.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"

GraphicsFunctions Graphics::Internal;
// Starts at Internal; only SoftwareStart and SoftwareEnd move it.
GraphicsFunctions* Graphics::GfxFunctions = &Graphics::Internal;
const char* Graphics::Renderer = "default";
bool Graphics::VsyncEnabled = true;
int Graphics::MultisamplingEnabled = 0;
int Graphics::MaxTextureWidth = 1;
int Graphics::MaxTextureHeight = 1;
bool Graphics::SupportsBatching = false;
float Graphics::PixelOffset = 0.0f;
bool Graphics::UseSoftwareRenderer = false;
uint32_t Graphics::CurrentFrame = 0;
void* Graphics::CurrentShader = nullptr;
int Graphics::CurrentShaderKind = ShaderKind_ScriptArray;
View* Graphics::CurrentView = nullptr;

// ==== backend choice =========================================================

void Graphics::ChooseBackend() {
    // Runs on every choice, whichever hardware renderer follows.
    SoftwareRenderer::SetGraphicsFunctions();
    // Only the chosen renderer's slots may be filled, even when a backend
    // was chosen before.
    Internal = GraphicsFunctions{};
    // Cleared so success shows as the chosen renderer setting Renderer, e.g. to "opengl".
    Renderer = nullptr;
    // A renderer that is not available leaves Renderer null; the default
    // choice below then runs.
    char name[64];
    // A name that is unknown, or a renderer that sets nothing, falls through to the default order:
    // OpenGL first, then SDL2 if Renderer is still null.
    if (Host::Settings && Host::Settings->GetString("dev", "renderer", name, sizeof name)) {
        if (strcmp(name, "opengl") == 0)
            GLRenderer::SetGraphicsFunctions();
        else if (strcmp(name, "sdl2") == 0)
            SDL2Renderer::SetGraphicsFunctions();
        else
            Log::Print(LOG_WARN, "Could not find renderer \"%s\" on this platform!", name);
        if (Renderer)
            return;
    }
    GLRenderer::SetGraphicsFunctions();
    if (!Renderer)
        SDL2Renderer::SetGraphicsFunctions();
}

// Reaches the active record, which is Internal this early, before Init.
uint32_t Graphics::GetWindowFlags() {
    return GfxFunctions->GetWindowFlags();
}

// ==== start-up, reset and shutdown ===========================================

namespace {

void LogStartUp(int width, int height) {
    Log::Print(LOG_VERBOSE, "Window Size: %d x %d", width, height);
    Log::Print(LOG_INFO, "Window Pixel Format: %s",
               SDL_GetPixelFormatName(SDL_GetWindowPixelFormat(Host::Window)));
    Log::Print(LOG_INFO, "VSync: %s", Graphics::VsyncEnabled ? "true" : "false");
    if (Graphics::MultisamplingEnabled)
        Log::Print(LOG_VERBOSE, "Multisample: %d", Graphics::MultisamplingEnabled);
    else
        Log::Print(LOG_VERBOSE, "Multisample: false");
    Log::Print(LOG_VERBOSE, "Max Texture Size: %d x %d", Graphics::MaxTextureWidth, Graphics::MaxTextureHeight);
}

}  // namespace

void Graphics::Init() {
    // The map's constructor ends the process when its slots cannot be had.
    TextureMap = new HashMap<Texture*>(nullptr, 32);

    // Every stack slot starts as identity, with one entry in use: ModelViewMatrix at index 0.
    for (Matrix4x4& matrix : MatrixStack)
        Matrix4x4::Identity(&matrix);
    ModelViewMatrix = &MatrixStack[0];
    MatrixStackID = 1;
    CurrentClip.Enabled = false;
    BackupClip.Enabled = false;

    // Reset runs before the hardware renderer starts so colours, palettes and stencil settings
    // exist when it does.
    Reset();

    int width = 0, height = 0;
    // Viewport and its backup both cover the whole window, in window units.
    SDL_GetWindowSize(Host::Window, &width, &height);
    CurrentViewport = {0.0f, 0.0f, (float)width, (float)height};
    BackupViewport = CurrentViewport;

    // Called on Internal directly rather than through GfxFunctions; logging follows so
    // VsyncEnabled and the size limits show what Init settled on.
    Internal.Init();
    LogStartUp(width, height);
}

void Graphics::Reset() {
    for (int i = 0; i < 4; i++)
        BlendColors[i] = TintColors[i] = 1.0f;
    UseSoftwareRenderer = false;
    UsePalettes = false;
    UsePaletteIndexLines = false;

    // A 3-3-2 colour ramp in every palette.
    for (uint32_t i = 0; i < GRAPHICS_PALETTE_SIZE; i++) {
        // Index bits 7-5 become red's top three bits, bits 4-3 green's top two and bits 2-0 blue's
        // top three; index 0xFF gives 0xFFE0C0E0.
        uint32_t color = 0xFF000000u | (i << 16 & 0xE00000) | (i << 11 & 0xC000) | (i << 5 & 0xE0);
        for (int palette = 0; palette < GRAPHICS_PALETTE_COUNT; palette++)
            PaletteColors[palette][i] = color;
    }
    // Flags every palette as changed after the rewrite.
    PaletteUpdated = true;
    memset(PaletteIndexLines, 0, sizeof PaletteIndexLines);

    StencilTest = StencilTest_Always;
    StencilOpPass = StencilOp_Keep;
    StencilOpFail = StencilOp_Keep;
}

void Graphics::ResetState() {
    // An empty record, so every slot falls back to its default until a backend is chosen again.
    Internal = GraphicsFunctions();
    GfxFunctions = &Internal;
    Renderer = "default";
    VsyncEnabled = true;
    MultisamplingEnabled = 0;
    MaxTextureWidth = MaxTextureHeight = 1;
    SupportsBatching = false;
    PixelOffset = 0.0f;
    UseSoftwareRenderer = false;
    CurrentFrame = 0;
    CurrentShader = nullptr;
    CurrentShaderKind = ShaderKind_ScriptArray;
    CurrentView = nullptr;

    for (int i = 0; i < 4; i++)
        BlendColors[i] = TintColors[i] = 1.0f;
    BlendMode = BlendMode_NORMAL;
    TintMode = TintMode_SRC_NORMAL;
    UseTinting = TextureBlend = UseDepthTesting = false;
    SmoothFill = SmoothStroke = false;
    CurrentViewport = BackupViewport = Viewport();
    CurrentClip = BackupClip = ClipArea();
    for (Matrix4x4& matrix : MatrixStack)
        matrix = Matrix4x4();
    MatrixStackID = 1;
    ModelViewMatrix = &MatrixStack[0];
    StateStack.clear();
    StencilTest = StencilTest_Always;
    StencilOpPass = StencilOpFail = StencilOp_Keep;

    // Pointers are only dropped; the textures and map stay with whoever holds them.
    TextureHead = nullptr;
    TextureMap = nullptr;
    PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    NoInternalTextures = TextureInterpolate = false;
    memset(PaletteColors, 0, sizeof PaletteColors);
    memset(PaletteIndexLines, 0, sizeof PaletteIndexLines);
    UsePalettes = UsePaletteIndexLines = PaletteUpdated = false;
    PaletteTexture = nullptr;
    CurrentRenderTarget = nullptr;
    FramebufferPixels = nullptr;
    FramebufferSize = 0;

    for (Scene3D& scene : Scene3Ds)
        scene = Scene3D();
    VertexBuffers.clear();
    CurrentScene3D = CurrentVertexBuffer = -1;
    SpriteSheetTextureMap.clear();
}

// Scene data and sprite sheets go first since they can hold textures; the renderer is disposed
// after the textures, and TextureMap deleted after it, since texture disposal can use both.
void Graphics::Dispose() {
    DisposeScene3DData();
    DeleteSpriteSheetMap();
    // DisposeTexture unlinks the head each time, so the loop ends when the list is empty.
    while (TextureHead)
        DisposeTexture(TextureHead);
    // The palette texture was in the list and is already gone; only the pointer is cleared.
    PaletteTexture = nullptr;

    GfxFunctions->Dispose();

    delete TextureMap;
    TextureMap = nullptr;
    Memory::Free(FramebufferPixels);
    FramebufferPixels = nullptr;
    FramebufferSize = 0;
}

// ==== per-frame forwarders ===================================================

void Graphics::SetVSync(bool enabled) {
    GfxFunctions->SetVSync(enabled);
}

void Graphics::Resize(int width, int height) {
    GfxFunctions->UpdateWindowSize(width, height);
}

void Graphics::Clear() {
    GfxFunctions->Clear();
}

void Graphics::Present() {
    GfxFunctions->Present();
    // Counts one frame per present, after the renderer call returns.
    CurrentFrame++;
}

void Graphics::UseShader(void* shader) {
    UseShader(shader, ShaderKind_ScriptArray);
}

void Graphics::UseShader(void* shader, int kind) {
    // Stored before forwarding, so CurrentShader and CurrentShaderKind always name the last
    // request.
    CurrentShader = shader;
    CurrentShaderKind = kind;
    GfxFunctions->UseShader(shader, kind);
}

void Graphics::SetTextureInterpolation(bool interpolate) {
    TextureInterpolate = interpolate;
}

void Graphics::SetLineWidth(float width) {
    GfxFunctions->SetLineWidth(width);
}

// A sprite made while a view is drawn in software would otherwise get the
// software renderer's empty handle, and the hardware renderer would later
// draw it from data it never built.
void Graphics::MakeFrameBufferID(ISprite* sprite) {
    Internal.MakeFrameBufferID(sprite);
}

void Graphics::DeleteFrameBufferID(ISprite* sprite) {
    Internal.DeleteFrameBufferID(sprite);
}

// ==== software layering ======================================================

void Graphics::SoftwareStart() {
    // From here every forwarded call reaches the software renderer until SoftwareEnd.
    GfxFunctions = &SoftwareRenderer::BackendFunctions;
    SoftwareRenderer::RenderStart();
}

void Graphics::SoftwareEnd() {
    SoftwareRenderer::RenderEnd();
    GfxFunctions = &Internal;
    // Pixels drawn in software are uploaded through Internal with a pitch of four bytes per pixel,
    // so a 320-wide target gives 1280; nothing is uploaded for the screen or in memory-only mode.
    Texture* target = CurrentRenderTarget;
    if (NoInternalTextures || !target)
        return;
    Internal.UpdateTexture(target, nullptr, target->Pixels, (int)(target->Width * 4));
}

bool Graphics::IsSoftwareActive() {
    // Compares records, so it holds exactly between SoftwareStart and SoftwareEnd.
    return GfxFunctions == &SoftwareRenderer::BackendFunctions;
}

void Graphics::SoftwareDrawSceneLayer(TileLayer* layer, View* view, int index, bool useCustomFunctions) {
    SoftwareRenderer::DrawSceneLayer(layer, view, index, useCustomFunctions);
}
