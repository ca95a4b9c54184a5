#include "Prelude.h"

#include "media/AudioPlayback.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "core/Memory.h"
#include "media/AudioManager.h"
#include "media/SoundFormat.h"

namespace {

// The silence that lets the end of a resampled sound out of the converter
// goes in pieces of this many source frames, at most this many of them:
// far more than the reach of SDL's resampler at any rate.
enum { SILENCE_CHUNK_FRAMES = 256, MAX_SILENCE_CHUNKS = 256 };

// SDL's resampler reckons its reach, ceil(512 frames times the source rate
// over the device rate), in an int: past that the stream is refused, or was
// sent a negative size to allocate.
const int64_t ResamplerReach = 512;

bool SameSampleFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels && a.silence == b.silence;
}

void LogFormat(const char* title, const SDL_AudioSpec& spec) {
    Log::Print(LOG_INFO, "%s", title);
    Log::Print(LOG_INFO, "Format:   %04X", spec.format);
    Log::Print(LOG_INFO, "Channels: %d", spec.channels);
    Log::Print(LOG_INFO, "Freq:     %d", spec.freq);
}

// Fills frames with the silence of a sample format: the middle of the
// range for unsigned samples, zero for the others.
void FillSilence(uint8_t* buffer, uint32_t frames, const SDL_AudioSpec& format) {
    size_t bytes = SDL_AUDIO_BITSIZE(format.format) / 8;
    size_t samples = (size_t)frames * (format.channels ? format.channels : 1);
    memset(buffer, 0, samples * bytes);
    if (SDL_AUDIO_ISSIGNED(format.format) || bytes == 0)
        return;
    // The top bit of the most significant byte.
    size_t top = SDL_AUDIO_ISBIGENDIAN(format.format) ? 0 : bytes - 1;
    for (size_t i = 0; i < samples; i++)
        buffer[i * bytes + top] = 0x80;
}

// Grows a tracked block to at least size bytes; its contents are not kept.
uint8_t* Reserve(uint8_t* block, size_t oldSize, size_t size, const char* name) {
    if (block && size <= oldSize)
        return block;
    Memory::Free(block);
    return (uint8_t*)Memory::TrackedMalloc(name, size ? size : 1);
}

}  // namespace

int AudioPlayback::MaxSourceRate() {
    int64_t device =
        AudioManager::DeviceFormat.freq > 0 ? AudioManager::DeviceFormat.freq : AudioManager::RequestedFrequency;
    return (int)(((int64_t)INT32_MAX - device + 1) / ResamplerReach);
}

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
    ConversionStream = nullptr;
    ResetConversionCounts();
    const SDL_AudioSpec& device = AudioManager::DeviceFormat;
    if (format.freq <= MaxSourceRate())
        ConversionStream = SDL_NewAudioStream(format.format, format.channels, format.freq, device.format,
                                              device.channels, device.freq);
    else
        SDL_SetError("sample rates above %d Hz cannot be converted", MaxSourceRate());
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
        if (fetched > 0 && !PutFrames((uint32_t)fetched))
            return -1;
        ConvertedFramesIn += (uint64_t)fetched;
        if (fetched == 0 && !ConversionDrained && !DrainConverter())
            return -1;
    }
    if (ConversionDrained) {
        // Only the sound's own frames: the silence that let them out stays.
        uint64_t length = ConvertedLength();
        uint64_t left = length > ConvertedFramesOut ? length - ConvertedFramesOut : 0;
        if (left == 0 || SDL_AudioStreamAvailable(ConversionStream) == 0)
            return 0;
        wanted = (uint32_t)std::min<uint64_t>(wanted, left * DeviceSampleSize);
    }
    int got = SDL_AudioStreamGet(ConversionStream, Buffer, (int)wanted);
    if (got < 0) {
        Log::Print(LOG_ERROR, "Failed to get converted samples: %s", SDL_GetError());
        return -1;
    }
    if (got == 0)
        return -2;
    ConvertedFramesOut += (uint64_t)got / DeviceSampleSize;
    Deliver((uint32_t)got / DeviceSampleSize);
    return got;
}

// The sound has ended: the converter is to let out all it holds. A
// resampler keeps the last stretch of its input back as the context of
// what follows, and SDL's flush lets it out only when the input did not
// end on a block of its own (SDL 2.26): otherwise the sound would lose
// its last ~23 ms. Silence put after the sound, a little at a time until
// the converter holds all of the sound, lets that stretch out whatever
// SDL does; the frames the silence adds are not handed out.
bool AudioPlayback::DrainConverter() {
    ConversionDrained = true;
    if (Format.freq != AudioManager::DeviceFormat.freq) {
        uint32_t chunk = std::min<uint32_t>(SILENCE_CHUNK_FRAMES, BufferFrames);
        FillSilence(UnconvertedSampleBuffer, chunk, Format);
        for (int i = 0; i < MAX_SILENCE_CHUNKS && HeldLength() < ConvertedLength(); i++) {
            if (!PutFrames(chunk))
                return false;
        }
    }
    return SDL_AudioStreamFlush(ConversionStream) == 0;
}

bool AudioPlayback::PutFrames(uint32_t frames) {
    if (SDL_AudioStreamPut(ConversionStream, UnconvertedSampleBuffer, (int)(frames * UnconvertedSampleSize)) == 0)
        return true;
    Log::Print(LOG_ERROR, "Failed to put samples in conversion stream: %s", SDL_GetError());
    return false;
}

uint64_t AudioPlayback::HeldLength() const {
    int available = SDL_AudioStreamAvailable(ConversionStream);
    return ConvertedFramesOut + (uint64_t)(available > 0 ? available : 0) / DeviceSampleSize;
}

uint64_t AudioPlayback::ConvertedLength() const {
    if (Format.freq <= 0)
        return 0;
    uint64_t rate = (uint64_t)Format.freq;
    return (ConvertedFramesIn * (uint64_t)AudioManager::DeviceFormat.freq + rate - 1) / rate;
}

void AudioPlayback::ResetConversionCounts() {
    ConvertedFramesIn = ConvertedFramesOut = 0;
    ConversionDrained = false;
}

void AudioPlayback::Seek(uint32_t frame) {
    if (SoundData)
        SoundData->SeekSample(frame);
}

void AudioPlayback::ClearBuffers() {
    if (ConversionStream)
        SDL_AudioStreamClear(ConversionStream);
    ResetConversionCounts();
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
