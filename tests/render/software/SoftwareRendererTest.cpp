/*
 * Tests the software renderer against the SoftwareTarget fixture, which supplies a Width x Height
 * target and helpers such as FillTarget, CountPixels, Pixel and SetDrawColor. The tests check
 * which slots of SoftwareRenderer::BackendFunctions the software record fills. They check that
 * window, projection and frame-buffer requests made during a software view still reach the
 * hardware record, which RecordingRenderer::Take drains. They also cover how AlterBlendState folds
 * mode, opacity, tint and filter into one pixel-function index, how float colours are converted,
 * and how view, clip, translation and target height limit drawing. The tests expect the software
 * record to be active when each one begins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "core/Memory.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareTarget.h"
#include "render/Texture.h"
#include "support/RecordingRenderer.h"

namespace {

// The entries that RecordingRenderer::Take returns, in the order the hardware record received
// them; some entries carry their arguments after the name.
typedef std::vector<std::string> Calls;

// Adds nothing of its own; all setup and teardown come from SoftwareTarget.
class SoftwareRendererTest : public SoftwareTarget {};

// ---- the record ------------------------------------------------------------------

TEST_F(SoftwareRendererTest, TheRecordLeavesTheHardwareOnlySlotsUnfilled) {
    const GraphicsFunctions& gfx = SoftwareRenderer::BackendFunctions;
    // A default-constructed record: a slot of gfx that still equals the matching slot here was
    // never overwritten by the software record.
    const GraphicsFunctions none;
    // Each slot with the default it keeps when the record leaves it alone.
    const std::pair<const void*, const void*> unfilled[] = {
        {(void*)gfx.SetVSync, (void*)none.SetVSync},
        {(void*)gfx.Unused3, nullptr},
        {(void*)gfx.Unused6, nullptr},
        {(void*)gfx.Unused7, nullptr},
        {(void*)gfx.UpdateTextureYUV, nullptr},
        {(void*)gfx.SetTexturePalette, (void*)none.SetTexturePalette},
        {(void*)gfx.Unused15, nullptr},
        {(void*)gfx.UpdateGlobalPalette, nullptr},
        {(void*)gfx.ClearScene3D, (void*)none.ClearScene3D},
        {(void*)gfx.CreateVertexBuffer, (void*)none.CreateVertexBuffer},
        {(void*)gfx.DeleteVertexBuffer, (void*)none.DeleteVertexBuffer},
        {(void*)gfx.DeleteFrameBufferID, (void*)none.DeleteFrameBufferID},
        {(void*)gfx.MakeFrameBufferID, (void*)none.MakeFrameBufferID},
        {(void*)gfx.SetDepthTesting, (void*)none.SetDepthTesting},
        {(void*)gfx.UseShader, (void*)none.UseShader},
    };
    // Each unfilled slot must still hold its default. The index is streamed so a failure names the
    // row.
    for (size_t i = 0; i < sizeof unfilled / sizeof *unfilled; i++)
        EXPECT_EQ(unfilled[i].first, unfilled[i].second) << i;
    // These slots must differ from the default, so the software record supplies its own function
    // for each.
    const std::pair<const void*, const void*> filled[] = {
        {(void*)gfx.Init, (void*)none.Init},
        {(void*)gfx.GetWindowFlags, (void*)none.GetWindowFlags},
        {(void*)gfx.Clear, (void*)none.Clear},
        {(void*)gfx.StrokeLine, (void*)none.StrokeLine},
        {(void*)gfx.FillRectangle, (void*)none.FillRectangle},
        {(void*)gfx.DrawSprite, (void*)none.DrawSprite},
        {(void*)gfx.DrawSpritePart, (void*)none.DrawSpritePart},
        {(void*)gfx.SetStencilEnabled, (void*)none.SetStencilEnabled},
        {(void*)gfx.ClearStencil, (void*)none.ClearStencil},
    };
    for (size_t i = 0; i < sizeof filled / sizeof *filled; i++)
        EXPECT_NE(filled[i].first, filled[i].second) << i;
}

// Even while the software record is active, these requests must arrive at the recorder, in call
// order.
TEST_F(SoftwareRendererTest, WindowAndProjectionRequestsGoToTheHardwareRecord) {
    Graphics::SetViewport(0, 0, 10, 10);
    Graphics::SetClip(1, 2, 3, 4);
    Graphics::UpdateOrtho(10, 20);
    // The two-value UpdateOrtho call is recorded as four values with a zero origin.
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"UpdateViewport", "UpdateClipRect", "UpdateOrtho 0 0 10 20"}));
    // Textures made now live in memory only: the software record makes none.
    EXPECT_EQ(SoftwareRenderer::BackendFunctions.CreateTexture(0, 0, 1, 1), nullptr);
    // A sprite loaded during a software view still gets its hardware buffer.
    ISprite sprite;
    Graphics::MakeFrameBufferID(&sprite);
    // Take also empties the recording, so this checks that only the frame-buffer request arrived
    // since the previous Take.
    EXPECT_EQ(RecordingRenderer::Take(), Calls{"MakeFrameBufferID"});
}

// SoftwareEnd restores Graphics::Internal as the active record and makes exactly one call on it.
TEST_F(SoftwareRendererTest, SoftwareEndUploadsTheTargetThroughTheHardwareRecord) {
    Graphics::SoftwareEnd();
    EXPECT_EQ(Graphics::GfxFunctions, &Graphics::Internal);
    EXPECT_EQ(RecordingRenderer::Take().size(), 1u);
}

// ---- pixel-function index -----------------------------------------------------------

TEST_F(SoftwareRendererTest, TheIndexFollowsModeOpacityTintAndFilter) {
    // Expected indices from the table: NORMAL gives 0 at opacity 255, 1 at 1..254 or above 255,
    // and draws nothing at 0. ADD gives 2 and SUBTRACT gives 3 at any opacity. MAX and the unknown
    // modes 7 and -1 follow NORMAL, except that opacity 0 still draws with index 0. Tint adds 8
    // (ADD with tint is 2 + 8 = 10). A filter table adds 24, and the tint flag then adds nothing
    // (SUBTRACT gives 3 + 24 = 27).
    struct Case {
        int mode, opacity;
        bool tint, filter;
        int index;  // -1: nothing drawn
    } cases[] = {
        {BlendMode_NORMAL, 0, false, false, -1},
        {BlendMode_NORMAL, 1, false, false, 1},
        {BlendMode_NORMAL, 254, false, false, 1},
        {BlendMode_NORMAL, 255, false, false, 0},
        {BlendMode_NORMAL, 300, false, false, 1},
        {BlendMode_ADD, 0, false, false, 2},
        {BlendMode_ADD, 255, false, false, 2},
        {BlendMode_MAX, 0, false, false, 0},
        {BlendMode_MAX, 100, false, false, 1},
        {BlendMode_MAX, 255, false, false, 0},
        {BlendMode_SUBTRACT, 0, false, false, 3},
        {BlendMode_MATCH_EQUAL, 10, false, false, 4},
        {BlendMode_MATCH_NOT_EQUAL, 255, false, false, 5},
        {7, 0, false, false, 0},
        {-1, 100, false, false, 1},
        {7, 255, false, false, 0},
        {BlendMode_NORMAL, 255, true, false, 8},
        {BlendMode_ADD, 40, true, false, 10},
        {BlendMode_NORMAL, 128, false, true, 25},
        {BlendMode_SUBTRACT, 9, true, true, 27},
    };
    // Only the table's non-null address matters here; it is how a case asks for the filter.
    uint32_t table[1] = {};
    for (const Case& c : cases) {
        // The positional order fills Opacity, Mode and the tint flag, leaves the next three fields
        // at zero, and puts the filter table last.
        BlendState state = {c.opacity, c.mode, c.tint, 0, 0, 0, c.filter ? table : nullptr};
        // AlterBlendState returns whether anything is drawn, and on a draw it rewrites Mode in
        // place to the pixel-function index.
        bool drawn = SoftwareRenderer::AlterBlendState(state);
        EXPECT_EQ(drawn, c.index >= 0) << c.mode << " " << c.opacity;
        // When nothing is drawn, Mode must keep the caller's mode unchanged.
        EXPECT_EQ(state.Mode, drawn ? c.index : c.mode) << c.mode << " " << c.opacity;
    }
}

// ---- draw state -------------------------------------------------------------------

TEST_F(SoftwareRendererTest, SettersConvertTheFrontEndsColours) {
    // Channels are scaled by 255 and truncated, so 0.5 becomes 0x7F. The blend colour keeps alpha
    // 0xFF, while the alpha becomes Opacity 127.
    Graphics::SetBlendColor(1.0f, 0.5f, 0.0f, 0.5f);
    EXPECT_EQ(SoftwareRenderer::GetBlendColor(), 0xFFFF7F00u);
    EXPECT_EQ(SoftwareRenderer::GetBlendState().Opacity, 127);
    // Out-of-range colours come through clamped, not wrapped.
    Graphics::SetBlendColor(2.0f, -1.0f, 1.5f, 3.0f);
    // 2.0 and 1.5 clamp to 0xFF and -1.0 clamps to 0; an opacity of 3.0 clamps to 255.
    EXPECT_EQ(SoftwareRenderer::GetBlendColor(), 0xFFFF00FFu);
    EXPECT_EQ(SoftwareRenderer::GetBlendState().Opacity, 255);

    // 0.25 becomes 0x3F (63.75 truncated). The tint alpha becomes TintAmount on a 0..256 scale, so
    // 1.0 gives 256 and 0.5 gives 128.
    Graphics::SetTintColor(0.0f, 1.0f, 0.25f, 1.0f);
    BlendState state = SoftwareRenderer::GetBlendState();
    EXPECT_EQ(state.TintColor, 0x00FF3Fu);
    EXPECT_EQ(state.TintAmount, 256);
    Graphics::SetTintColor(0.0f, 2.0f, 0.0f, 0.5f);
    EXPECT_EQ(SoftwareRenderer::GetBlendState().TintAmount, 128);
    EXPECT_EQ(SoftwareRenderer::GetBlendState().TintColor, 0x00FF00u);

    Graphics::SetBlendMode(BlendMode_SUBTRACT);
    EXPECT_EQ(SoftwareRenderer::GetBlendState().Mode, BlendMode_SUBTRACT);
    // SetColor forces the stored alpha to 0xFF whatever the top byte of its argument is.
    SoftwareRenderer::SetColor(0x80123456);
    EXPECT_EQ(SoftwareRenderer::GetBlendColor(), 0xFF123456u);
}

// After SoftwareEnd, the setter goes to the hardware record, so the software opacity still reads
// 255 once SoftwareStart makes it active again.
TEST_F(SoftwareRendererTest, StateSetWhileTheHardwareRecordIsActiveDoesNotReachIt) {
    Graphics::SoftwareEnd();
    Graphics::SetBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
    Graphics::SoftwareStart();
    EXPECT_EQ(SoftwareRenderer::GetBlendState().Opacity, 255);
}

// Clear writes 0 to every pixel, including alpha, so afterwards no pixel is opaque black.
TEST_F(SoftwareRendererTest, ClearZeroesEveryPixelAlphaIncluded) {
    FillTarget(0xFFFFFFFF);
    Graphics::Clear();
    EXPECT_EQ(CountPixels(0), Width * Height);
}

// An end-then-start cycle strips alpha from entry 0 of each palette and keeps its RGB; other
// entries are untouched.
TEST_F(SoftwareRendererTest, EveryFrameMakesColourZeroOfEveryPaletteTransparent) {
    Graphics::PaletteColors[0][0] = 0xFF123456;
    Graphics::PaletteColors[255][0] = 0xFFFFFFFF;
    Graphics::PaletteColors[3][1] = 0xFF00FF00;
    Graphics::SoftwareEnd();
    Graphics::SoftwareStart();
    EXPECT_EQ(Graphics::PaletteColors[0][0], 0x00123456u);
    EXPECT_EQ(Graphics::PaletteColors[255][0], 0x00FFFFFFu);
    EXPECT_EQ(Graphics::PaletteColors[3][1], 0xFF00FF00u);
}

// ---- view, clip and translation ----------------------------------------------------------

TEST_F(SoftwareRendererTest, NothingIsDrawnWithoutAViewOrWithAnEmptyClip) {
    // With no current view, none of the fill, line and triangle calls touches the target.
    Graphics::CurrentView = nullptr;
    SetDrawColor(0xFFFFFF);
    SoftwareRenderer::FillRectangle(0, 0, 8, 8);
    SoftwareRenderer::StrokeLine(0, 0, 8, 8);
    SoftwareRenderer::FillTriangle(0, 0, 8, 0, 0, 8);
    EXPECT_EQ(CountPixels(0), Width * Height);

    Graphics::CurrentView = &TestView;
    // The clip spans x -20..-10, wholly left of the target, so even a fill that covers it draws
    // nothing.
    Graphics::SetClip(-20, 0, 10, 10);
    SoftwareRenderer::FillRectangle(-30, 0, 100, 100);
    EXPECT_EQ(CountPixels(0), Width * Height);
    // A clip larger than the target is cut to it.
    Graphics::SetClip(-5, -5, 1000, 1000);
    // Both the clip and the oversized fill are cut to the target, so every pixel becomes opaque
    // white.
    SoftwareRenderer::FillRectangle(-30, -30, 1000, 1000);
    EXPECT_EQ(CountPixels(0xFFFFFFFF), Width * Height);
}

TEST_F(SoftwareRendererTest, ShapesLandAtTheTranslationLessTheFlooredCamera) {
    // The camera has fractional coordinates so that flooring, not rounding, can be told apart in
    // the expected pixel.
    TestView.X = 2.5f;
    TestView.Y = -1.5f;
    Graphics::Translate(10, 20, 0);
    SetDrawColor(0xFFFFFF);
    SoftwareRenderer::FillRectangle(0, 0, 1, 1);
    // 0 + 10 - floor(2.5) = 8; 0 + 20 - floor(-1.5) = 22.
    EXPECT_EQ(Pixel(8, 22), 0xFFFFFFFFu);
    // A 1x1 fill must touch exactly one pixel.
    EXPECT_EQ(CountPixels(0xFFFFFFFF), 1);
}

// ---- render targets --------------------------------------------------------------------

TEST_F(SoftwareRendererTest, RenderTargetsTallerThanTheRowTablesAreRefused) {
    // Output is captured so the refusal message can be searched for.
    CaptureOutput();
    // One row past the limit is refused with nullptr.
    EXPECT_EQ(Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 16, 4097), nullptr);
    // A GameTexture taller than the limit ends up with no texture.
    GameTexture tall(8, 5000, 0);
    EXPECT_EQ(tall.GetTexture(), nullptr);
    std::string log = CapturedOutput();
    EXPECT_NE(log.find("Render target of 16 x 4097 pixels is taller than 4096 rows!"), std::string::npos) << log;

    // Exactly 4096 rows is accepted; the texture is disposed before Memory::Free releases the
    // object.
    Texture* fits = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 1, 4096);
    ASSERT_NE(fits, nullptr);
    fits->Dispose();
    Memory::Free(fits);
    // An image may be taller; drawn into, its rows past the tables stay
    // untouched.
    Texture* image = MakeTexture(2, 4100);
    // An ordinary 2-pixel-wide texture of 4100 rows serves as the render target.
    Graphics::CurrentRenderTarget = image;
    SetDrawColor(0xFFFFFF);
    SoftwareRenderer::FillRectangle(0, 0, 2, 5000);
    // With width 2, index 4095 * 2 is the first pixel of the last covered row, and 4096 * 2 is the
    // first pixel of the first uncovered row.
    EXPECT_EQ(image->Pixels[4095 * 2], 0xFFFFFFFFu);
    EXPECT_EQ(image->Pixels[4096 * 2], 0u);
}

}  // namespace
