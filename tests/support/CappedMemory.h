// Memory really running out, in a child of the test: its address space is
// capped a little above what it uses (RLIMIT_AS), and MemoryFiller takes
// what is left, so that the next allocation of any kind fails as it would
// on a full machine.
#ifndef QUERN_TESTS_CAPPED_MEMORY_H
#define QUERN_TESTS_CAPPED_MEMORY_H

#include <cstddef>
#include <functional>
#include <string>

// The sanitizers reserve terabytes of address space: no cap can be set.
bool SanitizersReserveAddressSpace();

// Runs work in a forked child whose address space may grow by headroom
// bytes more; the child exits with 0 when work answers true. Returns "" for
// that, else what went wrong (an exit status, a signal, a hang of a minute).
std::string RunWithCappedMemory(size_t headroom, const std::function<bool()>& work);

// Takes every block that malloc still gives, down to 16 bytes; Release
// gives them back. The blocks are chained through themselves, so that
// holding them takes no memory of its own.
class MemoryFiller {
public:
    MemoryFiller() = default;
    ~MemoryFiller() { Release(); }
    MemoryFiller(const MemoryFiller&) = delete;
    MemoryFiller& operator=(const MemoryFiller&) = delete;
    void Fill();
    void Release();

private:
    void* chain = nullptr;
};

#endif
