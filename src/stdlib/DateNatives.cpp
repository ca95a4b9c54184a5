/*
 * Supplies the Date class natives. Each calendar native takes no arguments, reads the time once
 * through DateParts::Now, and passes it to one DateParts function through the DatePart family.
 * GetTicks reports the clock's running time as a decimal.
 */
#include "Prelude.h"

#include "stdlib/DateNatives.h"

#include <ctime>

#include "core/Clock.h"

namespace {

VMValue DatePart(int argCount, VMValue*, uint32_t threadID, int (*part)(int32_t)) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return IntegerVal(part(DateParts::Now()));
}

// GetEpoch passes t through unchanged, so it answers the 32-bit seconds value.
int Epoch(int32_t t) {
    return t;
}

}  // namespace

// ==== parts ========================================================================================

int32_t DateParts::Now() {
    // The casts keep only the low 32 bits and then read them as signed.
    return (int32_t)(uint32_t)(uint64_t)time(nullptr);
}

int DateParts::Weekday(int32_t t) {
    // For example, t = 259200 (day 3) gives (3 + 4) % 7 = 0, Sunday.
    return (t / 86400 + 4) % 7;
}

int DateParts::Second(int32_t t) {
    return t % 60;
}

int DateParts::Minute(int32_t t) {
    // Whole minutes minus whole hours' worth: t = 3725 gives 62 - 60 = 2.
    return t / 60 - (t / 3600) * 60;
}

int DateParts::Hour(int32_t t) {
    // Whole hours minus whole days' worth: t = 90000 gives 25 - 24 = 1.
    return t / 3600 - (t / 86400) * 24;
}

int DateParts::TimeOfDay(int32_t t) {
    int hour = Hour(t);
    if (hour >= 5 && hour <= 11)
        return 0;
    if (hour >= 12 && hour <= 16)
        return 1;
    if (hour >= 17 && hour <= 20)
        return 2;
    return 3;
}

// ==== natives ======================================================================================

VMValue Date_GetTicks(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return DecimalVal((float)Clock::GetTicks());
}

NativeList DateNativeList() {
    static const NativeEntry natives[] = {
        {"GetEpoch", FamilyNative<DatePart, Epoch>},
        {"GetWeekday", FamilyNative<DatePart, DateParts::Weekday>},
        {"GetSecond", FamilyNative<DatePart, DateParts::Second>},
        {"GetMinute", FamilyNative<DatePart, DateParts::Minute>},
        {"GetHour", FamilyNative<DatePart, DateParts::Hour>},
        {"GetTimeOfDay", FamilyNative<DatePart, DateParts::TimeOfDay>},
        {"GetTicks", Date_GetTicks},
    };
    return MakeNativeList(natives);
}
