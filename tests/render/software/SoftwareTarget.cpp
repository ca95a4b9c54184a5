/*
 * Sets up a gtest fixture in which the software renderer draws into an in-memory ARGB8888 target,
 * and gives tests direct pixel access to it. SetUp fills Graphics::Internal from the recording
 * renderer and installs the software functions. It then makes a Width x Height target and a view
 * of the same size current before starting the software pass. Every texture made through
 * MakeTexture or UseTarget goes into Owned, and TearDown frees them after resetting the globals
 * that point at them.
 */
#include "render/software/SoftwareTarget.h"

#include <cstdio>
#include <cstring>

#include <SDL2/SDL.h>

#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "support/RecordingRenderer.h"

void SoftwareTarget::SetUp() {
    LogFixture::SetUp();
    RecordingRenderer::Fill(&Graphics::Internal);
    Graphics::Init();
    SoftwareRenderer::SetGraphicsFunctions();
    UseTarget(Width, Height);
    TestView.SetSize((float)Width, (float)Height);
    Graphics::CurrentView = &TestView;
    Graphics::SoftwareStart();
    RecordingRenderer::Take();
}

void SoftwareTarget::TearDown() {
    Graphics::GfxFunctions = &Graphics::Internal;
    // Both pointers refer to objects this fixture frees or owns (Target is in Owned, TestView is a
    // member), so they are cleared before the loop below.
    Graphics::CurrentRenderTarget = nullptr;
    Graphics::CurrentView = nullptr;
    TestView.DeleteStencil();
    // Also frees targets that a later UseTarget call replaced, since UseTarget only appends and
    // never removes.
    for (Texture* texture : Owned) {
        texture->Dispose();
        Memory::Free(texture);
    }
    Graphics::Dispose();
    LogFixture::TearDown();
}

Texture* SoftwareTarget::MakeTexture(int w, int h, uint32_t color) {
    Texture* texture = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, (uint32_t)w, (uint32_t)h);
    for (int i = 0; i < w * h; i++)
        texture->Pixels[i] = color;
    Owned.push_back(texture);
    return texture;
}

void SoftwareTarget::UseTarget(int w, int h) {
    // The previous target is not freed here; Pixel, SetPixel, FillTarget, Row and CountPixels all
    // follow Target from now on, indexing rows by its Width.
    Target = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, (uint32_t)w, (uint32_t)h);
    Owned.push_back(Target);
    Graphics::CurrentRenderTarget = Target;
}

uint32_t SoftwareTarget::Pixel(int x, int y) const {
    // Row-major with a stride of Width and no bounds check, so x and y must lie inside the current
    // target.
    return Target->Pixels[y * (int)Target->Width + x];
}

void SoftwareTarget::SetPixel(int x, int y, uint32_t color) {
    Target->Pixels[y * (int)Target->Width + x] = color;
}

void SoftwareTarget::FillTarget(uint32_t color) {
    for (uint32_t i = 0; i < Target->Width * Target->Height; i++)
        Target->Pixels[i] = color;
}

std::string SoftwareTarget::Row(int y) const {
    std::string text;
    char word[12];
    for (int x = 0; x < (int)Target->Width; x++) {
        // Each word is eight hex digits plus a space and a terminator, ten bytes, which fits the
        // 12-byte buffer.
        snprintf(word, sizeof word, "%08X ", Pixel(x, y));
        text += word;
    }
    return text;
}

int SoftwareTarget::CountPixels(uint32_t color) const {
    int count = 0;
    for (uint32_t i = 0; i < Target->Width * Target->Height; i++)
        count += Target->Pixels[i] == color;
    return count;
}

void SoftwareTarget::SetDrawColor(uint32_t rgb, int opacity) {
    // Half a step up, so that truncating 255 x the value gives the byte back.
    auto unit = [](uint32_t byte) { return (byte + 0.5f) / 255.0f; };
    // For example, byte 255 gives 255.5 / 255, which times 255 truncates to 255, and byte 0 gives
    // 0.5 / 255, which truncates back to 0.
    Graphics::SetBlendColor(unit(Channel(rgb, 16)), unit(Channel(rgb, 8)), unit(Channel(rgb, 0)),
                            unit((uint32_t)opacity));
}

uint32_t Channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFF;
}

uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // With the default alpha, Pack(0x12, 0x34, 0x56) is 0xFF123456.
    return a << 24 | r << 16 | g << 8 | b;
}
