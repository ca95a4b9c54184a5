// View sizing and the stencil buffer's lifetime.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Memory.h"
#include "render/Texture.h"
#include "render/View.h"

namespace {

class ViewTest : public testing::Test {
protected:
    View view;

    void SetTarget(uint32_t width, uint32_t height) {
        FreeTarget();
        view.DrawTarget = Texture::New(0, TEXTURE_ACCESS_TARGET, width, height);
    }
    void FreeTarget() {
        if (!view.DrawTarget)
            return;
        view.DrawTarget->Dispose();
        Memory::Free(view.DrawTarget);
        view.DrawTarget = nullptr;
    }
    void TearDown() override {
        view.DeleteStencil();
        FreeTarget();
    }
};

TEST_F(ViewTest, StaticDefaults) {
    EXPECT_FALSE(view.Active);
    EXPECT_TRUE(view.Visible);
    EXPECT_FLOAT_EQ(view.Width, 1.0f);
    EXPECT_FLOAT_EQ(view.OutputHeight, 1.0f);
    EXPECT_EQ(view.Stride, 1);
    EXPECT_FLOAT_EQ(view.FOV, 45.0f);
    EXPECT_FLOAT_EQ(view.NearPlane, 0.1f);
    EXPECT_FLOAT_EQ(view.FarPlane, 1000.0f);
    EXPECT_EQ(view.StencilBuffer, nullptr);
    EXPECT_EQ(view.StencilBufferSize, 0u);
    EXPECT_EQ(view.ProjectionMatrix, nullptr);
    EXPECT_EQ(view.BaseProjectionMatrix, nullptr);
}

TEST_F(ViewTest, SetSizeRoundsTheStrideUpToAPowerOfTwo) {
    const struct {
        float Width;
        int Stride;
    } cases[] = {{100.5f, 128}, {128.0f, 128}, {129.0f, 256}, {1.0f, 1}, {848.0f, 1024}};
    for (const auto& c : cases) {
        view.SetSize(c.Width, 50.0f);
        EXPECT_EQ(view.Stride, c.Stride) << c.Width;
        EXPECT_FLOAT_EQ(view.Width, c.Width);
        EXPECT_FLOAT_EQ(view.Height, 50.0f);
    }
}

// Scripts set the size: NaN or a size past the int range converts as the
// natives convert decimals (to -2^31), which leaves no stride and makes
// no draw target.
TEST_F(ViewTest, SizesPastTheIntRangeMakeNoTarget) {
    view.UseDrawTarget = true;
    for (float size : {NAN, 3e9f, -INFINITY}) {
        view.SetSize(size, size);
        EXPECT_EQ(view.Stride, 0) << size;
        EXPECT_FALSE(view.PrepareDrawTarget()) << size;
        EXPECT_EQ(view.DrawTarget, nullptr);
    }
}

TEST_F(ViewTest, StencilFollowsTheDrawTarget) {
    // Without a target nothing is allocated.
    view.SetStencilEnabled(true);
    EXPECT_EQ(view.StencilBuffer, nullptr);
    view.SetStencilEnabled(false);

    SetTarget(848, 480);
    view.SetStencilEnabled(true);
    ASSERT_NE(view.StencilBuffer, nullptr);
    EXPECT_EQ(view.StencilBufferSize, 407040u);
    EXPECT_EQ(view.StencilBuffer[0], 0);
    EXPECT_EQ(view.StencilBuffer[407039], 0);

    // A second call keeps the buffer and its contents.
    view.StencilBuffer[100] = 7;
    uint8_t* kept = view.StencilBuffer;
    view.SetStencilEnabled(true);
    EXPECT_EQ(view.StencilBuffer, kept);
    EXPECT_EQ(view.StencilBuffer[100], 7);

    // Resizing with the stencil off never touches it.
    view.SetStencilEnabled(false);
    SetTarget(1024, 1024);
    view.SetSize(1024.0f, 1024.0f);
    EXPECT_EQ(view.StencilBufferSize, 407040u);
    EXPECT_EQ(view.StencilBuffer[100], 7);

    // With it on, a larger target grows and clears the buffer.
    view.UseStencil = true;
    view.SetSize(1024.0f, 1024.0f);
    EXPECT_EQ(view.StencilBufferSize, 1048576u);
    EXPECT_EQ(view.StencilBuffer[100], 0);

    view.StencilBuffer[5] = 1;
    view.ClearStencil();
    EXPECT_EQ(view.StencilBuffer[5], 0);
    view.DeleteStencil();
    EXPECT_EQ(view.StencilBuffer, nullptr);
    EXPECT_EQ(view.StencilBufferSize, 0u);
    view.ClearStencil();
}

}  // namespace
