/*
 * Fills and combines the column-major float matrices declared in Matrix4x4.h. The builders from
 * Identity to LookAt each overwrite the whole of their target, so its earlier contents never
 * matter. The combining functions compute into local arrays before copying out. Translate and
 * Rotate skip copying the columns they leave alone when the output is the input. Invert works in
 * double through a cofactor expansion and writes zeros when no inverse exists.
 */
#include "Prelude.h"

#include "core/math/Matrix4x4.h"

#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/math/Math.h"

namespace {

// For IEEE floats all-zero bytes are 0.0f, so a single memset clears all sixteen elements.
void SetZero(Matrix4x4* m) {
    memset(m->Values, 0, sizeof(m->Values));
}

float Dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Scales v to unit length; a zero vector stays zero.
void NormalizeOrKeepZero(float* v) {
    // Only an exact zero is skipped; a very short but non-zero vector is still divided and grows
    // to unit length.
    float length = Math::Hypot(v[0], v[1], v[2]);
    if (length == 0.0f)
        return;
    for (int i = 0; i < 3; i++)
        v[i] /= length;
}

}  // namespace

// ---- construction -----------------------------------------------------------

Matrix4x4* Matrix4x4::Create() {
    // The new array is uninitialised, so Identity must run before the pointer is handed out.
    Matrix4x4* m = new Matrix4x4;
    Identity(m);
    return m;
}

void Matrix4x4::Identity(Matrix4x4* m) {
    SetZero(m);
    // Diagonal element r == c sits at 4c + r, which gives indices 0, 5, 10 and 15.
    m->Values[0] = m->Values[5] = m->Values[10] = m->Values[15] = 1.0f;
}

void Matrix4x4::Perspective(Matrix4x4* m, float fov, float aspect, float near, float far) {
    // f is cot(fov / 2), computed through double tan: a fov of pi/2 gives f = 1, so x is only
    // divided by aspect.
    float f = (float)(1.0 / tan(fov * 0.5));
    SetZero(m);
    m->Values[0] = f / aspect;
    m->Values[5] = f;
    // With near 1 and far 3, Values[10] is -2 and Values[14] is -3. Eye z = -1 gives clip z -1
    // over w 1, which is -1; z = -3 gives 3 over w 3, which is +1. Values[11] puts -z into w.
    m->Values[10] = (near + far) / (near - far);
    m->Values[11] = -1.0f;
    m->Values[14] = 2.0f * far * near / (near - far);
}

void Matrix4x4::Ortho(Matrix4x4* m, float left, float right, float bottom, float top, float near, float far) {
    SetZero(m);
    // This maps left to -1 and right to +1. With left 0 and right 4, the scale is 0.5 and the
    // offset at Values[12] is -1, so x = 4 gives 1.
    m->Values[0] = 2.0f / (right - left);
    m->Values[5] = 2.0f / (top - bottom);
    m->Values[10] = 2.0f / (near - far);
    m->Values[12] = (left + right) / (left - right);
    m->Values[13] = (bottom + top) / (bottom - top);
    m->Values[14] = (near + far) / (near - far);
    m->Values[15] = 1.0f;
}

void Matrix4x4::IdentityScale(Matrix4x4* m, float x, float y, float z) {
    SetZero(m);
    m->Values[0] = x;
    m->Values[5] = y;
    m->Values[10] = z;
    m->Values[15] = 1.0f;
}

void Matrix4x4::IdentityRotationX(Matrix4x4* m, float angle) {
    float s = Math::Sin(angle), c = Math::Cos(angle);
    Identity(m);
    // Column 1 becomes (0, c, s): at angle pi/2 the y axis turns onto +z.
    m->Values[5] = c;
    m->Values[6] = s;
    m->Values[9] = -s;
    m->Values[10] = c;
}

void Matrix4x4::IdentityRotationY(Matrix4x4* m, float angle) {
    float s = Math::Sin(angle), c = Math::Cos(angle);
    Identity(m);
    m->Values[0] = c;
    // Column 0 becomes (c, 0, s) and column 2 becomes (-s, 0, c), so at pi/2 the x axis goes to
    // +z.
    m->Values[2] = s;
    m->Values[8] = -s;
    m->Values[10] = c;
}

