/*
 * Backs the engine clock with a nanosecond counter held in FakeClock's static fields. Reading the
 * counter returns Now and then advances it by StepPerRead; sleeping records the length in Sleeps
 * and advances Now by that length.
 */
#include "support/FakeClock.h"

#include "core/Clock.h"

uint64_t FakeClock::Now = 0;
uint64_t FakeClock::StepPerRead = 0;
bool FakeClock::HasCounter = true;
std::vector<uint64_t> FakeClock::Sleeps;

namespace {

bool Frequency(uint64_t* frequency) {
    *frequency = 1000000000ull;
    return FakeClock::HasCounter;
}

bool Counter(uint64_t* counter) {
    *counter = FakeClock::Now;
    FakeClock::Now += FakeClock::StepPerRead;
    return true;
}

void Sleep(uint64_t nanoseconds) {
    FakeClock::Sleeps.push_back(nanoseconds);
    FakeClock::Now += nanoseconds;
}

const ClockSource Source = {Frequency, Counter, Sleep};

}  // namespace

void FakeClock::Install(uint64_t stepPerRead, bool hasCounter) {
    Now = 0;
    StepPerRead = stepPerRead;
    HasCounter = hasCounter;
    Sleeps.clear();
    // The source is set before Clock::Init, so the engine clock starts from the fake counter at
    // zero.
    Clock::SetSource(&Source);
    Clock::Init();
}

void FakeClock::Uninstall() {
    Clock::SetSource(nullptr);
}
