// A cursor over a scene file that must hold every byte asked of it, shared
// by the readers of binary scene files: the first read past the end, or a
// damaged compressed block, marks the file damaged (logged once), and reads
// then give zeros, so a reader can go on to its next check without ever
// touching bytes the file does not hold.
#ifndef QUERN_SCENE_SCENE_INPUT_H
#define QUERN_SCENE_SCENE_INPUT_H

#include "Prelude.h"

#include <string>

class Stream;

class SceneInput {
public:
    bool Failed = false;

    // kind names the file in messages ("Scene file ends before its data
    // does!").
    explicit SceneInput(Stream* stream, const char* kind = "Scene file") : In(stream), Kind(kind) {}

    // Whether n more bytes are there; marks the file damaged when not.
    bool Has(size_t n);
    // n bytes, or n zeros past the end.
    void Bytes(void* out, size_t n);
    uint8_t Byte();
    uint16_t UInt16();
    uint32_t UInt32();
    uint32_t UInt32BE();
    void Skip(size_t n);
    size_t Position();
    // Back to a position read before; the damage mark stays.
    void Seek(size_t position);
    // A count byte and that many bytes; the text ends at the first NUL.
    std::string String();
    // Inflates at most limit bytes of one compressed block (32-bit length,
    // 32-bit big-endian size, zlib data) into out; the rest is dropped. The
    // stored size of the block; 0 when damaged.
    uint32_t Block(void* out, size_t limit);

private:
    Stream* In;
    const char* Kind;

    void Fail(const char* message);
};

#endif
