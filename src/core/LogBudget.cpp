/*
 * Keeps the log's room as a bucket counted in thousandths. A line costs 1000 line units and 1000
 * units per byte, and elapsed milliseconds refill the bucket at the per-second rates. Take refills
 * first, then checks that the cost still leaves the quarter reserve (unless the line is fresh),
 * then deducts.
 */
#include "Prelude.h"

#include "core/LogBudget.h"

namespace {

const uint64_t Milli = 1000;
const uint64_t LineRoom = LogBudget::BurstLines * Milli;
const uint64_t ByteRoom = LogBudget::BurstBytes * Milli;

// Adds a refill of `elapsed` milliseconds at `perSecond` (thousandths per
// millisecond, then) to the room, up to its full size.
uint64_t Refilled(uint64_t room, uint64_t full, uint64_t elapsed, uint64_t perSecond) {
    // Example: the line room is 1,000,000 and the rate is 10, so after 100,000 ms the room is full
    // whatever it held. This return also keeps elapsed * perSecond from growing unbounded.
    if (elapsed >= full / perSecond)
        return full;
    room += elapsed * perSecond;
    return room < full ? room : full;
}

}  // namespace

LogBudget::LogBudget() : lines(LineRoom), bytes(ByteRoom), last(0), started(false) {}

void LogBudget::Refill(uint64_t now) {
    if (!started) {
        started = true;
        last = now;
        return;
    }
    // A clock that went back refills nothing.
    if (now <= last)
        return;
    uint64_t elapsed = now - last;
    last = now;
    lines = Refilled(lines, LineRoom, elapsed, LinesPerSecond);
    bytes = Refilled(bytes, ByteRoom, elapsed, BytesPerSecond);
}

bool LogBudget::Fits(uint64_t lineCost, uint64_t byteCost, bool fresh) const {
    uint64_t keptLines = fresh ? 0 : LineRoom / ReservedShare;
    uint64_t keptBytes = fresh ? 0 : ByteRoom / ReservedShare;
    return lines >= keptLines + lineCost && bytes >= keptBytes + byteCost;
}

bool LogBudget::Take(uint64_t now, uint64_t size, bool fresh) {
    Refill(now);
    // A line of BurstBytes or more costs the whole byte room, so it passes only as a fresh line
    // into a full bucket.
    uint64_t byteCost = size < BurstBytes ? size * Milli : ByteRoom;
    if (!Fits(Milli, byteCost, fresh))
        return false;
    lines -= Milli;
    bytes -= byteCost;
    return true;
}
