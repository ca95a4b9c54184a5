// The Date class: the wall-clock date and time in UTC, read anew by each
// native, and the engine's running time.
//
// The calendar time is taken as its low 32 bits, t, and every part is
// derived from t alone with division truncating toward zero; no time zone
// applies.
#ifndef QUERN_STDLIB_DATE_NATIVES_H
#define QUERN_STDLIB_DATE_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// Milliseconds since the clock started, as a decimal.
VMValue Date_GetTicks(int argCount, VMValue* args, uint32_t threadID);

NativeList DateNativeList();

// What the natives derive from a time t.
class DateParts {
public:
    // Seconds since 1970-01-01 00:00:00 UTC, cut to 32 bits.
    static int32_t Now();
    // 0 (Sunday) to 6; 1970-01-01 was a Thursday (4).
    static int Weekday(int32_t t);
    static int Second(int32_t t);
    static int Minute(int32_t t);
    static int Hour(int32_t t);
    // Morning 0 (5 to 11 h), midday 1 (12 to 16 h), evening 2 (17 to 20 h),
    // night 3 (the other hours).
    static int TimeOfDay(int32_t t);
};

#endif
