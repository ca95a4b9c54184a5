// A hidden window with the OpenGL renderer started on it (Mesa's llvmpipe
// when headless), for tests that check what reaches the real driver.
#ifndef QUERN_TESTS_GL_TEST_WINDOW_H
#define QUERN_TESTS_GL_TEST_WINDOW_H

#include <gtest/gtest.h>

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
};

#endif
