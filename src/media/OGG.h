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

    // Null when the file cannot be opened or is no Vorbis stream.
    static SoundFormat* Load(const char* filename);

    uint32_t LoadSamples(uint32_t count) override;
    int32_t GetSamples(uint8_t* buffer, uint32_t count, int32_t loopIndex) override;
    void SeekSample(uint32_t frame) override;
    void LoadAllSamples() override;
    ~OGG() override;
    void Dispose() override;

protected:
    bool DecodesOnDemand() const override { return true; }

private:
    // Decodes up to count frames at the decoder's position into buffer.
    uint32_t Decode(uint8_t* buffer, uint32_t count);
};

#endif
