// The per-channel sample puller: asks a SoundFormat for frames, converts
// them to the device format when the formats differ, and hands the mixer
// batches of device-format frames.
#ifndef QUERN_MEDIA_AUDIO_PLAYBACK_H
#define QUERN_MEDIA_AUDIO_PLAYBACK_H

#include "Prelude.h"

#include <SDL2/SDL.h>

class SoundFormat;

class AudioPlayback {
public:
    // What SDL's converter takes, as SDL_NewAudioStream answers: at most 8
    // channels, and a source rate of at most MaxSourceRate().
    static const int MaxChannels = 8;
    // The highest source rate that converts to the device's rate (before
    // the device is open, to the rate it is asked for).
    static int MaxSourceRate();

    // Device-format frames ready for mixing, BufferFrames x DeviceSampleSize.
    uint8_t* Buffer = nullptr;
    // Source-format frames fed to the converter.
    uint8_t* UnconvertedSampleBuffer = nullptr;
    // Frames of the last batch not yet mixed.
    uint32_t BufferedSamples = 0;
    // Frame of Buffer that the mixer reads next.
    uint32_t ReadFrame = 0;
    SDL_AudioSpec Format{};
    uint32_t UnconvertedSampleSize = 0;
    uint32_t BufferFrames = 0;
    uint32_t DeviceSampleSize = 0;
    SDL_AudioStream* ConversionStream = nullptr;
    // Source frames put into the converter and device frames taken out
    // since it was last emptied; set once the end of the sound was let out.
    uint64_t ConvertedFramesIn = 0;
    uint64_t ConvertedFramesOut = 0;
    bool ConversionDrained = false;
    SoundFormat* SoundData = nullptr;
    bool OwnsSoundData = false;
    // -1, or the loop point of a looping music entry.
    int32_t LoopIndex = -1;

    AudioPlayback(SDL_AudioSpec format, uint32_t bufferFrames, uint32_t unconvertedSampleSize,
                  uint32_t deviceSampleSize);
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    // Retargets the playback to another source format, keeping buffers that
    // are large enough and a converter that still fits.
    void Change(SDL_AudioSpec format, uint32_t bufferFrames, uint32_t unconvertedSampleSize,
                uint32_t deviceSampleSize);
    void CreateConversionStream(SDL_AudioSpec format);
    // Refills Buffer with up to frames device frames. Returns the bytes
    // placed, 0 at the end of a sound that does not loop, -1 on error or
    // without a source, -2 when the converter has nothing ready yet.
    int32_t RequestSamples(uint32_t frames, bool loop, int32_t loopPoint);
    void Seek(uint32_t frame);
    // Drops converted bytes still waiting and frames of the last batch.
    void ClearBuffers();
    void Dispose();

private:
    bool TakesDirectPath() const;
    int32_t RequestDirect(uint32_t frames, bool loop, int32_t loopPoint);
    int32_t RequestConverted(uint32_t frames, bool loop, int32_t loopPoint);
    // Gives the converter the first frames of UnconvertedSampleBuffer;
    // false (logged) when it fails.
    bool PutFrames(uint32_t frames);
    // Lets out the end of the sound; false when the converter failed.
    bool DrainConverter();
    // The device frames that the source frames put in make, rounded up.
    uint64_t ConvertedLength() const;
    // The device frames handed out and ready in the converter.
    uint64_t HeldLength() const;
    void ResetConversionCounts();
    void Deliver(uint32_t frames);
};

#endif
