// The base of the sound decoders: a frame source with a position. Decoded
// frames live in SampleBuffer and are listed one pointer per frame in
// Samples; a channel's copy of a sound lists the decoder's frames without
// owning them.
#ifndef QUERN_MEDIA_SOUND_FORMAT_H
#define QUERN_MEDIA_SOUND_FORMAT_H

#include "Prelude.h"

#include <SDL2/SDL.h>
#include <vector>

class Stream;

class SoundFormat {
public:
    // The open source of a decoder that reads lazily, or null.
    Stream* SourceStream = nullptr;
    SDL_AudioSpec InputFormat{};
    std::vector<uint8_t*> Samples;
    uint32_t SampleSize = 0;
    uint32_t SampleIndex = 0;
    uint32_t TotalSamples = 0;
    // Owned decoded frames, TotalSamples x SampleSize bytes once allocated.
    uint8_t* SampleBuffer = nullptr;

    SoundFormat() = default;
    SoundFormat(const SoundFormat&) = delete;
    SoundFormat& operator=(const SoundFormat&) = delete;

    // Decodes up to count more frames; returns the frames decoded.
    virtual uint32_t LoadSamples(uint32_t count);
    // Copies up to count frames from the position into buffer and advances;
    // returns the frames copied, 0 at the end.
    virtual int32_t GetSamples(uint8_t* buffer, uint32_t count, int32_t loopIndex);
    virtual void SeekSample(uint32_t frame);
    virtual uint32_t TellSample();
    // Decodes every frame not yet listed in Samples.
    virtual void LoadAllSamples();
    virtual double GetPosition();
    virtual double SetPosition(double seconds);
    virtual double GetDuration();
    virtual ~SoundFormat();
    virtual void Close();
    virtual void Dispose();

    // Gives target the list of this decoder's frames (decoding them all
    // first, once); the target's frames stay valid while this decoder keeps
    // its SampleBuffer.
    void CopySamples(SoundFormat* target);
    // The common end of every loader.
    void LoadFinish();

protected:
    // True for decoders that can produce frames beyond those listed.
    virtual bool DecodesOnDemand() const { return false; }
    // Allocates SampleBuffer on first use; false when it cannot be had.
    // The frame list grows with the frames really decoded, so a length
    // claimed by a damaged file costs nothing until it is backed by data.
    bool PrepareSampleBuffer(const char* name);
};

#endif