void Matrix4x4::IdentityRotationZ(Matrix4x4* m, float angle) {
    float s = Math::Sin(angle), c = Math::Cos(angle);
    Identity(m);
    m->Values[0] = c;
    // Column 0 becomes (c, s, 0): at pi/2 the x axis turns onto +y.
    m->Values[1] = s;
    m->Values[4] = -s;
    m->Values[5] = c;
}

void Matrix4x4::IdentityRotationXYZ(Matrix4x4* m, float x, float y, float z) {
    float sx = Math::Sin(x), cx = Math::Cos(x);
    float sy = Math::Sin(y), cy = Math::Cos(y);
    float sz = Math::Sin(z), cz = Math::Cos(z);
    SetZero(m);
    // The combined rotation is written out directly rather than multiplied from three matrices.
    // Indices 3, 7, 11 and 12 to 14 stay zero, so there is no translation. With all angles zero
    // these formulas give the identity.
    m->Values[0] = cy * cz + sx * sy * sz;
    m->Values[1] = -cx * sz;
    m->Values[2] = sx * cy * sz - sy * cz;
    m->Values[4] = cy * sz - sx * sy * cz;
    m->Values[5] = cx * cz;
    m->Values[6] = -(sy * sz + sx * cy * cz);
    m->Values[8] = cx * sy;
    m->Values[9] = sx;
    m->Values[10] = cx * cy;
    m->Values[15] = 1.0f;
}

void Matrix4x4::LookAt(Matrix4x4* m, float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                       float centerZ, float upX, float upY, float upZ) {
    // f points from the centre back to the eye, so the view looks down -z. The 1e-6 test is made
    // per component before the division by length.
    float f[3] = {eyeX - centerX, eyeY - centerY, eyeZ - centerZ};
    if (Math::Abs(f[0]) < 1e-6f && Math::Abs(f[1]) < 1e-6f && Math::Abs(f[2]) < 1e-6f) {
        Identity(m);
        return;
    }
    float length = Math::Hypot(f[0], f[1], f[2]);
    for (float& component : f)
        component /= length;

    const float up[3] = {upX, upY, upZ};
    const float eye[3] = {eyeX, eyeY, eyeZ};
    float s[3], u[3];
    // s is up cross f. An up parallel to the view gives a zero s, which stays zero, so u is zero
    // too and the matrix degenerates to zeros instead of NaNs.
    Cross(up, f, s);
    NormalizeOrKeepZero(s);
    Cross(f, s, u);
    NormalizeOrKeepZero(u);

    float* v = m->Values;
    // s, u and f become rows 0 to 2, the transpose of the camera basis, which for orthonormal axes
    // is its inverse.
    for (int i = 0; i < 3; i++) {
        v[4 * i] = s[i];
        v[4 * i + 1] = u[i];
        v[4 * i + 2] = f[i];
        v[4 * i + 3] = 0.0f;
    }
    // The translation is minus the rotated eye, so the eye lands at the origin. For eye (0,0,5),
    // centre at the origin and up (0,1,0), s is (1,0,0), u is (0,1,0), f is (0,0,1) and Values[14]
    // is -5.
    v[12] = -Dot3(eye, s);
    v[13] = -Dot3(eye, u);
    v[14] = -Dot3(eye, f);
    v[15] = 1.0f;
}

// ---- combination ------------------------------------------------------------

void Matrix4x4::Copy(Matrix4x4* dst, Matrix4x4* src) {
    memcpy(dst->Values, src->Values, sizeof(dst->Values));
}

bool Matrix4x4::Equals(Matrix4x4* a, Matrix4x4* b) {
    // Two null pointers compare equal, and one null pointer never equals a matrix.
    if (!a || !b)
        return a == b;
    return memcmp(a->Values, b->Values, sizeof(a->Values)) == 0;
}

