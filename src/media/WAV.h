// RIFF WAVE decoder: PCM or float frames read lazily from the open resource.
#ifndef QUERN_MEDIA_WAV_H
#define QUERN_MEDIA_WAV_H

#include "Prelude.h"

#include "media/SoundFormat.h"

class WAV : public SoundFormat {
public:
    // Stream offset of the first sample byte.
    size_t DataStart = 0;

    // Null when the file cannot be opened or its chunks are damaged.
    static SoundFormat* Load(const char* filename);

    uint32_t LoadSamples(uint32_t count) override;
    ~WAV() override;
    void Dispose() override;

protected:
    bool DecodesOnDemand() const override { return true; }
};

#endif
