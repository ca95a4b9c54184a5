// The model readers' one number conversion: a float to a 16.16 fixed-point
// component, truncated toward zero.
#ifndef QUERN_MEDIA_MODEL_FIXED_H
#define QUERN_MEDIA_MODEL_FIXED_H

#include "Prelude.h"

#include <cmath>

// Truncated to a signed 32-bit 16.16 value and widened. Files hold any
// float: a magnitude of 32768 or more saturates and NaN gives 0, so a
// damaged file never reaches an undefined conversion.
inline int64_t ToFixed(double value) {
    if (std::isnan(value))
        return 0;
    double scaled = value * 65536.0;
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return (int64_t)(int32_t)scaled;
}

#endif
