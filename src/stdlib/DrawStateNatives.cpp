/*
 * Implements the Draw state natives, which set colours, blending, tinting, filtering, stencil, dot
 * masks, smoothing, clipping, the transform stack, the render target, sprite deformation, depth
 * testing and the draw group. Most rows pair a small shared handler with the setter it calls, the
 * field it writes, or a RangedSetting that gives the bound and report text. Each handler checks
 * its argument count before reading and returns null. DrawStateNativeList hands the table over as
 * a list.
 */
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

// Any nonzero integer is true.
bool GetSwitch(VMValue* args, int index, uint32_t threadID) {
    return LOCAL::GetInteger(args, index, threadID) != 0;
}

// Both forms of a colour: (0xRRGGBB, alpha) or four decimals.
VMValue SetColor(int argCount, VMValue* args, uint32_t threadID, void (*set)(float, float, float, float)) {
    // For example, (0xFF8000, 0.5) sets red 255/255 = 1, green 128/255 ≈ 0.502, blue 0 and alpha
    // 0.5.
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
        // Any other count is reported against 2 when fewer than 3 arguments were given, and
        // against 4 otherwise; nothing is set.
        LOCAL::CheckArgCount(argCount, argCount < 3 ? 2 : 4, threadID);
    }
    return NullVal();
}

// A setting of one integer in 0..Upper; a value outside is reported as
// "<What> %d out of range. (0 - Upper)" and left unset.
struct RangedSetting {
    // The inclusive upper bound; the lower bound is always 0.
    int Upper;
    // The name used at the start of the range report.
    const char* What;
    // Called only with a value that passed the range check.
    void (*Set)(int);
};

// Each bound is the last enumerator of its list, except Filters, which uses the literal 2. The
// pass and fail stencil settings share their bound and report text.
constexpr RangedSetting BlendModes{BlendMode_MATCH_NOT_EQUAL, "Blend mode", Graphics::SetBlendMode};
constexpr RangedSetting TintModes{TintMode_DST_BLEND, "Tint mode", Graphics::SetTintMode};
constexpr RangedSetting Filters{2, "Filter", SoftwareRenderer::SetFilter};
constexpr RangedSetting StencilTests{StencilTest_GEqual, "Stencil test function", Graphics::SetStencilTestFunc};
constexpr RangedSetting StencilPasses{StencilOp_DecrWrap, "Stencil operation", Graphics::SetStencilPassFunc};
constexpr RangedSetting StencilFails{StencilOp_DecrWrap, "Stencil operation", Graphics::SetStencilFailFunc};

// Exactly one argument; out-of-range values are reported by CheckRange and not passed to Set.
VMValue SetRanged(int argCount, VMValue* args, uint32_t threadID, const RangedSetting* setting) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int value = LOCAL::GetInteger(args, 0, threadID);
    if (LOCAL::CheckRange(value, 0, setting->Upper, setting->What, threadID))
        setting->Set(value);
    return NullVal();
}

// Passes the integer on without any range check.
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

// Writes straight into a bool of Graphics or SoftwareRenderer, with no setter call to take effect.
VMValue StoreSwitch(int argCount, VMValue* args, uint32_t threadID, bool* target) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        *target = GetSwitch(args, 0, threadID);
    return NullVal();
}

// Like StoreSwitch, but goes through a setter.
VMValue SetSwitch(int argCount, VMValue* args, uint32_t threadID, void (*set)(bool)) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        set(GetSwitch(args, 0, threadID));
    return NullVal();
}

// ==== blending ======================================================================================

// (source, destination): the alpha factors equal the colour factors.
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

// ==== software effects and depth ===================================================================

// (line 0..4095, offset); other lines are ignored.
VMValue Draw_SetSpriteDeformLine(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int line = LOCAL::GetInteger(args, 0, threadID);
    float offset = LOCAL::GetDecimal(args, 1, threadID);
    // The offset is converted with Math::ToInt32 before it is stored.
    if (line >= 0 && line < SOFTWARE_DEFORM_LINES)
        SoftwareRenderer::SpriteDeformBuffer[line] = Math::ToInt32(offset);
    return NullVal();
}

VMValue Draw_UseDepthTesting(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // The flag is stored and then applied, so the stored value always matches the last request.
    Graphics::UseDepthTesting = GetSwitch(args, 0, threadID);
    Graphics::SetDepthTesting(Graphics::UseDepthTesting);
    return NullVal();
}

// ==== clip and transforms ==========================================================================

// (x, y, width, height), truncated toward zero.
VMValue Draw_SetClip(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    float width = LOCAL::GetDecimal(args, 2, threadID);
    float height = LOCAL::GetDecimal(args, 3, threadID);
    // Each decimal is converted separately with Math::ToInt32.
    Graphics::SetClip(Math::ToInt32(x), Math::ToInt32(y), Math::ToInt32(width), Math::ToInt32(height));
    return NullVal();
}

// Pushes a copy of the model-view matrix. The stack's last level is refused
// here with a script error: Graphics would end the process.
VMValue Draw_Save(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    // Only the matrix stack is checked here, not the state stack.
    if (Graphics::MatrixStackID >= GRAPHICS_STACK_SIZE)
        LOCAL::Report(threadID, "Draw.Save stack too big!");
    else
        Graphics::Save();
    return NullVal();
}

VMValue Draw_Translate(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    // z is read only with exactly three arguments; with four or more it stays 0 and the extras are
    // ignored.
    float z = argCount == 3 ? LOCAL::GetDecimal(args, 2, threadID) : 0.0f;
    Graphics::Translate(x, y, z);
    return NullVal();
}

