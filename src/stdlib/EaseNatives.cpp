/*
 * Defines one script native for each curve in QUERN_EASE_CURVES. Through ApplyCurve, each checks
 * for one argument, reads it as a decimal and returns the curve's value.
 */
#include "Prelude.h"

#include "stdlib/EaseNatives.h"

#include "core/math/Ease.h"

namespace {

VMValue ApplyCurve(float (*curve)(float), int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    return DecimalVal(curve(LOCAL::GetDecimal(args, 0, threadID)));
}

}  // namespace

#define QUERN_DEFINE_EASE_NATIVE(curve)                                     \
    VMValue Ease_##curve(int argCount, VMValue* args, uint32_t threadID) { \
        return ApplyCurve(Ease::curve, argCount, args, threadID);           \
    }
QUERN_EASE_CURVES(QUERN_DEFINE_EASE_NATIVE)
#undef QUERN_DEFINE_EASE_NATIVE

NativeList EaseNativeList() {
// The entries take each curve's own name, in the order of the list.
#define QUERN_EASE_ENTRY(curve) {#curve, Ease_##curve},
    static const NativeEntry natives[] = {QUERN_EASE_CURVES(QUERN_EASE_ENTRY)};
#undef QUERN_EASE_ENTRY
    return MakeNativeList(natives);
}
