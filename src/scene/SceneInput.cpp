/*
 * Routes every read of a scene-file cursor through one bounds check, Has. The first shortfall sets
 * the damage mark and logs it once; after that, each read returns zeros without touching the
 * stream. Block adds inflating a length-prefixed zlib block into the caller's buffer.
 */
#include "Prelude.h"

#include "scene/SceneInput.h"

#include <cstring>
#include <vector>

#include "core/io/Stream.h"
#include "core/io/ZLibStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"

bool SceneInput::Has(size_t n) {
    size_t position = In->Position(), length = In->Length();
    // Comparing the remaining count instead of position + n cannot overflow; once Failed is set,
    // no further message is logged.
    if (!Failed && (position > length || length - position < n))
        Fail("ends before its data does!");
    return !Failed;
}

void SceneInput::Bytes(void* out, size_t n) {
    if (Has(n))
        In->ReadBytes(out, n);
    else
        memset(out, 0, n);
}

uint8_t SceneInput::Byte() {
    return Has(1) ? In->ReadByte() : 0;
}

uint16_t SceneInput::UInt16() {
    return Has(2) ? In->ReadUInt16() : 0;
}

uint32_t SceneInput::UInt32() {
    return Has(4) ? In->ReadUInt32() : 0;
}

uint32_t SceneInput::UInt32BE() {
    return Has(4) ? In->ReadUInt32BE() : 0;
}

void SceneInput::Skip(size_t n) {
    if (Has(n))
        In->Skip((int64_t)n);
}

size_t SceneInput::Position() {
    return In->Position();
}

void SceneInput::Seek(size_t position) {
    In->Seek((int64_t)position);
}

std::string SceneInput::String() {
    char text[256];
    // The count byte is at most 255, so text always has room; after damage the bytes are zeros and
    // the text is empty.
    size_t length = Byte();
    Bytes(text, length);
    return std::string(text, strnlen(text, length));
}

uint32_t SceneInput::Block(void* out, size_t limit) {
    uint32_t length = UInt32();
    uint32_t size = UInt32BE();
    if (Failed || length < 4 || !Has(length - 4)) {
        if (!Failed)
            Fail("holds a compressed block shorter than its header!");
        return 0;
    }
    // Holds the compressed bytes after the 4-byte size field, which the stored length includes; at
    // least one byte so data() has storage when the block is empty.
    std::vector<uint8_t> data(length - 4 ? length - 4 : 1);
    Bytes(data.data(), length - 4);
    // A stored size of 0, or a limit of 0, inflates nothing.
    size_t room = size < limit ? size : limit, produced;
    if (room && !ZLibStream::DecompressPrefix(out, room, data.data(), length - 4, &produced))
        Fail("holds a damaged compressed block!");
    return size;
}

void SceneInput::Fail(const char* message) {
    LoadingFile::Report(LOG_ERROR, "%s %s", Kind, message);
    Failed = true;
}
