/*
 * Checks Matrix4x4's static builders and operations against GLM, which shares the column-major
 * layout, so results are compared element by element with a tolerance relative to each element's
 * size. Inputs come from two fixed 16-float arrays through Make. Multiply, Rotate and Invert are
 * also run with the output aliasing an input. Exact checks through ExpectValues cover cases where
 * zeros, untouched outputs or exact halves matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/math/Matrix4x4.h"

namespace {

// GLM stores matrices column by column, as the engine does, so element i of
// one is element i of the other.
glm::mat4 ToGlm(const Matrix4x4& m) {
    // make_mat4 reads the 16 floats in column order, matching Values.
    return glm::make_mat4(m.Values);
}

// Matches to a few float roundings, relative to the element's size.
void ExpectNear(const Matrix4x4& actual, const glm::mat4& expected, float tolerance = 4e-6f) {
    const float* e = glm::value_ptr(expected);
    for (int i = 0; i < 16; i++) {
        // The bound scales with the expected value: at the default tolerance, an element of 5000
        // may be off by 0.02, while elements below 1 get 4e-6. A tolerance of 0 demands exact
        // equality.
        float bound = tolerance * std::fmax(1.0f, std::fabs(e[i]));
        EXPECT_NEAR(actual.Values[i], e[i], bound) << "element " << i;
    }
}

// Exact float equality per element; any NaN fails.
void ExpectValues(const Matrix4x4& actual, const float (&expected)[16]) {
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(actual.Values[i], expected[i]) << "element " << i;
}

// A general affine transform with a mirror in it, and a full projective one.
const float Mirrored[16] = {0.5f, 1.5f, -2.0f, 0, -1.0f, 0.25f, 3.0f, 0, 2.0f, 1.0f, 0.75f, 0, 4.0f, -3.0f, 2.5f, 1};
const float General[16] = {2, 0.5f, -1, 0.25f, 1, 3, 0.5f, -0.5f, -2, 1, 4, 1, 0.5f, -1, 2, 3};

// Copies the 16 floats in storage order, so the arrays above are read column by column.
Matrix4x4 Make(const float (&values)[16]) {
    Matrix4x4 m;
    memcpy(m.Values, values, sizeof(m.Values));
    return m;
}

TEST(Matrix4x4, CreateGivesAnIdentityOnTheHeap) {
    // unique_ptr releases with delete, so Create's allocation has to match it.
    std::unique_ptr<Matrix4x4> m(Matrix4x4::Create());
    ExpectNear(*m, glm::mat4(1.0f), 0);
}

TEST(Matrix4x4, ProjectionsMatchGlm) {
    const float perspectives[][4] = {
        {0.785398f, 16.0f / 9.0f, 0.1f, 100.0f}, {1.2f, 1.0f, 1.0f, 10.0f}, {2.5f, 0.5f, 0.01f, 5000.0f}};
    for (auto& p : perspectives) {
        Matrix4x4 m;
        // Arguments are field of view in radians, aspect, near and far, in the same order as
        // glm::perspective.
        Matrix4x4::Perspective(&m, p[0], p[1], p[2], p[3]);
        SCOPED_TRACE(testing::Message() << "perspective fov " << p[0]);
        ExpectNear(m, glm::perspective(p[0], p[1], p[2], p[3]));
        // The bottom-right element must be exactly zero, not merely close.
        EXPECT_EQ(m.Values[15], 0.0f);
    }
    const float orthos[][6] = {
        {0, 848, 480, 0, -500, 500}, {-1, 1, -1, 1, 0.1f, 100}, {10, -10, 3, 7, 5, -5}};
    for (auto& o : orthos) {
        Matrix4x4 m;
        Matrix4x4::Ortho(&m, o[0], o[1], o[2], o[3], o[4], o[5]);
        SCOPED_TRACE(testing::Message() << "ortho " << o[0] << " " << o[1]);
        ExpectNear(m, glm::ortho(o[0], o[1], o[2], o[3], o[4], o[5]));
    }
}

TEST(Matrix4x4, LookAtMatchesGlm) {
    const float cases[][9] = {
        {0, 0, 5, 0, 0, 0, 0, 1, 0},
        {3, 4, -2, 1, -1, 0.5f, 0, 1, 0},
        {-7, 2, 9, 0, 0, 0, 0.3f, 0.8f, 0.1f},
        {1, 10, 1, 1, 0, 1.5f, 0, 0, -1},
    };
    for (auto& c : cases) {
        Matrix4x4 m;
        // Arguments are eye, center and up, each as three floats.
        Matrix4x4::LookAt(&m, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
        SCOPED_TRACE(testing::Message() << "eye " << c[0] << " " << c[1] << " " << c[2]);
        ExpectNear(m, glm::lookAt(glm::vec3(c[0], c[1], c[2]), glm::vec3(c[3], c[4], c[5]),
                                  glm::vec3(c[6], c[7], c[8])));
    }
}

TEST(Matrix4x4, LookAtDegenerateCases) {
    Matrix4x4 m = Make(General);
    // Eye and center differ by 5e-7 in z. The result is exactly identity and replaces the General
    // contents.
    Matrix4x4::LookAt(&m, 1, 2, 3, 1, 2, 3.0000005f, 0, 1, 0);
    ExpectNear(m, glm::mat4(1.0f), 0);

    // Up along the view direction: the side and up axes stay zero rather
    // than turning into NaN.
    Matrix4x4::LookAt(&m, 0, 0, 0, 0, -2, 0, 0, 1, 0);
    const float expected[16] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, -0.0f, 1};
    ExpectValues(m, expected);
}

TEST(Matrix4x4, MultiplicationMatchesGlmWhenTheOutputIsAnInput) {
    Matrix4x4 a = Make(Mirrored), b = Make(General);
    glm::mat4 expected = ToGlm(a) * ToGlm(b);
    Matrix4x4 out;
    Matrix4x4::Multiply(&out, &a, &b);
    ExpectNear(out, expected);

    Matrix4x4 intoA = a;
    // Output aliasing the left operand, then the right, then both, must give the same product as a
    // separate output.
    Matrix4x4::Multiply(&intoA, &intoA, &b);
    ExpectNear(intoA, expected);
    Matrix4x4 intoB = b;
    Matrix4x4::Multiply(&intoB, &a, &intoB);
    ExpectNear(intoB, expected);
    Matrix4x4 square = b;
    Matrix4x4::Multiply(&square, &square, &square);
    ExpectNear(square, ToGlm(b) * ToGlm(b));

    float v[4] = {1.5f, -2, 0.5f, 1};
    glm::vec4 g = ToGlm(b) * glm::vec4(v[0], v[1], v[2], v[3]);
    // Transforms v in place as the matrix times a column vector.
    Matrix4x4::Multiply(&b, v);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(v[i], g[i], 4e-6f * std::fmax(1.0f, std::fabs(g[i])));
}

TEST(Matrix4x4, TranslationTimesScaleMapsAPoint) {
    Matrix4x4 translation, scale, out;
    Matrix4x4::Identity(&translation);
    Matrix4x4::Translate(&translation, &translation, 1, 2, 3);
    Matrix4x4::IdentityScale(&scale, 2, 2, 2);
    // The point (1,1,1) is scaled to (2,2,2) and then moved to (3,4,5). The translation sits in
    // elements 12 to 14.
    Matrix4x4::Multiply(&out, &translation, &scale);
    float point[4] = {1, 1, 1, 1};
    Matrix4x4::Multiply(&out, point);
    EXPECT_EQ(point[0], 3);
    EXPECT_EQ(point[1], 4);
    EXPECT_EQ(point[2], 5);
    EXPECT_EQ(point[3], 1);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ExpectValues(translation, expected);
}

TEST(Matrix4x4, TranslateScaleAndRotateMatchGlm) {
    Matrix4x4 m = Make(General);
    glm::mat4 g = ToGlm(m);
    Matrix4x4 out;
    // Translate and Scale post-multiply the source matrix, as GLM does.
    Matrix4x4::Translate(&out, &m, 1.5f, -2, 0.25f);
    ExpectNear(out, glm::translate(g, glm::vec3(1.5f, -2, 0.25f)));
    Matrix4x4::Scale(&out, &m, -1, 2, 0.5f);
    ExpectNear(out, glm::scale(g, glm::vec3(-1, 2, 0.5f)));

    const float rotations[][4] = {
        {1.5707963f, 0, 0, 2}, {0.7f, 1, 0, 0}, {-2.1f, 0, 1, 0}, {0.3f, 1, 2, -3}, {3.0f, -0.2f, 0.1f, 0.05f}};
    for (auto& r : rotations) {
        SCOPED_TRACE(testing::Message() << "angle " << r[0]);
        glm::mat4 expected = glm::rotate(g, r[0], glm::vec3(r[1], r[2], r[3]));
        Matrix4x4::Rotate(&out, &m, r[0], r[1], r[2], r[3]);
        ExpectNear(out, expected);
        Matrix4x4 inPlace = m;
        Matrix4x4::Rotate(&inPlace, &inPlace, r[0], r[1], r[2], r[3]);
        ExpectNear(inPlace, expected);
    }
}

TEST(Matrix4x4, RotationAboutAShortAxisLeavesTheOutputAlone) {
    Matrix4x4 m = Make(General), out = Make(Mirrored);
    // A zero axis, and one of length 5e-7, leave the output's previous contents in place; nothing
    // from m is copied.
    Matrix4x4::Rotate(&out, &m, 1.0f, 0, 0, 0);
    ExpectValues(out, Mirrored);
    Matrix4x4::Rotate(&out, &m, 1.0f, 5e-7f, 0, 0);
    ExpectValues(out, Mirrored);

    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    // A quarter turn about z sends x to y: element 1 becomes 1 and element 4 becomes -1.
    Matrix4x4::Rotate(&identity, &identity, 1.5707963f, 0, 0, 2);
    EXPECT_NEAR(identity.Values[1], 1.0f, 1e-6f);
    EXPECT_NEAR(identity.Values[4], -1.0f, 1e-6f);
}

TEST(Matrix4x4, IdentityRotationsMatchGlm) {
    glm::mat4 identity(1.0f);
    const float angles[] = {0.0f, 0.4f, 1.5707963f, -2.5f};
    for (float a : angles) {
        SCOPED_TRACE(testing::Message() << "angle " << a);
        Matrix4x4 m;
        Matrix4x4::IdentityRotationX(&m, a);
        ExpectNear(m, glm::rotate(identity, a, glm::vec3(1, 0, 0)));
        // The y rotation turns the other way: x goes to +z.
        Matrix4x4::IdentityRotationY(&m, a);
        // Matches GLM only with the angle negated.
        ExpectNear(m, glm::rotate(identity, -a, glm::vec3(0, 1, 0)));
        Matrix4x4::IdentityRotationZ(&m, a);
        ExpectNear(m, glm::rotate(identity, a, glm::vec3(0, 0, 1)));
    }
    // The combined rotation turns about y, then about x and z the other way.
    const float xyz[][3] = {{0.3f, 0.7f, -1.1f}, {-2.0f, 0.1f, 2.9f}};
    for (auto& r : xyz) {
        Matrix4x4 m;
        Matrix4x4::IdentityRotationXYZ(&m, r[0], r[1], r[2]);
        // The combined builder equals a y turn by the y angle, times an x turn by the negated x
        // angle, times a z turn by the negated z angle.
        ExpectNear(m, glm::rotate(identity, r[1], glm::vec3(0, 1, 0)) *
                          glm::rotate(identity, -r[0], glm::vec3(1, 0, 0)) *
                          glm::rotate(identity, -r[2], glm::vec3(0, 0, 1)));
    }

    Matrix4x4 m;
    float v[4] = {0, 1, 0, 1};
    // A quarter turn about x sends the y axis to +z.
    Matrix4x4::IdentityRotationX(&m, 1.5707963f);
    Matrix4x4::Multiply(&m, v);
    EXPECT_NEAR(v[1], 0, 1e-6f);
    EXPECT_NEAR(v[2], 1, 1e-6f);
    float w[4] = {1, 0, 0, 1};
    Matrix4x4::IdentityRotationY(&m, 1.5707963f);
    Matrix4x4::Multiply(&m, w);
    EXPECT_NEAR(w[0], 0, 1e-6f);
    EXPECT_NEAR(w[2], 1, 1e-6f);
}

TEST(Matrix4x4, InversionMatchesGlmForPositiveAndNegativeDeterminants) {
    Matrix4x4 rotated, lookAt;
    Matrix4x4::IdentityRotationXYZ(&rotated, 0.3f, 1.1f, -0.4f);
    Matrix4x4::LookAt(&lookAt, 3, 4, -2, 1, -1, 0.5f, 0, 1, 0);
    Matrix4x4 perspective;
    Matrix4x4::Perspective(&perspective, 1.0f, 1.5f, 0.1f, 100.0f);
    // Includes a projective matrix, so inversion must handle a full bottom row as well as affine
    // cases.
    Matrix4x4 cases[] = {Make(General), Make(Mirrored), rotated, lookAt, perspective};
    for (Matrix4x4& m : cases) {
        glm::mat4 expected = glm::inverse(ToGlm(m));
        Matrix4x4 out;
        Matrix4x4::Invert(&out, &m);
        ExpectNear(out, expected, 2e-5f);
        // In-place inversion must match the separate-output result.
        Matrix4x4::Invert(&m, &m);
        ExpectNear(m, expected, 2e-5f);
    }

    Matrix4x4 scale, out;
    Matrix4x4::IdentityScale(&scale, 2, 2, 2);
    Matrix4x4::Invert(&out, &scale);
    // Halving and doubling are exact in float, so exact values are required here.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    ExpectValues(out, half);
    // A mirror is its own inverse.
    Matrix4x4::IdentityScale(&scale, -1, 1, 1);
    Matrix4x4::Invert(&out, &scale);
    const float mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectValues(out, mirror);
}

TEST(Matrix4x4, SingularOrNonFiniteMatricesInvertToZero) {
    const float zero[16] = {};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4 flat, withNan = Make(General), withInfinity = Make(General);
    // A zero y scale makes the matrix singular.
    Matrix4x4::IdentityScale(&flat, 1, 0, 1);
    withNan.Values[6] = nan;
    withInfinity.Values[0] = infinity;
    for (Matrix4x4* m : {&flat, &withNan, &withInfinity}) {
        Matrix4x4 out = Make(General);
        // Each case must overwrite the General contents with all zeros.
        Matrix4x4::Invert(&out, m);
        ExpectValues(out, zero);
    }
}

TEST(Matrix4x4, TransposeAndEquality) {
    Matrix4x4 m = Make(General);
    // Transposes in place.
    Matrix4x4::Transpose(&m);
    ExpectNear(m, glm::transpose(ToGlm(Make(General))), 0);

    Matrix4x4 a, b;
    Matrix4x4::Identity(&a);
    Matrix4x4::Copy(&b, &a);
    EXPECT_TRUE(Matrix4x4::Equals(&a, &b));
    // Two null pointers compare equal, and one null against a matrix does not.
    EXPECT_TRUE(Matrix4x4::Equals(nullptr, nullptr));
    EXPECT_FALSE(Matrix4x4::Equals(&a, nullptr));
    EXPECT_FALSE(Matrix4x4::Equals(nullptr, &a));
    a.Values[3] = 0.0f;
    b.Values[3] = -0.0f;
    // 0.0f == -0.0f as floats, so this difference shows Equals compares representations rather
    // than float values.
    EXPECT_FALSE(Matrix4x4::Equals(&a, &b));
}

}  // namespace
