#include "Prelude.h"

#include "stdlib/DrawStateNatives.h"

#include "core/math/Math.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "render/software/SoftwareRenderer.h"
#include "scene/Scene.h"
#include "stdlib/NativeArguments.h"

namespace {

// One colour byte as a float: the byte times 1/255.
const float ByteToFloat = 1.0f / 255.0f;

bool GetSwitch(VMValue* args, int index, uint32_t threadID) {
    return LOCAL::GetInteger(args, index, threadID) != 0;
}

// Both forms of a colour: (0xRRGGBB, alpha) or four decimals.
VMValue SetColor(int argCount, VMValue* args, uint32_t threadID, void (*set)(float, float, float, float)) {
    if (argCount == 2) {
        int color = LOCAL::GetInteger(args, 0, threadID);
        float alpha = LOCAL::GetDecimal(args, 1, threadID);
        set((float)(color >> 16 & 0xFF) * ByteToFloat, (float)(color >> 8 & 0xFF) * ByteToFloat,
            (float)(color & 0xFF) * ByteToFloat, alpha);
    }
    else if (argCount == 4) {
        set(LOCAL::GetDecimal(args, 0, threadID), LOCAL::GetDecimal(args, 1, threadID),
            LOCAL::GetDecimal(args, 2, threadID), LOCAL::GetDecimal(args, 3, threadID));
    }
    else {
        LOCAL::CheckArgCount(argCount, argCount < 3 ? 2 : 4, threadID);
    }
    return NullVal();
}

// One integer in 0..upper, reported with what when outside.
VMValue SetRanged(int argCount, VMValue* args, uint32_t threadID, int upper, const char* what, void (*set)(int)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int value = LOCAL::GetInteger(args, 0, threadID);
    if (LOCAL::CheckRange(value, 0, upper, what, threadID))
        set(value);
    return NullVal();
}

VMValue SetInteger(int argCount, VMValue* args, uint32_t threadID, void (*set)(int)) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        set(LOCAL::GetInteger(args, 0, threadID));
    return NullVal();
}

// The dot-mask natives take at least one argument and ignore the rest.
VMValue SetDotMaskValue(int argCount, VMValue* args, uint32_t threadID, void (*set)(int)) {
    if (LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        set(LOCAL::GetInteger(args, 0, threadID));
    return NullVal();
}

VMValue StoreSwitch(int argCount, VMValue* args, uint32_t threadID, bool* target) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        *target = GetSwitch(args, 0, threadID);
    return NullVal();
}

VMValue Call(int argCount, uint32_t threadID, void (*action)()) {
    if (LOCAL::CheckArgCount(argCount, 0, threadID))
        action();
    return NullVal();
}

}  // namespace

// ==== colours, blending and tinting ================================================================

VMValue Draw_SetBlendColor(int argCount, VMValue* args, uint32_t threadID) {
    return SetColor(argCount, args, threadID, Graphics::SetBlendColor);
}

VMValue Draw_SetTintColor(int argCount, VMValue* args, uint32_t threadID) {
    return SetColor(argCount, args, threadID, Graphics::SetTintColor);
}

VMValue Draw_SetTextureBlend(int argCount, VMValue* args, uint32_t threadID) {
    return StoreSwitch(argCount, args, threadID, &Graphics::TextureBlend);
}

VMValue Draw_SetBlendMode(int argCount, VMValue* args, uint32_t threadID) {
    return SetRanged(argCount, args, threadID, BlendMode_MATCH_NOT_EQUAL, "Blend mode", Graphics::SetBlendMode);
}

VMValue Draw_SetBlendFactor(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int source = LOCAL::GetInteger(args, 0, threadID);
    int destination = LOCAL::GetInteger(args, 1, threadID);
    Graphics::SetBlendMode(source, destination, source, destination);
    return NullVal();
}

