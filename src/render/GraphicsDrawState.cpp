/*
 * Keeps the front end's drawing state in Graphics fields and forwards each change to the active
 * renderer through GfxFunctions. The fields cover blend, tint, viewport, clip and stencil
 * settings. PushState snapshots those fields and then calls Save. PopState replays the snapshot
 * through the setters and then calls Restore, so each state entry pairs with one matrix-stack
 * entry. ModelViewMatrix always points at the top used entry of MatrixStack. Translate, Rotate and
 * Scale change that top entry in place.
 */
#include "Prelude.h"

#include <cstdlib>

#include <SDL2/SDL.h>

#include "core/ColorUtils.h"
#include "core/Host.h"
#include "core/Log.h"
#include "core/math/Math.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "render/View.h"


namespace {

// Each channel is clamped into 0..1, so 1.5 becomes 1.0 and -0.2 becomes 0.0.
void StoreClamped(float* colors, float r, float g, float b, float a) {
    colors[0] = Math::Clamp(r, 0.0f, 1.0f);
    colors[1] = Math::Clamp(g, 0.0f, 1.0f);
    colors[2] = Math::Clamp(b, 0.0f, 1.0f);
    colors[3] = Math::Clamp(a, 0.0f, 1.0f);
}

void UpdateViewport() {
    Graphics::GfxFunctions->UpdateViewport();
}

void UpdateClipRect() {
    Graphics::GfxFunctions->UpdateClipRect();
}

// The render target's size, or the window's when the screen is the target.
void GetTargetSize(float* width, float* height) {
    if (Graphics::CurrentRenderTarget) {
        *width = (float)Graphics::CurrentRenderTarget->Width;
        *height = (float)Graphics::CurrentRenderTarget->Height;
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(Host::Window, &w, &h);
    *width = (float)w;
    *height = (float)h;
}

// Ends the process: an unbalanced push in a script's draw loop would
// otherwise grow without bound.
[[noreturn]] void StackOverflow(const char* message) {
    // The message goes through "%s" so any percent signs in it are printed as text rather than
    // read as format directives.
    Log::Print(LOG_ERROR, "%s", message);
    Host::FatalExitNow();
}

}  // namespace

// ==== blend and tint =========================================================

void Graphics::SetBlendMode(int mode) {
    // The mode is recorded before the switch so GetBlendState and PushState report it. Any value
    // without a case, including an unknown one, gets the factors for ordinary alpha blending while
    // BlendMode keeps the value given.
    BlendMode = mode;
    switch (mode) {
    case BlendMode_ADD:
        SetBlendMode(BlendFactor_SRC_ALPHA, BlendFactor_ONE, BlendFactor_SRC_ALPHA, BlendFactor_ONE);
        break;
    case BlendMode_MAX:
        SetBlendMode(BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_COLOR, BlendFactor_SRC_ALPHA,
                     BlendFactor_INV_SRC_COLOR);
        break;
    case BlendMode_SUBTRACT:
        SetBlendMode(BlendFactor_ZERO, BlendFactor_INV_SRC_COLOR, BlendFactor_SRC_ALPHA,
                     BlendFactor_INV_SRC_ALPHA);
        break;
    default:
        SetBlendMode(BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_ALPHA, BlendFactor_SRC_ALPHA,
                     BlendFactor_INV_SRC_ALPHA);
        break;
    }
}

void Graphics::SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    GfxFunctions->SetBlendMode(srcColor, dstColor, srcAlpha, dstAlpha);
}

void Graphics::SetBlendColor(float r, float g, float b, float a) {
    StoreClamped(BlendColors, r, g, b, a);
    // The renderers get the clamped colour: the software renderer keeps the
    // low 8 bits of each channel, so 2.0 would come out darker than 1.0.
    GfxFunctions->SetBlendColor(BlendColors[0], BlendColors[1], BlendColors[2], BlendColors[3]);
}

void Graphics::SetTintColor(float r, float g, float b, float a) {
    // TintColors holds the clamped copy, which is what GetBlendState and PushState read back.
    StoreClamped(TintColors, r, g, b, a);
    GfxFunctions->SetTintColor(r, g, b, a);
}

void Graphics::SetTintMode(int mode) {
    TintMode = mode;
    GfxFunctions->SetTintMode(mode);
}

void Graphics::SetTintEnabled(bool enabled) {
    UseTinting = enabled;
    GfxFunctions->SetTintEnabled(enabled);
}

BlendState Graphics::GetBlendState() {
    BlendState state;
    // Alpha in 0..1 is scaled to 0..255 and truncated, so 0.5 gives 127; TintAmount is scaled the
    // same way.
    state.Opacity = (int32_t)(BlendColors[3] * 255);
    state.Mode = BlendMode;
    state.TintEnabled = UseTinting;
    state.TintColor = ColorUtils::ToRGB(TintColors);
    state.TintAmount = (uint16_t)(TintColors[3] * 255);
    state.TintMode = (uint8_t)TintMode;
    state.FilterTable = nullptr;
    return state;
}

