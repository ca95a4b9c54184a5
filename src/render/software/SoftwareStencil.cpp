// The software stencil: one byte per pixel of the view being drawn, a test
// that decides whether a pixel is drawn, and operations on pass and on
// failure. Only the software renderer has one.
#include "Prelude.h"

#include "render/Graphics.h"
#include "render/software/SoftwareRendererInternal.h"
#include "render/View.h"

// One switch for all views; the stencil bytes themselves belong to each view.
bool SW_UseStencil = false;

namespace {

// Tests get the stored byte, the reference value and the mask; operations may overwrite the stored
// byte.
typedef bool (*StencilTestFunction)(uint8_t* stored, uint8_t value, uint8_t mask);
typedef void (*StencilOpFunction)(uint8_t* stored, uint8_t value);

// ==== tests ==================================================================

bool StencilTestNever(uint8_t*, uint8_t, uint8_t) {
    return false;
}

bool StencilTestAlways(uint8_t*, uint8_t, uint8_t) {
    return true;
}

bool StencilTestEqual(uint8_t* s, uint8_t v, uint8_t m) {
    // Only bits set in the mask take part: value 0x12 against stored 0x1F under mask 0x0F differ
    // in 0x0D, so the test fails.
    return ((v ^ *s) & m) == 0;
}

bool StencilTestNotEqual(uint8_t* s, uint8_t v, uint8_t m) {
    return ((v ^ *s) & m) != 0;
}

bool StencilTestLess(uint8_t* s, uint8_t v, uint8_t m) {
    // The reference value is on the left, so Less passes when the masked reference is below the
    // masked stored byte.
    return (v & m) < (*s & m);
}

bool StencilTestGreater(uint8_t* s, uint8_t v, uint8_t m) {
    return (v & m) > (*s & m);
}

bool StencilTestLEqual(uint8_t* s, uint8_t v, uint8_t m) {
    return (v & m) <= (*s & m);
}

bool StencilTestGEqual(uint8_t* s, uint8_t v, uint8_t m) {
    return (v & m) >= (*s & m);
}

// Set functions index this with the test number as given, so entry n must be the test for number
// n.
const StencilTestFunction StencilTestFunctionList[] = {
    StencilTestNever, StencilTestAlways,  StencilTestEqual,  StencilTestNotEqual,
    StencilTestLess,  StencilTestGreater, StencilTestLEqual, StencilTestGEqual,
};

// ==== operations =============================================================

void StencilOpKeep(uint8_t*, uint8_t) {}

void StencilOpZero(uint8_t* s, uint8_t) {
    *s = 0;
}

// Saturates at 255 and 0, while the Wrap variants below roll over.
void StencilOpIncr(uint8_t* s, uint8_t) {
    if (*s < 255)
        (*s)++;
}

void StencilOpDecr(uint8_t* s, uint8_t) {
    if (*s > 0)
        (*s)--;
}

void StencilOpInvert(uint8_t* s, uint8_t) {
    *s = (uint8_t) ~*s;
}

void StencilOpReplace(uint8_t* s, uint8_t v) {
    *s = v;
}

void StencilOpIncrWrap(uint8_t* s, uint8_t) {
    *s = (uint8_t)(*s + 1);
}

void StencilOpDecrWrap(uint8_t* s, uint8_t) {
    *s = (uint8_t)(*s - 1);
}

// Indexed directly by the operation number, like the test list.
const StencilOpFunction StencilOpFunctionList[] = {
    StencilOpKeep,   StencilOpZero,    StencilOpIncr,     StencilOpDecr,
    StencilOpInvert, StencilOpReplace, StencilOpIncrWrap, StencilOpDecrWrap,
};

// Shared by every view and restored by SW_ResetStencil.
uint8_t s_StencilValue = 0;
uint8_t s_StencilMask = 0xFF;
StencilTestFunction s_StencilFuncTest = StencilTestAlways;
StencilOpFunction s_StencilFuncPass = StencilOpKeep;
StencilOpFunction s_StencilFuncFail = StencilOpKeep;

}  // namespace

void SW_ResetStencil() {
    SW_UseStencil = false;
    s_StencilValue = 0;
    s_StencilMask = 0xFF;
    s_StencilFuncTest = StencilTestAlways;
    s_StencilFuncPass = s_StencilFuncFail = StencilOpKeep;
}

// The switch is one for all views while the bytes belong to each view, and
// they are addressed with the render target's layout: a view whose bytes do
// not cover the target (another view switched the stencil on, or a script
// texture is the target) draws unstencilled rather than past its buffer.
uint8_t* SW_StencilFor(int width, int height) {
    View* view = Graphics::CurrentView;
    if (!SW_UseStencil || !view || !view->StencilBuffer)
        return nullptr;
    // The product is formed in 64 bits so a large target cannot overflow it.
    if ((uint64_t)view->StencilBufferSize < (uint64_t)width * (uint64_t)height)
        return nullptr;
    return view->StencilBuffer;
}

void SoftwareRenderer::SetStencilEnabled(bool enabled) {
    // Without an addressed view the global switch is left untouched.
    View* view = ViewTable::Addressed();
    if (!view)
        return;
    SW_UseStencil = enabled;
    view->SetStencilEnabled(enabled);
}

bool SoftwareRenderer::IsStencilEnabled() {
    return SW_UseStencil;
}

void SoftwareRenderer::SetStencilTestFunc(int test) {
    if (test >= StencilTest_Never && test <= StencilTest_GEqual)
        s_StencilFuncTest = StencilTestFunctionList[test];
}

void SoftwareRenderer::SetStencilPassFunc(int op) {
    if (op >= StencilOp_Keep && op <= StencilOp_DecrWrap)
        s_StencilFuncPass = StencilOpFunctionList[op];
}

void SoftwareRenderer::SetStencilFailFunc(int op) {
    if (op >= StencilOp_Keep && op <= StencilOp_DecrWrap)
        s_StencilFuncFail = StencilOpFunctionList[op];
}

void SoftwareRenderer::SetStencilValue(int value) {
    // Only the low byte is kept: 300 becomes 44.
    s_StencilValue = (uint8_t)value;
}

void SoftwareRenderer::SetStencilMask(int mask) {
    s_StencilMask = (uint8_t)mask;
}

void SoftwareRenderer::ClearStencil() {
    if (SW_UseStencil && Graphics::CurrentView)
        Graphics::CurrentView->ClearStencil();
}

void SoftwareRenderer::PixelStencil(uint32_t* src, uint32_t* dst, BlendState& state, int32_t* multRow,
                                    int32_t* subRow) {
    // Without stencil bytes every pixel is drawn.
    if (!SW_StencilBytes) {
        SW_CurrentPixelFunction(src, dst, state, multRow, subRow);
        return;
    }
    // The stencil byte sits at the same offset as the pixel in the target, which relies on the
    // matching layout SW_StencilFor checks.
    uint8_t* stored = SW_StencilBytes + (dst - SW_TargetPixels);
    if (s_StencilFuncTest(stored, s_StencilValue, s_StencilMask)) {
        SW_CurrentPixelFunction(src, dst, state, multRow, subRow);
        // The pass operation runs after the pixel is drawn; on failure the pixel is left unwritten
        // and only the stored byte may change.
        s_StencilFuncPass(stored, s_StencilValue);
    }
    else {
        s_StencilFuncFail(stored, s_StencilValue);
    }
}