void Matrix4x4::Multiply(Matrix4x4* out, Matrix4x4* a, Matrix4x4* b) {
    float result[16];
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a->Values[4 * k + r] * b->Values[4 * c + k];
            result[4 * c + r] = sum;
        }
    }
    memcpy(out->Values, result, sizeof(result));
}

void Matrix4x4::Multiply(Matrix4x4* m, float* v) {
    const float* e = m->Values;
    float result[4];
    for (int r = 0; r < 4; r++)
        result[r] = e[r] * v[0] + e[4 + r] * v[1] + e[8 + r] * v[2] + e[12 + r] * v[3];
    memcpy(v, result, sizeof(result));
}

void Matrix4x4::Translate(Matrix4x4* out, Matrix4x4* m, float x, float y, float z) {
    const float* e = m->Values;
    float column[4];
    for (int r = 0; r < 4; r++)
        column[r] = x * e[r] + y * e[4 + r] + z * e[8 + r] + e[12 + r];
    if (out != m)
        memcpy(out->Values, e, 12 * sizeof(float));
    memcpy(out->Values + 12, column, sizeof(column));
}

void Matrix4x4::Scale(Matrix4x4* out, Matrix4x4* m, float x, float y, float z) {
    const float factors[4] = {x, y, z, 1.0f};
    // i / 4 is the column index, so columns 0 to 2 are scaled and column 3 is kept through the
    // factor 1.
    for (int i = 0; i < 16; i++)
        out->Values[i] = factors[i / 4] * m->Values[i];
}

void Matrix4x4::Rotate(Matrix4x4* out, Matrix4x4* m, float angle, float x, float y, float z) {
    float length = Math::Hypot(x, y, z);
    if (1e-6f > length)
        return;
    x /= length;
    y /= length;
    z /= length;
    // These are the axis-angle rotation terms with t = 1 - cos. At pi/2 about z, R[1][0] is 1, so
    // x maps to y.
    float s = Math::Sin(angle), c = Math::Cos(angle), t = 1.0f - c;
    // R[i][j] is row i, column j of the rotation.
    const float R[3][3] = {
        {x * x * t + c, x * y * t - z * s, x * z * t + y * s},
        {x * y * t + z * s, y * y * t + c, y * z * t - x * s},
        {x * z * t - y * s, y * z * t + x * s, z * z * t + c},
    };
    const float* e = m->Values;
    float result[12];
    for (int j = 0; j < 3; j++) {
        for (int r = 0; r < 4; r++)
            result[4 * j + r] = e[r] * R[0][j] + e[4 + r] * R[1][j] + e[8 + r] * R[2][j];
    }
    // The rotation leaves column 3 as it was, so it is copied only when out is a different matrix.
    if (out != m)
        memcpy(out->Values + 12, e + 12, 4 * sizeof(float));
    memcpy(out->Values, result, sizeof(result));
}

void Matrix4x4::Transpose(Matrix4x4* m) {
    float* v = m->Values;
    for (int c = 0; c < 4; c++) {
        // r starts above the diagonal, so each off-diagonal pair is swapped exactly once.
        for (int r = c + 1; r < 4; r++) {
            float swap = v[4 * c + r];
            v[4 * c + r] = v[4 * r + c];
            v[4 * r + c] = swap;
        }
    }
}

// ---- inverse ----------------------------------------------------------------

