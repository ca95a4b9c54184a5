/*
 * Builds test data packs by writing a short Python script that imports PackMaker.py and calls its
 * write with each entry's fields and the magic, then runs it. Every string is passed as hex, so no
 * byte can break the script's quoting. PackFolder gathers a folder's regular files into compressed
 * entries first.
 */
#include "support/PackMaker.h"

#include <filesystem>
#include <sstream>

#include "support/PythonTool.h"
#include "support/TempDir.h"

namespace {

// Each byte becomes two lowercase hex digits, high half first, so "A\n" gives "410a".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string Literal(const std::string& bytes) {
    // Keys and the path are passed the same way and decoded back to str in Python.
    return "bytes.fromhex('" + Hex(bytes) + "')";
}

}  // namespace

void MakePack(const std::string& path, const std::vector<PackEntry>& entries, const std::string& magic) {
    std::ostringstream script;
    script << "import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR "/tests/support')\n"
           << "import PackMaker\nPackMaker.write(" << Literal(path) << ".decode(), [\n";
    for (const PackEntry& e : entries) {
        script << "  {'key': " << Literal(e.Key) << ".decode(), 'data': " << Literal(e.Data)
               << ", 'compress': " << (e.Compress ? "True" : "False")
               << ", 'scramble': " << (e.Scramble ? "True" : "False");
        // Only fields set to zero or more are passed, so write works out the rest itself.
        if (e.Offset >= 0)
            script << ", 'offset': " << e.Offset;
        if (e.Size >= 0)
            script << ", 'size': " << e.Size;
        if (e.Stored >= 0)
            script << ", 'stored': " << e.Stored;
        if (e.Flags >= 0)
            script << ", 'flags': " << e.Flags;
        script << "},\n";
    }
    script << "], " << Literal(magic) << ")\n";
    RunPython(script.str());
}

void PackFolder(const std::string& folder, const std::string& path) {
    std::vector<PackEntry> entries;
    std::filesystem::path root = folder;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
        if (!file.is_regular_file())
            continue;
        PackEntry entry;
        // generic_string joins with '/', so a file in sub/a.png is keyed "sub/a.png" on any
        // platform.
        entry.Key = std::filesystem::relative(file.path(), root).generic_string();
        entry.Data = ReadWholeFile(file.path().string());
        entry.Compress = true;
        entries.push_back(entry);
    }
    MakePack(path, entries);
    // The folder is removed only after the pack is written.
    std::filesystem::remove_all(root);
}
