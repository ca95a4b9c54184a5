// The midpoint walk that the software shapes trace circles with. It starts
// at x = R, y = 0 with the decision value d = trunc(3 - 2 x radius), and each
// step draws, then adds 4y + 6 to d while d <= 0, else adds 4(y - x) + 10 and
// moves x in by one; y grows by one a step, and the walk ends once y passes
// x. Every step is one pixel of each of the circle's eight octants.
//
// A circle of a huge radius walks for as many steps as its radius, though
// only the few that land in the clip region draw anything. So the walk's
// state at any step is worked out in closed form, and drawing starts the
// walk, or looks a step up, where the clip region needs it: the work is
// bounded by the clip region, not by the circle.
//
// Why the closed form holds: with g(x) = x^2 + (x - 1)^2 the decision value
// is D(x, y) = 2(y + 1)^2 + g(x) + K for a constant K, and x steps in
// exactly when D > 0. While x stays at least y + 4 (so away from the
// diagonal, where the walk ends within a few steps) x never lags more than
// one behind h(y), the largest x with D(x, y) <= 0, which makes the x of step
// y equal to min(R, h(y - 1)); h is an integer square root. The last few
// steps near the diagonal are walked and kept.
#ifndef QUERN_RENDER_SOFTWARE_MIDPOINT_CIRCLE_H
#define QUERN_RENDER_SOFTWARE_MIDPOINT_CIRCLE_H

#include "Prelude.h"

class MidpointCircle {
public:
    // One step of the walk: the point (X, Y) of the first octant and the
    // decision value the next step reads.
    struct Step {
        int64_t X;
        int64_t Y;
        int64_t D;
    };

    // The walk of a radius as the shapes take it: R and the first decision
    // value truncated toward zero (saturated, NaN as 0).
    explicit MidpointCircle(double radius);

    // True when the radius is negative: the walk has no steps.
    bool Empty() const { return R < 0; }
    int64_t Radius() const { return R; }
    // The last step's y and x: steps run y = 0..LastY(), x = Radius() down to
    // LastX(), every x in between taken by one or more steps.
    int64_t LastY() const { return Tail[TailCount - 1].Y; }
    int64_t LastX() const { return Tail[TailCount - 1].X; }

    // The walk's state at step y, 0 <= y <= LastY().
    Step At(int64_t y) const;
    // The last step whose x is x or more, LastX() <= x <= Radius(): the
    // widest span of the circle's row at x.
    int64_t LastYAtOrAbove(int64_t x) const;

    // One step of the walk.
    static void Advance(Step& step) {
        if (step.D <= 0) {
            step.D += 4 * step.Y + 6;
        }
        else {
            step.D += 4 * (step.Y - step.X) + 10;
            step.X--;
        }
        step.Y++;
    }

private:
    enum { TAIL_SIZE = 16 };

    int64_t R;
    int64_t D0;
    // D(x, y) - 2(y + 1)^2 - g(x).
    int64_t K;
    // The steps up to here follow the closed form.
    int64_t FormEnd;
    // The steps from FormEnd to the end, walked.
    Step Tail[TAIL_SIZE];
    int TailCount;

    // min(R, h(y - 1)), the x of step y while the closed form holds; 0 when no
    // x >= 1 has D <= 0.
    int64_t FormX(int64_t y) const;
    bool FormHolds(int64_t y) const { return y == 0 || FormX(y) >= y + 4; }
};

#endif
