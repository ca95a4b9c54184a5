// A stream over an SDL read/write handle.
#ifndef QUERN_CORE_IO_SDL_STREAM_H
#define QUERN_CORE_IO_SDL_STREAM_H

#include "Prelude.h"

#include "core/io/Stream.h"

struct SDL_RWops;

class SDLStream : public Stream {
public:
    SDL_RWops* Handle = nullptr;

    // Opens the path with mode 0 "rb", 1 "wb" or 2 "ab"; null when SDL
    // cannot open it.
    static SDLStream* New(const char* path, uint32_t mode);

    void Close() override;
    void Seek(int64_t offset) override;
    void SeekEnd(int64_t offset) override;
    void Skip(int64_t offset) override;
    size_t Position() override;
    size_t Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    size_t WriteBytes(const void* data, size_t n) override;

protected:
    ~SDLStream() override {}
};

#endif
