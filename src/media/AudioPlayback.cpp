#include "Prelude.h"

#include "media/AudioPlayback.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Memory.h"
#include "media/AudioManager.h"
#include "media/SoundFormat.h"

namespace {

bool SameSampleFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels && a.silence == b.silence;
}

void LogFormat(const char* title, const SDL_AudioSpec& spec) {
    Log::Print(LOG_INFO, "%s", title);
    Log::Print(LOG_INFO, "Format:   %04X", spec.format);
    Log::Print(LOG_INFO, "Channels: %d", spec.channels);
    Log::Print(LOG_INFO, "Freq:     %d", spec.freq);
}

// Grows a tracked block to at least size bytes; its contents are not kept.
uint8_t* Reserve(uint8_t* block, size_t oldSize, size_t size, const char* name) {
    if (block && size <= oldSize)
        return block;
    Memory::Free(block);
    return (uint8_t*)Memory::TrackedMalloc(name, size ? size : 1);
}

}  // namespace

AudioPlayback::AudioPlayback(SDL_AudioSpec format, uint32_t bufferFrames, uint32_t unconvertedSampleSize,
                             uint32_t deviceSampleSize) {
    Change(format, bufferFrames, unconvertedSampleSize, deviceSampleSize);
}

AudioPlayback::~AudioPlayback() {
    Dispose();
}

void AudioPlayback::Change(SDL_AudioSpec format, uint32_t bufferFrames, uint32_t unconvertedSampleSize,
                           uint32_t deviceSampleSize) {
    size_t oldBuffer = (size_t)BufferFrames * DeviceSampleSize;
    size_t oldUnconverted = (size_t)BufferFrames * UnconvertedSampleSize;
    Buffer = Reserve(Buffer, oldBuffer, (size_t)bufferFrames * deviceSampleSize, "Playback::Buffer");
    UnconvertedSampleBuffer = Reserve(UnconvertedSampleBuffer, oldUnconverted,
                                      (size_t)bufferFrames * unconvertedSampleSize,
                                      "Playback::UnconvertedSampleBuffer");
    bool formatChanged = !SameSampleFormat(format, Format);
    Format = format;
    BufferFrames = bufferFrames;
    UnconvertedSampleSize = unconvertedSampleSize;
    DeviceSampleSize = deviceSampleSize;
    BufferedSamples = 0;
    ReadFrame = 0;
    if (formatChanged || !ConversionStream)
        CreateConversionStream(format);
}

void AudioPlayback::CreateConversionStream(SDL_AudioSpec format) {
    if (ConversionStream)
        SDL_FreeAudioStream(ConversionStream);
    const SDL_AudioSpec& device = AudioManager::DeviceFormat;
    ConversionStream = SDL_NewAudioStream(format.format, format.channels, format.freq, device.format,
                                          device.channels, device.freq);
    if (ConversionStream)
        return;
    Log::Print(LOG_ERROR, "Conversion stream failed to create: %s", SDL_GetError());
    LogFormat("Source Format:", format);
    LogFormat("Device Format:", device);
}

bool AudioPlayback::TakesDirectPath() const {
    return SameSampleFormat(Format, AudioManager::DeviceFormat);
}

void AudioPlayback::Deliver(uint32_t frames) {
    BufferedSamples = frames;
    ReadFrame = 0;
}

int32_t AudioPlayback::RequestSamples(uint32_t frames, bool loop, int32_t loopPoint) {
    if (!SoundData || !Buffer)
        return -1;
    frames = std::min(frames, BufferFrames);
    if (TakesDirectPath())
        return RequestDirect(frames, loop, loopPoint);
    return RequestConverted(frames, loop, loopPoint);
}

int32_t AudioPlayback::RequestDirect(uint32_t frames, bool loop, int32_t loopPoint) {
    int32_t n = SoundData->GetSamples(Buffer, frames, LoopIndex);
    if (n <= 0 && loop) {
        SoundData->SeekSample((uint32_t)loopPoint);
        n = SoundData->GetSamples(Buffer, frames, LoopIndex);
    }
    if (n <= 0)
        return 0;
    Deliver((uint32_t)n);
    return n * (int32_t)SoundData->SampleSize;
}

int32_t AudioPlayback::RequestConverted(uint32_t frames, bool loop, int32_t loopPoint) {
    if (!ConversionStream)
        return -1;
    uint32_t wanted = frames * DeviceSampleSize;
    int32_t fetched = 0;
    if ((uint32_t)SDL_AudioStreamAvailable(ConversionStream) < wanted) {
        uint32_t batch = std::min(frames * 4, BufferFrames);
        fetched = SoundData->GetSamples(UnconvertedSampleBuffer, batch, LoopIndex);
        if (fetched <= 0 && loop) {
            SoundData->SeekSample((uint32_t)loopPoint);
            fetched = SoundData->GetSamples(UnconvertedSampleBuffer, frames, LoopIndex);
        }
        fetched = std::max(fetched, 0);
        if (fetched > 0 &&
            SDL_AudioStreamPut(ConversionStream, UnconvertedSampleBuffer, fetched * (int)UnconvertedSampleSize) < 0) {
            Log::Print(LOG_ERROR, "Failed to put samples in conversion stream: %s", SDL_GetError());
            return -1;
        }
        if (fetched == 0) {
            // The sound has ended: what the converter still holds is let out.
            SDL_AudioStreamFlush(ConversionStream);
            if (SDL_AudioStreamAvailable(ConversionStream) == 0)
                return 0;
        }
    }
    int got = SDL_AudioStreamGet(ConversionStream, Buffer, (int)wanted);
    if (got < 0) {
        Log::Print(LOG_ERROR, "Failed to get converted samples: %s", SDL_GetError());
        return -1;
    }
    if (got == 0)
        return -2;
    Deliver((uint32_t)got / DeviceSampleSize);
    return got;
}

void AudioPlayback::Seek(uint32_t frame) {
    if (SoundData)
        SoundData->SeekSample(frame);
}

void AudioPlayback::ClearBuffers() {
    if (ConversionStream)
        SDL_AudioStreamClear(ConversionStream);
    BufferedSamples = 0;
    ReadFrame = 0;
}

void AudioPlayback::Dispose() {
    Memory::Free(Buffer);
    Memory::Free(UnconvertedSampleBuffer);
    Buffer = nullptr;
    UnconvertedSampleBuffer = nullptr;
    if (ConversionStream)
        SDL_FreeAudioStream(ConversionStream);
    ConversionStream = nullptr;
    if (OwnsSoundData && SoundData) {
        SoundData->Dispose();
        delete SoundData;
    }
    SoundData = nullptr;
}
