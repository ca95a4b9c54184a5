#include "Prelude.h"

#include "core/io/WholeRead.h"

#include "core/io/FileStream.h"
#include "core/io/Stream.h"
#include "core/LoadGuard.h"
#include "core/Log.h"
#include "core/Memory.h"

// Each limit is far beyond what a real game's file of that kind holds, and
// low enough that the memory its reader then needs, a small multiple of
// the file's size for the parsed kinds, stays within what a game may take.

// A settings file holds a few kilobytes of lines; parsed, a line costs
// some 100 bytes, so 16 MiB of the shortest lines stays below half a GiB.
const ReadLimit WholeRead::Settings = {"settings file", 16ull << 20};
// The largest maps Tiled writes are tens of MB; the parsed tree costs a few
// bytes per byte of text, so 128 MiB stays below a GiB.
const ReadLimit WholeRead::Document = {"document", 128ull << 20};
// A compiled class is some kilobytes, a whole game's code a few MB.
const ReadLimit WholeRead::Code = {"compiled script", 64ull << 20};
// Music kept as WAV is the largest a game ships, some hundreds of MB for an
// hour; 1 GiB also keeps every size a script sees within its integers, and
// is the longest string a script may hold.
const ReadLimit WholeRead::GameFile = {"game file", 1ull << 30};

bool WholeRead::Admits(const char* file, uint64_t size, const ReadLimit& limit) {
    if (size <= limit.Bytes)
        return true;
    Log::Print(LOG_ERROR, "File \"%s\" of %llu bytes is too large: a %s may have %llu bytes at most!",
               file ? file : "(unnamed)", (unsigned long long)size, limit.Kind, (unsigned long long)limit.Bytes);
    return false;
}

void WholeRead::ReportOutOfMemory(const char* file) {
    LoadGuard::ReportOutOfMemory(file);
}

uint8_t* WholeRead::FromStream(Stream* stream, const char* file, const ReadLimit& limit, size_t* size) {
    *size = 0;
    size_t position = stream->Position(), length = stream->Length();
    size_t count = length > position ? length - position : 0;
    if (!Admits(file, count, limit))
        return nullptr;
    uint8_t* block = (uint8_t*)Memory::Malloc(count + 1);
    if (!block) {
        ReportOutOfMemory(file);
        return nullptr;
    }
    if (stream->ReadBytes(block, count) != count) {
        Log::Print(LOG_ERROR, "Could not read file \"%s\"!", file);
        Memory::Free(block);
        return nullptr;
    }
    block[count] = 0;
    *size = count;
    return block;
}

uint8_t* WholeRead::FromFile(const char* path, const ReadLimit& limit, size_t* size) {
    *size = 0;
    FileStream* stream = FileStream::New(path, FileStream::READ_ACCESS);
    if (!stream)
        return nullptr;
    uint8_t* block = FromStream(stream, path, limit, size);
    stream->Close();
    return block;
}
