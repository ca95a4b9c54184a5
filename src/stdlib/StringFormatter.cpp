#include "Prelude.h"

#include "stdlib/StringFormatter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Memory.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptManager.h"
#include "stdlib/NativeArguments.h"

namespace {

enum {
    OutputStartSize = 512,
    // The 'f' text never takes more than this.
    FractionTextMax = 23,
    FractionPrecisionMax = 21,
    // Room for the 32 binary digits of an integer.
    IntegerDigitsMax = 32,
    // Widths and integer precisions pad; past this a directive would build
    // gigabytes out of a few bytes of format.
    PaddingMax = 4096,
};

// ==== output ========================================================================================

// The growing result. Storage that cannot be had ends the run as any
// script allocation does (std::bad_alloc): a result cut short would pass
// for the whole. Past STRING_LENGTH_MAX nothing more is stored, and the
// format stops there.
class Output {
public:
    Output() {
        data = (char*)ObjectAllocator::Malloc(OutputStartSize);
        if (!data)
            throw std::bad_alloc();
        size = OutputStartSize;
    }
    ~Output() { Memory::Free(data); }

    void Append(const char* bytes, size_t count) {
        if (!Reserve(count))
            return;
        memcpy(data + length, bytes, count);
        length += count;
    }
    void Repeat(char byte, size_t count) {
        if (!Reserve(count))
            return;
        memset(data + length, byte, count);
        length += count;
    }
    // The bytes of the whole result, stored or not.
    uint64_t Asked() const { return asked; }
    VMValue ToString() const { return ObjectVal(CopyString(data, (uint32_t)length)); }

private:
    char* data;
    size_t length = 0;
    size_t size;
    uint64_t asked = 0;

    // Keeps one spare byte past the text, doubling the storage as needed.
    bool Reserve(size_t count) {
        asked += count;
        if (asked > STRING_LENGTH_MAX)
            return false;
        if (length + count < size)
            return true;
        size_t wanted = std::max(size, (size_t)OutputStartSize);
        while (length + count >= wanted)
            wanted *= 2;
        // The text and its spare byte never need more: a result of 1 GiB
        // does not take 2.
        wanted = std::min(wanted, (size_t)STRING_LENGTH_MAX + 1);
        char* grown = (char*)ObjectAllocator::Realloc(data, wanted);
        if (!grown)
            throw std::bad_alloc();
        data = grown;
        size = wanted;
        return true;
    }
};

// ==== directives ===================================================================================

enum FormatOption { OPTION_NONE, OPTION_LITERAL, OPTION_ARGUMENT };

struct Directive {
    bool LeftJustify = false;
    bool ZeroPad = false;
    bool Alternate = false;
    char Sign = 0;
    FormatOption WidthOption = OPTION_NONE;
    int32_t Width = 0;
    FormatOption PrecisionOption = OPTION_NONE;
    int32_t Precision = 0;
    // One of "%csdoxbf", lower case.
    char Conversion = 0;
    bool Upper = false;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Accumulates digits into a signed 32-bit value that wraps.
const char* ReadNumber(const char* at, int32_t* value) {
    uint32_t number = 0;
    for (; IsDigit(*at); at++)
        number = number * 10u + (uint32_t)(*at - '0');
    *value = (int32_t)number;
    return at;
}

const char* ReadFlags(const char* at, Directive* directive) {
    for (;; at++) {
        switch (*at) {
        case '-':
            directive->LeftJustify = true;
            directive->ZeroPad = false;
            break;
        case '0':
            directive->ZeroPad = !directive->LeftJustify;
            break;
        case '+':
            directive->Sign = '+';
            break;
        case ' ':
            if (!directive->Sign)
                directive->Sign = ' ';
            break;
        case '#':
            directive->Alternate = true;
            break;
        default:
            return at;
        }
    }
}

const char* ReadPrecision(const char* at, Directive* directive) {
    if (*at != '.')
        return at;
    at++;
    if (*at == '*') {
        directive->PrecisionOption = OPTION_ARGUMENT;
        return at + 1;
    }
    // A negative literal precision is read and then counts as none.
    if (*at == '-') {
        int32_t ignored;
        return ReadNumber(at + 1, &ignored);
    }
    directive->PrecisionOption = OPTION_LITERAL;
    return ReadNumber(at, &directive->Precision);
}

// What the conversion byte changes in a parsed directive.
void AdjustForConversion(Directive* directive) {
    switch (directive->Conversion) {
    case 'c':
    case '%':
        directive->PrecisionOption = OPTION_NONE;
        break;
    case 'd':
    case 'o':
    case 'x':
        if (directive->PrecisionOption != OPTION_NONE)
            directive->ZeroPad = false;
        break;
    case 's':
        directive->ZeroPad = false;
        break;
    default:
        break;
    }
}

// Parses the directive after a '%'; the position after it, or null when
// the bytes there are no valid directive.
const char* ParseDirective(const char* at, Directive* directive) {
    at = ReadFlags(at, directive);
    if (*at == '*') {
        directive->WidthOption = OPTION_ARGUMENT;
        at++;
    }
    else if (IsDigit(*at)) {
        directive->WidthOption = OPTION_LITERAL;
        at = ReadNumber(at, &directive->Width);
    }
    at = ReadPrecision(at, directive);
    char conversion = *at;
    if (conversion == '\0' || !strchr("%csdoxXbBfF", conversion))
        return nullptr;
    directive->Upper = conversion == 'X' || conversion == 'B' || conversion == 'F';
    directive->Conversion = directive->Upper ? (char)(conversion - 'A' + 'a') : conversion;
    AdjustForConversion(directive);
    return at + 1;
}

// ==== arguments ====================================================================================

// The values after the format string, numbered from 1 in reports. Every
// fetch moves on, even one that fails.
class Arguments {
public:
    Arguments(VMValue* args, int argCount, uint32_t thread) : values(args), count(argCount), threadID(thread) {}

