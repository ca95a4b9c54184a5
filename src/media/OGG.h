// Ogg Vorbis decoder: stb_vorbis over an in-memory copy of the file.
#ifndef QUERN_MEDIA_OGG_H
#define QUERN_MEDIA_OGG_H

#include "Prelude.h"

#include "media/SoundFormat.h"

struct stb_vorbis;

class OGG : public SoundFormat {
public:
    stb_vorbis* VorbisHandle = nullptr;
    // The whole file; stb_vorbis reads from it for the decoder's lifetime.
    uint8_t* FileData = nullptr;
    // The block stb_vorbis takes all its memory from.
    void* VorbisMemory = nullptr;

    // Null when the file cannot be opened or is no Vorbis stream.
    static SoundFormat* Load(const char* filename);

    // Callbacks in the shape of fread, fseek, ftell and fclose over a
    // Stream, for Vorbis readers that pull through callbacks. Read returns
    // bytes; seek takes origin 0 (start), 1 (current) or 2 (end) and
    // returns 0, or -1 for any other origin; the closes do nothing.
    static size_t StaticRead(void* buffer, size_t size, size_t count, void* stream);
    static int StaticSeek(void* stream, int64_t offset, int origin);
    static long StaticTell(void* stream);
    static int StaticCloseFree(void* stream);
    static int StaticCloseNoFree(void* stream);

    uint32_t LoadSamples(uint32_t count) override;
    int32_t GetSamples(uint8_t* buffer, uint32_t count, int32_t loopIndex) override;
    void SeekSample(uint32_t frame) override;
    void LoadAllSamples() override;
    ~OGG() override;
    void Dispose() override;

protected:
    bool DecodesOnDemand() const override { return true; }

private:
    // Opens the Vorbis stream over FileData; false with stb_vorbis's error
    // code when it cannot.
    bool OpenVorbis(size_t length, int* error);
    // Decodes up to count frames at the decoder's position into buffer.
    uint32_t Decode(uint8_t* buffer, uint32_t count);
};

#endif