// ==== state stack ============================================================

void Graphics::PushState() {
    // The state-stack limit is checked here, and Save checks the matrix-stack limit.
    if (StateStack.size() >= GRAPHICS_STACK_SIZE)
        StackOverflow("Graphics::PushState stack too big!");
    GraphicsState state;
    state.CurrentViewport = CurrentViewport;
    state.CurrentClip = CurrentClip;
    for (int i = 0; i < 4; i++) {
        state.BlendColors[i] = BlendColors[i];
        state.TintColors[i] = TintColors[i];
    }
    state.BlendMode = BlendMode;
    state.TintMode = TintMode;
    state.TextureBlend = TextureBlend;
    state.UseTinting = UseTinting;
    state.UseDepthTesting = UseDepthTesting;
    state.UsePalettes = UsePalettes;
    state.UsePaletteIndexLines = UsePaletteIndexLines;
    StateStack.push_back(state);
    Save();
}

void Graphics::PopState() {
    if (StateStack.empty())
        return;
    // The reference stays valid because none of the setters below touch StateStack; pop_back is
    // deferred until after the last read for that reason.
    const GraphicsState& state = StateStack.back();
    // Restoring through the setters, rather than assigning fields, sends each value to the
    // renderer as well as storing it.
    SetBlendMode(state.BlendMode);
    const float* blend = state.BlendColors;
    SetBlendColor(blend[0], blend[1], blend[2], blend[3]);
    SetTintEnabled(state.UseTinting);
    SetTintMode(state.TintMode);
    const float* tint = state.TintColors;
    SetTintColor(tint[0], tint[1], tint[2], tint[3]);

    // These fields have no setter call of their own. Depth, viewport and clip are pushed to the
    // renderer afterwards, once the fields hold the restored values. The palette and texture-blend
    // flags are only stored.
    UseDepthTesting = state.UseDepthTesting;
    CurrentViewport = state.CurrentViewport;
    UsePalettes = state.UsePalettes;
    TextureBlend = state.TextureBlend;
    CurrentClip = state.CurrentClip;
    UsePaletteIndexLines = state.UsePaletteIndexLines;
    SetDepthTesting(UseDepthTesting);
    UpdateViewport();
    UpdateClipRect();

    StateStack.pop_back();
    Restore();
}

// ==== matrix stack ===========================================================

void Graphics::Save() {
    if (MatrixStackID >= GRAPHICS_STACK_SIZE)
        StackOverflow("Draw.Save stack too big!");
    // The new entry starts as a copy of the one below it, so transforms after Save build on the
    // current matrix. This reads index MatrixStackID - 1, so it relies on MatrixStackID being at
    // least 1.
    Matrix4x4::Copy(&MatrixStack[MatrixStackID], &MatrixStack[MatrixStackID - 1]);
    ModelViewMatrix = &MatrixStack[MatrixStackID];
    MatrixStackID++;
}

void Graphics::Restore() {
    // Stopping at 1 keeps the base matrix, so extra Restore calls do nothing.
    if (MatrixStackID <= 1)
        return;
    MatrixStackID--;
    ModelViewMatrix = &MatrixStack[MatrixStackID - 1];
}

void Graphics::Translate(float x, float y, float z) {
    Matrix4x4::Translate(ModelViewMatrix, ModelViewMatrix, x, y, z);
}

void Graphics::Rotate(float x, float y, float z) {
    // The rotations about X, then Y, then Z are applied to the current matrix in that order;
    // changing the order changes the result.
    Matrix4x4::Rotate(ModelViewMatrix, ModelViewMatrix, x, 1.0f, 0.0f, 0.0f);
    Matrix4x4::Rotate(ModelViewMatrix, ModelViewMatrix, y, 0.0f, 1.0f, 0.0f);
    Matrix4x4::Rotate(ModelViewMatrix, ModelViewMatrix, z, 0.0f, 0.0f, 1.0f);
}

void Graphics::Scale(float x, float y, float z) {
    Matrix4x4::Scale(ModelViewMatrix, ModelViewMatrix, x, y, z);
}

// ==== viewport and clip ======================================================

void Graphics::SetViewport(float x, float y, float width, float height) {
    // A negative x means the whole target. ResetViewport passes -1, and y, width and height are
    // then ignored.
    if (x < 0) {
        CurrentViewport.X = 0.0f;
        CurrentViewport.Y = 0.0f;
        GetTargetSize(&CurrentViewport.Width, &CurrentViewport.Height);
    }
    else {
        CurrentViewport = {x, y, width, height};
    }
    UpdateViewport();
}

void Graphics::ResetViewport() {
    SetViewport(-1.0f, 0.0f, 0.0f, 0.0f);
}

void Graphics::SetClip(int x, int y, int width, int height) {
    // The int rectangle is stored as floats and clipping is switched on.
    CurrentClip = {true, (float)x, (float)y, (float)width, (float)height};
    UpdateClipRect();
}

