#include "Prelude.h"

#include "stdlib/DateNatives.h"

#include <ctime>

#include "core/Clock.h"

namespace {

VMValue DatePart(int (*part)(int32_t), int argCount, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return IntegerVal(part(DateParts::Now()));
}

int Epoch(int32_t t) {
    return t;
}

}  // namespace

// ==== parts ========================================================================================

int32_t DateParts::Now() {
    return (int32_t)(uint32_t)(uint64_t)time(nullptr);
}

int DateParts::Weekday(int32_t t) {
    return (t / 86400 + 4) % 7;
}

int DateParts::Second(int32_t t) {
    return t % 60;
}

int DateParts::Minute(int32_t t) {
    return t / 60 - (t / 3600) * 60;
}

int DateParts::Hour(int32_t t) {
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

VMValue Date_GetEpoch(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    return DatePart(Epoch, argCount, threadID);
}

VMValue Date_GetWeekday(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    return DatePart(DateParts::Weekday, argCount, threadID);
}

VMValue Date_GetSecond(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    return DatePart(DateParts::Second, argCount, threadID);
}

VMValue Date_GetMinute(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    return DatePart(DateParts::Minute, argCount, threadID);
}

VMValue Date_GetHour(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    return DatePart(DateParts::Hour, argCount, threadID);
}

VMValue Date_GetTimeOfDay(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    return DatePart(DateParts::TimeOfDay, argCount, threadID);
}

VMValue Date_GetTicks(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return DecimalVal((float)Clock::GetTicks());
}

NativeList DateNativeList() {
    static const NativeEntry natives[] = {
        {"GetEpoch", Date_GetEpoch},
        {"GetWeekday", Date_GetWeekday},
        {"GetSecond", Date_GetSecond},
        {"GetMinute", Date_GetMinute},
        {"GetHour", Date_GetHour},
        {"GetTimeOfDay", Date_GetTimeOfDay},
        {"GetTicks", Date_GetTicks},
    };
    return MakeNativeList(natives);
}
