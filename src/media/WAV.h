// RIFF WAVE decoder: PCM or float frames read lazily from the open resource.
#ifndef QUERN_MEDIA_WAV_H
#define QUERN_MEDIA_WAV_H

#include "Prelude.h"

#include "media/SoundFormat.h"

class WAV : public SoundFormat {
public:
    // Stream offset of the first sample byte.
    size_t DataStart = 0;
    // Bytes of one frame in the file; 24-bit frames are widened to
    // SampleSize as they are read.
    uint32_t SourceFrameSize = 0;

    // Null when the file cannot be opened or its chunks are damaged.
    static SoundFormat* Load(const char* filename);

    uint32_t LoadSamples(uint32_t count) override;
    ~WAV() override;
    void Dispose() override;

protected:
    bool DecodesOnDemand() const override { return true; }

private:
    uint32_t ReadFrames(uint8_t* destination, uint32_t count);
    uint32_t ReadWidenedFrames(uint8_t* destination, uint32_t count);
};

#endif