void Graphics::ClearClip() {
    CurrentClip.Enabled = false;
    UpdateClipRect();
}

// ==== projection =============================================================

void Graphics::UpdateOrtho(float width, float height) {
    GfxFunctions->UpdateOrtho(0.0f, 0.0f, width, height);
}

void Graphics::UpdateOrthoFlipped(float width, float height) {
    // Top and bottom are swapped, so y grows upward; for a height of 240, top is 240 and bottom is
    // 0.
    GfxFunctions->UpdateOrtho(0.0f, height, width, 0.0f);
}

View* Graphics::ProjectionView() {
    View* view = ViewTable::Addressed();
    // Null when no view is addressed or either of its projection matrices is missing.
    if (!view || !view->ProjectionMatrix || !view->BaseProjectionMatrix)
        return nullptr;
    return view;
}

void Graphics::SetViewOrtho(float left, float top, float right, float bottom) {
    View* view = ProjectionView();
    if (!view)
        return;
    // The base projection gets a fixed depth range of -500..500 and is copied into
    // ProjectionMatrix, so both start equal.
    Matrix4x4::Ortho(view->BaseProjectionMatrix, left, right, top, bottom, -500.0f, 500.0f);
    Matrix4x4::Copy(view->ProjectionMatrix, view->BaseProjectionMatrix);
}

void Graphics::UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {
    GfxFunctions->UpdatePerspective(fov, aspect, nearPlane, farPlane);
}

void Graphics::UpdateProjectionMatrix() {
    GfxFunctions->UpdateProjectionMatrix();
}

void Graphics::MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect) {
    GfxFunctions->MakePerspectiveMatrix(out, fov, nearPlane, farPlane, aspect);
}

void Graphics::CalculateMVPMatrix(Matrix4x4* out, Matrix4x4* model, Matrix4x4* view, Matrix4x4* projection) {
    // Without both view and projection, the result falls back to the model matrix alone, or to
    // identity when there is no model.
    if (view && projection) {
        if (model) {
            Matrix4x4::Multiply(out, model, view);
            Matrix4x4::Multiply(out, out, projection);
        }
        else {
            Matrix4x4::Multiply(out, view, projection);
        }
    }
    else if (model) {
        Matrix4x4::Copy(out, model);
    }
    else {
        Matrix4x4::Identity(out);
    }
}

void Graphics::ProjectToScreen(float x, float y, float z, float* out) {
    float point[4] = {x, y, z, 1.0f};
    // Only ModelViewMatrix is applied, with no projection and no divide by w. X is mapped from
    // -1..1 to 0..Width, and y is flipped. With a 320x240 viewport, the point (0,0) lands at
    // (160,120), and y=1 maps to 0.
    Matrix4x4::Multiply(ModelViewMatrix, point);
    out[0] = (point[0] + 1.0f) * 0.5f * CurrentViewport.Width;
    out[1] = (point[1] - 1.0f) * -0.5f * CurrentViewport.Height;
    out[2] = point[2];
}

// ==== depth and stencil ======================================================

void Graphics::SetDepthTesting(bool enabled) {
    GfxFunctions->SetDepthTesting(enabled);
}

void Graphics::SetStencilEnabled(bool enabled) {
    GfxFunctions->SetStencilEnabled(enabled);
}

// The renderer is asked each time rather than reading a stored field; a renderer without this slot
// answers false.
bool Graphics::GetStencilEnabled() {
    return GfxFunctions->IsStencilEnabled();
}

void Graphics::SetStencilTestFunc(int test) {
    // A value outside the enum range is ignored, so StencilTest keeps its previous setting.
    if (test < StencilTest_Never || test > StencilTest_GEqual)
        return;
    StencilTest = test;
    GfxFunctions->SetStencilTestFunc(test);
}

void Graphics::SetStencilPassFunc(int op) {
    // The pass and fail setters accept only values from Keep through DecrWrap.
    if (op < StencilOp_Keep || op > StencilOp_DecrWrap)
        return;
    StencilOpPass = op;
    GfxFunctions->SetStencilPassFunc(op);
}

void Graphics::SetStencilFailFunc(int op) {
    if (op < StencilOp_Keep || op > StencilOp_DecrWrap)
        return;
    StencilOpFail = op;
    GfxFunctions->SetStencilFailFunc(op);
}

void Graphics::SetStencilValue(int value) {
    // The value is clamped to 0..255, so 300 sends 255 and -4 sends 0; SetStencilMask clamps the
    // same way.
    GfxFunctions->SetStencilValue(value < 0 ? 0 : value > 255 ? 255 : value);
}

void Graphics::SetStencilMask(int mask) {
    GfxFunctions->SetStencilMask(mask < 0 ? 0 : mask > 255 ? 255 : mask);
}

void Graphics::ClearStencil() {
    GfxFunctions->ClearStencil();
}
