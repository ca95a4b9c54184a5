// How often each warning, error and important message has been logged. A
// message logged over and over (a script error in every frame or in every
// entity, a failure retried every frame) is written out a bounded number of
// times; after that it is only counted, with a line now and then saying how
// many were left out, so that no loop of a game fills the disk with them.
// Info and verbose lines, a script's own print among them, are what the
// game asked to be written, and are not counted.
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
        // For a summary: lines left out since the message was last written
        // or summed up, this one included.
        uint64_t LeftOut;
        // Counted with every message that found no place of its own.
        bool Shared;
    };

    struct Totals {
        uint64_t Lines;     // left out in all
        unsigned Messages;  // whose repeats were left out
        int Level;          // the highest level among them
    };

    // Counts one more of the message and says what becomes of it.
    static Outcome Count(int level, const char* text, size_t length);
    static Totals LeftOut();
    // Forgets every count.
    static void Reset();
};

#endif
