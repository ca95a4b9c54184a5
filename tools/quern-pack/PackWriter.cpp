/*
 * Builds a pack from a folder. CollectFiles lists the folder's files under normalised relative
 * keys, sorted by key. Write rejects key collisions, then writes a header with a zeroed table,
 * each entry's stored bytes in file order, and finally seeks back to fill in the table. Each
 * entry's bytes may be scrambled and then deflated. Everything goes into a ".part" file, which is
 * renamed over the output only when complete and removed on any failure.
 */
#include "Prelude.h"

#include "PackWriter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <zlib.h>

#include "core/hash/CRC32.h"
#include "core/io/Directory.h"
#include "core/io/File.h"
#include "core/io/PackScrambler.h"
#include "core/Memory.h"
#include "core/StringUtils.h"

namespace {

// An 8-byte "QUERN" signature plus a 2-byte entry count.
const long HeaderSize = 10;
// 4-byte key, 8-byte offset, 8-byte size, 4-byte flags and 8-byte stored size, in that order.
const size_t EntrySize = 32;
// The largest count the 2-byte header field holds.
const size_t MaxEntries = 65535;
// The engine hands resources out with a 32-bit size and a 0 byte after them.
const uint64_t MaxEntrySize = 0xFFFFFFFEull;

struct TableEntry {
    uint32_t Key;
    uint64_t Offset;
    uint64_t Size;
    uint32_t Flags;
    uint64_t StoredSize;
};

// "assets///" becomes "assets", while "/" stays "/" so the root is not emptied.
std::string TrimSeparators(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // False when either path does not exist, so a skip path that has not been created yet matches
    // nothing.
    return std::filesystem::equivalent(a, b, error) && !error;
}

// A null result from NormalizePath gives an empty key.
std::string Normalise(const std::string& path) {
    char* normal = StringUtils::NormalizePath(path.c_str());
    std::string key = normal ? normal : "";
    Memory::Free(normal);
    return key;
}

// Writes the low byte first; 0x1234 with 2 bytes appends 34 12.
void PutLE(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out += (char)(value >> (8 * i));
}

std::string EncodeTable(const std::vector<TableEntry>& table) {
    std::string out;
    for (const TableEntry& entry : table) {
        PutLE(out, entry.Key, 4);
        PutLE(out, entry.Offset, 8);
        PutLE(out, entry.Size, 8);
        PutLE(out, entry.Flags, 4);
        PutLE(out, entry.StoredSize, 8);
    }
    return out;
}

// The bytes as stored: scrambled first (the engine descrambles after
// inflating), then deflated when that makes them smaller. A zlib stream is
// kept only when strictly smaller, because an entry whose stored size equals
// its size is read as stored bytes.
std::string Encode(const PackFile& file, std::string data, const PackOptions& options) {
    if (options.Scramble)
        PackScrambler::Scramble((uint8_t*)&data[0], data.size(), file.Key.c_str());
    if (!options.Compress || data.empty())
        return data;
    uLongf packedSize = compressBound((uLong)data.size());
    std::string packed(packedSize, '\0');
    // Level 9 compression. On failure, or when the result is not smaller (say 100 bytes deflating
    // to 100), the scrambled bytes are stored as they are.
    if (compress2((Bytef*)&packed[0], &packedSize, (const Bytef*)data.data(), (uLong)data.size(), 9) != Z_OK ||
        packedSize >= data.size())
        return data;
    packed.resize(packedSize);
    return packed;
}

bool ReadFile(const PackFile& file, std::string* data, std::string* error) {
    std::error_code failure;
    uint64_t size = std::filesystem::file_size(file.Path, failure);
    if (failure) {
        *error = "cannot read " + file.Path;
        return false;
    }
    // Checked before reading, so an oversized file is reported plainly instead of as a failed
    // read.
    if (size > MaxEntrySize) {
        *error = file.Path + " is too large for a pack entry (4 GiB - 2 bytes at most)";
        return false;
    }
    char* bytes = nullptr;
    const ReadLimit entry = {"pack entry", MaxEntrySize};
    size_t length = File::ReadAllBytes(file.Path.c_str(), &bytes, entry);
    // A length differing from the size measured above (a file changed between the two) counts as a
    // failed read.
    if (!bytes || length != size) {
        Memory::Free(bytes);
        *error = "cannot read " + file.Path;
        return false;
    }
    data->assign(bytes, length);
    Memory::Free(bytes);
    return true;
}

// Every key's CRC-32 must be unique. Two equal keys also collide, and the error names both.
bool CheckKeys(const std::vector<PackFile>& files, std::string* error) {
    if (files.size() > MaxEntries) {
        *error = "too many files for one pack (" + std::to_string(MaxEntries) + " at most)";
        return false;
    }
    std::map<uint32_t, const std::string*> seen;
    for (const PackFile& file : files) {
        uint32_t key = CRC32::EncryptString(file.Key.c_str());
        auto found = seen.find(key);
        if (found != seen.end()) {
            *error = "\"" + *found->second + "\" and \"" + file.Key + "\" share a CRC-32 key";
            return false;
        }
        seen[key] = &file.Key;
    }
    return true;
}

bool WriteEntries(FILE* out, const std::vector<PackFile>& files, const PackOptions& options,
                  std::vector<TableEntry>* table, PackSummary* summary, std::string* error) {
    // Data starts right after the header and the full table. With 3 files the first entry is at 10
    // + 3 × 32 = 106.
    uint64_t offset = (uint64_t)HeaderSize + files.size() * EntrySize;
    for (const PackFile& file : files) {
        std::string data;
        if (!ReadFile(file, &data, error))
            return false;
        std::string stored = Encode(file, data, options);
        if (fwrite(stored.data(), 1, stored.size(), out) != stored.size()) {
            *error = "cannot write the pack";
            return false;
        }
        // Flag value 2 is set on every entry when scrambling is on.
        uint32_t flags = options.Scramble ? 2u : 0u;
        // Size is the file's own length and StoredSize the written length. They are equal when the
        // bytes were not deflated.
        table->push_back({CRC32::EncryptString(file.Key.c_str()), offset, data.size(), flags, stored.size()});
        offset += stored.size();
        summary->Entries++;
        summary->Bytes += data.size();
        summary->StoredBytes += stored.size();
    }
    return true;
}

}  // namespace

