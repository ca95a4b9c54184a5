// A controllable time source: time moves only when the engine reads the
// counter (by a fixed step, as a spinning loop would see it) or sleeps.
#ifndef QUERN_TESTS_FAKE_CLOCK_H
#define QUERN_TESTS_FAKE_CLOCK_H

#include <cstdint>
#include <vector>

struct FakeClock {
    static uint64_t Now;          // nanoseconds
    static uint64_t StepPerRead;  // nanoseconds added by each counter read
    static bool HasCounter;
    static std::vector<uint64_t> Sleeps;

    // Installs the fake source and starts the engine clock at zero.
    static void Install(uint64_t stepPerRead = 0, bool hasCounter = true);
    static void Uninstall();
    static void AdvanceMs(double ms) { Now += (uint64_t)(ms * 1e6); }
};

#endif