VMValue Draw_SetBlendFactorExtended(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    int sourceColor = LOCAL::GetInteger(args, 0, threadID);
    int destinationColor = LOCAL::GetInteger(args, 1, threadID);
    int sourceAlpha = LOCAL::GetInteger(args, 2, threadID);
    int destinationAlpha = LOCAL::GetInteger(args, 3, threadID);
    Graphics::SetBlendMode(sourceColor, destinationColor, sourceAlpha, destinationAlpha);
    return NullVal();
}

VMValue Draw_SetCompareColor(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        SoftwareRenderer::CompareColor = (uint32_t)LOCAL::GetInteger(args, 0, threadID) | 0xFF000000u;
    return NullVal();
}

VMValue Draw_SetTintMode(int argCount, VMValue* args, uint32_t threadID) {
    return SetRanged(argCount, args, threadID, TintMode_DST_BLEND, "Tint mode", Graphics::SetTintMode);
}

VMValue Draw_UseTinting(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        Graphics::SetTintEnabled(GetSwitch(args, 0, threadID));
    return NullVal();
}

VMValue Draw_SetFilter(int argCount, VMValue* args, uint32_t threadID) {
    return SetRanged(argCount, args, threadID, 2, "Filter", SoftwareRenderer::SetFilter);
}

// ==== stencil ======================================================================================

VMValue Draw_UseStencil(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        Graphics::SetStencilEnabled(GetSwitch(args, 0, threadID));
    return NullVal();
}

VMValue Draw_SetStencilTestFunction(int argCount, VMValue* args, uint32_t threadID) {
    return SetRanged(argCount, args, threadID, StencilTest_GEqual, "Stencil test function",
                     Graphics::SetStencilTestFunc);
}

VMValue Draw_SetStencilPassOperation(int argCount, VMValue* args, uint32_t threadID) {
    return SetRanged(argCount, args, threadID, StencilOp_DecrWrap, "Stencil operation",
                     Graphics::SetStencilPassFunc);
}

VMValue Draw_SetStencilFailOperation(int argCount, VMValue* args, uint32_t threadID) {
    return SetRanged(argCount, args, threadID, StencilOp_DecrWrap, "Stencil operation",
                     Graphics::SetStencilFailFunc);
}

VMValue Draw_SetStencilValue(int argCount, VMValue* args, uint32_t threadID) {
    return SetInteger(argCount, args, threadID, Graphics::SetStencilValue);
}

VMValue Draw_SetStencilMask(int argCount, VMValue* args, uint32_t threadID) {
    return SetInteger(argCount, args, threadID, Graphics::SetStencilMask);
}

VMValue Draw_ClearStencil(int argCount, VMValue*, uint32_t threadID) {
    return Call(argCount, threadID, Graphics::ClearStencil);
}

// ==== software effects =============================================================================

VMValue Draw_SetDotMask(int argCount, VMValue* args, uint32_t threadID) {
    return SetDotMaskValue(argCount, args, threadID, SoftwareRenderer::SetDotMask);
}

VMValue Draw_SetHorizontalDotMask(int argCount, VMValue* args, uint32_t threadID) {
    return SetDotMaskValue(argCount, args, threadID, SoftwareRenderer::SetDotMaskH);
}

VMValue Draw_SetVerticalDotMask(int argCount, VMValue* args, uint32_t threadID) {
    return SetDotMaskValue(argCount, args, threadID, SoftwareRenderer::SetDotMaskV);
}

VMValue Draw_SetHorizontalDotMaskOffset(int argCount, VMValue* args, uint32_t threadID) {
    return SetDotMaskValue(argCount, args, threadID, SoftwareRenderer::SetDotMaskOffsetH);
}

VMValue Draw_SetVerticalDotMaskOffset(int argCount, VMValue* args, uint32_t threadID) {
    return SetDotMaskValue(argCount, args, threadID, SoftwareRenderer::SetDotMaskOffsetV);
}

