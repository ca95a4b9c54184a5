// Float matrices applied to 16.16 fixed-point points, as every 3D draw path
// does it: a row holds four consecutive elements, the translation last.
#ifndef QUERN_RENDER_FIXED_TRANSFORM_H
#define QUERN_RENDER_FIXED_TRANSFORM_H

#include "Prelude.h"

#include "core/math/Vector.h"

namespace FixedTransform {

// A float times a coordinate, truncated toward zero into 32 bits; products
// beyond the range saturate instead of being undefined.
inline int64_t Product(float m, int64_t value) {
    double product = (double)m * (double)value;
    if (!(product == product))
        return 0;
    if (product >= 2147483647.0)
        return 2147483647;
    if (product <= -2147483648.0)
        return -2147483647 - 1;
    return (int32_t)product;
}

// A matrix element times 1.0, truncated toward zero into 64 bits.
inline int64_t Constant(float m) {
    double value = (double)m * 65536.0;
    if (!(value == value))
        return 0;
    if (value >= 9.2e18)
        return INT64_MAX;
    if (value <= -9.2e18)
        return INT64_MIN;
    return (int64_t)value;
}

// Row r of the matrix applied to the point, with the row's translation
// already made fixed point.
inline int64_t Row(const float* m, int r, int64_t translation, int64_t x, int64_t y, int64_t z) {
    const float* row = m + 4 * r;
    return Product(row[0], x) + Product(row[1], y) + Product(row[2], z) + translation;
}

inline Vector4 Transform(const float* m, const Vector4& p) {
    return {Row(m, 0, Constant(m[3]), p.X, p.Y, p.Z), Row(m, 1, Constant(m[7]), p.X, p.Y, p.Z),
            Row(m, 2, Constant(m[11]), p.X, p.Y, p.Z), Row(m, 3, Constant(m[15]), p.X, p.Y, p.Z)};
}

}  // namespace FixedTransform

#endif
