/*
 * Checks each easing function in Ease against the double-precision formula beside it in Curves,
 * within one float ulp at five sample points. It then checks that NaN and out-of-range progress
 * are clamped, that endpoints and midpoints are right, a set of hand-worked values, and the seams
 * where InOutElastic changes formula. Three tests loop over Curves, so a curve added there is
 * checked by each of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/math/Ease.h"

namespace {

// Each curve's defining formula in double precision on an already clamped
// t, written independently of the engine's code.
using std::abs;
using std::pow;
using std::sin;
using std::sqrt;

// Two to the power x, used by the Expo and Bounce formulas.
double P2(double x) {
    return pow(2.0, x);
}

// Pairs a curve's name with the engine's float function and a reference formula that takes and
// returns double.
struct Curve {
    const char* name;
    float (*function)(float);
    std::function<double(double)> formula;
};

// Each curve's engine result is compared with its formula at t of 0, 0.25, 0.5, 0.75 and 1, and
// its endpoints come from the same functions.
const Curve Curves[] = {
    {"InSine", Ease::InSine, [](double t) { return sin(1.5707963 * t); }},
    {"OutSine", Ease::OutSine, [](double t) { return 1 + sin(1.5707963 * (t - 1)); }},
    {"InOutSine", Ease::InOutSine, [](double t) { return 0.5 * (1 + sin(3.1415926 * (t - 0.5))); }},
    {"InQuad", Ease::InQuad, [](double t) { return pow(t, 2); }},
    {"OutQuad", Ease::OutQuad, [](double t) { return t * (2 - t); }},
    {"InOutQuad", Ease::InOutQuad, [](double t) { return t < 0.5 ? 2 * pow(t, 2) : t * (4 - 2 * t) - 1; }},
    {"InCubic", Ease::InCubic, [](double t) { return pow(t, 3); }},
    {"OutCubic", Ease::OutCubic, [](double t) { return pow(t - 1, 3) + 1; }},
    {"InOutCubic", Ease::InOutCubic, [](double t) { return t < 0.5 ? 4 * pow(t, 3) : 4 * pow(t - 1, 3) + 1; }},
    {"InQuart", Ease::InQuart, [](double t) { return pow(t, 4); }},
    {"OutQuart", Ease::OutQuart, [](double t) { return 1 - pow(t - 1, 4); }},
    {"InOutQuart", Ease::InOutQuart, [](double t) { return t < 0.5 ? 8 * pow(t, 4) : 1 - 8 * pow(t - 1, 4); }},
    {"InQuint", Ease::InQuint, [](double t) { return pow(t, 5); }},
    {"OutQuint", Ease::OutQuint, [](double t) { return pow(t - 1, 5) + 1; }},
    {"InOutQuint", Ease::InOutQuint, [](double t) { return t < 0.5 ? 16 * pow(t, 5) : 1 - 16 * pow(1 - t, 5); }},
    {"InExpo", Ease::InExpo, [](double t) { return (P2(8 * t) - 1) / 255; }},
    {"OutExpo", Ease::OutExpo, [](double t) { return 1 - P2(-8 * t); }},
    {"InOutExpo", Ease::InOutExpo,
     [](double t) { return t < 0.5 ? (P2(16 * t) - 1) / 510 : 1 - 0.5 * P2(-16 * (t - 0.5)); }},
    {"InCirc", Ease::InCirc, [](double t) { return 1 - sqrt(1 - t); }},
    {"OutCirc", Ease::OutCirc, [](double t) { return sqrt(t); }},
    {"InOutCirc", Ease::InOutCirc,
     [](double t) { return t < 0.5 ? 0.5 * (1 - sqrt(1 - 2 * t)) : 0.5 * (1 + sqrt(2 * t - 1)); }},
    {"InBack", Ease::InBack, [](double t) { return pow(t, 2) * (2.70158 * t - 1.70158); }},
    {"OutBack", Ease::OutBack, [](double t) { return 1 + pow(t - 1, 2) * (2.70158 * (t - 1) + 1.70158); }},
    {"InOutBack", Ease::InOutBack,
     [](double t) {
         // At 0.25 the first branch gives 2 * 0.0625 * (1.75 - 2.5) = -0.09375, so this curve dips
         // below zero before rising.
         return t < 0.5 ? 2 * pow(t, 2) * (7 * t - 2.5) : 1 + 2 * pow(t - 1, 2) * (7 * (t - 1) + 2.5);
     }},
    {"InElastic", Ease::InElastic, [](double t) { return pow(t, 4) * sin(4.5 * 3.1415926545 * t); }},
    {"OutElastic", Ease::OutElastic, [](double t) { return 1 - pow(t - 1, 4) * std::cos(4.5 * 3.1415926545 * t); }},
    {"InOutElastic", Ease::InOutElastic,
     [](double t) {
         // Three pieces: below 0.45, from 0.45 up to 0.55, and from 0.55 on.
         if (t < 0.45)
             return 8 * pow(t, 4) * sin(9 * 3.1415926545 * t);
         if (t < 0.55)
             return 0.5 + 0.75 * sin(4 * 3.1415926545 * t);
         return 1 - 8 * pow(t - 1, 4) * sin(9 * 3.1415926545 * t);
     }},
    {"InBounce", Ease::InBounce, [](double t) { return P2(6 * (t - 1)) * abs(sin(3.5 * 3.1415926545 * t)); }},
    {"OutBounce", Ease::OutBounce, [](double t) { return 1 - P2(-6 * t) * abs(std::cos(3.5 * 3.1415926545 * t)); }},
    {"InOutBounce", Ease::InOutBounce,
     [](double t) {
         return t < 0.5 ? 8 * P2(8 * (t - 1)) * abs(sin(7 * 3.1415926545 * t))
                        : 1 - 8 * P2(-8 * t) * abs(sin(7 * 3.1415926545 * t));
     }},
    {"Triangle", Ease::Triangle, [](double t) { return t < 0.5 ? 2 * t : 2 * (1 - t); }},
};

// Distance from expected to the next float away from zero.
float Ulp(float expected) {
    // Measured on the magnitude, so negative values such as InOutBack's dip get the same tolerance
    // as their positive mirror.
    float magnitude = std::fabs(expected);
    // For an expected value of 0 this is the smallest positive denormal, so a zero result must be
    // all but exact.
    return std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude;
}

TEST(Ease, EveryCurveMatchesItsFormulaWithinOneUlp) {
    for (const Curve& curve : Curves) {
        for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            // The formula runs in double and is rounded once to float, so the one-ulp allowance
            // covers only the engine's own float rounding.
            float expected = (float)curve.formula(t);
            float actual = curve.function(t);
            EXPECT_LE(std::fabs(actual - expected), Ulp(expected))
                << curve.name << "(" << t << ") = " << actual << ", formula gives " << expected;
        }
    }
}

// NaN must give the same result as 0, and anything below 0 or above 1, infinities included, must
// give the value at 0 or at 1.
TEST(Ease, ProgressIsClampedAndNanCountsAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Curve& curve : Curves) {
        float atZero = curve.function(0.0f), atOne = curve.function(1.0f);
        EXPECT_EQ(curve.function(nan), atZero) << curve.name;
        EXPECT_EQ(curve.function(-3.0f), atZero) << curve.name;
        EXPECT_EQ(curve.function(-infinity), atZero) << curve.name;
        EXPECT_EQ(curve.function(7.0f), atOne) << curve.name;
        EXPECT_EQ(curve.function(infinity), atOne) << curve.name;
    }
}

TEST(Ease, EndPointsAndMidpoints) {
    for (const Curve& curve : Curves) {
        std::string name = curve.name;
        // Triangle returns to 0 at t = 1 and peaks at the midpoint, so the checks below do not
        // apply to it.
        if (name == "Triangle")
            continue;
        EXPECT_NEAR(curve.function(0.0f), 0.0f, 1e-6f) << name;
        // These two never reach 1: OutExpo(1) is 1 - 2^-8 = 0.99609375 and InOutExpo(1) is 1 - 0.5
        // * 2^-8 = 0.998046875.
        float end = name == "OutExpo" ? 0.99609375f : name == "InOutExpo" ? 0.998046875f : 1.0f;
        EXPECT_NEAR(curve.function(1.0f), end, 1e-6f) << name;
        // Every InOut curve is symmetric about its midpoint, so at t = 0.5 it gives 0.5.
        if (name.compare(0, 5, "InOut") == 0) {
            EXPECT_NEAR(curve.function(0.5f), 0.5f, 1e-6f) << name;
        }
    }
}

// Hand-worked from the formulas: InOutCubic(0.75) is 4 * (-0.25)^3 + 1 = 0.9375, OutQuint(0.5) is
// (-0.5)^5 + 1 = 0.96875, InExpo(0.5) is (2^4 - 1) / 255, and OutCirc(0.25) and InCirc(0.75) both
// come to a square root of 0.25.
TEST(Ease, KnownValues) {
    struct Case {
        const char* name;
        float actual, expected;
    } cases[] = {
        {"InQuad(-3)", Ease::InQuad(-3), 0},
        {"InQuad(7)", Ease::InQuad(7), 1},
        {"InSine(0.5)", Ease::InSine(0.5f), (float)std::sin(0.78539815)},
        {"OutSine(0.5)", Ease::OutSine(0.5f), 0.29289323f},
        {"InExpo(0.5)", Ease::InExpo(0.5f), 15.0f / 255.0f},
        {"OutCirc(0.25)", Ease::OutCirc(0.25f), 0.5f},
        {"InCirc(0.75)", Ease::InCirc(0.75f), 0.5f},
        {"InOutCubic(0.75)", Ease::InOutCubic(0.75f), 0.9375f},
        {"InOutCubic(1)", Ease::InOutCubic(1), 1},
        {"OutQuint(0)", Ease::OutQuint(0), 0},
        {"OutQuint(0.5)", Ease::OutQuint(0.5f), 0.96875f},
        {"InOutBack(0.25)", Ease::InOutBack(0.25f), -0.09375f},
        {"Triangle(0.5)", Ease::Triangle(0.5f), 1},
        {"Triangle(1)", Ease::Triangle(1), 0},
        {"OutExpo(1)", Ease::OutExpo(1), 0.99609375f},
        {"InOutExpo(1)", Ease::InOutExpo(1), 0.998046875f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.actual, c.expected) << c.name;
}

TEST(Ease, InOutElasticStepsAtItsSeams) {
    // Just below 0.45 the first formula holds, from 0.45 the middle one.
    float below = std::nextafter(0.45f, 0.0f);
    // 28.2743338905 and 12.566370618 are 9 and 4 times the 3.1415926545 used in the Curves
    // formulas, written out as products.
    EXPECT_EQ(Ease::InOutElastic(below), (float)(8 * pow((double)below, 4) * sin(28.2743338905 * below)));
    EXPECT_EQ(Ease::InOutElastic(0.46f), (float)(0.5 + 0.75 * sin(12.566370618 * (double)0.46f)));
    // At exactly 0.55 the test t < 0.55 fails, so the last formula applies.
    EXPECT_EQ(Ease::InOutElastic(0.55f), (float)(1 - 8 * pow((double)0.55f - 1, 4) * sin(28.2743338905 * 0.55f)));
}

}  // namespace
