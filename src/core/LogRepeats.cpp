#include "Prelude.h"

#include "core/LogRepeats.h"

#include <cstring>

// The counts live in a fixed table of small sets. A message new to a full
// set takes the place of its least counted message that is still written
// out; messages whose repeats are counted keep their place, so that a flood
// stays caught while rarer messages come and go around it. A message that
// finds its set full of floods is not counted at all: it is written like a
// new one, and the budget decides whether there is room for it.
//
// Beside the table, a filter of the texts seen (two bits per text, many
// texts to a bit) remembers far more texts than the table holds, so that
// the budget can keep room for a fault new to the log while thousands of
// others take turns. It may take a new text for one seen before, never the
// other way round.

namespace {

const int SetBits = 9;
const int SetCount = 1 << SetBits;
const int Ways = 8;
const int SeenBits = 20;
const uint64_t SeenMask = (1ull << SeenBits) - 1;

struct Entry {
    uint64_t Key;
    uint64_t Count;
    // The count up to which a summary has told the repeats left out.
    uint64_t Reported;
};

struct RepeatState {
    Entry Sets[SetCount][Ways];
    uint64_t Seen[(1u << SeenBits) / 64];
    LogRepeats::Totals LeftOut;
};

RepeatState s_Repeats;

// 64-bit FNV-1a over the level and the text.
uint64_t KeyOf(int level, const char* text, size_t length) {
    const uint64_t prime = 1099511628211ull;
    uint64_t hash = (14695981039346656037ull ^ (uint8_t)level) * prime;
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ (uint8_t)text[i]) * prime;
    return hash;
}

// The two filter bits of a key, from bits the set index does not use.
uint64_t SeenBitA(uint64_t key) {
    return key & SeenMask;
}

uint64_t SeenBitB(uint64_t key) {
    return (key >> SeenBits) & SeenMask;
}

bool IsSeenBit(uint64_t bit) {
    return (s_Repeats.Seen[bit / 64] >> (bit % 64)) & 1;
}

void SetSeenBit(uint64_t bit) {
    s_Repeats.Seen[bit / 64] |= 1ull << (bit % 64);
}

bool IsSeen(uint64_t key) {
    return IsSeenBit(SeenBitA(key)) && IsSeenBit(SeenBitB(key));
}

Entry* SetOf(uint64_t key) {
    return s_Repeats.Sets[key >> (64 - SetBits)];
}

// The message's entry, made when it has none; null when its set is full of
// messages whose repeats are counted.
Entry* EntryOf(uint64_t key) {
    Entry* set = SetOf(key);
    Entry* spare = nullptr;
    for (int i = 0; i < Ways; i++) {
        if (set[i].Count != 0 && set[i].Key == key)
            return &set[i];
        if (set[i].Count < LogRepeats::Written && (!spare || set[i].Count < spare->Count))
            spare = &set[i];
    }
    if (spare)
        *spare = Entry{key, 0, 0};
    return spare;
}

int WayOf(uint64_t key, const Entry* entry) {
    return entry ? (int)(entry - SetOf(key)) : -1;
}

// The first power of two above the count: summaries come at 128, 256, ...
// and, after one the budget kept back, at the next power of two after the
// one that was written.
uint64_t NextSummary(uint64_t reported) {
    uint64_t next = 1;
    while (next <= reported)
        next *= 2;
    return next;
}

void CountLeftOut(int level, uint64_t count) {
    LogRepeats::Totals& totals = s_Repeats.LeftOut;
    totals.Lines++;
    if (count == LogRepeats::Written + 1) {
        totals.Messages++;
        if (totals.Messages == 1 || level > totals.Level)
            totals.Level = level;
    }
}

}  // namespace

LogRepeats::Outcome LogRepeats::Count(int level, const char* text, size_t length) {
    uint64_t key = KeyOf(level, text, length);
    Entry* entry = EntryOf(key);
    Outcome outcome = {REPEAT_WRITE, 0, !IsSeen(key), key, WayOf(key, entry)};
    SetSeenBit(SeenBitA(key));
    SetSeenBit(SeenBitB(key));
    if (!entry)
        return outcome;
    uint64_t count = ++entry->Count;
    if (count < Written)
        return outcome;
    if (count == Written) {
        outcome.What = REPEAT_WRITE_LAST;
        return outcome;
    }

    CountLeftOut(level, count);
    uint64_t reported = entry->Reported > Written ? entry->Reported : Written;
    if (count < NextSummary(reported)) {
        outcome.What = REPEAT_LEAVE_OUT;
        return outcome;
    }
    outcome.What = REPEAT_SUMMARY;
    outcome.LeftOut = count - reported;
    return outcome;
}

void LogRepeats::Wrote(const Outcome& outcome) {
    if (outcome.What != REPEAT_SUMMARY || outcome.Way < 0)
        return;
    Entry& entry = SetOf(outcome.Key)[outcome.Way];
    if (entry.Key == outcome.Key)
        entry.Reported = entry.Count;
}

LogRepeats::Totals LogRepeats::LeftOut() {
    return s_Repeats.LeftOut;
}

void LogRepeats::Reset() {
    memset(&s_Repeats, 0, sizeof s_Repeats);
}