VMValue Draw_Scale(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    // Same rule as Translate, with z defaulting to 1.
    float z = argCount == 3 ? LOCAL::GetDecimal(args, 2, threadID) : 1.0f;
    Graphics::Scale(x, y, z);
    return NullVal();
}

VMValue Draw_Rotate(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    // Three arguments rotate about x, y and z. Any other count uses only the first argument as the
    // z rotation, so a second argument given alone is ignored.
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

// (texture handle).
VMValue Draw_SetTextureTarget(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // If the entry or its texture is missing, the current target is left as it is.
    GameTexture* entry = LOCAL::GetTexture(args, 0, threadID);
    Texture* texture = entry ? entry->GetTexture() : nullptr;
    if (texture)
        Graphics::SetRenderTarget(texture);
    return NullVal();
}

VMValue Draw_ResetTextureTarget(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    // With no current view, the target is left unchanged. Otherwise it goes back to the view's
    // draw target when the view uses one, or to null, and the projection is recomputed for that
    // target.
    View* view = Graphics::CurrentView;
    if (!view)
        return NullVal();
    Graphics::SetRenderTarget(view->UseDrawTarget ? view->DrawTarget : nullptr);
    Graphics::UpdateProjectionMatrix();
    return NullVal();
}

// Does nothing, whatever it is given.
VMValue Draw_SetFont(int, VMValue*, uint32_t) {
    return NullVal();
}

// Fields of the scene's and the front end's state, which a row cannot name
// directly.
int* CurrentDrawGroup() { return &Scene::CurrentDrawGroup; }
// Each returns the address of a state flag so that a StateFamilyNative row can bind StoreSwitch to
// it.
bool* TextureBlend() { return &Graphics::TextureBlend; }
bool* SmoothFill() { return &Graphics::SmoothFill; }
bool* SmoothStroke() { return &Graphics::SmoothStroke; }

// A colour is (0xRRGGBB, alpha) or (red, green, blue, alpha), each 0..1.
const NativeEntry DrawStateNatives[] = {
    {"SetFont", Draw_SetFont},
    {"SetBlendColor", FamilyNative<SetColor, Graphics::SetBlendColor>},
    {"SetTextureBlend", StateFamilyNative<StoreSwitch, TextureBlend>},
    {"SetBlendMode", FamilyNative<SetRanged, &BlendModes>},
    {"SetBlendFactor", Draw_SetBlendFactor},
    {"SetBlendFactorExtended", Draw_SetBlendFactorExtended},
    {"SetCompareColor", Draw_SetCompareColor},
    {"SetTintColor", FamilyNative<SetColor, Graphics::SetTintColor>},
    {"SetTintMode", FamilyNative<SetRanged, &TintModes>},
    {"UseTinting", FamilyNative<SetSwitch, Graphics::SetTintEnabled>},
    {"SetFilter", FamilyNative<SetRanged, &Filters>},
    {"UseStencil", FamilyNative<SetSwitch, Graphics::SetStencilEnabled>},
    {"SetStencilTestFunction", FamilyNative<SetRanged, &StencilTests>},
    {"SetStencilPassOperation", FamilyNative<SetRanged, &StencilPasses>},
    {"SetStencilFailOperation", FamilyNative<SetRanged, &StencilFails>},
    {"SetStencilValue", FamilyNative<SetInteger, Graphics::SetStencilValue>},
    {"SetStencilMask", FamilyNative<SetInteger, Graphics::SetStencilMask>},
    {"ClearStencil", FamilyNative<LOCAL::NoArgumentAction, Graphics::ClearStencil>},
    {"SetDotMask", FamilyNative<SetDotMaskValue, SoftwareRenderer::SetDotMask>},
    {"SetHorizontalDotMask", FamilyNative<SetDotMaskValue, SoftwareRenderer::SetDotMaskH>},
    {"SetVerticalDotMask", FamilyNative<SetDotMaskValue, SoftwareRenderer::SetDotMaskV>},
    {"SetHorizontalDotMaskOffset", FamilyNative<SetDotMaskValue, SoftwareRenderer::SetDotMaskOffsetH>},
    {"SetVerticalDotMaskOffset", FamilyNative<SetDotMaskValue, SoftwareRenderer::SetDotMaskOffsetV>},
    {"UseFillSmoothing", StateFamilyNative<StoreSwitch, SmoothFill>},
    {"UseStrokeSmoothing", StateFamilyNative<StoreSwitch, SmoothStroke>},
    {"SetClip", Draw_SetClip},
    {"ClearClip", FamilyNative<LOCAL::NoArgumentAction, Graphics::ClearClip>},
    {"Save", Draw_Save},
    {"Scale", Draw_Scale},
    {"Rotate", Draw_Rotate},
    {"Restore", FamilyNative<LOCAL::NoArgumentAction, Graphics::Restore>},
    {"Translate", Draw_Translate},
    {"SetTextureTarget", Draw_SetTextureTarget},
    {"ResetTextureTarget", Draw_ResetTextureTarget},
    {"UseSpriteDeform", FamilyNative<StoreSwitch, &SoftwareRenderer::UseSpriteDeform>},
    {"SetSpriteDeformLine", Draw_SetSpriteDeformLine},
    {"UseDepthTesting", Draw_UseDepthTesting},
    {"GetCurrentDrawGroup", StateFamilyNative<LOCAL::NoArgumentInteger, CurrentDrawGroup>},
};

}  // namespace

// Returns every row of DrawStateNatives, in table order.
NativeList DrawStateNativeList() {
    return MakeNativeList(DrawStateNatives);
}
