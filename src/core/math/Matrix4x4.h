// 4x4 single-precision matrices in column-major order: Values[4c + r] is row
// r, column c, points are column vectors (M times v), and a translation sits
// in Values[12..14]. Every operation reads its sources before writing, so an
// output may be one of the inputs.
#ifndef QUERN_CORE_MATH_MATRIX4X4_H
#define QUERN_CORE_MATH_MATRIX4X4_H

#include "Prelude.h"

class Matrix4x4 {
public:
    float Values[16];

    // A new identity matrix from the global allocator; the caller deletes it.
    static Matrix4x4* Create();
    static void Identity(Matrix4x4* m);
    // Right-handed projection to clip space -1..1; fov in radians.
    static void Perspective(Matrix4x4* m, float fov, float aspect, float near, float far);
    static void Ortho(Matrix4x4* m, float left, float right, float bottom, float top, float near, float far);
    static void Copy(Matrix4x4* dst, Matrix4x4* src);
    // True when both are null or both hold the same 64 bytes (so 0.0 and
    // -0.0 differ).
    static bool Equals(Matrix4x4* a, Matrix4x4* b);
    // out = a times b.
    static void Multiply(Matrix4x4* out, Matrix4x4* a, Matrix4x4* b);
    // Transforms the four floats of v in place: v = m times v.
    static void Multiply(Matrix4x4* m, float* v);
    // out = m times a translation, scale or rotation.
    static void Translate(Matrix4x4* out, Matrix4x4* m, float x, float y, float z);
    static void Scale(Matrix4x4* out, Matrix4x4* m, float x, float y, float z);
    // Right-hand rotation by angle radians about (x, y, z); an axis shorter
    // than 1e-6 leaves out untouched.
    static void Rotate(Matrix4x4* out, Matrix4x4* m, float angle, float x, float y, float z);
    static void IdentityScale(Matrix4x4* m, float x, float y, float z);
    static void IdentityRotationX(Matrix4x4* m, float angle);
    static void IdentityRotationY(Matrix4x4* m, float angle);
    static void IdentityRotationZ(Matrix4x4* m, float angle);
    static void IdentityRotationXYZ(Matrix4x4* m, float x, float y, float z);
    static void Transpose(Matrix4x4* m);
    // View matrix of an eye looking at the centre; the identity when they
    // coincide.
    static void LookAt(Matrix4x4* m, float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                       float centerZ, float upX, float upY, float upZ);
    // dst = the inverse of src, or all zeros when src is singular or its
    // determinant is not finite.
    static void Invert(Matrix4x4* dst, Matrix4x4* src);
    // Logs the elements in storage order at INFO level.
    static void Print(Matrix4x4* m);
};

#endif
