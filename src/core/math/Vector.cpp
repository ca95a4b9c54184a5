/*
 * Carries out 16.16 fixed-point vector arithmetic on 64-bit components. Sums, differences and raw
 * products pass through unsigned casts so that overflow wraps, and FixedMul then divides the
 * product by 65536. Normalize and IntersectWithPlane build on Length and DotProduct. The matrix
 * transform first turns the float matrix entries into 16.16.
 */
#include "Prelude.h"

#include "core/math/Vector.h"

#include <cmath>
#include <initializer_list>

#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"

namespace {

// Wrapping 64-bit arithmetic: overflow is defined to wrap, as the unsigned
// operations do.
int64_t Add64(int64_t a, int64_t b) {
    return (int64_t)((uint64_t)a + (uint64_t)b);
}

int64_t Sub64(int64_t a, int64_t b) {
    return (int64_t)((uint64_t)a - (uint64_t)b);
}

int64_t Mul64(int64_t a, int64_t b) {
    return (int64_t)((uint64_t)a * (uint64_t)b);
}

int64_t ShiftLeft16(int64_t a) {
    return (int64_t)((uint64_t)a << 16);
}

// Signed division truncating toward zero; the one quotient that does not fit
// (the minimum over -1) wraps instead of trapping.
int64_t Divide(int64_t a, int64_t b) {
    if (b == -1)
        return Sub64(0, a);
    return a / b;
}

// The 16.16 product rule.
int64_t FixedMul(int64_t a, int64_t b) {
    // 1.5 times 2.0 is 98304 * 131072 / 65536 = 196608, which is 3.0.
    return Mul64(a, b) / 65536;
}

int64_t FixedLerp(int64_t a, int64_t b, int64_t t) {
    // t = 0 gives a and t = 32768 gives the midpoint.
    return Add64(a, FixedMul(Sub64(b, a), t));
}

}  // namespace

Vector4 Vector::Add(Vector4 a, Vector4 b) {
    return {Add64(a.X, b.X), Add64(a.Y, b.Y), Add64(a.Z, b.Z), Add64(a.W, b.W)};
}

Vector4 Vector::Subtract(Vector4 a, Vector4 b) {
    return {Sub64(a.X, b.X), Sub64(a.Y, b.Y), Sub64(a.Z, b.Z), Sub64(a.W, b.W)};
}

Vector4 Vector::Multiply(Vector4 v, int64_t s) {
    return {FixedMul(v.X, s), FixedMul(v.Y, s), FixedMul(v.Z, s), FixedMul(v.W, s)};
}

Vector3 Vector::Multiply(Vector3 v, Matrix4x4* m) {
    int64_t M[12];
    for (int k = 0; k < 12; k++)
        M[k] = Math::ToInt64(m->Values[k] * 65536.0);
    int64_t out[3];
    for (int i = 0; i < 3; i++) {
        const int64_t* row = M + 4 * i;
        // row[3] is added without multiplying, as for an implicit w of 1, so it acts as the
        // translation.
        out[i] = Add64(Add64(FixedMul(v.X, row[0]), FixedMul(v.Y, row[1])), Add64(FixedMul(v.Z, row[2]), row[3]));
    }
    return {out[0], out[1], out[2]};
}

Vector2 Vector::Interpolate(Vector2 a, Vector2 b, int64_t t) {
    return {FixedLerp(a.X, b.X, t), FixedLerp(a.Y, b.Y, t)};
}

Vector3 Vector::Interpolate(Vector3 a, Vector3 b, int64_t t) {
    return {FixedLerp(a.X, b.X, t), FixedLerp(a.Y, b.Y, t), FixedLerp(a.Z, b.Z, t)};
}

Vector4 Vector::Interpolate(Vector4 a, Vector4 b, int64_t t) {
    return {FixedLerp(a.X, b.X, t), FixedLerp(a.Y, b.Y, t), FixedLerp(a.Z, b.Z, t), FixedLerp(a.W, b.W, t)};
}

int64_t Vector::DotProduct(Vector4 a, Vector4 b) {
    int64_t sum = Add64(FixedMul(a.X, b.X), FixedMul(a.Y, b.Y));
    return Add64(sum, Add64(FixedMul(a.Z, b.Z), FixedMul(a.W, b.W)));
}

int64_t Vector::Length(Vector4 v) {
    // Squares are shifted, not divided: they are never negative unless they
    // wrapped.
    int64_t sum = 0;
    for (int64_t c : {v.X, v.Y, v.Z, v.W})
        sum = Add64(sum, Mul64(c, c) >> 16);
    // This takes the square root in real units and converts back. For (3.0, 4.0, 0, 0) the sum is
    // 25.0, giving 327680, which is 5.0.
    return Math::ToInt64(sqrt(sum * (1.0 / 65536.0)) * 65536.0);
}

Vector4 Vector::Normalize(Vector4 v) {
    int64_t length = Length(v);
    if (length == 0)
        return {0, 0, 0, 0};
    // For x = 3.0 and length 5.0, (196608 << 16) / 327680 = 39321, about 0.6.
    return {Divide(ShiftLeft16(v.X), length), Divide(ShiftLeft16(v.Y), length), Divide(ShiftLeft16(v.Z), length),
            Divide(ShiftLeft16(v.W), length)};
}

int64_t Vector::IntersectWithPlane(Vector4 p, Vector4 n, Vector4 a, Vector4 b) {
    Vector4 normal = Normalize(n);
    int64_t dp = DotProduct(p, normal);
    int64_t da = DotProduct(a, normal);
    int64_t db = DotProduct(b, normal);
    int64_t span = Sub64(db, da);
    if (span == 0)
        return 0;
    // This is (dp - da) / (db - da): 0 at a and 65536 at b. With da 0, db 2.0 and dp 1.0 it gives
    // 32768.
    return Divide(ShiftLeft16(Sub64(dp, da)), span);
}

int64_t Vector::DistanceToPlane(Vector4 q, Vector4 p, Vector4 n) {
    return Sub64(DotProduct(q, n), DotProduct(p, n));
}
