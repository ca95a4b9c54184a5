// A hidden window with a hardware renderer started on it (Mesa's llvmpipe
// when headless), for tests that check what reaches the real driver: the
// OpenGL renderer, or SDL's 2D renderer when the fixture names "sdl2".
#ifndef QUERN_TESTS_GL_TEST_WINDOW_H
#define QUERN_TESTS_GL_TEST_WINDOW_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "support/Picture.h"

struct Texture;

// Stops the leak check while Mesa makes or drops its blocks: it keeps some
// from context creation in modules it unloads before the check, where no
// suppression can name them. The engine's own blocks are made outside it.
class DriverAllocations {
public:
    DriverAllocations();
    ~DriverAllocations();
};

class GLTestWindow : public testing::Test {
protected:
    static const int WindowWidth = 64;
    static const int WindowHeight = 48;
    // The "dev" "renderer" setting the window starts with.
    virtual const char* RendererName() const { return "opengl"; }
    bool IsSDL2() const;
    void SetUp() override;
    void TearDown() override;
    // Clears the window to black, runs the drawing and reads the window
    // back; the window has no alpha of its own, so every pixel is opaque.
    Picture DrawWindow(const std::function<void()>& drawing);
    // A render target's pixels, top row first, alpha kept.
    Picture TargetPicture(Texture* target);
};

// A fixture run once with each hardware renderer: TEST_P tests of
// ForEachRenderer<Fixture>, instantiated with INSTANTIATE_FOR_EACH_RENDERER.
template <class Fixture>
class ForEachRenderer : public Fixture, public testing::WithParamInterface<const char*> {
protected:
    const char* RendererName() const override { return this->GetParam(); }
};

#define INSTANTIATE_FOR_EACH_RENDERER(suite) \
    INSTANTIATE_TEST_SUITE_P( \
        Renderers, suite, testing::Values("opengl", "sdl2"), \
        [](const testing::TestParamInfo<const char*>& renderer) { return std::string(renderer.param); })

// Pixels read from GL (bytes R, G, B, A) as a picture of 0xAARRGGBB words,
// made opaque when asked.
Picture PictureFromGL(const std::vector<uint32_t>& pixels, int width, int height, bool opaque);

#endif
