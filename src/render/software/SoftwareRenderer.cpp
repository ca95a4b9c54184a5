// The software renderer's record, its frame and draw state, the conversion
// of a blend state into a pixel-function index, the clip region and the
// custom filter upload.
#include "Prelude.h"

#include "render/software/SoftwareRenderer.h"

#include <cmath>
#include <cstring>

#include <SDL2/SDL_pixels.h>

#include "core/ColorUtils.h"
#include "core/math/Math.h"
#include "render/Graphics.h"
#include "render/software/PolygonRasterizer.h"
#include "render/software/SoftwareRendererInternal.h"
#include "render/Texture.h"
#include "render/View.h"

// Function table that SetGraphicsFunctions fills and ResetState empties again, so after a reset it
// has no slots until SetGraphicsFunctions runs once more.
GraphicsFunctions SoftwareRenderer::BackendFunctions;
uint32_t SoftwareRenderer::CompareColor = 0xFF000000u;
bool SoftwareRenderer::UseSpriteDeform = false;
// These row buffers are indexed by target row; SW_GetTarget caps the target height at
// SOFTWARE_MAX_ROWS, so rows taken from a target stay inside them.
int32_t SoftwareRenderer::SpriteDeformBuffer[SOFTWARE_MAX_ROWS];
Contour SoftwareRenderer::ContourBuffer[SOFTWARE_MAX_ROWS];
TileScanLine SoftwareRenderer::TileScanLineBuffer[SOFTWARE_MAX_ROWS];

// The same values ResetState restores: full opacity, normal mode, no tint and no filter table.
BlendState SW_CurrentBlendState = {255, BlendMode_NORMAL, false, 0, 0, TintMode_SRC_NORMAL, nullptr};
uint32_t SW_ColRGB = 0;
uint8_t SW_ColR = 0;
uint8_t SW_ColG = 0;
uint8_t SW_ColB = 0;
int32_t SW_SinTable[SOFTWARE_ANGLE_STEPS];
int32_t SW_CosTable[SOFTWARE_ANGLE_STEPS];