bool PackWriter::CollectFiles(const std::string& folder, const std::string& skipPath, std::vector<PackFile>* files,
                              std::string* error) {
    std::string root = TrimSeparators(folder);
    if (!Directory::Exists(root.c_str())) {
        *error = root + " is not a folder";
        return false;
    }
    std::vector<char*> paths = Directory::GetFiles(root.c_str(), "*", true);
    std::string prefix = root == "/" ? root : root + "/";
    for (char* path : paths) {
        std::string full = path;
        free(path);
        // Skips paths outside the root and skipPath, for example an output pack placed inside the
        // folder.
        if (full.compare(0, prefix.size(), prefix) != 0 || SameFile(full, skipPath))
            continue;
        files->push_back({Normalise(full.substr(prefix.size())), full});
    }
    // Sorting by key makes the entry order independent of the listing order.
    std::sort(files->begin(), files->end(), [](const PackFile& a, const PackFile& b) { return a.Key < b.Key; });
    return true;
}

bool PackWriter::Write(const std::string& outPath, const std::vector<PackFile>& files, const PackOptions& options,
                       PackSummary* summary, std::string* error) {
    *summary = PackSummary();
    // Keys are checked before anything is created, so a collision leaves no file behind.
    if (!CheckKeys(files, error))
        return false;

    // Written beside the output and renamed into place when whole.
    std::string partPath = outPath + ".part";
    FILE* out = fopen(partPath.c_str(), "wb");
    if (!out) {
        *error = "cannot create " + partPath;
        return false;
    }
    std::string header("QUERN\0\0\0", 8);
    PutLE(header, files.size(), 2);
    // The table is zero-filled here because entry offsets and stored sizes are known only after
    // the data is written.
    header += std::string(files.size() * EntrySize, '\0');
    bool written = fwrite(header.data(), 1, header.size(), out) == header.size();
    if (!written)
        *error = "cannot write the pack";

    std::vector<TableEntry> table;
    written = written && WriteEntries(out, files, options, &table, summary, error);
    if (written) {
        std::string encoded = EncodeTable(table);
        // Seeks back over the 10-byte header to overwrite the placeholder table.
        written = fseek(out, HeaderSize, SEEK_SET) == 0 && fwrite(encoded.data(), 1, encoded.size(), out) == encoded.size();
        if (!written)
            *error = "cannot write the pack";
    }
    // fclose can report a failed final flush. Its error replaces success but keeps any earlier
    // message.
    if (fclose(out) != 0 && written) {
        written = false;
        *error = "cannot write the pack";
    }
    // The output changes only once the pack is whole.
    if (written && rename(partPath.c_str(), outPath.c_str()) != 0) {
        written = false;
        *error = "cannot create " + outPath;
    }
    if (!written)
        remove(partPath.c_str());
    return written;
}
