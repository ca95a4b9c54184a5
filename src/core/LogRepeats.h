// How often each warning, error and important message has been logged. A
// message logged over and over (a script error in every frame or in every
// entity, a failure retried every frame) is written out a bounded number of
// times; after that it is only counted, with a line now and then saying how
// many were left out. Info and verbose lines, a script's own print among
// them, are what the game asked to be written, and are not counted.
//
// A message is known by its level and its exact text: two faults that
// differ in one file name, index or property hash are two faults, each
// written. What bounds a flood of many different messages is the log's
// budget (LogBudget), not this count.
#ifndef QUERN_CORE_LOG_REPEATS_H
#define QUERN_CORE_LOG_REPEATS_H

#include "Prelude.h"

#include <cstddef>
#include <cstdint>

class LogRepeats {
public:
    // Lines of one message written out before its repeats are only counted:
    // enough to show how a fault varies, few enough that a flood of long
    // script reports stays below a megabyte.
    static const uint64_t Written = 100;

    enum Verdict {
        REPEAT_WRITE,       // write the message
        REPEAT_WRITE_LAST,  // write it, then say that its repeats are only counted
        REPEAT_SUMMARY,     // write how many were left out, citing the message
        REPEAT_LEAVE_OUT,   // count it, write nothing
    };

    struct Outcome {
        Verdict What;
        // For a summary: repeats left out since the message was last summed
        // up (or since it was last written), this one included.
        uint64_t LeftOut;
        // The text is new to the log, as far as it remembers: the first of
        // a fault, which the budget keeps room for.
        bool Fresh;
        uint64_t Key;
        // The message's place in its set of the table; -1 when it found
        // none, which leaves it uncounted: written whenever the budget
        // allows.
        int Way;
    };

    struct Totals {
        uint64_t Lines;     // left out in all
        unsigned Messages;  // whose repeats were left out
        int Level;          // the highest level among them
    };

    // Counts one more of the message and says what becomes of it.
    static Outcome Count(int level, const char* text, size_t length);
    // Says that the line the outcome asked for was written. A summary the
    // budget kept back is not reported, so its count goes on to the next.
    static void Wrote(const Outcome& outcome);
    static Totals LeftOut();
    // Forgets every count.
    static void Reset();
};

#endif