namespace {

// Converts a local copy, so the caller's value is never changed.
uint32_t ToNative(uint32_t color) {
    Graphics::ConvertFromARGBtoNative(&color, 1);
    return color;
}

// Clamps to 0..top and truncates. For example, 0.5 * 255 = 127.5 gives 127, 1.2 * 255 gives 255,
// and a negative value or NaN gives 0.
int ClampChannel(float value, int top) {
    // Truncation of a NaN or of a value past the int range is undefined, so
    // the comparisons come first.
    if (!(value > 0.0f))
        return 0;
    if (value >= (float)top)
        return top;
    return (int)value;
}

// Entry i holds the angle i * pi / 1024, so index 1024 is a half turn. Values are fixed point
// scaled by 2048: at i = 512 the sine is 1, stored as 2048. The float-to-int cast truncates toward
// zero.
void BuildAngleTables() {
    for (int i = 0; i < SOFTWARE_ANGLE_STEPS; i++) {
        float angle = (float)(i * Math::Pi / 1024.0);
        SW_SinTable[i] = (int32_t)(Math::Sin(angle) * 2048.0f);
        SW_CosTable[i] = (int32_t)(Math::Cos(angle) * 2048.0f);
    }
}

// ==== slots the hardware record answers =====================================

uint32_t SW_GetWindowFlags() {
    return Graphics::Internal.GetWindowFlags();
}

void SW_UpdateViewport() {
    Graphics::Internal.UpdateViewport();
}

void SW_UpdateClipRect() {
    Graphics::Internal.UpdateClipRect();
}

void SW_UpdateOrtho(float left, float top, float right, float bottom) {
    Graphics::Internal.UpdateOrtho(left, top, right, bottom);
}

void SW_UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {
    Graphics::Internal.UpdatePerspective(fov, aspect, nearPlane, farPlane);
}

void SW_UpdateProjectionMatrix() {
    Graphics::Internal.UpdateProjectionMatrix();
}

void SW_UpdateWindowSize(int width, int height) {
    Graphics::Internal.UpdateWindowSize(width, height);
}

// The read slot may be empty; the pixels are then left as they were.
void SW_ReadFramebuffer(void* pixels, int width, int height) {
    if (Graphics::Internal.ReadFramebuffer)
        Graphics::Internal.ReadFramebuffer(pixels, width, height);
}

// ==== slots of its own =======================================================

void SW_Clear() {
    // Zeroes all four bytes of every pixel, alpha included, over the whole target; the clip region
    // is not consulted.
    Texture* target = Graphics::CurrentRenderTarget;
    if (target && target->Pixels)
        memset(target->Pixels, 0, (size_t)target->Width * target->Height * 4);
}

// Each channel is kept both as its own byte and packed in native order in SW_ColRGB; alpha becomes
// the blend opacity only.
void SW_SetBlendColor(float r, float g, float b, float a) {
    SW_ColR = (uint8_t)ClampChannel(r * 255.0f, 255);
    SW_ColG = (uint8_t)ClampChannel(g * 255.0f, 255);
    SW_ColB = (uint8_t)ClampChannel(b * 255.0f, 255);
    SW_ColRGB = ToNative(ColorUtils::ToRGB((int)SW_ColR, (int)SW_ColG, (int)SW_ColB));
    SW_CurrentBlendState.Opacity = ClampChannel(a * 255.0f, 255);
}

// The four factors are ignored; the mode always comes from Graphics::BlendMode.
void SW_SetBlendMode(int, int, int, int) {
    SW_CurrentBlendState.Mode = Graphics::BlendMode;
}

void SW_SetTintColor(float r, float g, float b, float a) {
    // Packed as 0xRRGGBB with the alpha byte left zero, then converted to native order.
    uint32_t color = (uint32_t)ClampChannel(r * 255.0f, 255) << 16 | (uint32_t)ClampChannel(g * 255.0f, 255) << 8 |
                     (uint32_t)ClampChannel(b * 255.0f, 255);
    SW_CurrentBlendState.TintColor = ToNative(color);
    // 256, not 255: a full amount replaces the source by the tinted colour.
    SW_CurrentBlendState.TintAmount = (uint16_t)ClampChannel(a * 256.0f, 256);
}

// Stored as given, narrowed to a byte, with no range check.
void SW_SetTintMode(int mode) {
    SW_CurrentBlendState.TintMode = (uint8_t)mode;
}

void SW_SetTintEnabled(bool enabled) {
    SW_CurrentBlendState.TintEnabled = enabled;
}


void FillStateSlots(GraphicsFunctions& gfx) {
    gfx.SetBlendColor = SW_SetBlendColor;
    gfx.SetBlendMode = SW_SetBlendMode;
    gfx.SetTintColor = SW_SetTintColor;
    gfx.SetTintMode = SW_SetTintMode;
    gfx.SetTintEnabled = SW_SetTintEnabled;
    gfx.SetStencilEnabled = SoftwareRenderer::SetStencilEnabled;
    gfx.IsStencilEnabled = SoftwareRenderer::IsStencilEnabled;
    gfx.SetStencilTestFunc = SoftwareRenderer::SetStencilTestFunc;
    gfx.SetStencilPassFunc = SoftwareRenderer::SetStencilPassFunc;
    gfx.SetStencilFailFunc = SoftwareRenderer::SetStencilFailFunc;
    gfx.SetStencilValue = SoftwareRenderer::SetStencilValue;
    gfx.SetStencilMask = SoftwareRenderer::SetStencilMask;
    gfx.ClearStencil = SoftwareRenderer::ClearStencil;
}

// These slots only pass the call on to the hardware record in Graphics::Internal.
void FillForwardingSlots(GraphicsFunctions& gfx) {
    gfx.GetWindowFlags = SW_GetWindowFlags;
    gfx.UpdateViewport = SW_UpdateViewport;
    gfx.UpdateClipRect = SW_UpdateClipRect;
    gfx.UpdateOrtho = SW_UpdateOrtho;
    gfx.UpdatePerspective = SW_UpdatePerspective;
    gfx.UpdateProjectionMatrix = SW_UpdateProjectionMatrix;
    gfx.UpdateWindowSize = SW_UpdateWindowSize;
    gfx.ReadFramebuffer = SW_ReadFramebuffer;
}

void FillDrawingSlots(GraphicsFunctions& gfx) {
    gfx.Clear = SW_Clear;
    gfx.StrokeLine = SoftwareRenderer::StrokeLine;
    gfx.StrokeCircle = SoftwareRenderer::StrokeCircle;
    gfx.StrokeRectangle = SoftwareRenderer::StrokeRectangle;
    gfx.FillCircle = SoftwareRenderer::FillCircle;
    gfx.FillTriangle = SoftwareRenderer::FillTriangle;
    gfx.FillRectangle = SoftwareRenderer::FillRectangle;
    gfx.DrawTexture = SoftwareRenderer::DrawTexture;
    gfx.DrawSprite = SoftwareRenderer::DrawSprite;
    gfx.DrawSpritePart = SoftwareRenderer::DrawSpritePart;
}

// The filter index with its 5-bit red and blue fields exchanged, for
// targets in ABGR order.
uint32_t SwapFilterIndex(uint32_t i) {
    // Bits 5..9 stay in place; bits 0..4 and 10..14 trade places. For example, 0x7C00 becomes
    // 0x001F, and 0x03E0 is unchanged.
    return (i & 0x3E0) | ((i >> 10) & 0x1F) | ((i & 0x1F) << 10);
}

}  // namespace

