/*
 * Tests Vector's 16.16 fixed-point arithmetic on 64-bit components against a 128-bit reference
 * that divides each product by 65536 and truncates toward zero. Random inputs are kept small so
 * that the reference stays exact. Hand-picked cases pin down truncation, zero-length inputs,
 * matrix transforms, plane intersection and wraparound at the extremes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <random>

#include "core/math/Matrix4x4.h"
#include "core/math/Vector.h"

namespace {

// ---- reference arithmetic -------------------------------------------------------
// Exact 128-bit products divided with C++'s truncating division; the inputs
// are chosen so that no 64-bit product wraps.

using Wide = __int128;

// Worked example: Fixed(1.5)·Fixed(-2.25) = 98304·-147456/65536 = -221184, which is exactly
// Fixed(-3.375).
int64_t RefMul(int64_t a, int64_t b) {
    return (int64_t)((Wide)a * b / 65536);
}

int64_t RefDot(const Vector4& a, const Vector4& b) {
    return RefMul(a.X, b.X) + RefMul(a.Y, b.Y) + RefMul(a.Z, b.Z) + RefMul(a.W, b.W);
}

// Each square is shifted down 16 bits before summing, as in a fixed-point dot of v with itself.
// The square root is then taken in double and truncated. For (3,4,0,0) in 16.16 the sum is
// 25·65536, which gives 5·65536.
int64_t RefLength(const Vector4& v) {
    Wide sum = 0;
    for (int64_t c : {v.X, v.Y, v.Z, v.W})
        sum += ((Wide)c * c) >> 16;
    return (int64_t)(std::sqrt((double)sum / 65536.0) * 65536.0);
}

const double One = 65536.0;

// The cast truncates toward zero, so Fixed(-0.6) is -39321 and not -39322.
int64_t Fixed(double value) {
    return (int64_t)(value * One);
}

// Components up to +-2^20 (16 in 16.16): every product fits in 41 bits.
Vector4 RandomVector(std::mt19937_64& random) {
    std::uniform_int_distribution<int64_t> component(-(1 << 20), 1 << 20);
    return {component(random), component(random), component(random), component(random)};
}

// Each lane is compared separately, so a failure names the lane that differs.
void ExpectVector(const Vector4& actual, const Vector4& expected) {
    EXPECT_EQ(actual.X, expected.X);
    EXPECT_EQ(actual.Y, expected.Y);
    EXPECT_EQ(actual.Z, expected.Z);
    EXPECT_EQ(actual.W, expected.W);
}

// Each case multiplies component by scalar and divides by 65536, truncating toward zero. For
// example, -1·32768 is -0.5 units and becomes 0, where flooring would give -1. Likewise -3·32768
// is -1.5 units and becomes -1. X and Z carry the same component to show that every lane is
// treated alike.
TEST(Vector, ProductsTruncateTowardZero) {
    struct Case {
        int64_t component, scalar, expected;
    } cases[] = {
        {-1, 65536, -1}, {-1, 32768, 0},      {1, 32768, 0},        {-3, 32768, -1},
        {3, 32768, 1},   {-65536, 1, -1},     {-65535, 1, 0},       {Fixed(1.5), Fixed(-2.25), Fixed(-3.375)},
        {-5, -13107, 0}, {Fixed(-0.5), Fixed(0.5), Fixed(-0.25)}, {INT64_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        Vector4 v = Vector::Multiply(Vector4{c.component, 0, c.component, 0}, c.scalar);
        EXPECT_EQ(v.X, c.expected) << c.component << " * " << c.scalar;
        EXPECT_EQ(v.Z, c.expected) << c.component << " * " << c.scalar;
    }
}

// The fixed seed replays the same 2000 cases on every run. DistanceToPlane must equal the
// difference of two dots with the same normal. Interpolate must equal a + (b − a)·t for t in
// 0..65536. The 3- and 2-component overloads must agree with the 4-component one lane for lane.
TEST(Vector, OperationsMatchTheWideReference) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 2000; i++) {
        Vector4 a = RandomVector(random), b = RandomVector(random);
        int64_t s = RandomVector(random).X;
        ExpectVector(Vector::Add(a, b), {a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W + b.W});
        ExpectVector(Vector::Subtract(a, b), {a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W - b.W});
        ExpectVector(Vector::Multiply(a, s), {RefMul(a.X, s), RefMul(a.Y, s), RefMul(a.Z, s), RefMul(a.W, s)});
        ASSERT_EQ(Vector::DotProduct(a, b), RefDot(a, b));
        ASSERT_EQ(Vector::Length(a), RefLength(a));
        ASSERT_EQ(Vector::DistanceToPlane(a, b, {s, a.Y, b.Z, 7}), RefDot(a, {s, a.Y, b.Z, 7}) - RefDot(b, {s, a.Y, b.Z, 7}));

        int64_t t = std::uniform_int_distribution<int64_t>(0, 65536)(random);
        Vector4 lerp = Vector::Interpolate(a, b, t);
        ExpectVector(lerp, {a.X + RefMul(b.X - a.X, t), a.Y + RefMul(b.Y - a.Y, t), a.Z + RefMul(b.Z - a.Z, t),
                            a.W + RefMul(b.W - a.W, t)});
        Vector3 lerp3 = Vector::Interpolate(Vector3{a.X, a.Y, a.Z}, Vector3{b.X, b.Y, b.Z}, t);
        Vector2 lerp2 = Vector::Interpolate(Vector2{a.X, a.Y}, Vector2{b.X, b.Y}, t);
        ASSERT_TRUE(lerp3.X == lerp.X && lerp3.Y == lerp.Y && lerp3.Z == lerp.Z);
        ASSERT_TRUE(lerp2.X == lerp.X && lerp2.Y == lerp.Y);

        // Normalize is checked only where the reference length is nonzero. Each component is
        // shifted up 16 bits before dividing by the length, so the quotient is again 16.16,
        // truncated.
        int64_t length = RefLength(a);
        if (length != 0) {
            Vector4 n = Vector::Normalize(a);
            ExpectVector(n, {(int64_t)(((Wide)a.X << 16) / length), (int64_t)(((Wide)a.Y << 16) / length),
                             (int64_t)(((Wide)a.Z << 16) / length), (int64_t)(((Wide)a.W << 16) / length)});
        }
    }
}

TEST(Vector, InterpolationReachesItsEnds) {
    // At t = 0 the result must be exactly a, and at t = 65536 (1.0) exactly b, including the raw
    // components 5, -9, -7 and 11.
    Vector4 a = {Fixed(-3), 5, Fixed(2.5), -7}, b = {Fixed(4), -9, Fixed(-1), 11};
    ExpectVector(Vector::Interpolate(a, b, 0), a);
    ExpectVector(Vector::Interpolate(a, b, 65536), b);
}

// Length covers W as well, so (0,0,0,1) has length 1, and a zero vector normalizes to zero.
// (-3,0,4) has length 5: -3/5 truncates to -39321, and 4/5·65536 = 52428.8 truncates to 52428,
// which is why that lane is written raw.
TEST(Vector, LengthAndNormalizeCountW) {
    EXPECT_EQ(Vector::Length({Fixed(3), Fixed(4), 0, 0}), Fixed(5));
    EXPECT_EQ(Vector::Length({0, 0, 0, Fixed(1)}), Fixed(1));
    EXPECT_EQ(Vector::Length({0, 0, 0, 0}), 0);
    ExpectVector(Vector::Normalize({0, 0, 0, 0}), {0, 0, 0, 0});
    ExpectVector(Vector::Normalize({Fixed(-3), 0, Fixed(4), 0}), {Fixed(-0.6), 0, 52428, 0});
    ExpectVector(Vector::Normalize({0, 0, 0, Fixed(-2)}), {0, 0, 0, Fixed(-1)});
}

// Float elements become 16.16 before use. Column 3 is added as a translation, and row 3 (all 99)
// does not affect a Vector3. Worked: X = 2·1 + 0.5·2 + 0·(−4) + 3 = 6.
TEST(Vector, MatrixTransformReadsRowsAndTruncatesElements) {
    // Row i, column j at Values[4i + j]; the translation in column 3.
    Matrix4x4 m = {{2.0f, 0.5f, 0, 3.0f, 0, -1.0f, 0.25f, -1.5f, 1.0f, 0, 1.0f, 0.5f, 99.0f, 99.0f, 99.0f, 99.0f}};
    Vector3 p = Vector::Multiply(Vector3{Fixed(1), Fixed(2), Fixed(-4)}, &m);
    EXPECT_EQ(p.X, Fixed(2 + 1 + 3));
    EXPECT_EQ(p.Y, Fixed(-2 - 1 - 1.5));
    EXPECT_EQ(p.Z, Fixed(1 - 4 + 0.5));

    // 1/3 becomes 21845 before any product; the negative product truncates
    // toward zero.
    Matrix4x4 third = {{1.0f / 3.0f, 0, 0, 0, 0, 0, 0, -1e-5f, 0, 0, 0, 0, 0, 0, 0, 0}};
    Vector3 q = Vector::Multiply(Vector3{-5, 0, 0}, &third);
    EXPECT_EQ(q.X, -1);  // -5 * 21845 / 65536 = -1.67
    EXPECT_EQ(q.Y, 0);   // -1e-5 * 65536 = -0.65 truncates to 0
}

// IntersectWithPlane(p, n, a, b) gives, in 16.16, the fraction along a→b where the plane through p
// with normal n is met. Going from y = -1 to y = 3 crosses y = 0 a quarter of the way, which is
// 16384. A segment parallel to the plane, or a zero normal, yields 0.
TEST(Vector, SegmentMeetsPlane) {
    Vector4 origin = {0, 0, 0, 0};
    Vector4 up = {0, Fixed(1), 0, 0};
    EXPECT_EQ(Vector::IntersectWithPlane(origin, up, {0, Fixed(-1), 0, 0}, {0, Fixed(3), 0, 0}), 16384);
    // The normal's length does not matter.
    EXPECT_EQ(Vector::IntersectWithPlane(origin, {0, Fixed(8), 0, 0}, {0, Fixed(-1), 0, 0}, {0, Fixed(3), 0, 0}),
              16384);
    EXPECT_EQ(Vector::IntersectWithPlane(origin, up, {0, Fixed(2), 0, 0}, {Fixed(5), Fixed(2), 0, 0}), 0);
    EXPECT_EQ(Vector::IntersectWithPlane(origin, {0, 0, 0, 0}, {0, Fixed(-1), 0, 0}, {0, Fixed(3), 0, 0}), 0);
    // Negative fractions truncate toward zero: -1/3 of the way.
    EXPECT_EQ(Vector::IntersectWithPlane(origin, up, {0, Fixed(1), 0, 0}, {0, Fixed(4), 0, 0}), -21845);
    // DistanceToPlane is dot(p, n) − dot(q, n) with n not normalized: 5·2 − 1·2 = 8, so the result
    // scales with the normal's length.
    EXPECT_EQ(Vector::DistanceToPlane({0, Fixed(5), 0, 0}, {0, Fixed(1), 0, 0}, {0, Fixed(2), 0, 0}), Fixed(8));
}

// In the Multiply check the expected value is written -2 / 65536, which is 0 in integer
// arithmetic. INT64_MAX·2 wraps to -2, and the division then truncates to 0.
TEST(Vector, ExtremeInputsWrapInsteadOfTrapping) {
    // The quotient of the minimum by -1 does not fit; it must not trap.
    Vector4 p = {0, INT64_MIN >> 16, 0, 0};
    Vector4 n = {0, 65536, 0, 0};
    Vector4 a = {0, 0, 0, 0}, b = {0, -1, 0, 0};
    EXPECT_EQ(Vector::IntersectWithPlane(p, n, a, b), INT64_MIN);
    // A 64-bit product that wraps follows two's-complement arithmetic.
    EXPECT_EQ(Vector::Multiply(Vector4{INT64_MAX, 0, 0, 0}, 2).X, -2 / 65536);
}

}  // namespace
