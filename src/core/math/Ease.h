// Easing curves: each maps a progress t, first clamped to 0..1 (NaN counts
// as 0), to an eased value. The In curves start slowly and the Out curves
// end slowly, except the sine pair, which runs the other way round.
#ifndef QUERN_CORE_MATH_EASE_H
#define QUERN_CORE_MATH_EASE_H

#include "Prelude.h"

class Ease {
public:
    static float InSine(float t);
    static float OutSine(float t);
    static float InOutSine(float t);
    static float InQuad(float t);
    static float OutQuad(float t);
    static float InOutQuad(float t);
    static float InCubic(float t);
    static float OutCubic(float t);
    static float InOutCubic(float t);
    static float InQuart(float t);
    static float OutQuart(float t);
    static float InOutQuart(float t);
    static float InQuint(float t);
    static float OutQuint(float t);
    static float InOutQuint(float t);
    // The exponential curves stop short of 1: OutExpo(1) is 1 - 1/256 and
    // InOutExpo(1) is 1 - 1/512.
    static float InExpo(float t);
    static float OutExpo(float t);
    static float InOutExpo(float t);
    static float InCirc(float t);
    static float OutCirc(float t);
    static float InOutCirc(float t);
    static float InBack(float t);
    static float OutBack(float t);
    static float InOutBack(float t);
    static float InElastic(float t);
    static float OutElastic(float t);
    // Switches formula at 0.45 and 0.55, with small steps there.
    static float InOutElastic(float t);
    static float InBounce(float t);
    static float OutBounce(float t);
    static float InOutBounce(float t);
    // 0 up to 1 at t = 0.5 and back down to 0.
    static float Triangle(float t);
};

#endif