// ==== record and frame =======================================================

void SoftwareRenderer::SetGraphicsFunctions() {
    // The lookup and angle tables are built before any slot is installed, so drawing never finds
    // them empty.
    SW_BuildTables();
    BuildAngleTables();
    SW_CurrentBlendState.Opacity = 255;
    SW_CurrentBlendState.Mode = BlendMode_NORMAL;
    SW_CurrentBlendState.FilterTable = nullptr;
    // Rows no script has written show the layer fully opaque.
    for (TileScanLine& line : TileScanLineBuffer)
        line.Opacity = 255;

    // Textures, targets and frames are the hardware renderer's: a software
    // view draws into the target's pixels in memory, so the slots that make,
    // upload or present them keep their defaults, which do nothing, make no
    // texture and accept every target. Ellipses are not drawn in software.
    GraphicsFunctions& gfx = BackendFunctions;
    // Clearing the record first is what leaves every slot not filled below at its default.
    gfx = GraphicsFunctions{};
    gfx.Init = SoftwareRenderer::Init;
    FillForwardingSlots(gfx);
    FillStateSlots(gfx);
    FillDrawingSlots(gfx);
    SW_Set3DFunctions(gfx);
}

void SoftwareRenderer::Init() {
    SW_UseStencil = false;
    UseSpriteDeform = false;
    SoftwareRenderer::DotMaskH = SoftwareRenderer::DotMaskV = 0;
    SoftwareRenderer::DotMaskOffsetH = SoftwareRenderer::DotMaskOffsetV = 0;
}

void SoftwareRenderer::ResetState() {
    // Empties the function table, so SetGraphicsFunctions must run again before the renderer can
    // draw.
    BackendFunctions = GraphicsFunctions();
    CompareColor = 0xFF000000u;
    Init();
    SW_CurrentBlendState = {255, BlendMode_NORMAL, false, 0, 0, TintMode_SRC_NORMAL, nullptr};
    SW_ColRGB = 0;
    SW_ColR = SW_ColG = SW_ColB = 0;
    SW_CurrentPixelFunction = SW_PixelNoFiltSetOpaque;
    SW_CurrentTintFunction = nullptr;
    SW_TargetPixels = nullptr;
    SW_TargetWidth = 1;
    SW_StencilBytes = nullptr;
    // Every filter entry becomes zero, alpha included, until SetCustomFilterEntry writes it.
    memset(FilterCurrent, 0, sizeof FilterCurrent);
    SW_ResetStencil();
    PolygonRasterizer::UseFog = false;
    PolygonRasterizer::UseDepthBuffer = false;
    PolygonRasterizer::DepthBuffer = nullptr;
    PolygonRasterizer::DepthBufferSize = 0;
    PolygonRasterizer::FogColor = 0;
    PolygonRasterizer::FogStart = 0.0f;
    PolygonRasterizer::FogEnd = PolygonRasterizer::FogDensity = 1.0f;
}

