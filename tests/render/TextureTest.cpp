/*
 * Tests the Texture record's pixels, palettes, copying and reference count, then Graphics' texture
 * list, uploads, palettes, render targets and screen copies. Free helpers build textures with
 * Texture::New, outside Graphics' list, and free them with Dispose and Memory::Free.
 * GraphicsTextureTest instead uses Graphics::CreateTexture, which links new textures at
 * TextureHead and gets renderer IDs from the recording renderer. The recorder logs renderer calls
 * as strings that RecordingRenderer::Take returns and clears, and its UpdateResult sets what
 * uploads return. Paletted textures hold indices in Pixels, and index 0 expands to transparent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/Memory.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "render/TextureReference.h"
#include "scene/Scene.h"
#include "support/RecordingRenderer.h"

namespace {

typedef std::vector<std::string> Calls;

// Copies Width*Height values, which assumes rows packed with no padding.
std::vector<uint32_t> PixelsOf(const Texture* texture) {
    return std::vector<uint32_t>(texture->Pixels, texture->Pixels + texture->Width * texture->Height);
}

// Textures made here stay outside Graphics' list and renderer; pixels, if given, must hold at most
// width*height values.
Texture* NewTexture(uint32_t width, uint32_t height, std::vector<uint32_t> pixels = {}) {
    Texture* texture = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, width, height);
    if (!pixels.empty())
        memcpy(texture->Pixels, pixels.data(), pixels.size() * 4);
    return texture;
}

// Matches Texture::New: Dispose first, then the record goes back through Memory::Free.
void FreeTexture(Texture* texture) {
    texture->Dispose();
    Memory::Free(texture);
}

// Palette blocks come from Memory::Malloc; the tests hand them to SetPalette and never free them
// themselves.
uint32_t* NewColors(std::vector<uint32_t> colors) {
    uint32_t* block = (uint32_t*)Memory::Malloc(colors.size() * 4);
    memcpy(block, colors.data(), colors.size() * 4);
    return block;
}

// ---- the texture record -----------------------------------------------------------

TEST(TextureRecordTest, NewTexturesAreZeroFilledAndImpossibleSizesFail) {
    // A new texture's pixels start at 0, with no driver data and no palette.
    Texture* texture = NewTexture(3, 2);
    EXPECT_EQ(PixelsOf(texture), std::vector<uint32_t>(6, 0));
    EXPECT_EQ(texture->Format, (uint32_t)SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(texture->DriverData, nullptr);
    EXPECT_FALSE(texture->Paletted);
    FreeTexture(texture);
    // A 0xFFFFFFFF by 0xFFFFFFFF texture cannot be allocated, and New returns null instead.
    EXPECT_EQ(Texture::New(SDL_PIXELFORMAT_ARGB8888, 0, 0xFFFFFFFF, 0xFFFFFFFF), nullptr);
}

TEST(TextureRecordTest, PaletteConversionMapsToNearestColoursAndBack) {
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    // Against black, red, green and blue: 0xFFFE0101 is nearest red so gets 1, the half-alpha
    // black gets 0 like the fully transparent first pixel, and 0xFF0000F0 is nearest blue so gets
    // 3.
    Texture* texture = NewTexture(3, 2, {0x00123456, red, 0xFFFE0101, 0x80000000, green, 0xFF0000F0});
    uint32_t* palette = NewColors({0xFF000000, red, green, blue});

    EXPECT_TRUE(texture->ConvertToPalette(palette, 4));
    EXPECT_TRUE(texture->SetPalette(palette, 4));
    // Alpha 0 is index 0 whatever its colour; index 0 expands to transparent.
    EXPECT_EQ(PixelsOf(texture), (std::vector<uint32_t>{0, 1, 1, 0, 2, 3}));
    // Expansion clears the palette and the flag, and expanding an RGBA texture again returns
    // false.
    EXPECT_TRUE(texture->ConvertToRGBA());
    EXPECT_EQ(PixelsOf(texture), (std::vector<uint32_t>{0, red, red, 0, green, blue}));
    EXPECT_FALSE(texture->Paletted);
    EXPECT_EQ(texture->PaletteColors, nullptr);
    EXPECT_FALSE(texture->ConvertToRGBA());

    // A paletted texture is expanded before it meets the new palette.
    texture->ConvertToPalette(palette = NewColors({0xFF000000, red, green, blue}), 4);
    texture->SetPalette(palette, 4);
    // Against the swapped palette red becomes 2, green 3 and blue 1.
    uint32_t* swapped = NewColors({0xFF000000, blue, red, green});
    texture->ConvertToPalette(swapped, 4);
    texture->SetPalette(swapped, 4);
    EXPECT_EQ(PixelsOf(texture), (std::vector<uint32_t>{0, 2, 2, 0, 3, 1}));

    // Indices the palette does not hold expand to transparent.
    texture->Pixels[0] = 4;
    texture->Pixels[1] = 0xFFFFFFFF;
    texture->ConvertToRGBA();
    EXPECT_EQ(PixelsOf(texture), (std::vector<uint32_t>{0, 0, red, 0, green, blue}));

    // A null palette is refused.
    EXPECT_FALSE(texture->SetPalette(nullptr, 4));
    FreeTexture(texture);
}

// The overlap of a 16x8 source and an 8x16 target is 8x8: each target row takes the first eight
// values of its source row, so target (3,2) is 2*16+3 = 35, and rows 8 to 15 stay 0.
TEST(TextureRecordTest, CopyTakesTheOverlapRowByRow) {
    std::vector<uint32_t> wide(16 * 8);
    for (size_t i = 0; i < wide.size(); i++)
        wide[i] = (uint32_t)i;
    Texture* source = NewTexture(16, 8, wide);
    Texture* tall = NewTexture(8, 16);
    tall->Copy(source);
    std::vector<uint32_t> pixels = PixelsOf(tall);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(pixels[y * 8 + x], y < 8 ? (uint32_t)(y * 16 + x) : 0u) << x << "," << y;
    FreeTexture(source);
    FreeTexture(tall);
}

// The constructor counts one holder and AddRef makes two; TakeRef returns true only when the count
// reaches zero, and taking once more aborts the process.
TEST(TextureRecordDeathTest, TakingAReferenceNobodyHoldsAborts) {
    TextureReference reference(nullptr);
    reference.AddRef();
    EXPECT_FALSE(reference.TakeRef());
    EXPECT_TRUE(reference.TakeRef());
    EXPECT_DEATH(reference.TakeRef(), "");
}

// ---- Graphics' textures -----------------------------------------------------------

class GraphicsTextureTest : public testing::Test {
protected:
    // The recorder goes in first so Graphics::Init runs through it, then its start-up calls are
    // dropped.
    void SetUp() override {
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        RecordingRenderer::Take();
    }
    void TearDown() override { Graphics::Dispose(); }

    static Texture* Create(uint32_t width, uint32_t height) {
        return Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, width, height);
    }
    // Walks from TextureHead and checks each Prev points at the node before, so a broken back link
    // fails the test.
    static std::vector<Texture*> List() {
        std::vector<Texture*> list;
        for (Texture* t = Graphics::TextureHead; t; t = t->Next) {
            EXPECT_EQ(t->Prev, list.empty() ? nullptr : list.back());
            list.push_back(t);
        }
        return list;
    }
};

// IDs count from 100 in creation order, so a, b and c are 100, 101 and 102, and the record shows b
// and c released in the order disposed.
TEST_F(GraphicsTextureTest, TheListHoldsEveryTextureNewestFirstUntilDisposal) {
    Texture* a = Create(1, 1);
    Texture* b = Create(1, 1);
    Texture* c = Create(1, 1);
    EXPECT_EQ(List(), (std::vector<Texture*>{c, b, a}));
    Graphics::DisposeTexture(b);
    EXPECT_EQ(List(), (std::vector<Texture*>{c, a}));
    Graphics::DisposeTexture(c);
    EXPECT_EQ(List(), (std::vector<Texture*>{a}));

    // The script native's texture lives in memory only, outside the list.
    GameTexture* handle = new GameTexture(4, 4, 2);
    EXPECT_EQ(handle->GetTexture()->Access, (uint32_t)TEXTURE_ACCESS_TARGET);
    EXPECT_EQ(handle->GetTexture()->DriverData, nullptr);
    EXPECT_EQ(List(), (std::vector<Texture*>{a}));
    delete handle;
    EXPECT_EQ(List(), (std::vector<Texture*>{a}));
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"CreateTexture 1x1", "CreateTexture 1x1", "CreateTexture 1x1",
                                                "DisposeTexture 101", "DisposeTexture 102", "DisposeTexture 0"}));

    // Shutdown releases what is left, then the renderer.
    Graphics::Dispose();
    EXPECT_EQ(Graphics::TextureHead, nullptr);
    EXPECT_EQ(Graphics::TextureMap, nullptr);
    // Only a is left to dispose before the renderer's own Dispose.
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"DisposeTexture 100", "Dispose"}));
}

// With NoInternalTextures set, creation still joins the list and copies the pixels, and update and
// lock succeed by returning 1 without calling the renderer.
TEST_F(GraphicsTextureTest, MemoryOnlyTexturesNeverReachTheRenderer) {
    uint32_t pixels[4] = {1, 2, 3, 4};
    Graphics::NoInternalTextures = true;
    Texture* texture = Graphics::CreateTextureFromPixels(2, 2, pixels, 8);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Graphics::TextureHead, texture);
    EXPECT_EQ(PixelsOf(texture), (std::vector<uint32_t>{1, 2, 3, 4}));
    pixels[0] = 9;
    EXPECT_EQ(Graphics::UpdateTexture(texture, nullptr, pixels, 8), 1);
    EXPECT_EQ(texture->Pixels[0], 9u);
    void* locked = nullptr;
    int pitch = 0;
    EXPECT_EQ(Graphics::LockTexture(texture, &locked, &pitch), 1);
    EXPECT_TRUE(RecordingRenderer::Take().empty());

    // Once the flag is off, an update copies the pixels and then returns the renderer's result
    // unchanged; ID 0 shows the texture never got a renderer ID, and given marks pixels that are
    // not the texture's own.
    Graphics::NoInternalTextures = false;
    RecordingRenderer::UpdateResult = -7;
    pixels[0] = 5;
    EXPECT_EQ(Graphics::UpdateTexture(texture, nullptr, pixels, 8), -7);
    EXPECT_EQ(texture->Pixels[0], 5u);
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"UpdateTexture 0 whole given 8"}));
}

TEST_F(GraphicsTextureTest, UpdatesCopyTheirRectangleRowByRowAtTheGivenPitch) {
    Texture* texture = Create(4, 3);
    RecordingRenderer::Take();
    // A 2 x 2 rectangle in rows three pixels apart; the third pixel of each
    // row is not the rectangle's.
    uint32_t rows[6] = {1, 2, 99, 3, 4, 99};
    SDL_Rect rect = {1, 1, 2, 2};
    // Pitch 12 is three pixels per row, so source rows start at values 1 and 3; the texture is 4
    // wide, so the rectangle lands on indices 5, 6, 9 and 10.
    EXPECT_EQ(Graphics::UpdateTexture(texture, &rect, rows, 12), 0);
    EXPECT_EQ(PixelsOf(texture), (std::vector<uint32_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}));
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"UpdateTexture 100 rect given 12"}));

    // A buffer of exactly the rectangle, rows packed (pitch 0), is read no
    // further than its end.
    uint32_t* packed = (uint32_t*)Memory::Malloc(2 * 4);
    packed[0] = 5;
    packed[1] = 6;
    SDL_Rect row = {0, 2, 2, 1};
    // Pitch 0 is taken as the rectangle's width times four bytes, here 8.
    EXPECT_EQ(Graphics::UpdateTexture(texture, &row, packed, 0), 0);
    Memory::Free(packed);
    EXPECT_EQ(PixelsOf(texture)[8], 5u);
    EXPECT_EQ(PixelsOf(texture)[9], 6u);

    // The part outside the texture is cut away, and the source skips it.
    uint32_t corner[4] = {7, 8, 9, 10};
    SDL_Rect hanging = {3, 2, 2, 2};
    // At (3,2) only one pixel is inside, index 2*4+3 = 11, and it takes the source's first value.
    EXPECT_EQ(Graphics::UpdateTexture(texture, &hanging, corner, 8), 0);
    EXPECT_EQ(PixelsOf(texture)[11], 7u);
    SDL_Rect leftOver = {-1, -1, 2, 2};
    // At (-1,-1) the visible pixel is (0,0); the source skips one row of pitch 8 and one column,
    // giving corner[3] = 10.
    EXPECT_EQ(Graphics::UpdateTexture(texture, &leftOver, corner, 8), 0);
    EXPECT_EQ(PixelsOf(texture)[0], 10u);
    RecordingRenderer::Take();
    SDL_Rect outside = {4, 0, 2, 2};
    // A rectangle wholly outside succeeds with no upload.
    EXPECT_EQ(Graphics::UpdateTexture(texture, &outside, corner, 8), 0);
    EXPECT_TRUE(RecordingRenderer::Take().empty());

    // Rows shorter than the rectangle, or no pixels, are refused.
    EXPECT_EQ(Graphics::UpdateTexture(texture, &rect, rows, 4), -1);
    EXPECT_EQ(Graphics::UpdateTexture(texture, nullptr, nullptr, 16), -1);
    EXPECT_EQ(PixelsOf(texture)[5], 1u);
    EXPECT_TRUE(RecordingRenderer::Take().empty());

    // The texture's own pixels are uploaded as they are, not copied onto
    // themselves.
    EXPECT_EQ(Graphics::UpdateTexture(texture, nullptr, texture->Pixels, 16), 0);
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"UpdateTexture 100 whole own 16"}));
}

TEST_F(GraphicsTextureTest, ARefusedRenderTargetChangesNothing) {
    Texture* target = Create(8, 8);
    Graphics::SetViewport(1, 2, 3, 4);
    RecordingRenderer::Take();
    // The replaced hook refuses every target, and nothing may change or be recorded.
    Graphics::Internal.SetRenderTarget = [](Texture*) { return false; };
    Graphics::SetRenderTarget(target);
    EXPECT_EQ(Graphics::CurrentRenderTarget, nullptr);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 3.0f);
    EXPECT_TRUE(RecordingRenderer::Take().empty());
}

TEST_F(GraphicsTextureTest, ConversionToAGlobalPaletteUploadsAndReportsTheUpload) {
    // Colours of the 3-3-2 ramp the palettes start with.
    Texture* texture = Graphics::CreateTextureFromPixels(2, 1, nullptr, 8);
    texture->Pixels[0] = 0xFFE0C0E0;
    texture->Pixels[1] = 0xFF2000A0;
    RecordingRenderer::Take();

    // 256 is refused and leaves the texture in RGBA.
    EXPECT_FALSE(Graphics::ConvertTextureToPalette(texture, 256));
    EXPECT_FALSE(texture->Paletted);

    // With 5 the pixels become indices into a 256-colour palette whose entries match the originals
    // exactly, as entry 0x25 holds 0xFF2000A0.
    EXPECT_TRUE(Graphics::ConvertTextureToPalette(texture, 5));
    EXPECT_EQ(PixelsOf(texture), (std::vector<uint32_t>{0xFF, 0x25}));
    EXPECT_EQ(texture->NumPaletteColors, 256u);
    EXPECT_EQ(texture->PaletteColors[0x25], 0xFF2000A0u);

    // A nonzero upload result makes expansion report false, though the pixels are restored; both
    // conversions upload the whole texture with 2 * 4 = 8-byte rows.
    RecordingRenderer::UpdateResult = 1;
    EXPECT_FALSE(Graphics::ConvertTextureToRGBA(texture));
    EXPECT_EQ(PixelsOf(texture), (std::vector<uint32_t>{0xFFE0C0E0, 0xFF2000A0}));
    // Whole-texture uploads name the rows' length.
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{"UpdateTexture 100 whole own 8", "UpdateTexture 100 whole own 8"}));

    // Memory-only textures convert without uploading and report success.
    Graphics::NoInternalTextures = true;
    EXPECT_TRUE(Graphics::ConvertTextureToPalette(texture, 0));
    EXPECT_TRUE(Graphics::ConvertTextureToRGBA(texture));
    EXPECT_TRUE(RecordingRenderer::Take().empty());
}

TEST_F(GraphicsTextureTest, ColoursConvertToTheNativeOrderOnlyUnderABGR) {
    uint32_t colors[2] = {0xFF112233, 0x80445566};
    // The default preferred format needs no change; under ABGR the red and blue bytes swap,
    // 0xFF112233 to 0xFF332211, and swap back.
    Graphics::ConvertFromARGBtoNative(colors, 2);
    EXPECT_EQ(colors[0], 0xFF112233u);
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    Graphics::ConvertFromARGBtoNative(colors, 2);
    EXPECT_EQ(colors[0], 0xFF332211u);
    Graphics::ConvertFromNativeToARGB(colors, 1);
    EXPECT_EQ(colors[0], 0xFF112233u);
}

TEST_F(GraphicsTextureTest, TheGlobalPalettesGoUpThroughOnePaletteTexture) {
    // The palette texture is 256x256, one row per palette, so palette 1 entry 2 is pixel 256 + 2.
    // It is made once and reused, each update uploading 256 * 4 = 1024-byte rows and then calling
    // the renderer's hook.
    Graphics::PaletteColors[1][2] = 0xFF123456;
    Graphics::UpdateGlobalPalette();
    Texture* palette = Graphics::PaletteTexture;
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Pixels[256 + 2], 0xFF123456u);
    Graphics::UpdateGlobalPalette();
    EXPECT_EQ(Graphics::PaletteTexture, palette);
    EXPECT_EQ(RecordingRenderer::Take(),
              (Calls{"CreateTexture 256x256", "UpdateTexture 100 whole own 1024", "UpdateGlobalPalette",
                     "UpdateTexture 100 whole own 1024", "UpdateGlobalPalette"}));

    // Without the hook the update does nothing, not even the upload.
    Graphics::Internal.UpdateGlobalPalette = nullptr;
    Graphics::UpdateGlobalPalette();
    EXPECT_TRUE(RecordingRenderer::Take().empty());
}

TEST_F(GraphicsTextureTest, CopyScreenSamplesTheFrameIntoTheTexture) {
    // The recording renderer's frame holds each pixel's number.
    Texture* texture = Create(4, 4);
    Graphics::CopyScreen(0, 0, 4, 4, 0, 0, 4, 4, texture);
    EXPECT_EQ(PixelsOf(texture)[15], 15u);

    Texture* half = Create(2, 2);
    Graphics::CopyScreen(0, 0, 4, 4, 0, 0, 2, 2, half);
    EXPECT_EQ(PixelsOf(half), (std::vector<uint32_t>{0, 2, 8, 10}));
    // A rectangle larger than the texture is cut to it.
    Graphics::CopyScreen(0, 0, 4, 4, 0, 0, 4, 4, half);
    EXPECT_EQ(PixelsOf(half), (std::vector<uint32_t>{0, 1, 4, 5}));
    RecordingRenderer::Take();

    // The destination rectangle starts where it is told and ends its own
    // size further on.
    Texture* offset = Create(4, 4);
    // The 2x2 read, numbered 0 to 3, lands at (2,2), indices 10, 11, 14 and 15.
    Graphics::CopyScreen(0, 0, 2, 2, 2, 2, 2, 2, offset);
    EXPECT_EQ(PixelsOf(offset), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 3}));
    RecordingRenderer::Take();

    // Without a ReadFramebuffer hook nothing is read or uploaded.
    Graphics::Internal.ReadFramebuffer = nullptr;
    Graphics::CopyScreen(0, 0, 4, 4, 0, 0, 4, 4, texture);
    EXPECT_TRUE(RecordingRenderer::Take().empty());
}

// A view's texture ID is the bitwise complement of its index, ~3 = -4. Views 9 and -1, and view 4
// with no draw target, give null; the view does not own its target, so the test clears and frees
// it.
TEST(ViewTextureTest, NamesAViewsDrawTargetByItsComplement) {
    Texture* target = NewTexture(2, 2);
    Scene::Views[3].DrawTarget = target;
    ViewTexture three(3), nine(9), negative(-1), empty(4);
    EXPECT_EQ(three.GetID(), -4);
    EXPECT_EQ(three.GetTexture(), target);
    EXPECT_EQ(nine.GetTexture(), nullptr);
    EXPECT_EQ(negative.GetTexture(), nullptr);
    EXPECT_EQ(empty.GetTexture(), nullptr);
    EXPECT_FALSE(three.OwnsTexture);
    EXPECT_EQ(three.UnloadPolicy, 1);
    Scene::Views[3].DrawTarget = nullptr;
    FreeTexture(target);
}

}  // namespace
