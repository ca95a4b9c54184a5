// The Ease class: one native per easing curve of the engine's Ease, each
// taking a progress t (integer or decimal) and returning the curve's decimal
// value. The curve clamps t to 0..1.
#ifndef QUERN_STDLIB_EASE_NATIVES_H
#define QUERN_STDLIB_EASE_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// The curves in registration order.
#define QUERN_EASE_CURVES(X)                                                                              \
    X(InSine) X(OutSine) X(InOutSine) X(InQuad) X(OutQuad) X(InOutQuad) X(InCubic) X(OutCubic)            \
    X(InOutCubic) X(InQuart) X(OutQuart) X(InOutQuart) X(InQuint) X(OutQuint) X(InOutQuint) X(InExpo)     \
    X(OutExpo) X(InOutExpo) X(InCirc) X(OutCirc) X(InOutCirc) X(InBack) X(OutBack) X(InOutBack)           \
    X(InElastic) X(OutElastic) X(InOutElastic) X(InBounce) X(OutBounce) X(InOutBounce) X(Triangle)

#define QUERN_DECLARE_EASE_NATIVE(curve) VMValue Ease_##curve(int argCount, VMValue* args, uint32_t threadID);
QUERN_EASE_CURVES(QUERN_DECLARE_EASE_NATIVE)
#undef QUERN_DECLARE_EASE_NATIVE

NativeList EaseNativeList();

#endif
