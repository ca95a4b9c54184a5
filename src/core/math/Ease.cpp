/*
 * Maps a progress value to an eased value through stateless curves. Each public curve first passes
 * t through Progress, which clamps it into 0..1 and widens it to double. It then evaluates its
 * formula in double and narrows the result to float once. The InOut curves use a separate formula
 * for each half (InOutElastic uses three bands), and the Expo and Bounce curves build their
 * envelopes with the Pow2 helper.
 */
#include "Prelude.h"

#include "core/math/Ease.h"

#include <cmath>

#include "core/math/Math.h"

// Every curve works in double precision on the clamped progress and rounds
// once on return. The constants are the curves' own, not exact multiples of
// pi.

namespace {

// Clamp turns NaN into 0 and any t outside 0..1 into the nearer end; widening the float to double
// is exact.
double Progress(float t) {
    return Math::Clamp(t, 0.0f, 1.0f);
}

// 2 raised to x, computed by exp2.
double Pow2(double x) {
    return exp2(x);
}

}  // namespace

// ---- sine -------------------------------------------------------------------

float Ease::InSine(float t) {
    return (float)sin(1.5707963 * Progress(t));
}

float Ease::OutSine(float t) {
    return (float)(1.0 + sin(1.5707963 * (Progress(t) - 1.0)));
}

float Ease::InOutSine(float t) {
    return (float)(0.5 * (1.0 + sin(3.1415926 * (Progress(t) - 0.5))));
}

// ---- polynomials --------------------------------------------------------------

float Ease::InQuad(float t) {
    double p = Progress(t);
    return (float)(p * p);
}

float Ease::OutQuad(float t) {
    double p = Progress(t);
    // The mirror of InQuad, 1 - (1 - p)^2 expanded: p = 0.25 gives 0.25 * 1.75 = 0.4375.
    return (float)(p * (2.0 - p));
}

float Ease::InOutQuad(float t) {
    double p = Progress(t);
    // The halves meet at p = 0.5: 2 * 0.25 = 0.5 and 0.5 * 3 - 1 = 0.5.
    return (float)(p < 0.5 ? 2.0 * p * p : p * (4.0 - 2.0 * p) - 1.0);
}

float Ease::InCubic(float t) {
    double p = Progress(t);
    return (float)(p * p * p);
}

float Ease::OutCubic(float t) {
    double q = Progress(t) - 1.0;
    return (float)(q * q * q + 1.0);
}

float Ease::InOutCubic(float t) {
    double p = Progress(t), q = p - 1.0;
    return (float)(p < 0.5 ? 4.0 * p * p * p : 4.0 * q * q * q + 1.0);
}

float Ease::InQuart(float t) {
    double p = Progress(t);
    return (float)(p * p * p * p);
}

float Ease::OutQuart(float t) {
    double q = Progress(t) - 1.0;
    return (float)(1.0 - q * q * q * q);
}

float Ease::InOutQuart(float t) {
    double p = Progress(t), q = p - 1.0;
    return (float)(p < 0.5 ? 8.0 * p * p * p * p : 1.0 - 8.0 * q * q * q * q);
}

float Ease::InQuint(float t) {
    double p = Progress(t);
    return (float)(p * p * p * p * p);
}

float Ease::OutQuint(float t) {
    double q = Progress(t) - 1.0;
    return (float)(q * q * q * q * q + 1.0);
}

float Ease::InOutQuint(float t) {
    // Here q is 1 - p, not p - 1 as in the cubic and quartic, hence the minus sign: at p = 0.5
    // this gives 1 - 16 / 32 = 0.5.
    double p = Progress(t), q = 1.0 - p;
    return (float)(p < 0.5 ? 16.0 * p * p * p * p * p : 1.0 - 16.0 * q * q * q * q * q);
}

// ---- exponential and circular ---------------------------------------------------

float Ease::InExpo(float t) {
    // Dividing by 255 = 2^8 - 1 maps p = 0 to 0 and p = 1 to 1.
    return (float)((Pow2(8.0 * Progress(t)) - 1.0) / 255.0);
}