    int32_t TakeInteger() {
        VMValue* value = Take();
        if (!value)
            return 0;
        if (IsIntegerLike(*value))
            return AsIntegerLike(*value);
        ReportType(*value, "Integer");
        return 0;
    }
    float TakeDecimal() {
        VMValue* value = Take();
        if (!value)
            return 0.0f;
        if (IsDecimalLike(*value))
            return AsDecimalLike(*value);
        if (IsIntegerLike(*value))
            return (float)AsIntegerLike(*value);
        ReportType(*value, "Decimal");
        return 0.0f;
    }
    // Reports a width or precision past PaddingMax; what formatting uses
    // in its place.
    int32_t CapPadding(const char* what, int32_t value) {
        if (value <= PaddingMax)
            return value;
        LOCAL::Report(threadID, "Format %s %d is too large (at most %d).", what, value, (int)PaddingMax);
        return PaddingMax;
    }
    ObjString* TakeString() {
        VMValue* value = Take();
        if (!value)
            return nullptr;
        if (IsString(*value))
            return AsString(*value);
        ReportType(*value, "String");
        return nullptr;
    }

private:
    VMValue* values;
    int count;
    int next = 0;
    uint32_t threadID;

    VMValue* Take() {
        if (next >= count) {
            next++;
            LOCAL::Report(threadID, "Too few arguments for format string!");
            return nullptr;
        }
        return &values[next++];
    }
    void ReportType(VMValue value, const char* wanted) {
        LOCAL::Report(threadID, "Expected argument %d to be of type %s instead of %s.", next, wanted,
                      GetValueTypeString(value));
    }
};

// Takes the '*' width and precision, in that order.
void TakeStars(Directive* directive, Arguments* arguments) {
    if (directive->WidthOption == OPTION_ARGUMENT) {
        int32_t width = arguments->TakeInteger();
        if (width < 0) {
            directive->LeftJustify = true;
            directive->ZeroPad = false;
            width = (int32_t)(0u - (uint32_t)width);
        }
        directive->Width = width;
    }
    if (directive->PrecisionOption == OPTION_ARGUMENT) {
        directive->Precision = arguments->TakeInteger();
        if (directive->Precision < 0)
            directive->PrecisionOption = OPTION_NONE;
    }
}

// Widths pad every conversion, and a precision pads the integer ones with
// zeros; a string's precision only cuts and 'f' refuses more than 21 digits.
void CapPadding(Directive* directive, Arguments* arguments) {
    directive->Width = arguments->CapPadding("width", directive->Width);
    if (directive->PrecisionOption != OPTION_NONE && strchr("doxb", directive->Conversion))
        directive->Precision = arguments->CapPadding("precision", directive->Precision);
}

// ==== conversions ==================================================================================

// One converted directive before layout.
struct Converted {
    char Sign = 0;
    const char* Prefix = "";
    int64_t PrecisionZeros = 0;
    const char* Text = "";
    size_t Length = 0;
    // A zero value with an explicit precision of 0 never pads with '0'.
    bool EmptyZero = false;
};

// Writes the digits of value in base into the end of buffer; returns the first.
char* WriteDigits(uint32_t value, uint32_t base, bool upper, char* end) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char* at = end;
    do {
        *--at = digits[value % base];
        value /= base;
    } while (value);
    return at;
}

void ConvertInteger(const Directive& directive, int32_t value, char* buffer, Converted* out) {
    uint32_t magnitude = (uint32_t)value;
    uint32_t base = 10;
    if (directive.Conversion == 'd') {
        out->Sign = value < 0 ? '-' : directive.Sign;
        if (value < 0)
            magnitude = 0u - magnitude;
    }
    else {
        base = directive.Conversion == 'o' ? 8 : directive.Conversion == 'x' ? 16 : 2;
        if (directive.Alternate && value != 0 && base != 8)
            out->Prefix = base == 16 ? (directive.Upper ? "0X" : "0x") : (directive.Upper ? "0B" : "0b");
    }
    bool explicitPrecision = directive.PrecisionOption != OPTION_NONE;
    char* end = buffer + IntegerDigitsMax + 1;
    char* first = end;
    out->EmptyZero = value == 0 && explicitPrecision && directive.Precision == 0;
    if (!out->EmptyZero)
        first = WriteDigits(magnitude, base, directive.Upper, end);
    if (base == 8 && directive.Alternate && (value != 0 || out->EmptyZero))
        *--first = '0';
    out->Text = first;
    out->Length = (size_t)(end - first);
    if (explicitPrecision)
        out->PrecisionZeros = std::max<int64_t>(0, (int64_t)directive.Precision - (int64_t)out->Length);
}

void ConvertFraction(const Directive& directive, float value, char* buffer, Converted* out) {
    out->Sign = value >= 0.0f ? directive.Sign : '-';
    int precision = directive.PrecisionOption == OPTION_NONE ? 6 : directive.Precision;
    int length = StringFormatter::FormatFraction(value, precision, directive.Alternate, directive.Upper, buffer);
    out->Length = (size_t)length;
    out->Text = buffer;
}

// ==== layout =======================================================================================

bool PadsWithZeros(char conversion) {
    return strchr("doxbf", conversion) != nullptr;
}

void Lay(const Directive& directive, const Converted& text, Output* output) {
    char pad = 0;
    if (directive.WidthOption != OPTION_NONE) {
        if (!directive.ZeroPad)
            pad = ' ';
        else if (PadsWithZeros(directive.Conversion))
            pad = text.EmptyZero ? ' ' : '0';
    }
    size_t prefixLength = strlen(text.Prefix);
    int64_t padCount = (int64_t)directive.Width - (int64_t)text.Length - (text.Sign ? 1 : 0) -
                       (int64_t)prefixLength - text.PrecisionZeros;
    padCount = std::max<int64_t>(0, padCount);

    bool signWritten = false;
    if (!directive.LeftJustify && pad == '0') {
        if (text.Sign)
            output->Append(&text.Sign, 1);
        signWritten = true;
        output->Append(text.Prefix, prefixLength);
        output->Repeat('0', (size_t)padCount);
    }
    else if (!directive.LeftJustify && pad == ' ') {
        output->Repeat(' ', (size_t)padCount);
        output->Append(text.Prefix, prefixLength);
    }
    else {
        output->Append(text.Prefix, prefixLength);
    }
    if (!signWritten && text.Sign)
        output->Append(&text.Sign, 1);
    output->Repeat('0', (size_t)text.PrecisionZeros);
    output->Append(text.Text, text.Length);
    if (directive.LeftJustify && pad)
        output->Repeat(pad, (size_t)padCount);
}

// Fetches the directive's values, converts and lays it out.
void FormatDirective(Directive* directive, Arguments* arguments, Output* output) {
    TakeStars(directive, arguments);
    CapPadding(directive, arguments);
    char buffer[IntegerDigitsMax + 2];
    char byte;
    Converted text;
    switch (directive->Conversion) {
    case '%':
        text.Text = "%";
        text.Length = 1;
        break;
    case 'c':
        byte = (char)(uint8_t)arguments->TakeInteger();
        text.Text = &byte;
        text.Length = 1;
        break;
    case 's':
        if (ObjString* string = arguments->TakeString()) {
            text.Text = string->Chars;
            text.Length = string->Length;
            if (directive->PrecisionOption != OPTION_NONE)
                text.Length = std::min(text.Length, (size_t)(uint32_t)directive->Precision);
        }
        break;
    case 'f':
        ConvertFraction(*directive, arguments->TakeDecimal(), buffer, &text);
        break;
    default:
        ConvertInteger(*directive, arguments->TakeInteger(), buffer, &text);
        break;
    }
    Lay(*directive, text, output);
}

// ==== fractions ====================================================================================

int WriteWord(const char* word, bool upper, char* text) {
    for (int i = 0; i < 3; i++)
        text[i] = upper ? (char)(word[i] - 'a' + 'A') : word[i];
    text[3] = '\0';
    return 3;
}

// The integer part of a magnitude of exponent E >= 0 and mantissa m with its
// hidden bit: I, the trailing zeros after it, and whether the fraction is
// dropped (with the carry into I when it is).
struct IntegerPart {
    uint32_t Value = 0;
    int TrailingZeros = 0;
    bool FractionDropped = false;
    uint32_t Carry = 0;
};

IntegerPart SplitInteger(uint64_t m, int exponent) {
    IntegerPart part;
    if (exponent < 0)
        return part;
    int s = std::min(exponent, 31);
    part.Value = (uint32_t)(m >> (52 - s));
    int remaining = exponent - s;
    if (remaining > 0) {
        part.Carry = (uint32_t)(m >> (51 - s)) & 1;
        part.FractionDropped = true;
    }
    // The bits past 32 become a division by 5 and a trailing zero per
    // doubling that does not fit. Past 23 zeros the text is too long anyway.
    for (int i = 0; i < remaining && part.TrailingZeros <= FractionTextMax; i++) {
        if (!(part.Value & 0x80000000u)) {
            part.Value = (part.Value << 1) | part.Carry;
            part.Carry = 0;
        }
        else {
            part.TrailingZeros++;
            part.Carry = (part.Value % 5 + part.Carry > 2) ? 1 : 0;
            part.Value /= 5;
        }
    }
    return part;
}

// Writes precision fraction digits of the magnitude into digits; returns
// whether the dropped part rounds the last digit up.
bool WriteFractionDigits(uint64_t m, int exponent, int precision, char* digits) {
    int t = exponent < 0 ? -1 : exponent;
    int r = exponent - t;
    uint64_t bits = m << (12 + t);
    uint32_t f = (uint32_t)(bits >> 32);
    uint32_t carry = (uint32_t)(bits >> 31) & 1;
    int k = 0, q = precision, written = 0;
    while (q > 0 && r < 4) {
        if (f > 858993458u || k > 0) {
            carry = f & 1;
            f >>= 1;
        }
        else {
            f *= 5u;
            if (carry) {
                f += 3u;
                carry = 0;
            }
            if (r < 0) {
                digits[written++] = '0';
                q--;
            }
            else {
                k++;
            }
        }
        r++;
    }
    f += carry;
    bool roundUp = r >= 0;
    for (int i = 0; i < q; i++) {
        if (i > 0)
            f *= 10u;
        digits[written++] = (char)('0' + (f >> 28));
        f &= 0x0FFFFFFFu;
    }
    if (q > 0)
        f <<= 4;
    return roundUp && (f & 0x80000000u);
}

// Adds one at index and carries to the left; false when the text would
// outgrow its room.
bool RoundUp(char* text, int* length, int index) {
    for (; index >= 0; index--) {
        if (text[index] == '.')
            continue;
        if (text[index] != '9') {
            text[index]++;
            return true;
        }
        text[index] = '0';
    }
    if (*length >= FractionTextMax)
        return false;
    memmove(text + 1, text, (size_t)*length);
    text[0] = '1';
    (*length)++;
    return true;
}

}  // namespace

