// A hidden window with the OpenGL renderer started on it (Mesa's llvmpipe
// when headless), for tests that check what reaches the real driver.
#ifndef QUERN_TESTS_GL_TEST_WINDOW_H
#define QUERN_TESTS_GL_TEST_WINDOW_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "support/Picture.h"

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
    void SetUp() override;
    void TearDown() override;
    // Clears the window to black, runs the drawing and reads the window
    // back; the window has no alpha of its own, so every pixel is opaque.
    Picture DrawWindow(const std::function<void()>& drawing);
};

// Pixels read from GL (bytes R, G, B, A) as a picture of 0xAARRGGBB words,
// made opaque when asked.
Picture PictureFromGL(const std::vector<uint32_t>& pixels, int width, int height, bool opaque);

#endif
