// Writes a data pack in the format the engine's resource layer reads: the
// "QUERN" header, the entry table, then each entry's bytes, stored or as one
// zlib stream, optionally scrambled with the engine's PackScrambler.
#ifndef QUERN_TOOLS_PACK_WRITER_H
#define QUERN_TOOLS_PACK_WRITER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PackOptions {
    bool Compress = false;
    bool Scramble = false;
};

struct PackFile {
    std::string Key;   // normalised path relative to the source folder
    std::string Path;  // where to read it
};

struct PackSummary {
    int Entries = 0;
    uint64_t Bytes = 0;        // uncompressed
    uint64_t StoredBytes = 0;  // as written
};

class PackWriter {
public:
    // Every regular file under the folder, keyed by its path relative to it,
    // sorted by key; the file at skipPath (the pack being written) is left
    // out. False with *error set when the folder cannot be listed.
    static bool CollectFiles(const std::string& folder, const std::string& skipPath, std::vector<PackFile>* files,
                             std::string* error);
    // Writes the pack; false with *error set (and no pack left behind) when
    // a file cannot be read, there are too many or too large files, two keys
    // share a CRC-32, or the output cannot be written.
    static bool Write(const std::string& outPath, const std::vector<PackFile>& files, const PackOptions& options,
                      PackSummary* summary, std::string* error);
};

#endif