// Only the alpha byte of entry 0 is cleared; its RGB stays as set.
void SoftwareRenderer::RenderStart() {
    // Palette index 0 is transparent in every software frame, whatever a
    // script made of colour 0.
    for (int palette = 0; palette < GRAPHICS_PALETTE_COUNT; palette++)
        Graphics::PaletteColors[palette][0] &= 0x00FFFFFFu;
}

void SoftwareRenderer::RenderEnd() {}

// ==== draw state =============================================================

void SoftwareRenderer::SetColor(uint32_t color) {
    // The channels are taken from 0xRRGGBB bit positions; the alpha byte does not reach them.
    SW_ColR = (uint8_t)(color >> 16);
    SW_ColG = (uint8_t)(color >> 8);
    SW_ColB = (uint8_t)color;
    SW_ColRGB = ToNative(color);
}

// Rebuilt from the three channel bytes, so any alpha given to SetColor is not returned.
uint32_t SoftwareRenderer::GetBlendColor() {
    return ColorUtils::ToRGB((int)SW_ColR, (int)SW_ColG, (int)SW_ColB);
}

BlendState SoftwareRenderer::GetBlendState() {
    return SW_CurrentBlendState;
}

// Index 0 is the opaque pixel function and 1 to 5 are the blended ones, one per mode.
int SoftwareRenderer::ConvertBlendMode(int blendMode) {
    switch (blendMode) {
    case BlendMode_NORMAL:
        return 1;
    case BlendMode_ADD:
        return 2;
    case BlendMode_SUBTRACT:
        return 3;
    case BlendMode_MATCH_EQUAL:
        return 4;
    case BlendMode_MATCH_NOT_EQUAL:
        return 5;
    default:  // MAX draws opaquely; unknown modes too
        return 0;
    }
}

// Overwrites state.Mode with a pixel-function index, so callers pass a copy: BeginPolygon copies
// SW_CurrentBlendState first. Traces: NORMAL at opacity 0 returns false and nothing is drawn;
// NORMAL at 255 gives 0; NORMAL at 128 gives 1; ADD at 255 keeps 2; a mode outside
// NORMAL..MATCH_NOT_EQUAL gives 1 at opacity 1..254, else 0.
bool SoftwareRenderer::AlterBlendState(BlendState& state) {
    int opacity = state.Opacity;
    int mode = state.Mode;
    int function = ConvertBlendMode(mode);
    if (mode < BlendMode_NORMAL || mode > BlendMode_MATCH_NOT_EQUAL) {
        function = (opacity > 0 && opacity <= 254) ? 1 : 0;
    }
    else if (opacity == 0) {
        if (mode == BlendMode_NORMAL)
            return false;
    }
    else if (opacity <= 254) {
        // A mode that would draw opaquely still blends when the opacity is partial.
        if (function == 0)
            function = 1;
    }
    else if (opacity == 255 && mode == BlendMode_NORMAL) {
        function = 0;
    }
    if (state.TintEnabled)
        function |= SW_INDEX_TINTED;
    // A filter table forces the tinted bit as well as the filtered bit, even when tinting is off.
    if (state.FilterTable)
        function |= SW_INDEX_TINTED | SW_INDEX_FILTERED;
    state.Mode = function;
    return true;
}

// ==== custom filter ==========================================================

