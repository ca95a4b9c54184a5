/*
 * Checks the OpenGL backend of Graphics. A texture created from pixels gets a GL name, is entered
 * in TextureMap under that name and reads back unchanged, and an update changes one pixel. A
 * memory-only texture gets no driver data and no map entry, and disposing both leaves the map and
 * the texture list empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "core/Application.h"
#include "core/HashMap.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "support/GLTestWindow.h"

namespace {

class GLRendererTest : public GLTestWindow {};

std::vector<uint32_t> ReadBack(Texture* texture) {
    // One word per RGBA8 pixel, filled by glGetTexImage; the texture is unbound afterwards so no
    // binding is left behind.
    std::vector<uint32_t> pixels(texture->Width * texture->Height);
    glBindTexture(GL_TEXTURE_2D, texture->ID);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

TEST_F(GLRendererTest, TexturesAreUploadedAndMappedByTheirGLName) {
    EXPECT_STREQ(Graphics::Renderer, "opengl");
    EXPECT_EQ(Graphics::PreferredPixelFormat, (uint32_t)SDL_PIXELFORMAT_ABGR8888);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 64.0f);

    uint32_t pixels[4] = {0xFF112233, 0x80445566, 0, 0xFFFFFFFF};
    // The pitch of 8 is two pixels of four bytes each.
    Texture* texture = Graphics::CreateTextureFromPixels(2, 2, pixels, 8);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->ID, 0u);
    EXPECT_EQ(Graphics::TextureMap->Get(texture->ID), texture);
    EXPECT_EQ(ReadBack(texture), std::vector<uint32_t>(pixels, pixels + 4));

    pixels[2] = 0xFF0000FF;
    EXPECT_EQ(Graphics::UpdateTexture(texture, nullptr, pixels, 8), 0);
    EXPECT_EQ(ReadBack(texture)[2], 0xFF0000FFu);

    // Memory-only textures have no GL object and stay out of the map.
    Graphics::NoInternalTextures = true;
    Texture* memoryOnly = Graphics::CreateTextureFromPixels(2, 2, pixels, 8);
    Graphics::NoInternalTextures = false;
    EXPECT_EQ(memoryOnly->DriverData, nullptr);
    // Only the GL-backed texture is counted.
    EXPECT_EQ(Graphics::TextureMap->Count, 1);
    Graphics::DisposeTexture(memoryOnly);

    uint32_t id = texture->ID;
    Graphics::DisposeTexture(texture);
    EXPECT_FALSE(Graphics::TextureMap->Exists(id));
    EXPECT_EQ(Graphics::TextureHead, nullptr);
}

}  // namespace
