/*
 * Implements the frame bookkeeping shared by the sound decoders. Frames are copied out of Samples
 * from SampleIndex, and decoders that decode on demand are asked through LoadSamples to extend
 * Samples when reading or seeking goes past what is decoded. Positions in seconds convert through
 * InputFormat.freq.
 */
#include "Prelude.h"

#include "media/SoundFormat.h"

#include <algorithm>
#include <cstring>

#include "core/io/Stream.h"
#include "core/Memory.h"

uint32_t SoundFormat::LoadSamples(uint32_t) {
    return 0;
}

int32_t SoundFormat::GetSamples(uint8_t* buffer, uint32_t count, int32_t) {
    // A position beyond the frames decoded so far (after a seek) needs the
    // frames up to it decoded too.
    if (SampleIndex >= Samples.size()) {
        if (!DecodesOnDemand())
            return 0;
        // Decodes enough to cover both the gap and the request, e.g. with 1000 frames listed,
        // SampleIndex 1500 and count 256 it asks for 756. If the data ends before the index,
        // nothing is copied.
        uint64_t wanted = (uint64_t)SampleIndex - Samples.size() + count;
        if (LoadSamples((uint32_t)std::min<uint64_t>(wanted, UINT32_MAX)) == 0 || SampleIndex >= Samples.size())
            return 0;
    }
    uint32_t n = std::min<uint32_t>(count, (uint32_t)Samples.size() - SampleIndex);
    for (uint32_t i = 0; i < n; i++)
        memcpy(buffer + (size_t)i * SampleSize, Samples[SampleIndex + i], SampleSize);
    SampleIndex += n;
    return (int32_t)n;
}

void SoundFormat::SeekSample(uint32_t frame) {
    SampleIndex = frame;
}

uint32_t SoundFormat::TellSample() {
    return SampleIndex;
}

void SoundFormat::LoadAllSamples() {
    if (DecodesOnDemand() && Samples.size() < TotalSamples)
        LoadSamples(TotalSamples - (uint32_t)Samples.size());
}

double SoundFormat::GetPosition() {
    if (InputFormat.freq <= 0)
        return 0.0;
    return (double)SampleIndex / InputFormat.freq;
}

double SoundFormat::SetPosition(double seconds) {
    // Truncates to a whole frame and returns the position really set, e.g. 1.5 s at 44100 Hz gives
    // frame 66150.
    SampleIndex = (uint32_t)(InputFormat.freq * seconds);
    return GetPosition();
}

double SoundFormat::GetDuration() {
    if (InputFormat.freq <= 0)
        return 0.0;
    return (double)TotalSamples / InputFormat.freq;
}

SoundFormat::~SoundFormat() {}

void SoundFormat::Close() {
    if (SourceStream)
        SourceStream->Close();
    SourceStream = nullptr;
}

void SoundFormat::Dispose() {
    // Swapping with an empty vector releases its capacity, which clear would keep.
    std::vector<uint8_t*>().swap(Samples);
    Memory::Free(SampleBuffer);
    SampleBuffer = nullptr;
    Close();
}

void SoundFormat::CopySamples(SoundFormat* target) {
    if (Samples.size() < TotalSamples) {
        LoadAllSamples();
        // The source is closed once every frame is decoded, since nothing more is read from it.
        Close();
    }
    target->Samples = Samples;
    target->SampleSize = SampleSize;
    target->TotalSamples = TotalSamples;
    target->InputFormat = InputFormat;
}

void SoundFormat::LoadFinish() {
    SampleIndex = 0;
    SampleBuffer = nullptr;
    // E.g. 16-bit stereo gives 2 bytes times 2 channels, 4 bytes per frame.
    SampleSize = (SDL_AUDIO_BITSIZE(InputFormat.format) / 8) * InputFormat.channels;
}

bool SoundFormat::PrepareSampleBuffer(const char* name) {
    if (SampleBuffer)
        return true;
    SampleBuffer = (uint8_t*)Memory::TrackedMalloc(name, (size_t)TotalSamples * SampleSize);
    return SampleBuffer != nullptr;
}
