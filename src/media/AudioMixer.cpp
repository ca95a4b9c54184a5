// The device callback and everything it runs on SDL's audio thread: channel
// mixing with speed, pan and fades, and the final low-pass filter.
#include "Prelude.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/math/Math.h"
#include "core/Memory.h"
#include "media/AudioManager.h"
#include "media/AudioPlayback.h"

namespace {

// SDL's full mixing volume.
const float FullVolume = 128.0f;

// ---- low-pass filter state ----
// The filter's shape is fixed; only its strength (LowPassFilter) varies.
const double FilterNormalizedFrequency = 1.0 / 64.0;
const double FilterQuality = 1.0;
const double FilterGain = 1.0;
const int FilterType = 0;  // 0 low-pass, otherwise high-pass
double s_FilterA0, s_FilterA1, s_FilterA2, s_FilterB1, s_FilterB2;
// Per channel: the last two inputs and outputs.
int16_t s_InputHistory[2][2], s_OutputHistory[2][2];
float s_InputHistoryF[2][2], s_OutputHistoryF[2][2];

int16_t ClampToInt16(double value) {
    if (value > 32767.0)
        return 32767;
    if (value < -32768.0)
        return -32768;
    return (int16_t)value;
}

int DeviceFrames() {
    return AudioManager::DeviceFormat.samples;
}

// The formats that MixAudioLR scales; others are mixed unpanned rather than
// from a scratch buffer that nothing filled.
bool CanPan(SDL_AudioFormat format) {
    return format == AUDIO_U8 || format == AUDIO_S8 || format == AUDIO_U16SYS || format == AUDIO_S16SYS ||
           format == AUDIO_S32SYS || format == AUDIO_F32SYS;
}

// The pan gains: the far side falls linearly, the near side stays full.
void PanGains(float pan, float* left, float* right) {
    *left = pan > 0.0f ? 1.0f - pan : 1.0f;
    *right = pan < 0.0f ? 1.0f + pan : 1.0f;
}

int MixVolume(const AudioChannel* channel, float volume) {
    double scale = (double)FullVolume * AudioManager::MasterVolume * volume;
    if (channel->FadeState != FADE_NONE && channel->FadeLength > 0.0)
        scale = scale * channel->FadeTimer / channel->FadeLength;
    return (int)scale;
}

// Unsigned samples are scaled about their silence value.
template <typename T>
void ScaleFrames(Uint8* dest, const Uint8* source, int frames, float left, float right, double centre) {
    T* out = (T*)dest;
    const T* in = (const T*)source;
    for (int i = 0; i < frames * 2; i += 2) {
        double l = (in[i] - centre) * left, r = (in[i + 1] - centre) * right;
        if (!std::is_floating_point<T>::value) {
            l = std::trunc(l);
            r = std::trunc(r);
        }
        out[i] = (T)(l + centre);
        out[i + 1] = (T)(r + centre);
    }
}

// ---- one channel at a speed other than 1 ----
void MixResampled(AudioChannel* channel, AudioPlayback* player, Uint8* stream, int length, int volume,
                  bool panned, float left, float right) {
    int bytes = AudioManager::BytesPerSample;
    SDL_AudioFormat format = AudioManager::DeviceFormat.format;
    uint32_t fraction = 0;
    for (int at = 0; at + bytes <= length; at += bytes) {
        const Uint8* frame = player->Buffer + (size_t)player->ReadFrame * bytes;
        if (panned) {
            AudioManager::MixAudioLR(AudioManager::MixBuffer, frame, 1, left, right);
            frame = AudioManager::MixBuffer;
        }
        SDL_MixAudioFormat(stream + at, frame, format, (Uint32)bytes, volume);
        fraction += channel->Speed;
        uint32_t step = fraction >> 16;
        fraction &= 0xFFFF;
        if (step < player->BufferedSamples) {
            player->ReadFrame += step;
            player->BufferedSamples -= step;
            continue;
        }
        // The batch is used up: the next call refills when this one cannot.
        player->BufferedSamples = 0;
        if (player->RequestSamples((uint32_t)DeviceFrames(), channel->Loop, channel->LoopPoint) <= 0)
            return;
    }
}

// ---- the filter over the whole mix ----
template <typename T, typename Filter>
void FilterBuffer(Uint8* stream, int length, Filter filter) {
    int channels = AudioManager::DeviceFormat.channels;
    T* samples = (T*)stream;
    int count = length / (int)sizeof(T);
    for (int i = 0; i < count; i++) {
        int channel = i % channels;
        if (channel < 2)
            samples[i] = filter(samples[i], channel);
    }
}

void RunLowPassFilter(Uint8* stream, int length) {
    SDL_AudioFormat format = AudioManager::DeviceFormat.format;
    if (format == AUDIO_F32SYS)
        FilterBuffer<float>(stream, length, AudioManager::ProcessSampleFloat);
    else if (format == AUDIO_S16SYS)
        FilterBuffer<int16_t>(stream, length, AudioManager::ProcessSample);
}

}  // namespace

