// Vectors of signed 64-bit 16.16 fixed-point components (65536 is 1.0) and
// their arithmetic. The product of two components is their wrapping 64-bit
// product divided by 65536, truncated toward zero, so -1 times 1 gives 0.
#ifndef QUERN_CORE_MATH_VECTOR_H
#define QUERN_CORE_MATH_VECTOR_H

#include "Prelude.h"

class Matrix4x4;

struct Vector2 {
    int64_t X, Y;
};

struct Vector3 {
    int64_t X, Y, Z;
};

struct Vector4 {
    int64_t X, Y, Z, W;
};

class Vector {
public:
    static Vector4 Add(Vector4 a, Vector4 b);
    static Vector4 Subtract(Vector4 a, Vector4 b);
    // Each component times the 16.16 scalar s.
    static Vector4 Multiply(Vector4 v, int64_t s);
    // The affine transform of v by m converted to 16.16, reading
    // m->Values[4i + j] as row i, column j (transposed from Matrix4x4's own
    // layout); Values[12..15] are not read.
    static Vector3 Multiply(Vector3 v, Matrix4x4* m);
    // a + (b - a) times t per component; t = 65536 gives b.
    static Vector2 Interpolate(Vector2 a, Vector2 b, int64_t t);
    static Vector3 Interpolate(Vector3 a, Vector3 b, int64_t t);
    static Vector4 Interpolate(Vector4 a, Vector4 b, int64_t t);
    // Sum of the four component products, w included.
    static int64_t DotProduct(Vector4 a, Vector4 b);
    // Length over all four components.
    static int64_t Length(Vector4 v);
    // v at unit length; the zero vector for a zero length.
    static Vector4 Normalize(Vector4 v);
    // 16.16 fraction of the way from a to b at which the segment meets the
    // plane through p with normal n; 0 when the segment runs parallel to it.
    static int64_t IntersectWithPlane(Vector4 p, Vector4 n, Vector4 a, Vector4 b);
    // dot(q, n) - dot(p, n): positive on the side n points to; n is taken as
    // it is, not normalised.
    static int64_t DistanceToPlane(Vector4 q, Vector4 p, Vector4 n);
};

#endif
