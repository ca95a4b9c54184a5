// The SDL2 renderer's textures as SDL and the drawing show them: texture
// numbers, textures SDL refuses, tightly packed uploads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/hash/HashMap.h"
#include "render/Graphics.h"
#include "render/sdl2/SDL2Renderer.h"
#include "render/Texture.h"
#include "support/GLTestWindow.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace {

// Runs every test in the window fixture with the renderer named "sdl2", so the Graphics calls
// below reach SDL's 2D renderer.
class SDL2RendererTest : public GLTestWindow {
protected:
    const char* RendererName() const override { return "sdl2"; }

    // Goes through the Graphics front end, which assigns the ID and registers the texture in
    // TextureMap; the format is always 32-bit ARGB.
    static Texture* MakeTexture(uint32_t width, uint32_t height, uint32_t access = TEXTURE_ACCESS_STATIC) {
        return Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, access, width, height);
    }
};

TEST_F(SDL2RendererTest, TextureNumbersStartAtZeroAndFreedOnesAreTakenFirst) {
    Texture* first = MakeTexture(2, 2);
    Texture* second = MakeTexture(2, 2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ID, 0u);
    EXPECT_EQ(second->ID, 1u);
    // Disposing a texture must also free its number in TextureMap; otherwise the next texture
    // could not take 0.
    Graphics::DisposeTexture(first);
    EXPECT_FALSE(Graphics::TextureMap->Exists(0u));
    // The freed number 0 is reused before 2, the next unused one, while the second texture keeps
    // 1.
    Texture* third = MakeTexture(4, 4);
    EXPECT_EQ(third->ID, 0u);
    EXPECT_EQ(Graphics::TextureMap->Get(0u), third);
    EXPECT_EQ(Graphics::TextureMap->Get(1u), second);
}

TEST_F(SDL2RendererTest, ATextureSDLRefusesIsNoTextureAndIsReported) {
    TempDir dir;
    ResetLog();
    // The list head is kept so each refused size can be checked to leave the texture list
    // untouched.
    Texture* head = Graphics::TextureHead;
    struct Case {
        uint32_t width, height;
    } cases[] = {{(uint32_t)Graphics::MaxTextureWidth + 1, 1}, {1, (uint32_t)Graphics::MaxTextureHeight + 1}};
    // Asked past the front end, which refuses such sizes before SDL sees them.
    for (const Case& c : cases) {
        // Captures the log output of this one attempt, so the search below sees only its message.
        OutputCapture output;
        EXPECT_EQ(
            Graphics::Internal.CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, c.width, c.height),
            nullptr)
            << c.width << " x " << c.height;
        EXPECT_NE(output.Take().find("Could not create SDL2 texture"), std::string::npos);
        EXPECT_EQ(Graphics::TextureHead, head);
    }
    // Closes the log reopened by ResetLog at the start of the test.
    Log::Close();
}

// Rows of a pitch-0 upload lie one rectangle width apart.
TEST_F(SDL2RendererTest, UploadsWithoutAPitchAreTightlyPacked) {
    Texture* texture = MakeTexture(4, 4);
    std::vector<uint32_t> pixels(16);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = 0xFF000000u | (uint32_t)(i * 0x0F0B07);
    SDL_Rect rect = {1, 1, 2, 3};
    Graphics::Internal.UpdateTexture(texture, nullptr, pixels.data(), 0);
    // With pitch 0 the 2 x 3 rectangle reads its rows 2 pixels apart: window row 2 gets pixels[2]
    // and pixels[3], not pixels[4] and pixels[5] as a 4-pixel pitch would give.
    Graphics::Internal.UpdateTexture(texture, &rect, pixels.data(), 0);
    Picture drawn = DrawWindow([&] { Graphics::DrawTexture(texture, -1, 0, 0, 0, 0, 0, 4, 4); });
    Picture expected(4, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            expected.At(x, y) = pixels[(size_t)(y * 4 + x)];
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++)
            expected.At(1 + x, 1 + y) = pixels[(size_t)(y * 2 + x)];
    EXPECT_TRUE(PicturesMatch(drawn.Crop(0, 0, 4, 4), expected));
}

}  // namespace