// ---- the device callback ---------------------------------------------------------

void AudioManager::AudioCallback(void*, Uint8* stream, int length) {
    memset(stream, 0, (size_t)length);
    if (AudioQueue && AudioQueueSize >= (uint32_t)length) {
        SDL_MixAudioFormat(stream, AudioQueue, DeviceFormat.format, (Uint32)length, (int)(FullVolume * MasterVolume));
        AudioQueueSize -= (uint32_t)length;
        memmove(AudioQueue, AudioQueue + length, AudioQueueSize);
    }

    if (!MusicStack.empty() && !MusicStack.front()->Paused) {
        AudioChannel* music = MusicStack.front();
        if (AudioPlayMix(music, stream, length, music->Volume * MusicVolume)) {
            delete music->Player;
            Memory::Free(music);
            MusicStack.pop_front();
        }
    }

    for (int i = 0; SoundArray && i < SoundArrayLength; i++) {
        AudioChannel* channel = &SoundArray[i];
        if (!channel->Sound || channel->Stopped || channel->Paused)
            continue;
        if (AudioPlayMix(channel, stream, length, channel->Volume * SoundVolume))
            channel->Stopped = true;
    }

    if (LowPassFilter > 0.0f)
        RunLowPassFilter(stream, length);
}

bool AudioManager::HandleFading(AudioChannel* channel) {
    if (DeviceFormat.freq <= 0)
        return false;
    double step = (double)DeviceFrames() / DeviceFormat.freq;
    if (channel->FadeState == FADE_OUT) {
        channel->FadeTimer -= step;
        if (channel->FadeTimer < 0.0) {
            channel->FadeState = FADE_NONE;
            channel->FadeTimer = channel->FadeLength = 1.0;
            return true;
        }
    }
    else if (channel->FadeState == FADE_IN) {
        channel->FadeTimer += step;
        if (channel->FadeTimer > channel->FadeLength) {
            channel->FadeState = FADE_NONE;
            channel->FadeTimer = channel->FadeLength = 1.0;
        }
    }
    return false;
}

bool AudioManager::AudioPlayMix(AudioChannel* channel, Uint8* stream, int length, float volume) {
    if (HandleFading(channel))
        return true;
    AudioPlayback* player = channel->Player;
    if (!player || !player->SoundData || BytesPerSample == 0)
        return false;

    int available;
    if (player->BufferedSamples > 0) {
        available = (int)(player->BufferedSamples * BytesPerSample);
    }
    else {
        available = player->RequestSamples((uint32_t)DeviceFrames(), channel->Loop, channel->LoopPoint);
        if (available == 0)
            return true;
        if (available < 0)
            return false;
    }

    int mixVolume = MixVolume(channel, volume);
    float left = 1.0f, right = 1.0f;
    bool panned = channel->Pan != 0.0f && DeviceFormat.channels == 2 && MixBuffer && CanPan(DeviceFormat.format);
    if (panned)
        PanGains(channel->Pan, &left, &right);

    if (channel->Speed != 0x10000) {
        MixResampled(channel, player, stream, length, mixVolume, panned, left, right);
        return false;
    }
    int bytes = available < length ? available : length;
    int frames = bytes / BytesPerSample;
    if (panned && (uint32_t)frames > MixBufferSize)
        frames = (int)MixBufferSize;
    const Uint8* source = player->Buffer + (size_t)player->ReadFrame * BytesPerSample;
    if (panned) {
        MixAudioLR(MixBuffer, source, frames, left, right);
        source = MixBuffer;
    }
    SDL_MixAudioFormat(stream, source, DeviceFormat.format, (Uint32)(frames * BytesPerSample), mixVolume);
    player->ReadFrame += (uint32_t)frames;
    player->BufferedSamples -= (uint32_t)frames;
    return false;
}

