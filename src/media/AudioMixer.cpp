// The device callback and everything it runs on SDL's audio thread: channel
// mixing with speed, pan and fades, and the final low-pass filter.
#include "Prelude.h"

#include <algorithm>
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

// A batch can end anywhere in the buffer (at a loop point, after a loop
// region shorter than the buffer, where a converter holds samples back), so
// a channel refills as often as its share of the buffer needs. Each refill
// spends one of refillsLeft, so a source that never ends but delivers
// nothing cannot hold the audio thread.
// Returns the frames of the fresh batch, 0 at the end of a sound that does
// not loop, -1 when nothing can be had in this callback.
int Refill(AudioChannel* channel, AudioPlayback* player, int* refillsLeft) {
    while (*refillsLeft > 0) {
        --*refillsLeft;
        int32_t got = player->RequestSamples((uint32_t)DeviceFrames(), channel->Loop, channel->LoopPoint);
        if (got == 0)
            return 0;
        if (got == -1)
            return -1;
        if (player->BufferedSamples > 0)
            return (int)player->BufferedSamples;
    }
    return -1;
}

struct MixSettings {
    int volume;
    bool panned;
    float left, right;
};

// Mixes frames of the player's batch at its read position into stream.
void MixFrames(AudioPlayback* player, Uint8* stream, int frames, const MixSettings& mix) {
    int bytes = AudioManager::BytesPerSample;
    const Uint8* source = player->Buffer + (size_t)player->ReadFrame * bytes;
    if (mix.panned) {
        AudioManager::MixAudioLR(AudioManager::MixBuffer, source, frames, mix.left, mix.right);
        source = AudioManager::MixBuffer;
    }
    SDL_MixAudioFormat(stream, source, AudioManager::DeviceFormat.format, (Uint32)(frames * bytes), mix.volume);
}

// ---- one channel at normal speed ----
// Returns true when the sound ended; *mixed is the frames filled.
bool MixStraight(AudioChannel* channel, AudioPlayback* player, Uint8* stream, int frames, const MixSettings& mix,
                 int* mixed) {
    int refillsLeft = frames + 1;
    int at = 0;
    while (at < frames) {
        if (player->BufferedSamples == 0) {
            int got = Refill(channel, player, &refillsLeft);
            if (got <= 0) {
                *mixed = at;
                return got == 0;
            }
        }
        int n = std::min((int)player->BufferedSamples, frames - at);
        if (mix.panned)
            n = std::min(n, (int)AudioManager::MixBufferSize);
        MixFrames(player, stream + (size_t)at * AudioManager::BytesPerSample, n, mix);
        player->ReadFrame += (uint32_t)n;
        player->BufferedSamples -= (uint32_t)n;
        at += n;
    }
    *mixed = at;
    return false;
}

// ---- one channel at a speed other than 1 ----
// Output frame by frame; a step past the batch's end drops its remainder.
bool MixResampled(AudioChannel* channel, AudioPlayback* player, Uint8* stream, int frames, const MixSettings& mix,
                  int* mixed) {
    int refillsLeft = frames + 1;
    uint32_t fraction = 0;
    for (int at = 0; at < frames; at++) {
        if (player->BufferedSamples == 0) {
            int got = Refill(channel, player, &refillsLeft);
            if (got <= 0) {
                *mixed = at;
                return got == 0;
            }
        }
        MixFrames(player, stream + (size_t)at * AudioManager::BytesPerSample, 1, mix);
        fraction += channel->Speed;
        uint32_t step = fraction >> 16;
        fraction &= 0xFFFF;
        if (step < player->BufferedSamples) {
            player->ReadFrame += step;
            player->BufferedSamples -= step;
        }
        else {
            player->BufferedSamples = 0;
        }
    }
    *mixed = frames;
    return false;
}

// A fade step for the seconds of output that the channel fills now; true
// when a fade-out ended.
bool FadeStep(AudioChannel* channel, double seconds) {
    if (channel->FadeState == FADE_OUT) {
        channel->FadeTimer -= seconds;
        if (channel->FadeTimer < 0.0) {
            channel->FadeState = FADE_NONE;
            channel->FadeTimer = channel->FadeLength = 1.0;
            return true;
        }
    }
    else if (channel->FadeState == FADE_IN) {
        channel->FadeTimer += seconds;
        if (channel->FadeTimer > channel->FadeLength) {
            channel->FadeState = FADE_NONE;
            channel->FadeTimer = channel->FadeLength = 1.0;
        }
    }
    return false;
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

bool MixChannel(AudioChannel* channel, Uint8* stream, int length, float volume, int* mixed) {
    int bytes = AudioManager::BytesPerSample;
    int frames = bytes ? length / bytes : 0;
    int freq = AudioManager::DeviceFormat.freq;
    if (freq > 0 && FadeStep(channel, (double)frames / freq))
        return true;
    AudioPlayback* player = channel->Player;
    if (!player || !player->SoundData || frames == 0)
        return false;

    MixSettings mix{MixVolume(channel, volume), false, 1.0f, 1.0f};
    mix.panned = channel->Pan != 0.0f && AudioManager::DeviceFormat.channels == 2 && AudioManager::MixBuffer &&
                 CanPan(AudioManager::DeviceFormat.format);
    if (mix.panned)
        PanGains(channel->Pan, &mix.left, &mix.right);
    if (channel->Speed != 0x10000)
        return MixResampled(channel, player, stream, frames, mix, mixed);
    return MixStraight(channel, player, stream, frames, mix, mixed);
}

void DeleteMusicEntry(AudioChannel* entry) {
    delete entry->Player;
    Memory::Free(entry);
}

// The top track fills the buffer; when it ends, the track it uncovers goes
// on in the same buffer from where it ended.
void MixMusic(Uint8* stream, int length) {
    std::deque<AudioChannel*>& stack = AudioManager::MusicStack;
    while (length > 0 && !stack.empty() && !stack.front()->Paused) {
        AudioChannel* music = stack.front();
        int mixed = 0;
        if (!AudioManager::AudioPlayMix(music, stream, length, music->Volume * AudioManager::MusicVolume, &mixed))
            return;
        DeleteMusicEntry(music);
        stack.pop_front();
        stream += mixed;
        length -= mixed;
    }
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

    MixMusic(stream, length);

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
    return FadeStep(channel, (double)DeviceFrames() / DeviceFormat.freq);
}

bool AudioManager::AudioPlayMix(AudioChannel* channel, Uint8* stream, int length, float volume, int* mixedBytes) {
    int mixed = 0;
    bool finished = MixChannel(channel, stream, length, volume, &mixed);
    if (mixedBytes)
        *mixedBytes = mixed * BytesPerSample;
    return finished;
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
