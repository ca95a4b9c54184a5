// The software renderer drawing into a small memory target for a view at
// (0, 0), as between Graphics::SoftwareStart and SoftwareEnd, with the
// recording renderer as the hardware record. References for what it should
// draw are worked out in each test from the rules alone (plain arithmetic
// per channel, no lookup tables).
#ifndef QUERN_TESTS_RENDER_SOFTWARE_TARGET_H
#define QUERN_TESTS_RENDER_SOFTWARE_TARGET_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/software/SoftwareRenderer.h"
#include "render/View.h"
#include "support/LogFixture.h"

struct Texture;

class SoftwareTarget : public LogFixture {
protected:
    static const int Width = 64;
    static const int Height = 48;
    Texture* Target = nullptr;
    View TestView;
    // Textures a test made, freed after it.
    std::vector<Texture*> Owned;

    void SetUp() override;
    void TearDown() override;

    // A memory texture of w x h pixels filled with one colour; freed after
    // the test.
    Texture* MakeTexture(int w, int h, uint32_t color = 0);
    // Makes a new render target of that size current.
    void UseTarget(int w, int h);
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t color);
    void FillTarget(uint32_t color);
    // The pixels of a row as hex words, for readable failures.
    std::string Row(int y) const;
    int CountPixels(uint32_t color) const;

    // Blend colour and opacity as the drawing natives set them: 0xRRGGBB
    // and 0..255.
    static void SetDrawColor(uint32_t rgb, int opacity = 255);
};

// ---- references: one channel at a time ---------------------------------------------
uint32_t Channel(uint32_t color, int shift);
uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0xFF);
// The colour each channel of which f(source channel, destination channel)
// gives; alpha 0xFF.
template <typename F>
uint32_t PerChannel(uint32_t s, uint32_t d, F f) {
    return Pack(f(Channel(s, 16), Channel(d, 16)), f(Channel(s, 8), Channel(d, 8)),
                f(Channel(s, 0), Channel(d, 0)));
}

#endif