void SoftwareRenderer::SetCustomFilterEntry(size_t index, uint32_t color) {
    // An index past the table is ignored; every stored entry gets a full alpha byte.
    if (index >= SOFTWARE_FILTER_SIZE)
        return;
    // For ABGR targets both the index and the colour are put into the target's order; otherwise
    // both are stored as given.
    if (Graphics::PreferredPixelFormat == SDL_PIXELFORMAT_ABGR8888)
        FilterCurrent[SwapFilterIndex((uint32_t)index)] = ToNative(color) | 0xFF000000u;
    else
        FilterCurrent[index] = color | 0xFF000000u;
}

void SoftwareRenderer::UseCustomFilter(bool enabled) {
    // Only a pointer to FilterCurrent is stored, so entries written later take effect without
    // enabling the filter again.
    SW_CurrentBlendState.FilterTable = enabled ? FilterCurrent : nullptr;
}

// ==== target, clip and origin ================================================

bool SW_GetTarget(SW_Target& target) {
    Texture* texture = Graphics::CurrentRenderTarget;
    // Fails when there is no target, it has no pixel memory, or either size is zero; shape drawing
    // then stops.
    if (!texture || !texture->Pixels || texture->Width == 0 || texture->Height == 0)
        return false;
    // Targets wider than the int range cannot be made; the row tables
    // bound the height.
    target.Pixels = texture->Pixels;
    target.Width = (int)texture->Width;
    target.Height = texture->Height > SOFTWARE_MAX_ROWS ? SOFTWARE_MAX_ROWS : (int)texture->Height;
    return true;
}

// With the clip off this is the whole target. Otherwise edges are truncated and cut to the target:
// X = -10.5 and Width = 50 give x1 = 0 and x2 = SW_Trunc(39.5) = 39.
void GetClipRegion(const SW_Target& target, int& x1, int& y1, int& x2, int& y2) {
    const ClipArea& clip = Graphics::CurrentClip;
    if (!clip.Enabled) {
        x1 = y1 = 0;
        x2 = target.Width;
        y2 = target.Height;
        return;
    }
    x1 = SW_Trunc(clip.X);
    y1 = SW_Trunc(clip.Y);
    x2 = SW_Trunc((double)clip.X + clip.Width);
    y2 = SW_Trunc((double)clip.Y + clip.Height);
    if (x1 < 0)
        x1 = 0;
    if (y1 < 0)
        y1 = 0;
    if (x2 > target.Width)
        x2 = target.Width;
    if (y2 > target.Height)
        y2 = target.Height;
}

// A region wholly left of or above the target is rejected, and so is one with zero or negative
// width or height.
bool CheckClipRegion(int x1, int y1, int x2, int y2) {
    if (x2 < 0 || y2 < 0)
        return false;
    return x2 > x1 && y2 > y1;
}

bool SW_GetClip(const SW_Target& target, SW_Clip& clip) {
    GetClipRegion(target, clip.X1, clip.Y1, clip.X2, clip.Y2);
    return CheckClipRegion(clip.X1, clip.Y1, clip.X2, clip.Y2);
}

bool SW_GetOrigin(SW_Origin& origin) {
    View* view = Graphics::CurrentView;
    if (!view)
        return false;
    // Elements 12 and 13 are the translation of the column-major 4x4 model-view matrix. The view
    // position is floored, while the callers truncate the translation.
    origin.TX = Graphics::ModelViewMatrix->Values[12];
    origin.TY = Graphics::ModelViewMatrix->Values[13];
    origin.ViewX = SW_Floor(view->X);
    origin.ViewY = SW_Floor(view->Y);
    return true;
}

namespace {

// Bound for SW_Trunc; a result never lies outside -2^30..2^30.
const double SW_Limit = 1073741824.0;  // 2^30

}  // namespace

// Only NaN fails value == value, so NaN maps to 0. Other values are clamped to the bound and
// truncated toward zero: -2.7 gives -2.
int SW_Trunc(double value) {
    if (!(value == value))
        return 0;
    if (value > SW_Limit)
        return (int)SW_Limit;
    if (value < -SW_Limit)
        return -(int)SW_Limit;
    return (int)value;
}

// Floors before truncating, so -2.7 gives -3 where SW_Trunc gives -2.
int SW_Floor(double value) {
    return SW_Trunc(std::floor(value));
}
