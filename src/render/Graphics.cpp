#include "Prelude.h"

#include "render/Graphics.h"

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/hash/HashMap.h"
#include "core/Host.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/math/Matrix4x4.h"
#include "core/text/INI.h"
#include "render/gl/GLRenderer.h"
#include "render/Scene3D.h"
#include "render/sdl2/SDL2Renderer.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"

namespace {

// Everything the front end keeps, in one place: the initialisers are a fresh
// process's values. The public names are references into it.
struct GraphicsFrontEnd {
    GraphicsFunctions Internal;
    GraphicsFunctions* GfxFunctions = &Internal;
    const char* Renderer = "default";
    bool VsyncEnabled = true;
    int MultisamplingEnabled = 0;
    int MaxTextureWidth = 1;
    int MaxTextureHeight = 1;
    bool SupportsBatching = false;
    float PixelOffset = 0.0f;
    bool UseSoftwareRenderer = false;
    uint32_t CurrentFrame = 0;
    void* CurrentShader = nullptr;
    int CurrentShaderKind = ShaderKind_ScriptArray;
    View* CurrentView = nullptr;
    float BlendColors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int BlendMode = BlendMode_NORMAL;
    float TintColors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int TintMode = TintMode_SRC_NORMAL;
    bool UseTinting = false;
    bool TextureBlend = false;
    bool UseDepthTesting = false;
    bool SmoothFill = false;
    bool SmoothStroke = false;
    Viewport CurrentViewport;
    Viewport BackupViewport;
    ClipArea CurrentClip;
    ClipArea BackupClip;
    Matrix4x4 MatrixStack[GRAPHICS_STACK_SIZE] = {};
    uint32_t MatrixStackID = 1;
    Matrix4x4* ModelViewMatrix = &MatrixStack[0];
    std::vector<GraphicsState> StateStack;
    int StencilTest = StencilTest_Always;
    int StencilOpPass = StencilOp_Keep;
    int StencilOpFail = StencilOp_Keep;
    Scene3D Scene3Ds[MAX_3D_SCENES] = {};
    std::vector<VertexBuffer*> VertexBuffers;
    int CurrentScene3D = -1;
    int CurrentVertexBuffer = -1;
    std::map<std::string, TextureReference*> SpriteSheetTextureMap;
    Texture* TextureHead = nullptr;
    HashMap<Texture*>* TextureMap = nullptr;
    uint32_t PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    bool NoInternalTextures = false;
    bool TextureInterpolate = false;
    uint32_t PaletteColors[GRAPHICS_PALETTE_COUNT][GRAPHICS_PALETTE_SIZE] = {};
    uint8_t PaletteIndexLines[GRAPHICS_PALETTE_LINES] = {};
    bool UsePalettes = false;
    bool UsePaletteIndexLines = false;
    bool PaletteUpdated = false;
    Texture* PaletteTexture = nullptr;
    Texture* CurrentRenderTarget = nullptr;
    uint32_t* FramebufferPixels = nullptr;
    size_t FramebufferSize = 0;
};

GraphicsFrontEnd s_Graphics;

}  // namespace