float Ease::OutExpo(float t) {
    return (float)(1.0 - Pow2(-8.0 * Progress(t)));
}

float Ease::InOutExpo(float t) {
    double p = Progress(t);
    if (p < 0.5)
        return (float)((Pow2(16.0 * p) - 1.0) / 510.0);
    // The first half nears (256 - 1) / 510 = 0.5 as p nears 0.5, and this half starts at 1 - 0.5 =
    // 0.5.
    return (float)(1.0 - 0.5 * Pow2(-16.0 * (p - 0.5)));
}

float Ease::InCirc(float t) {
    return (float)(1.0 - sqrt(1.0 - Progress(t)));
}

float Ease::OutCirc(float t) {
    // p = 0.25 gives 0.5.
    return (float)sqrt(Progress(t));
}

float Ease::InOutCirc(float t) {
    double p = Progress(t);
    if (p < 0.5)
        return (float)(0.5 * (1.0 - sqrt(1.0 - 2.0 * p)));
    return (float)(0.5 * (1.0 + sqrt(2.0 * p - 1.0)));
}

// ---- overshooting -----------------------------------------------------------------

float Ease::InBack(float t) {
    double p = Progress(t);
    // Dips below 0 before climbing: p = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088, while
    // p = 1 gives 1.
    return (float)(p * p * (2.70158 * p - 1.70158));
}

float Ease::OutBack(float t) {
    double q = Progress(t) - 1.0;
    return (float)(1.0 + q * q * (2.70158 * q + 1.70158));
}

float Ease::InOutBack(float t) {
    double p = Progress(t), q = p - 1.0;
    if (p < 0.5)
        return (float)(2.0 * p * p * (7.0 * p - 2.5));
    // With q = p - 1, both formulas give 0.5 at p = 0.5: 2 * 0.25 * (3.5 - 2.5) and 1 + 2 * 0.25 *
    // (-3.5 + 2.5).
    return (float)(1.0 + 2.0 * q * q * (7.0 * q + 2.5));
}

float Ease::InElastic(float t) {
    double p = Progress(t);
    return (float)(p * p * p * p * sin(14.13716694525 * p));
}

float Ease::OutElastic(float t) {
    double p = Progress(t), q = p - 1.0;
    return (float)(1.0 - q * q * q * q * cos(14.13716694525 * p));
}

float Ease::InOutElastic(float t) {
    double p = Progress(t), q = p - 1.0;
    // The outer bands scale a sine by 8p^4 and 8q^4, which is about 0.328 at p = 0.45.
    if (p < 0.45)
        return (float)(8.0 * p * p * p * p * sin(28.2743338905 * p));
    if (p < 0.55)
        return (float)(0.5 + 0.75 * sin(12.566370618 * p));
    return (float)(1.0 - 8.0 * q * q * q * q * sin(28.2743338905 * p));
}

float Ease::InBounce(float t) {
    double p = Progress(t);
    // The 2^(6(p - 1)) envelope grows from 1/64 at p = 0 to 1 at p = 1, and fabs keeps every
    // bounce non-negative; p = 0 gives 0.
    return (float)(Pow2(6.0 * (p - 1.0)) * fabs(sin(10.99557429075 * p)));
}

float Ease::OutBounce(float t) {
    double p = Progress(t);
    // At p = 0 the envelope and the cosine are both 1, so the curve starts at 0.
    return (float)(1.0 - Pow2(-6.0 * p) * fabs(cos(10.99557429075 * p)));
}

float Ease::InOutBounce(float t) {
    double p = Progress(t);
    if (p < 0.5)
        return (float)(8.0 * Pow2(8.0 * (p - 1.0)) * fabs(sin(21.9911485815 * p)));
    return (float)(1.0 - 8.0 * Pow2(-8.0 * p) * fabs(sin(21.9911485815 * p)));
}

float Ease::Triangle(float t) {
    double p = Progress(t);
    // p = 0.25 and p = 0.75 both give 0.5.
    return (float)(p < 0.5 ? 2.0 * p : 2.0 * (1.0 - p));
}
