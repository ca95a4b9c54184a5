// The formatter behind String.Format: the engine's own '%' directives driven
// by script values.
//
// Directives: flags "-0+ #", a width (digits or '*'), a precision ('.'
// then digits, '*' or '-' and digits) and one conversion of "%csdoxXbBfF".
// There are no length modifiers. Anything else after a '%' is copied as it
// stands. Values are taken in order; a missing or mistyped one is reported
// on the calling thread and formatting goes on with 0, 0.0 or no text.
#ifndef QUERN_STDLIB_STRING_FORMATTER_H
#define QUERN_STDLIB_STRING_FORMATTER_H

#include "Prelude.h"

#include <cstddef>

#include "script/Types.h"

class StringFormatter {
public:
    // Formats values[0..valueCount) under format; the result may hold NUL
    // bytes. The caller holds the script lock.
    static VMValue Format(const char* format, VMValue* values, int valueCount, uint32_t threadID);

    // The text of the 'f' conversion of a magnitude's bits (the sign bit is
    // not looked at): "nan", "inf", "err" when it needs more than 23 bytes or
    // precision is above 21, else the integer digits, the point (when
    // precision > 0 or alternate) and precision digits, rounded half away
    // from zero. Returns the length written to text, which holds 24 bytes.
    static int FormatFraction(double value, int precision, bool alternate, bool upper, char* text);
};

#endif
