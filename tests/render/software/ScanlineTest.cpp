#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "render/Graphics.h"
#include "render/software/Scanline.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareTarget.h"

namespace {

class ScanlineTest : public SoftwareTarget {
protected:
    static int Fixed(double value) { return (int)std::lround(value * 65536.0); }
    static const Contour& Row(int y) { return SoftwareRenderer::ContourBuffer[y]; }
};

// An edge covers the rows whose top line it crosses, down to just above its
// bottom end, at the column where it crosses each: its end points' fractions
// count.
TEST_F(ScanlineTest, EdgesCoverTheRowsTheyCrossDownToJustAboveTheirBottom) {
    Scanline::Prepare(0, Height);
    // From (20, 10.7) down to (30, 20): rows 11..19.
    Scanline::Process(Fixed(20), Fixed(10.7), Fixed(30), Fixed(20));
    EXPECT_EQ(Row(10).MinX, INT_MAX);
    EXPECT_EQ(Row(11).MinX, 20);  // 20.32
    EXPECT_EQ(Row(15).MinX, 24);  // 24.62
    EXPECT_EQ(Row(19).MinX, 28);  // 28.92
    EXPECT_EQ(Row(20).MinX, INT_MAX);

    // Whole end points: rows 2..8, the crossing's column on each.
    Scanline::Prepare(0, Height);
    Scanline::Process(Fixed(5.9), Fixed(2), Fixed(5.9), Fixed(9));
    for (int y = 2; y <= 8; y++)
        EXPECT_EQ(Row(y).MinX, 5) << y;
    EXPECT_EQ(Row(9).MinX, INT_MAX);
}

TEST_F(ScanlineTest, AnEdgeStartingAboveTheTargetIsAdvancedToRowZero) {
    Scanline::Prepare(0, Height);
    Scanline::Process(0x000000, 0xFF0000, Fixed(0), Fixed(-20), Fixed(40), Fixed(20));
    EXPECT_EQ(Row(0).LeftX, 20);
    // Red climbs by 0xFF0000 / 40 per row; 20 rows down it is half way.
    EXPECT_EQ(Row(0).LeftR, 20 * (0xFF0000 / 40));
    EXPECT_EQ(Row(19).LeftR, 39 * (0xFF0000 / 40));
    EXPECT_EQ(Row(20).MinX, INT_MAX);
}

TEST_F(ScanlineTest, EachWalkerRecordsACrossingLeftOfTheClipByItsOwnRule) {
    UseTarget(256, 48);
    Graphics::SetClip(100, 0, 100, 48);
    Vector2 uv = {0, 0};
    struct Case {
        const char* walker;
        int leftX, minX;
    } cases[] = {{"bounds", INT_MIN, 100}, {"affine", 80, 80}, {"depth colour", 100, 100}, {"depth", 80, 100}};
    for (const Case& c : cases) {
        Scanline::Prepare(0, 48);
        SoftwareRenderer::ContourBuffer[5].LeftX = INT_MIN;
        std::string name = c.walker;
        if (name == "bounds")
            Scanline::Process(Fixed(80), Fixed(0), Fixed(80), Fixed(10));
        else if (name == "affine")
            Scanline::ProcessUVAffine(uv, uv, Fixed(80), Fixed(0), Fixed(1), Fixed(80), Fixed(10), Fixed(1));
        else if (name == "depth colour")
            Scanline::ProcessDepth(0, 0, Fixed(80), Fixed(0), Fixed(1), Fixed(80), Fixed(10), Fixed(1));
        else
            Scanline::ProcessDepth(Fixed(80), Fixed(0), Fixed(1), Fixed(80), Fixed(10), Fixed(1));
        EXPECT_EQ(Row(5).LeftX, c.leftX) << c.walker;
        EXPECT_EQ(Row(5).MinX, c.minX) << c.walker;
    }
}

TEST_F(ScanlineTest, EmptyClipsAndHorizontalEdgesRecordNothing) {
    Graphics::SetClip(-50, 0, 20, 48);
    Scanline::Prepare(0, Height);
    Scanline::Process(Fixed(-40), Fixed(0), Fixed(-40), Fixed(40));
    EXPECT_EQ(Row(10).MinX, INT_MAX);
    EXPECT_EQ(Row(10).MaxX, INT_MIN);

    // Flat, or between two rows' top lines: nothing to cross.
    Graphics::ClearClip();
    Scanline::Process(Fixed(1), Fixed(4), Fixed(30), Fixed(4));
    Scanline::Process(Fixed(1), Fixed(4.1), Fixed(30), Fixed(4.9));
    for (int y : {4, 5}) {
        EXPECT_EQ(Row(y).MinX, INT_MAX) << y;
        EXPECT_EQ(Row(y).MaxX, INT_MIN) << y;
    }
}

// A depth whose integer part is 0 counts as depth 1: 1/Z stays finite and
// the colour walker does not divide by zero.
TEST_F(ScanlineTest, ADepthOfZeroCountsAsOne) {
    Vector2 uv = {65536, 0};
    Scanline::Prepare(0, Height);
    Scanline::ProcessUV(0xFF8000, 0x0000FF, uv, uv, Fixed(4), Fixed(0), Fixed(0.5), Fixed(4), Fixed(8), 0);
    EXPECT_EQ(Row(3).LeftInvZ, 1.0f);
    EXPECT_EQ(Row(0).LeftR, 0xFF0000);
    EXPECT_EQ(Row(0).LeftU, 65536.0f);
    Scanline::ProcessDepth(Fixed(9), Fixed(0), 0, Fixed(9), Fixed(8), 0);
    EXPECT_EQ(Row(3).RightInvZ, 1.0f);
}

// 65536 times a span of 60000 columns does not fit in 32 bits.
TEST_F(ScanlineTest, LongEdgesStepWithoutOverflow) {
    Vector2 uv = {0, 0};
    Scanline::Prepare(0, Height);
    Scanline::ProcessUVAffine(uv, uv, Fixed(-30000), Fixed(0), Fixed(1), Fixed(30000), Fixed(4), Fixed(1));
    EXPECT_EQ(Row(0).MinX, -30000);
    EXPECT_EQ(Row(2).MinX, 0);
    EXPECT_EQ(Row(3).MaxX, 15000);
}

}  // namespace