VMValue Draw_UseSpriteDeform(int argCount, VMValue* args, uint32_t threadID) {
    return StoreSwitch(argCount, args, threadID, &SoftwareRenderer::UseSpriteDeform);
}

VMValue Draw_SetSpriteDeformLine(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int line = LOCAL::GetInteger(args, 0, threadID);
    float offset = LOCAL::GetDecimal(args, 1, threadID);
    if (line >= 0 && line < SOFTWARE_DEFORM_LINES)
        SoftwareRenderer::SpriteDeformBuffer[line] = Math::ToInt32(offset);
    return NullVal();
}

// ==== smoothing and depth ==========================================================================

VMValue Draw_UseFillSmoothing(int argCount, VMValue* args, uint32_t threadID) {
    return StoreSwitch(argCount, args, threadID, &Graphics::SmoothFill);
}

VMValue Draw_UseStrokeSmoothing(int argCount, VMValue* args, uint32_t threadID) {
    return StoreSwitch(argCount, args, threadID, &Graphics::SmoothStroke);
}

VMValue Draw_UseDepthTesting(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    Graphics::UseDepthTesting = GetSwitch(args, 0, threadID);
    Graphics::SetDepthTesting(Graphics::UseDepthTesting);
    return NullVal();
}

// ==== clip and transforms ==========================================================================

VMValue Draw_SetClip(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    float width = LOCAL::GetDecimal(args, 2, threadID);
    float height = LOCAL::GetDecimal(args, 3, threadID);
    Graphics::SetClip(Math::ToInt32(x), Math::ToInt32(y), Math::ToInt32(width), Math::ToInt32(height));
    return NullVal();
}

VMValue Draw_ClearClip(int argCount, VMValue*, uint32_t threadID) {
    return Call(argCount, threadID, Graphics::ClearClip);
}

// The stack's last level is refused here: Graphics would end the process.
VMValue Draw_Save(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    if (Graphics::MatrixStackID >= GRAPHICS_STACK_SIZE)
        LOCAL::Report(threadID, "Draw.Save stack too big!");
    else
        Graphics::Save();
    return NullVal();
}

VMValue Draw_Restore(int argCount, VMValue*, uint32_t threadID) {
    return Call(argCount, threadID, Graphics::Restore);
}

VMValue Draw_Translate(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    float z = argCount == 3 ? LOCAL::GetDecimal(args, 2, threadID) : 0.0f;
    Graphics::Translate(x, y, z);
    return NullVal();
}

VMValue Draw_Scale(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    float z = argCount == 3 ? LOCAL::GetDecimal(args, 2, threadID) : 1.0f;
    Graphics::Scale(x, y, z);
    return NullVal();
}

VMValue Draw_Rotate(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    if (argCount == 3) {
        float x = LOCAL::GetDecimal(args, 0, threadID);
        float y = LOCAL::GetDecimal(args, 1, threadID);
        Graphics::Rotate(x, y, LOCAL::GetDecimal(args, 2, threadID));
    }
    else {
        Graphics::Rotate(0.0f, 0.0f, LOCAL::GetDecimal(args, 0, threadID));
    }
    return NullVal();
}

// ==== render target ================================================================================

VMValue Draw_SetTextureTarget(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    GameTexture* entry = LOCAL::GetTexture(args, 0, threadID);
    Texture* texture = entry ? entry->GetTexture() : nullptr;
    if (texture)
        Graphics::SetRenderTarget(texture);
    return NullVal();
}

VMValue Draw_ResetTextureTarget(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    View* view = Graphics::CurrentView;
    if (!view)
        return NullVal();
    Graphics::SetRenderTarget(view->UseDrawTarget ? view->DrawTarget : nullptr);
    Graphics::UpdateProjectionMatrix();
    return NullVal();
}

VMValue Draw_GetCurrentDrawGroup(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return IntegerVal(Scene::CurrentDrawGroup);
}

VMValue Draw_SetFont(int, VMValue*, uint32_t) {
    return NullVal();
}
