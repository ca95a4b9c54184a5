/*
 * Adapts an SDL_RWops handle to the Stream interface. New opens a file in one of three modes, and
 * each primitive forwards to the matching SDL_RW call. Close closes the handle before
 * Stream::Close deletes the object.
 */
#include "Prelude.h"

#include "core/io/SDLStream.h"

#include <SDL2/SDL.h>

SDLStream* SDLStream::New(const char* path, uint32_t mode) {
    static const char* const modes[] = {"rb", "wb", "ab"};
    // Mode indexes modes, so anything above 2 is refused before it could read past the table.
    if (!path || mode > 2)
        return nullptr;
    SDL_RWops* handle = SDL_RWFromFile(path, modes[mode]);
    if (!handle)
        return nullptr;
    SDLStream* stream = new SDLStream();
    stream->Handle = handle;
    return stream;
}

void SDLStream::Close() {
    if (Handle)
        SDL_RWclose(Handle);
    Handle = nullptr;
    Stream::Close();
}

void SDLStream::Seek(int64_t offset) {
    SDL_RWseek(Handle, offset, RW_SEEK_SET);
}

void SDLStream::SeekEnd(int64_t offset) {
    SDL_RWseek(Handle, offset, RW_SEEK_END);
}

void SDLStream::Skip(int64_t offset) {
    SDL_RWseek(Handle, offset, RW_SEEK_CUR);
}

size_t SDLStream::Position() {
    Sint64 position = SDL_RWtell(Handle);
    // SDL_RWtell gives -1 on error, so a negative result becomes 0 instead of wrapping to a huge
    // size_t.
    return position > 0 ? (size_t)position : 0;
}

size_t SDLStream::Length() {
    Sint64 size = SDL_RWsize(Handle);
    return size > 0 ? (size_t)size : 0;
}

size_t SDLStream::ReadBytes(void* data, size_t n) {
    return SDL_RWread(Handle, data, 1, n);
}

size_t SDLStream::WriteBytes(const void* data, size_t n) {
    return SDL_RWwrite(Handle, data, 1, n);
}
