// Data packs for tests, written by tests/support/PackMaker.py (Python's
// struct and zlib), not by the engine.
#ifndef QUERN_TESTS_PACK_MAKER_H
#define QUERN_TESTS_PACK_MAKER_H

#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
    std::string Key;
    std::string Data;
    bool Compress = false;
    bool Scramble = false;
    // Raw table fields for damaged packs; -1 writes the true value.
    int64_t Offset = -1;
    int64_t Size = -1;
    int64_t Stored = -1;
    int64_t Flags = -1;
};

void MakePack(const std::string& path, const std::vector<PackEntry>& entries, const std::string& magic = "QUERN");
// Moves every file under folder into a compressed pack at path, keyed by
// its path inside the folder, and removes the folder.
void PackFolder(const std::string& folder, const std::string& path);

#endif
