// How many warning, error and important lines the log may write, and how
// many bytes of them, whatever mix of messages a game produces: room for a
// burst, refilled at a steady rate. A line past it is left out and counted,
// so that thousands of different errors taking turns (which no repeat
// count catches) write at most a few megabytes an hour, to the console as
// to the file.
#ifndef QUERN_CORE_LOG_BUDGET_H
#define QUERN_CORE_LOG_BUDGET_H

#include "Prelude.h"

#include <cstdint>

class LogBudget {
public:
    // A game that starts with a few hundred warnings about its data, or a
    // scene load that reports every missing file, writes them all; a fault
    // in every frame of every entity writes these many lines a second.
    static const uint64_t BurstLines = 1000;
    static const uint64_t BurstBytes = 1 << 20;
    static const uint64_t LinesPerSecond = 10;
    static const uint64_t BytesPerSecond = 8 << 10;
    // The part of the room only a text new to the log may take, so that a
    // new fault is still named while known ones keep the rest busy: a
    // quarter.
    static const uint64_t ReservedShare = 4;

    // Full, with its time starting at the first line.
    LogBudget();

    // Takes room for one line of the given bytes at `now` (milliseconds of a
    // monotonic clock); false, taking nothing, when there is none. A fresh
    // line (a text new to the log) may use the reserve.
    bool Take(uint64_t now, uint64_t bytes, bool fresh);

private:
    // Room in thousandths of a line and of a byte, so that a refill of a
    // millisecond is a whole number.
    uint64_t lines;
    uint64_t bytes;
    uint64_t last;
    bool started;

    void Refill(uint64_t now);
    bool Fits(uint64_t lineCost, uint64_t byteCost, bool fresh) const;
};

#endif
