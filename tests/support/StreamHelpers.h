// Streams for tests: owned handles that close themselves, and streams of
// every kind over given bytes.
#ifndef QUERN_TESTS_STREAM_HELPERS_H
#define QUERN_TESTS_STREAM_HELPERS_H

#include <memory>
#include <string>

#include "core/io/Stream.h"

struct StreamCloser {
    void operator()(Stream* stream) const {
        if (stream)
            stream->Close();
    }
};

template <typename T = Stream>
using StreamPtr = std::unique_ptr<T, StreamCloser>;

enum class StreamKind { Memory, File, SDL };
const char* StreamKindName(StreamKind kind);

// A readable stream of the kind holding the bytes, at position 0; files
// are made in the folder.
StreamPtr<> OpenStreamOver(StreamKind kind, const std::string& bytes, const std::string& folder);

// The text of a string the engine allocated, which it frees.
std::string TakeString(char* text);
std::string TakeBytes(char* block, size_t size);

#endif
