/*
 * Tests the shared state that Graphics keeps: choosing a backend from the settings, the defaults
 * set by Init and Reset, counting frames, switching to a software view and back, the blend, tint
 * and stencil setters, the state and matrix stacks, the transforms, the MVP product, and the
 * viewport and clip across render targets. Most tests use GraphicsTest, which runs Init on the
 * recording renderer and drains its calls, so each expectation lists only the calls the test
 * caused. GraphicsBackendTest instead captures log output to check warnings. The death tests
 * overflow the stacks inside a child process and match the message it writes to stderr.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/hash/HashMap.h"
#include "core/math/Math.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "support/LogFixture.h"
#include "support/RecordingRenderer.h"
#include "support/TempDir.h"

namespace {

// One recorded renderer call per string, in call order.
typedef std::vector<std::string> Calls;

// Graphics started on the recording renderer, without a window.
class GraphicsTest : public testing::Test {
protected:
    void SetUp() override {
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        RecordingRenderer::Take();
    }
    // Dispose runs after every test, so Init's reset values are what the next test sees.
    void TearDown() override { Graphics::Dispose(); }
};

// ---- backend choice ---------------------------------------------------------------

class GraphicsBackendTest : public LogFixture {};

// Cases: a missing key and an unknown name both fall back to "opengl", and only an unknown name
// warns. Matching is case-sensitive, so "OpenGL" is unknown, and the empty string is warned about
// like any other unknown name.
TEST_F(GraphicsBackendTest, TheRendererSettingChoosesARendererAndWarnsAboutUnknownNames) {
    struct Case {
        const char* value;  // null: no key
        const char* warning;
        const char* renderer;
    } cases[] = {
        {nullptr, "", "opengl"},
        {"opengl", "", "opengl"},
        {"OpenGL", "Could not find renderer \"OpenGL\" on this platform!", "opengl"},
        {"", "Could not find renderer \"\" on this platform!", "opengl"},
        {"sdl2", "", "sdl2"},
    };
    for (auto& c : cases) {
        // Fresh settings for each case, so a key set by one case is not seen by the next.
        Application::Settings = INI::New("config.ini");
        if (c.value)
            Application::Settings->SetString("dev", "renderer", c.value);
        // Emptied so that the non-null Init slot checked below can only have come from
        // ChooseBackend.
        Graphics::Internal = GraphicsFunctions{};
        CaptureOutput();
        Graphics::ChooseBackend();
        std::string log = CapturedOutput();
        EXPECT_STREQ(Graphics::Renderer, c.renderer) << (c.value ? c.value : "(missing)");
        EXPECT_NE(Graphics::Internal.Init, nullptr);
        EXPECT_EQ(Graphics::GfxFunctions, &Graphics::Internal);
        if (*c.warning)
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
        // Settings are disposed and set to null so later tests start with none.
        Application::Settings->Dispose();
        Application::Settings = nullptr;
    }
}

// ---- start-up and frames ----------------------------------------------------------

TEST_F(GraphicsTest, InitResetsTheDrawStateAndPalettes) {
    // MatrixStackID counts the entries in use, one more than the index of the current matrix.
    EXPECT_EQ(Graphics::MatrixStackID, 1u);
    EXPECT_EQ(Graphics::ModelViewMatrix, &Graphics::MatrixStack[0]);
    EXPECT_FALSE(Graphics::CurrentClip.Enabled);
    EXPECT_EQ(Graphics::StencilTest, StencilTest_Always);
    EXPECT_EQ(Graphics::StencilOpPass, StencilOp_Keep);
    EXPECT_TRUE(Graphics::PaletteUpdated);
    ASSERT_NE(Graphics::TextureMap, nullptr);
    EXPECT_EQ(Graphics::TextureMap->Capacity, 32);
    // The 3-3-2 ramp in every palette.
    EXPECT_EQ(Graphics::PaletteColors[0][0], 0xFF000000u);
    // Every one of the 256 palettes holds the same ramp, so these entries in palettes 7 and 255
    // match palette 0's table.
    EXPECT_EQ(Graphics::PaletteColors[7][0xFF], 0xFFE0C0E0u);
    EXPECT_EQ(Graphics::PaletteColors[255][0x25], 0xFF2000A0u);

    // Reset clears both flags and rebuilds the ramp, restoring the entry overwritten here.
    Graphics::UsePalettes = Graphics::UseSoftwareRenderer = true;
    Graphics::PaletteColors[3][3] = 0;
    Graphics::Reset();
    EXPECT_FALSE(Graphics::UsePalettes || Graphics::UseSoftwareRenderer);
    EXPECT_EQ(Graphics::PaletteColors[3][3], 0xFF000060u);
}

// CurrentFrame still advances when the Present slot is empty, so two Presents count 2 while only
// one is recorded.
TEST_F(GraphicsTest, PresentCountsFramesAndUnfilledSlotsDoNothing) {
    Graphics::Clear();
    Graphics::Present();
    Graphics::Internal.Present = GraphicsFunctions{}.Present;
    Graphics::Present();
    EXPECT_EQ(Graphics::CurrentFrame, 2u);
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"Clear", "Present"}));

    // SetVSync leaves no record here. GetStencilEnabled answers false when its slot is empty.
    Graphics::SetVSync(false);
    Graphics::SetDepthTesting(true);
    Graphics::Internal.IsStencilEnabled = GraphicsFunctions{}.IsStencilEnabled;
    EXPECT_FALSE(Graphics::GetStencilEnabled());
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"SetDepthTesting 1"}));
}

// The render target is bound before the switch, and SoftwareEnd is expected to upload it: texture
// 100, whole, with a pitch of 32, which is 8 pixels of 4 bytes.
TEST_F(GraphicsTest, ASoftwareViewSwitchesRecordsAndUploadsItsTargetAfterwards) {
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 8, 4);
    Graphics::SetRenderTarget(target);
    RecordingRenderer::Take();

    // While the software view is active, GfxFunctions points at the software backend and textures
    // stay in memory, so the scratch texture gets no DriverData.
    Graphics::SoftwareStart();
    EXPECT_EQ(Graphics::GfxFunctions, &SoftwareRenderer::BackendFunctions);
    EXPECT_TRUE(Graphics::IsMemoryOnly());
    Texture* scratch = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, 2, 2);
    // Not recorded, because the software backend received it instead.
    Graphics::SetDepthTesting(true);  // only the hardware record has it
    Graphics::SoftwareEnd();
    EXPECT_EQ(Graphics::GfxFunctions, &Graphics::Internal);
    EXPECT_EQ(scratch->DriverData, nullptr);
    EXPECT_EQ(Graphics::TextureHead, scratch);
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"UpdateTexture 100 whole own 32"}));

    // With NoInternalTextures set, the switch back makes no upload.
    Graphics::NoInternalTextures = true;
    Graphics::SoftwareStart();
    Graphics::SoftwareEnd();
    EXPECT_EQ(Graphics::GfxFunctions, &Graphics::Internal);
    EXPECT_TRUE(RecordingRenderer::Take().empty());
}

// ---- blend, tint and stencil ------------------------------------------------------

TEST_F(GraphicsTest, BlendModesSetTheirFactors) {
    // Each mode is recorded as four factor numbers. The match modes and an unknown 99 all get the
    // same factors as BlendMode_NORMAL.
    struct Case {
        int mode;
        const char* factors;
    } cases[] = {
        {BlendMode_NORMAL, "SetBlendMode 4 5 4 5"},      {BlendMode_ADD, "SetBlendMode 4 1 4 1"},
        {BlendMode_MAX, "SetBlendMode 4 3 4 3"},         {BlendMode_SUBTRACT, "SetBlendMode 0 3 4 5"},
        {BlendMode_MATCH_EQUAL, "SetBlendMode 4 5 4 5"}, {BlendMode_MATCH_NOT_EQUAL, "SetBlendMode 4 5 4 5"},
        {99, "SetBlendMode 4 5 4 5"},
    };
    for (auto& c : cases) {
        Graphics::SetBlendMode(c.mode);
        EXPECT_EQ(Graphics::BlendMode, c.mode);
        EXPECT_EQ(RecordingRenderer::Take(), (Calls{c.factors})) << c.mode;
    }
    // Explicit factors set BlendMode to 99 and pass each factor through as its number.
    Graphics::SetBlendMode(BlendFactor_ONE, BlendFactor_ZERO, BlendFactor_DST_COLOR, BlendFactor_INV_DST_ALPHA);
    EXPECT_EQ(Graphics::BlendMode, 99);
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"SetBlendMode 1 0 6 9"}));
}

// The blend colour reaches the renderer clamped (the software renderer would
// otherwise keep the low 8 bits of 2.0 x 255); the tint colour unchanged.
TEST_F(GraphicsTest, ColoursAreStoredClampedAndTheBlendColourReachesTheRendererClamped) {
    // Blend channels are clamped to 0..1 both when stored and when sent. Tint channels are stored
    // clamped but sent as given, hence 3 in the record and 1.0 in TintColors.
    Graphics::SetBlendColor(2.0f, 0.5f, -1.0f, 1.0f);
    Graphics::SetTintColor(0.25f, 3.0f, 0.0f, 0.5f);
    Graphics::SetTintMode(TintMode_DST_BLEND);
    Graphics::SetTintEnabled(true);
    EXPECT_EQ(RecordingRenderer::Take(),
              (Calls{"SetBlendColor 1 0.5 0 1", "SetTintColor 0.25 3 0 0.5", "SetTintMode 3", "SetTintEnabled 1"}));
    EXPECT_EQ(Graphics::BlendColors[0], 1.0f);
    EXPECT_EQ(Graphics::BlendColors[2], 0.0f);
    EXPECT_EQ(Graphics::TintColors[1], 1.0f);

    Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 0.5f);
    // Trace: the blend alpha 0.5 gives 0.5 x 255 = 127.5, truncated to an Opacity of 127. The tint
    // 0.25, 1, 0 packs as 0x3F, 0xFF, 0x00 under an alpha of 0xFF, and the tint alpha 0.5 gives a
    // TintAmount of 127.
    BlendState state = Graphics::GetBlendState();
    EXPECT_EQ(state.Opacity, 127);
    EXPECT_TRUE(state.TintEnabled);
    EXPECT_EQ(state.TintColor, 0xFF3FFF00u);
    EXPECT_EQ(state.TintAmount, 127);
    EXPECT_EQ(state.TintMode, TintMode_DST_BLEND);
    EXPECT_EQ(state.FilterTable, nullptr);
}

// Out-of-range test and op values are dropped with no record, and StencilTest stays at its Init
// value.
TEST_F(GraphicsTest, StencilSettingsIgnoreUnknownValuesAndClampTheRest) {
    Graphics::SetStencilTestFunc(8);
    Graphics::SetStencilTestFunc(-1);
    Graphics::SetStencilPassFunc(9);
    Graphics::SetStencilFailFunc(-2);
    EXPECT_TRUE(RecordingRenderer::Take().empty());
    EXPECT_EQ(Graphics::StencilTest, StencilTest_Always);

    Graphics::SetStencilTestFunc(StencilTest_GEqual);
    Graphics::SetStencilPassFunc(StencilOp_DecrWrap);
    Graphics::SetStencilFailFunc(StencilOp_Zero);
    // The value clamps into 0..255 (300 becomes 255), and the mask does the same (-5 becomes 0).
    Graphics::SetStencilValue(300);
    Graphics::SetStencilMask(-5);
    Graphics::SetStencilEnabled(true);
    EXPECT_TRUE(Graphics::GetStencilEnabled());
    EXPECT_EQ(RecordingRenderer::Take(),
              (Calls{"SetStencilTestFunc 7", "SetStencilPassFunc 7", "SetStencilFailFunc 1", "SetStencilValue 255",
                     "SetStencilMask 0", "SetStencilEnabled 1"}));
    EXPECT_EQ(Graphics::StencilTest, StencilTest_GEqual);
    EXPECT_EQ(Graphics::StencilOpPass, StencilOp_DecrWrap);
    EXPECT_EQ(Graphics::StencilOpFail, StencilOp_Zero);
}

// ---- state stack ------------------------------------------------------------------

TEST_F(GraphicsTest, PopStateRestoresWhatPushStateSaved) {
    // State set before PushState, including a Translate of 10 on the current matrix.
    Graphics::SetBlendColor(2.0f, 0.5f, -1.0f, 1.0f);
    Graphics::SetBlendMode(BlendMode_ADD);
    Graphics::SetClip(1, 2, 3, 4);
    Graphics::SetViewport(5, 6, 7, 8);
    Graphics::UseDepthTesting = true;
    Graphics::Translate(10, 0, 0);
    Graphics::PushState();

    Graphics::SetBlendColor(0, 0, 0, 0);
    Graphics::SetBlendMode(BlendMode_SUBTRACT);
    Graphics::ClearClip();
    Graphics::SetViewport(0, 0, 1, 1);
    Graphics::UseDepthTesting = false;
    Graphics::TextureBlend = Graphics::UsePalettes = true;
    Graphics::Translate(5, 0, 0);
    // The second Translate adds to the first, showing that PushState kept the current matrix as
    // the starting point.
    EXPECT_EQ(Graphics::ModelViewMatrix->Values[12], 15.0f);
    RecordingRenderer::Take();

    // PopState sends the saved state back in a fixed order: blend mode, blend colour, the tint
    // left at its defaults, depth testing, viewport and clip. It also clears TextureBlend and
    // UsePalettes and pops the matrix pushed with the state.
    Graphics::PopState();
    EXPECT_EQ(RecordingRenderer::Take(),
              (Calls{"SetBlendMode 4 1 4 1", "SetBlendColor 1 0.5 0 1", "SetTintEnabled 0", "SetTintMode 0",
                     "SetTintColor 1 1 1 1", "SetDepthTesting 1", "UpdateViewport", "UpdateClipRect"}));
    EXPECT_EQ(Graphics::BlendMode, BlendMode_ADD);
    EXPECT_TRUE(Graphics::CurrentClip.Enabled);
    EXPECT_EQ(Graphics::CurrentClip.Height, 4.0f);
    EXPECT_EQ(Graphics::CurrentViewport.X, 5.0f);
    EXPECT_TRUE(Graphics::UseDepthTesting);
    EXPECT_FALSE(Graphics::TextureBlend || Graphics::UsePalettes);
    EXPECT_EQ(Graphics::MatrixStackID, 1u);
    EXPECT_EQ(Graphics::ModelViewMatrix->Values[12], 10.0f);
    EXPECT_TRUE(Graphics::StateStack.empty());

    // PopState on an empty stack does nothing. Restore does not go below the base matrix, so
    // MatrixStackID stays at 1.
    Graphics::PopState();
    EXPECT_TRUE(RecordingRenderer::Take().empty());
    Graphics::Restore();
    EXPECT_EQ(Graphics::MatrixStackID, 1u);
}

// One matrix entry is in use from the start, so 255 pushes fill 256 entries and the next push is
// the 257th, which ends the process with code 255.
TEST(GraphicsDeathTest, TheMatrixStackEndsTheProcessOnItsTwoHundredFiftySeventhEntry) {
    TempDir dir;
    EXPECT_EXIT(
        {
            LogToStderr();
            for (int i = 0; i < 255; i++)
                Graphics::PushState();
            fprintf(stderr, "255 pushed\n");
            Graphics::PushState();
        },
        testing::ExitedWithCode(255), "255 pushed\n.*ERROR: Draw.Save stack too big!");
}

TEST(GraphicsDeathTest, TheStateStackEndsTheProcessOnItsTwoHundredFiftySeventhEntry) {
    TempDir dir;
    EXPECT_EXIT(
        {
            LogToStderr();
            for (int i = 0; i < 256; i++) {
                Graphics::PushState();
                // Restore pops the matrix that each PushState pushed, so only the state stack
                // grows: 256 states fit, and the 257th fails with its own message.
                Graphics::Restore();
            }
            fprintf(stderr, "256 pushed\n");
            Graphics::PushState();
        },
        testing::ExitedWithCode(255), "256 pushed\n.*ERROR: Graphics::PushState stack too big!");
}

// ---- transforms -------------------------------------------------------------------

void Transform(Matrix4x4* m, float x, float y, float z, float* out) {
    // The point is multiplied as (x, y, z, 1) and rounded to three decimals, so the sine and
    // cosine error of the quarter turns compares equal to whole numbers.
    float v[4] = {x, y, z, 1.0f};
    Matrix4x4::Multiply(m, v);
    for (int i = 0; i < 3; i++)
        out[i] = std::round(v[i] * 1000.0f) / 1000.0f + 0.0f;
}

TEST_F(GraphicsTest, TheMatrixStackTransformsInPlaceAndRestores) {
    const float quarter = (float)Math::Pi / 2;
    float p[3];
    Graphics::Save();
    // About x first, then y: (0, 0, 1) turns onto x, which x leaves alone.
    Graphics::Rotate(quarter, quarter, 0.0f);
    Transform(Graphics::ModelViewMatrix, 0, 0, 1, p);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{1, 0, 0}));

    // Translate and Scale act inside the rotation saved above: the origin lands on the rotated (1,
    // 2, 3), and the scale leaves the origin where it is.
    Graphics::Save();
    Graphics::Translate(1, 2, 3);
    Graphics::Scale(2, 2, 2);
    EXPECT_EQ(Graphics::MatrixStackID, 3u);
    Transform(&Graphics::MatrixStack[2], 0, 0, 0, p);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{3, 1, 2}));

    // Two Restores return to the base matrix, which still maps (0, 0, 1) to itself.
    Graphics::Restore();
    Graphics::Restore();
    EXPECT_EQ(Graphics::ModelViewMatrix, &Graphics::MatrixStack[0]);
    Transform(Graphics::ModelViewMatrix, 0, 0, 1, p);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{0, 0, 1}));
}

TEST_F(GraphicsTest, TheMVPMatrixMultipliesWhatIsGiven) {
    Matrix4x4 model, view, projection, out;
    Matrix4x4::Identity(&model);
    Matrix4x4::Translate(&model, &model, 1, 0, 0);
    Matrix4x4::IdentityScale(&view, 2, 2, 2);
    Matrix4x4::Identity(&projection);
    Matrix4x4::Translate(&projection, &projection, 0, 5, 0);
    // Trace with every matrix given: the model's x of 1 stays 1, while the projection's y of 5
    // passes through the view's scale of 2 to give 10. A null view or projection leaves the model
    // alone, and a null model still combines view and projection.
    struct Case {
        Matrix4x4 *model, *view, *projection;
        float x, y;  // where the origin lands
    } cases[] = {
        {&model, &view, &projection, 1, 10},  // model x view x projection
        {nullptr, &view, &projection, 0, 10},
        {&model, nullptr, &projection, 1, 0},  // the model alone
        {&model, &view, nullptr, 1, 0},
        {nullptr, nullptr, nullptr, 0, 0},
    };
    for (auto& c : cases) {
        Graphics::CalculateMVPMatrix(&out, c.model, c.view, c.projection);
        EXPECT_EQ(out.Values[12], c.x);
        EXPECT_EQ(out.Values[13], c.y);
    }
}

// ---- viewport, clip and render targets --------------------------------------------

TEST_F(GraphicsTest, RenderTargetsKeepTheScreenViewportAndClipUntilTheScreenReturns) {
    Graphics::SetViewport(10, 20, 640, 480);
    Graphics::SetClip(1, 2, 3, 4);
    Texture* a = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 320, 240);
    Texture* b = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 64, 32);
    RecordingRenderer::Take();

    Graphics::SetRenderTarget(a);
    // With a target bound, the requested viewport is replaced by the target's full size, 320 x
    // 240.
    Graphics::SetViewport(-1, 7, 7, 7);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 320.0f);
    EXPECT_EQ(Graphics::CurrentViewport.Height, 240.0f);
    Graphics::ClearClip();
    Graphics::SetRenderTarget(b);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 64.0f);
    EXPECT_FALSE(Graphics::CurrentClip.Enabled);
    // Going back to the screen brings back the viewport and clip set before any target was bound.
    // Each switch records SetRenderTarget followed by UpdateViewport and UpdateClipRect, with
    // textures numbered from 100.
    Graphics::SetRenderTarget(nullptr);
    EXPECT_EQ(Graphics::CurrentRenderTarget, nullptr);
    EXPECT_EQ(Graphics::CurrentViewport.X, 10.0f);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 640.0f);
    EXPECT_TRUE(Graphics::CurrentClip.Enabled);
    EXPECT_EQ(Graphics::CurrentClip.Width, 3.0f);
    EXPECT_EQ(RecordingRenderer::Take(),
              (Calls{"SetRenderTarget 100", "UpdateViewport", "UpdateClipRect", "UpdateViewport", "UpdateClipRect",
                     "SetRenderTarget 101", "UpdateViewport", "UpdateClipRect", "SetRenderTarget 0",
                     "UpdateViewport", "UpdateClipRect"}));

    // The flipped form swaps top and bottom: 0 and 240 trade places.
    Graphics::UpdateOrtho(320, 240);
    Graphics::UpdateOrthoFlipped(320, 240);
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"UpdateOrtho 0 0 320 240", "UpdateOrtho 0 240 320 0"}));
}

}  // namespace