namespace {

// Adjugate of a 4x4 matrix (its transposed cofactors), from the 2x2 minors
// of the upper and lower row pairs; returns the determinant.
double Adjugate(const float* e, double* adj) {
    // Element at row r, column c.
    auto at = [e](int r, int c) { return (double)e[4 * c + r]; };
    // Each s minor pairs with the c minor over the other two columns: s0 (columns 0,1) with c5
    // (2,3), s1 (0,2) with c4 (1,3), and so on.
    double s0 = at(0, 0) * at(1, 1) - at(1, 0) * at(0, 1);
    double s1 = at(0, 0) * at(1, 2) - at(1, 0) * at(0, 2);
    double s2 = at(0, 0) * at(1, 3) - at(1, 0) * at(0, 3);
    double s3 = at(0, 1) * at(1, 2) - at(1, 1) * at(0, 2);
    double s4 = at(0, 1) * at(1, 3) - at(1, 1) * at(0, 3);
    double s5 = at(0, 2) * at(1, 3) - at(1, 2) * at(0, 3);
    double c5 = at(2, 2) * at(3, 3) - at(3, 2) * at(2, 3);
    double c4 = at(2, 1) * at(3, 3) - at(3, 1) * at(2, 3);
    double c3 = at(2, 1) * at(3, 2) - at(3, 1) * at(2, 2);
    double c2 = at(2, 0) * at(3, 3) - at(3, 0) * at(2, 3);
    double c1 = at(2, 0) * at(3, 2) - at(3, 0) * at(2, 2);
    double c0 = at(2, 0) * at(3, 1) - at(3, 0) * at(2, 1);

    // Stored column-major: adj[4c + r] is row r, column c of the inverse.
    auto set = [adj](int r, int c, double value) { adj[4 * c + r] = value; };
    set(0, 0, at(1, 1) * c5 - at(1, 2) * c4 + at(1, 3) * c3);
    set(0, 1, -at(0, 1) * c5 + at(0, 2) * c4 - at(0, 3) * c3);
    set(0, 2, at(3, 1) * s5 - at(3, 2) * s4 + at(3, 3) * s3);
    set(0, 3, -at(2, 1) * s5 + at(2, 2) * s4 - at(2, 3) * s3);
    set(1, 0, -at(1, 0) * c5 + at(1, 2) * c2 - at(1, 3) * c1);
    set(1, 1, at(0, 0) * c5 - at(0, 2) * c2 + at(0, 3) * c1);
    set(1, 2, -at(3, 0) * s5 + at(3, 2) * s2 - at(3, 3) * s1);
    set(1, 3, at(2, 0) * s5 - at(2, 2) * s2 + at(2, 3) * s1);
    set(2, 0, at(1, 0) * c4 - at(1, 1) * c2 + at(1, 3) * c0);
    set(2, 1, -at(0, 0) * c4 + at(0, 1) * c2 - at(0, 3) * c0);
    set(2, 2, at(3, 0) * s4 - at(3, 1) * s2 + at(3, 3) * s0);
    set(2, 3, -at(2, 0) * s4 + at(2, 1) * s2 - at(2, 3) * s0);
    set(3, 0, -at(1, 0) * c3 + at(1, 1) * c1 - at(1, 2) * c0);
    set(3, 1, at(0, 0) * c3 - at(0, 1) * c1 + at(0, 2) * c0);
    set(3, 2, -at(3, 0) * s3 + at(3, 1) * s1 - at(3, 2) * s0);
    set(3, 3, at(2, 0) * s3 - at(2, 1) * s1 + at(2, 2) * s0);

    // This is the Laplace expansion over rows 0 and 1. For the identity only s0 and c5 are 1,
    // which gives 1.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

}  // namespace

void Matrix4x4::Invert(Matrix4x4* dst, Matrix4x4* src) {
    double adj[16];
    // adj is a separate buffer, so dst may be src: src is read in full before any write.
    double determinant = Adjugate(src->Values, adj);
    // Any finite, non-zero determinant inverts; a mirrored transform has a
    // negative one.
    if (determinant == 0.0 || !std::isfinite(determinant)) {
        SetZero(dst);
        return;
    }
    // The entries are rounded to float only after this division.
    double scale = 1.0 / determinant;
    for (int i = 0; i < 16; i++)
        dst->Values[i] = (float)(adj[i] * scale);
}

// Each printed line holds four consecutive storage elements, so it shows one column of the matrix,
// not a row.
void Matrix4x4::Print(Matrix4x4* m) {
    const float* v = m->Values;
    Log::Print(
        LOG_INFO,
        "\n%6.2f %6.2f %6.2f %6.2f \n%6.2f %6.2f %6.2f %6.2f \n%6.2f %6.2f %6.2f %6.2f \n%6.2f %6.2f %6.2f %6.2f",
        v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
}
