#include "Prelude.h"

#include "core/LogRepeats.h"

#include <cstring>

// A message is known by its level and its text, in which any number (a run
// of letters and digits that starts with a digit) stands for every number:
// the index, size, address or line in a warning or an error is a detail of
// one fault that repeats.
//
// The counts live in a fixed table of small sets. A message new to a full
// set takes the place of its least counted message that is still written
// out; messages whose repeats are counted keep their place, so that a flood
// stays caught while rarer messages come and go around it. In a set full
// of floods, a new message shares one count with every other message that
// found no place, which bounds the log even then.

namespace {

const int SetBits = 9;
const int SetCount = 1 << SetBits;
const int Ways = 8;

struct Entry {
    uint64_t Key;
    uint64_t Count;
};

struct RepeatState {
    Entry Sets[SetCount][Ways];
    Entry Shared;
    LogRepeats::Totals LeftOut;
};

RepeatState s_Repeats;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAlphanumeric(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the number starting at text[i] ends: its letters and digits, and
// a decimal point with a digit after it.
size_t SkipNumber(const char* text, size_t i, size_t length) {
    while (i < length) {
        if (IsAlphanumeric(text[i]))
            i++;
        else if (text[i] == '.' && i + 1 < length && IsDigit(text[i + 1]))
            i += 2;
        else
            break;
    }
    return i;
}

// 64-bit FNV-1a over the level and the text.
uint64_t KeyOf(int level, const char* text, size_t length) {
    const uint64_t prime = 1099511628211ull;
    uint64_t hash = (14695981039346656037ull ^ (uint8_t)level) * prime;
    for (size_t i = 0; i < length;) {
        char c = text[i];
        if (IsDigit(c)) {
            i = SkipNumber(text, i, length);
            c = '#';
        }
        else {
            i++;
        }
        hash = (hash ^ (uint8_t)c) * prime;
    }
    return hash;
}

Entry* EntryOf(uint64_t key) {
    Entry* set = s_Repeats.Sets[key >> (64 - SetBits)];
    Entry* spare = nullptr;
    for (int i = 0; i < Ways; i++) {
        if (set[i].Key == key)
            return &set[i];
        if (set[i].Count < LogRepeats::Written && (!spare || set[i].Count < spare->Count))
            spare = &set[i];
    }
    if (!spare)
        return &s_Repeats.Shared;
    spare->Key = key;
    spare->Count = 0;
    return spare;
}

bool IsPowerOfTwo(uint64_t value) {
    return (value & (value - 1)) == 0;
}

}  // namespace

LogRepeats::Outcome LogRepeats::Count(int level, const char* text, size_t length) {
    Entry* entry = EntryOf(KeyOf(level, text, length));
    bool shared = entry == &s_Repeats.Shared;
    uint64_t count = ++entry->Count;
    if (count < Written)
        return {REPEAT_WRITE, 0, shared};
    if (count == Written)
        return {REPEAT_WRITE_LAST, 0, shared};

    Totals& totals = s_Repeats.LeftOut;
    totals.Lines++;
    if (count == Written + 1) {
        totals.Messages++;
        if (totals.Messages == 1 || level > totals.Level)
            totals.Level = level;
    }
    // Summed up at every power of two: a few lines however long it goes on.
    if (!IsPowerOfTwo(count))
        return {REPEAT_LEAVE_OUT, 0, shared};
    uint64_t previous = count / 2 > Written ? count / 2 : Written;
    return {REPEAT_SUMMARY, count - previous, shared};
}

LogRepeats::Totals LogRepeats::LeftOut() {
    return s_Repeats.LeftOut;
}

void LogRepeats::Reset() {
    memset(&s_Repeats, 0, sizeof s_Repeats);
}