// ==== public ========================================================================================

int StringFormatter::FormatFraction(double value, int precision, bool alternate, bool upper, char* text) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    int biased = (int)((bits >> 52) & 0x7FF);
    uint64_t m = bits & 0xFFFFFFFFFFFFFull;
    if (biased == 2047)
        return WriteWord(m ? "nan" : "inf", upper, text);
    // A literal precision whose digits wrapped below zero stands for more
    // digits than any text holds.
    if (precision < 0 || precision > FractionPrecisionMax)
        return WriteWord("err", upper, text);
    if (biased != 0)
        m |= 1ull << 52;
    else
        biased = 1;
    int exponent = biased - 1023;

    IntegerPart integer = SplitInteger(m, exponent);
    char digits[IntegerDigitsMax + 1];
    char* end = digits + sizeof digits;
    char* first = WriteDigits(integer.Value, 10, false, end);
    int integerDigits = (int)(end - first);
    bool point = precision > 0 || alternate;
    int length = integerDigits + integer.TrailingZeros + (point ? 1 : 0) + precision;
    if (length > FractionTextMax)
        return WriteWord("err", upper, text);

    memcpy(text, first, (size_t)integerDigits);
    memset(text + integerDigits, '0', (size_t)integer.TrailingZeros);
    int at = integerDigits + integer.TrailingZeros;
    if (point)
        text[at++] = '.';
    bool carry;
    if (integer.FractionDropped) {
        memset(text + at, '0', (size_t)precision);
        carry = integer.Carry != 0;
    }
    else {
        carry = WriteFractionDigits(m, exponent, precision, text + at);
    }
    int roundFrom = integer.FractionDropped ? integerDigits - 1 : length - 1;
    if (carry && !RoundUp(text, &length, roundFrom))
        return WriteWord("err", upper, text);
    text[length] = '\0';
    return length;
}

VMValue StringFormatter::Format(const char* format, VMValue* values, int valueCount, uint32_t threadID) {
    Output output;
    Arguments arguments(values, valueCount, threadID);
    // Past the limit the result is refused whatever follows: the rest of
    // the format is not walked.
    for (const char* at = format; *at && output.Asked() <= STRING_LENGTH_MAX;) {
        if (*at != '%') {
            const char* run = at;
            while (*at && *at != '%')
                at++;
            output.Append(run, (size_t)(at - run));
            continue;
        }
        Directive directive;
        const char* next = ParseDirective(at + 1, &directive);
        if (!next) {
            output.Append("%", 1);
            at++;
            continue;
        }
        FormatDirective(&directive, &arguments, &output);
        at = next;
    }
    if (!ScriptManager::Threads[threadID].CheckStringLength(output.Asked()))
        return NullVal();
    return output.ToString();
}