GraphicsFunctions& Graphics::Internal = s_Graphics.Internal;
GraphicsFunctions*& Graphics::GfxFunctions = s_Graphics.GfxFunctions;
const char*& Graphics::Renderer = s_Graphics.Renderer;
bool& Graphics::VsyncEnabled = s_Graphics.VsyncEnabled;
int& Graphics::MultisamplingEnabled = s_Graphics.MultisamplingEnabled;
int& Graphics::MaxTextureWidth = s_Graphics.MaxTextureWidth;
int& Graphics::MaxTextureHeight = s_Graphics.MaxTextureHeight;
bool& Graphics::SupportsBatching = s_Graphics.SupportsBatching;
float& Graphics::PixelOffset = s_Graphics.PixelOffset;
bool& Graphics::UseSoftwareRenderer = s_Graphics.UseSoftwareRenderer;
uint32_t& Graphics::CurrentFrame = s_Graphics.CurrentFrame;
void*& Graphics::CurrentShader = s_Graphics.CurrentShader;
int& Graphics::CurrentShaderKind = s_Graphics.CurrentShaderKind;
View*& Graphics::CurrentView = s_Graphics.CurrentView;
float (&Graphics::BlendColors)[4] = s_Graphics.BlendColors;
int& Graphics::BlendMode = s_Graphics.BlendMode;
float (&Graphics::TintColors)[4] = s_Graphics.TintColors;
int& Graphics::TintMode = s_Graphics.TintMode;
bool& Graphics::UseTinting = s_Graphics.UseTinting;
bool& Graphics::TextureBlend = s_Graphics.TextureBlend;
bool& Graphics::UseDepthTesting = s_Graphics.UseDepthTesting;
bool& Graphics::SmoothFill = s_Graphics.SmoothFill;
bool& Graphics::SmoothStroke = s_Graphics.SmoothStroke;
Viewport& Graphics::CurrentViewport = s_Graphics.CurrentViewport;
Viewport& Graphics::BackupViewport = s_Graphics.BackupViewport;
ClipArea& Graphics::CurrentClip = s_Graphics.CurrentClip;
ClipArea& Graphics::BackupClip = s_Graphics.BackupClip;
Matrix4x4 (&Graphics::MatrixStack)[GRAPHICS_STACK_SIZE] = s_Graphics.MatrixStack;
uint32_t& Graphics::MatrixStackID = s_Graphics.MatrixStackID;
Matrix4x4*& Graphics::ModelViewMatrix = s_Graphics.ModelViewMatrix;
std::vector<GraphicsState>& Graphics::StateStack = s_Graphics.StateStack;
int& Graphics::StencilTest = s_Graphics.StencilTest;
int& Graphics::StencilOpPass = s_Graphics.StencilOpPass;
int& Graphics::StencilOpFail = s_Graphics.StencilOpFail;
Scene3D (&Graphics::Scene3Ds)[MAX_3D_SCENES] = s_Graphics.Scene3Ds;
std::vector<VertexBuffer*>& Graphics::VertexBuffers = s_Graphics.VertexBuffers;
int& Graphics::CurrentScene3D = s_Graphics.CurrentScene3D;
int& Graphics::CurrentVertexBuffer = s_Graphics.CurrentVertexBuffer;
std::map<std::string, TextureReference*>& Graphics::SpriteSheetTextureMap = s_Graphics.SpriteSheetTextureMap;
Texture*& Graphics::TextureHead = s_Graphics.TextureHead;
HashMap<Texture*>*& Graphics::TextureMap = s_Graphics.TextureMap;
uint32_t& Graphics::PreferredPixelFormat = s_Graphics.PreferredPixelFormat;
bool& Graphics::NoInternalTextures = s_Graphics.NoInternalTextures;
bool& Graphics::TextureInterpolate = s_Graphics.TextureInterpolate;
uint32_t (&Graphics::PaletteColors)[GRAPHICS_PALETTE_COUNT][GRAPHICS_PALETTE_SIZE] = s_Graphics.PaletteColors;
uint8_t (&Graphics::PaletteIndexLines)[GRAPHICS_PALETTE_LINES] = s_Graphics.PaletteIndexLines;
bool& Graphics::UsePalettes = s_Graphics.UsePalettes;
bool& Graphics::UsePaletteIndexLines = s_Graphics.UsePaletteIndexLines;
bool& Graphics::PaletteUpdated = s_Graphics.PaletteUpdated;
Texture*& Graphics::PaletteTexture = s_Graphics.PaletteTexture;
Texture*& Graphics::CurrentRenderTarget = s_Graphics.CurrentRenderTarget;
uint32_t*& Graphics::FramebufferPixels = s_Graphics.FramebufferPixels;
size_t& Graphics::FramebufferSize = s_Graphics.FramebufferSize;

// ==== backend choice =========================================================

void Graphics::ChooseBackend() {
    SoftwareRenderer::SetGraphicsFunctions();
    // Only the chosen renderer's slots may be filled, even when a backend
    // was chosen before.
    Internal = GraphicsFunctions{};
    Renderer = nullptr;
    // A renderer that is not available leaves Renderer null; the default
    // choice below then runs.
    char name[64];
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

    for (Matrix4x4& matrix : MatrixStack)
        Matrix4x4::Identity(&matrix);
    ModelViewMatrix = &MatrixStack[0];
    MatrixStackID = 1;
    CurrentClip.Enabled = false;
    BackupClip.Enabled = false;

    Reset();

    int width = 0, height = 0;
    SDL_GetWindowSize(Host::Window, &width, &height);
    CurrentViewport = {0.0f, 0.0f, (float)width, (float)height};
    BackupViewport = CurrentViewport;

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
        uint32_t color = 0xFF000000u | (i << 16 & 0xE00000) | (i << 11 & 0xC000) | (i << 5 & 0xE0);
        for (int palette = 0; palette < GRAPHICS_PALETTE_COUNT; palette++)
            PaletteColors[palette][i] = color;
    }
    PaletteUpdated = true;
    memset(PaletteIndexLines, 0, sizeof PaletteIndexLines);

    StencilTest = StencilTest_Always;
    StencilOpPass = StencilOp_Keep;
    StencilOpFail = StencilOp_Keep;
}

// Rebuilt in place rather than assigned, so that the pointers the struct
// keeps into itself (the functions in use, the model-view matrix) point into
// the live struct.
void Graphics::ResetState() {
    s_Graphics.~GraphicsFrontEnd();
    new (&s_Graphics) GraphicsFrontEnd();
}

void Graphics::Dispose() {
    DisposeScene3DData();
    DeleteSpriteSheetMap();
    while (TextureHead)
        DisposeTexture(TextureHead);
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
    CurrentFrame++;
}

void Graphics::UseShader(void* shader) {
    UseShader(shader, ShaderKind_ScriptArray);
}

void Graphics::UseShader(void* shader, int kind) {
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
    GfxFunctions = &SoftwareRenderer::BackendFunctions;
    SoftwareRenderer::RenderStart();
}

void Graphics::SoftwareEnd() {
    SoftwareRenderer::RenderEnd();
    GfxFunctions = &Internal;
    Texture* target = CurrentRenderTarget;
    if (NoInternalTextures || !target)
        return;
    Internal.UpdateTexture(target, nullptr, target->Pixels, (int)(target->Width * 4));
}

bool Graphics::IsSoftwareActive() {
    return GfxFunctions == &SoftwareRenderer::BackendFunctions;
}

void Graphics::SoftwareDrawSceneLayer(TileLayer* layer, View* view, int index, bool useCustomFunctions) {
    SoftwareRenderer::DrawSceneLayer(layer, view, index, useCustomFunctions);
}
