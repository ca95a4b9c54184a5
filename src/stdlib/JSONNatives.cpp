#include "Prelude.h"

#include "stdlib/JSONNatives.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"
#include "stdlib/JSONTokenizer.h"
#include "stdlib/RuntimeNatives.h"

namespace {

// ==== values ========================================================================================

// Turns tokens into script values. Every index is checked against the
// token count, whatever the sizes claim.
class JSONReader {
public:
    JSONReader(const char* source, JSONToken* parsed, int parsedCount);

    void FillMap(ObjMap* map, int index, int depth);
    // Whether a container lay deeper than JSONDepthMax and was read as null.
    bool TooDeep() const { return tooDeep; }

private:
    const char* text;
    JSONToken* tokens;
    int count;
    // For each token, the index after it and everything inside it.
    std::vector<int> after;
    bool tooDeep = false;

    VMValue Convert(int index, int depth);
    void FillArray(ObjArray* array, int index, int depth);
    VMValue ConvertString(const JSONToken& token);
    VMValue ConvertPrimitive(const JSONToken& token);
    int Skip(int index) const { return after[(size_t)index]; }
};

bool IsContainer(const JSONToken& token) {
    return token.Type == JSON_OBJECT || token.Type == JSON_ARRAY;
}

// Tokens come in text order and containers nest, so one pass with a stack
// of open containers finds where each ends: at the first token that starts
// past its closing bracket. Each container's extent is then looked up in
// constant time, however deep the text nests.
JSONReader::JSONReader(const char* source, JSONToken* parsed, int parsedCount)
    : text(source), tokens(parsed), count(parsedCount), after((size_t)parsedCount) {
    std::vector<int> open;
    for (int index = 0; index < count; index++) {
        while (!open.empty() && tokens[index].Start >= tokens[open.back()].End) {
            after[(size_t)open.back()] = index;
            open.pop_back();
        }
        after[(size_t)index] = index + 1;
        if (IsContainer(tokens[index]))
            open.push_back(index);
    }
    for (int index : open)
        after[(size_t)index] = count;
}

void JSONReader::FillMap(ObjMap* map, int index, int depth) {
    int next = index + 1;
    for (int pair = 0; pair < tokens[index].Size && next < count; pair++) {
        const JSONToken& key = tokens[next];
        const char* keyText = text + key.Start;
        size_t keyLength = (size_t)(key.End - key.Start);
        next = Skip(next);
        if (key.Size > 0 && next < count) {
            LOCAL::PutMapValue(map, keyText, keyLength, Convert(next, depth));
            next = Skip(next);
        }
        else {
            LOCAL::PutMapKey(map, keyText, keyLength);
        }
    }
}

void JSONReader::FillArray(ObjArray* array, int index, int depth) {
    int next = index + 1;
    for (int element = 0; element < tokens[index].Size && next < count; element++) {
        array->Values->push_back(Convert(next, depth));
        next = Skip(next);
    }
}

VMValue JSONReader::Convert(int index, int depth) {
    const JSONToken& token = tokens[index];
    switch (token.Type) {
    case JSON_OBJECT:
    case JSON_ARRAY:
        if (depth >= JSONDepthMax) {
            tooDeep = true;
            return NullVal();
        }
        if (token.Type == JSON_OBJECT) {
            ObjMap* map = NewMap();
            FillMap(map, index, depth + 1);
            return ObjectVal(map);
        }
        else {
            ObjArray* array = NewArray();
            FillArray(array, index, depth + 1);
            return ObjectVal(array);
        }
    case JSON_STRING:
        return ConvertString(token);
    case JSON_PRIMITIVE:
        return ConvertPrimitive(token);
    default:
        return NullVal();
    }
}

// ==== strings and primitives ========================================================================

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Four hexadecimal digits (the tokenizer made sure of them).
uint32_t ReadHex4(const char* at) {
    return (uint32_t)(HexValue(at[0]) << 12 | HexValue(at[1]) << 8 | HexValue(at[2]) << 4 | HexValue(at[3]));
}

void AppendUTF8(std::string* out, uint32_t code) {
    if (code < 0x80) {
        *out += (char)code;
    }
    else if (code < 0x800) {
        *out += (char)(0xC0 | code >> 6);
        *out += (char)(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000) {
        *out += (char)(0xE0 | code >> 12);
        *out += (char)(0x80 | ((code >> 6) & 0x3F));
        *out += (char)(0x80 | (code & 0x3F));
    }
    else {
        *out += (char)(0xF0 | code >> 18);
        *out += (char)(0x80 | ((code >> 12) & 0x3F));
        *out += (char)(0x80 | ((code >> 6) & 0x3F));
        *out += (char)(0x80 | (code & 0x3F));
    }
}

// A \u escape at "at" (pointing at the 'u'); a surrogate pair written as
// two escapes becomes one character. Returns the bytes it used after the 'u'.
size_t DecodeUnicodeEscape(const char* at, const char* end, std::string* out) {
    if (end - at < 5)
        return 0;
    uint32_t code = ReadHex4(at + 1);
    size_t used = 4;
    if (code >= 0xD800 && code < 0xDC00 && end - at >= 11 && at[5] == '\\' && at[6] == 'u') {
        uint32_t low = ReadHex4(at + 7);
        if (low >= 0xDC00 && low < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            used = 10;
        }
    }
    AppendUTF8(out, code);
    return used;
}

char DecodeEscape(char c) {
    switch (c) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return c;
    }
}

VMValue JSONReader::ConvertString(const JSONToken& token) {
    const char* at = text + token.Start;
    const char* end = text + token.End;
    std::string decoded;
    decoded.reserve((size_t)(end - at));
    for (; at < end; at++) {
        if (*at != '\\' || at + 1 >= end) {
            decoded += *at;
            continue;
        }
        at++;
        if (*at == 'u')
            at += DecodeUnicodeEscape(at, end, &decoded);
        else
            decoded += DecodeEscape(*at);
    }
    return ObjectVal(CopyString(decoded.data(), (uint32_t)decoded.size()));
}

bool IsPrefixOf(const char* bytes, size_t length, const char* word) {
    return length <= strlen(word) && memcmp(bytes, word, length) == 0;
}

// A digit or '-' first, digits after it, and at most one '.' among them.
bool IsNumberShaped(const char* bytes, size_t length, bool* hasPoint) {
    *hasPoint = false;
    if (!((bytes[0] >= '0' && bytes[0] <= '9') || bytes[0] == '-'))
        return false;
    for (size_t i = 1; i < length; i++) {
        if (bytes[i] == '.' && !*hasPoint)
            *hasPoint = true;
        else if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    }
    return true;
}

VMValue JSONReader::ConvertPrimitive(const JSONToken& token) {
    const char* bytes = text + token.Start;
    size_t length = (size_t)(token.End - token.Start);
    if (IsPrefixOf(bytes, length, "true"))
        return IntegerVal(1);
    if (IsPrefixOf(bytes, length, "false"))
        return IntegerVal(0);
    if (IsPrefixOf(bytes, length, "null"))
        return NullVal();
    bool hasPoint;
    if (!IsNumberShaped(bytes, length, &hasPoint))
        return ObjectVal(CopyString(bytes, (uint32_t)length));
    // The primitive ends at a byte no number reads, so both stop in time.
    if (hasPoint)
        return DecimalVal((float)strtod(bytes, nullptr));
    long value = strtol(bytes, nullptr, 10);
    return IntegerVal(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : (int32_t)value);
}

// ==== tokens =========================================================================================

enum { TokenStartCount = 16 };

// Tokenizes the whole text, growing the token array as needed. The token
// count or a tokenizer error; JSON_ERROR_NOMEM when the array cannot grow.
int Tokenize(const char* text, size_t length, JSONToken** tokens) {
    JSONTokenizer tokenizer;
    unsigned capacity = TokenStartCount;
    *tokens = (JSONToken*)ObjectAllocator::Malloc(capacity * sizeof(JSONToken));
    if (!*tokens)
        return JSON_ERROR_NOMEM;
    int result;
    while ((result = tokenizer.Parse(text, length, *tokens, capacity)) == JSON_ERROR_NOMEM) {
        capacity *= 2;
        JSONToken* grown = (JSONToken*)ObjectAllocator::Realloc(*tokens, capacity * sizeof(JSONToken));
        if (!grown)
            return JSON_ERROR_NOMEM;
        *tokens = grown;
    }
    return result;
}

// The map of the text's top-level object, made under the script lock.
VMValue ParseObject(ObjString* text, bool* tooDeep) {
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ObjMap* map = NewMap();
    // Freed however the reading ends: any object it makes may find no
    // memory, and so may the tokens, which ends the run as that does.
    struct Tokens {
        JSONToken* List = nullptr;
        ~Tokens() { Memory::Free(List); }
    } tokens;
    int count = Tokenize(text->Chars, text->Length, &tokens.List);
    if (count == JSON_ERROR_NOMEM)
        throw std::bad_alloc();
    if (count > 0 && tokens.List[0].Type == JSON_OBJECT) {
        JSONReader reader(text->Chars, tokens.List, count);
        reader.FillMap(map, 0, 1);
        *tooDeep = reader.TooDeep();
    }
    return ObjectVal(map);
}

}  // namespace

VMValue JSON_Parse(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjString* text = LOCAL::GetVMString(args, 0, threadID);
    if (!text)
        return NullVal();
    bool tooDeep = false;
    VMValue result = ParseObject(text, &tooDeep);
    // Once for the whole text, however many containers lay too deep.
    if (tooDeep)
        LOCAL::Report(threadID, "JSON nests deeper than %d levels: the values deeper than that read as null.",
                      (int)JSONDepthMax);
    return result;
}

NativeList JSONNativeList() {
    static const NativeEntry natives[] = {
        {"Parse", JSON_Parse},
        {"ToString", JSON_ToString},
    };
    return MakeNativeList(natives);
}