void AudioManager::MixAudioLR(Uint8* dest, const Uint8* source, int frames, float left, float right) {
    switch (DeviceFormat.format) {
    case AUDIO_U8:
        ScaleFrames<uint8_t>(dest, source, frames, left, right, 128.0);
        break;
    case AUDIO_S8:
        ScaleFrames<int8_t>(dest, source, frames, left, right, 0.0);
        break;
    case AUDIO_U16SYS:
        ScaleFrames<uint16_t>(dest, source, frames, left, right, 32768.0);
        break;
    case AUDIO_S16SYS:
        ScaleFrames<int16_t>(dest, source, frames, left, right, 0.0);
        break;
    case AUDIO_S32SYS:
        ScaleFrames<int32_t>(dest, source, frames, left, right, 0.0);
        break;
    case AUDIO_F32SYS:
        ScaleFrames<float>(dest, source, frames, left, right, 0.0);
        break;
    default:
        break;
    }
}

// ---- low-pass filter ----------------------------------------------------------

void AudioManager::CalculateCoeffs() {
    memset(s_InputHistory, 0, sizeof s_InputHistory);
    memset(s_OutputHistory, 0, sizeof s_OutputHistory);
    memset(s_InputHistoryF, 0, sizeof s_InputHistoryF);
    memset(s_OutputHistoryF, 0, sizeof s_OutputHistoryF);
    double w = 2.0 * Math::Pi * FilterNormalizedFrequency;
    double cosw = cos(w);
    double alpha = sin(w) / (2.0 * FilterQuality);
    double r = (1.0 - alpha) / (1.0 + alpha);
    if (FilterType == 0) {
        s_FilterA0 = s_FilterA2 = (1.0 + r) * (1.0 - cosw) / 4.0;
        s_FilterA1 = (1.0 + r) * (1.0 - cosw) / 2.0;
    }
    else {
        s_FilterA0 = s_FilterA2 = (1.0 + r) * (1.0 + cosw) / 4.0;
        s_FilterA1 = -(1.0 + r) * (1.0 + cosw) / 2.0;
    }
    s_FilterB1 = -(1.0 + r) * cosw;
    s_FilterB2 = r;
}

int16_t AudioManager::ProcessSample(int16_t sample, int channel) {
    int16_t* x = s_InputHistory[channel];
    int16_t* y = s_OutputHistory[channel];
    int16_t out = ClampToInt16(s_FilterA0 * sample + s_FilterA1 * x[0] + s_FilterA2 * x[1] - s_FilterB1 * y[0] -
                               s_FilterB2 * y[1]);
    x[1] = x[0];
    x[0] = sample;
    y[1] = y[0];
    y[0] = out;
    return ClampToInt16((1.0 - LowPassFilter) * sample + LowPassFilter * FilterGain * out);
}

float AudioManager::ProcessSampleFloat(float sample, int channel) {
    float* x = s_InputHistoryF[channel];
    float* y = s_OutputHistoryF[channel];
    float out = (float)(s_FilterA0 * sample + s_FilterA1 * x[0] + s_FilterA2 * x[1] - s_FilterB1 * y[0] -
                        s_FilterB2 * y[1]);
    x[1] = x[0];
    x[0] = sample;
    y[1] = y[0];
    y[0] = out;
    return (float)((1.0 - LowPassFilter) * sample + LowPassFilter * FilterGain * out);
}
