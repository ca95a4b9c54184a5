#include "Prelude.h"

#include "render/software/MidpointCircle.h"

#include <cmath>

#include "render/software/SoftwareRendererInternal.h"

namespace {

// x^2 + (x - 1)^2: what x adds to the decision value.
int64_t G(int64_t x) {
    return 2 * x * x - 2 * x + 1;
}

// The floor of the square root of n.
uint64_t SquareRoot(uint64_t n) {
    uint64_t root = (uint64_t)std::sqrt((long double)n);
    while (root > 0 && root * root > n)
        root--;
    while ((root + 1) * (root + 1) <= n)
        root++;
    return root;
}

}  // namespace

// Radii are saturated at 2^30, so every value below stays within 2^62.
MidpointCircle::MidpointCircle(double radius)
    : R(SW_Trunc(radius)), D0(SW_Trunc(3.0 - 2.0 * radius)), K(0), FormEnd(0), TailCount(0) {
    if (R < 0) {
        Tail[TailCount++] = {0, -1, 0};
        return;
    }
    K = D0 - 2 - G(R);
    // The form needs the walk's first step to keep x within one of h
    // (D0 <= 4R - 4, which every radius of 2 or more gives); smaller circles
    // are walked whole, in a handful of steps.
    if (R >= 4 && D0 <= 4 * R - 4) {
        // The largest step where the form holds: FormX(y) - y only falls.
        int64_t low = 0, high = R;
        while (low < high) {
            int64_t middle = low + (high - low + 1) / 2;
            if (FormHolds(middle))
                low = middle;
            else
                high = middle - 1;
        }
        FormEnd = low;
    }
    Step step = At(FormEnd);
    while (step.Y <= step.X && TailCount < TAIL_SIZE) {
        Tail[TailCount++] = step;
        Advance(step);
    }
    QUERN_ASSERT(step.Y > step.X);
}

int64_t MidpointCircle::FormX(int64_t y) const {
    int64_t t = -K - 2 * y * y;  // h(y - 1) is the largest x with G(x) <= t
    if (t < 1)
        return 0;
    // G(x) <= t exactly when (2x - 1)^2 <= 2t - 1.
    int64_t h = ((int64_t)SquareRoot((uint64_t)(2 * t - 1)) + 1) / 2;
    return h < R ? h : R;
}

MidpointCircle::Step MidpointCircle::At(int64_t y) const {
    if (y == 0)
        return {R, 0, D0};
    if (y <= FormEnd) {
        int64_t x = FormX(y);
        return {x, y, 2 * (y + 1) * (y + 1) + G(x) + K};
    }
    return Tail[y - FormEnd];
}

int64_t MidpointCircle::LastYAtOrAbove(int64_t x) const {
    for (int i = TailCount - 1; i >= 0; i--) {
        if (Tail[i].X >= x)
            return Tail[i].Y;
    }
    // Before the tail: FormX(y) >= x exactly when 2y^2 <= -K - G(x).
    int64_t room = -K - G(x);
    if (room < 0)
        return 0;
    int64_t y = (int64_t)SquareRoot((uint64_t)(room / 2));
    return y < FormEnd ? y : FormEnd;
}
