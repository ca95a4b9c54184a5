// The software mixer on SDL's audio device: sound channels, the music stack
// and the final low-pass filter. The callback runs on SDL's audio thread;
// every main-thread operation on channels or the music stack holds the
// device lock, except the scan of PlaySound.
#ifndef QUERN_MEDIA_AUDIO_MANAGER_H
#define QUERN_MEDIA_AUDIO_MANAGER_H

#include "Prelude.h"

#include <SDL2/SDL.h>
#include <deque>

#include "media/AudioChannel.h"

class ISound;

class AudioManager {
public:
    // 0 to 1; written by the application's volume setters.
    static float MasterVolume;
    static float MusicVolume;
    static float SoundVolume;
    static int32_t SoundArrayLength;
    static AudioChannel* SoundArray;
    // Front is the top of the stack; entries are owned.
    static std::deque<AudioChannel*> MusicStack;
    static SDL_AudioDeviceID Device;
    // The rate the device is asked for; the one it runs at is DeviceFormat's.
    static const int RequestedFrequency = 44100;
    static SDL_AudioSpec DeviceFormat;
    // Bytes per device sample frame.
    static uint8_t BytesPerSample;
    static bool AudioEnabled;
    // Scratch frames for panned mixing; stereo devices only.
    static uint8_t* MixBuffer;
    static uint32_t MixBufferSize;
    // Ready-made device-format bytes mixed before everything else.
    static uint8_t* AudioQueue;
    static uint32_t AudioQueueSize;
    static uint32_t AudioQueueMaxSize;
    // Dry/wet amount of the final low-pass filter; 0 is off.
    static float LowPassFilter;

    // ---- lifecycle (AudioManager.cpp) ----
    // Opens the device; a device that cannot be opened is logged and the
    // engine runs silent with every operation still working on the channels.
    static void Init();
    static void Dispose();
    // Back to a fresh process's values, device closed. Frees nothing: a
    // device still open is SDL's to close.
    static void ResetState();
    static void Lock();
    static void Unlock();

    // ---- sound channels (AudioManager.cpp) ----
    // Whether the sound loaded with a decoder and a sample format.
    static bool IsPlayable(const ISound* sound);
    // Nothing for a sound that is not playable.
    static void SetSound(int index, ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume,
                         void* origin);
    static void SetSound(int index, ISound* sound);
    // The index of the channel used, or -1 when every channel is busy or the
    // sound is not playable.
    static int PlaySound(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume,
                         void* origin);
    static int PlaySound(ISound* sound);
    // The first stopped channel, or -1.
    static int GetFreeChannel();
    static void AlterChannel(int index, float pan, float speed, float volume);
    static bool AudioIsPlaying(int index);
    static bool AudioIsPlaying(ISound* sound);
    static void AudioPause(int index);
    static void AudioPause(ISound* sound);
    static void AudioPauseAll();
    static void AudioUnpause(int index);
    static void AudioUnpause(ISound* sound);
    static void AudioUnpauseAll();
    static void AudioStop(int index);
    static void AudioStop(ISound* sound);
    static void AudioStopAll();
    // Stops every channel of the sound and deletes their playbacks, so that
    // the sound can be freed.
    static void AudioRemove(ISound* sound);
    static void ClearSounds();
    static bool IsOriginPlaying(void* origin, ISound* sound);
    static void StopOriginSound(void* origin, ISound* sound);
    static void StopAllOriginSounds(void* origin);
    static void ClampParams(float& pan, float& speed, float& volume);
    // A speed factor as 16.16 fixed point; negative speeds are 0 and speeds
    // too large for 32 bits the largest value.
    static uint32_t SpeedToFixed(float speed);

    // ---- music stack (MusicStack.cpp) ----
    static void PushMusic(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume,
                          double fadeInTime);
    static void PushMusicAt(ISound* sound, double startTime, bool loop, int loopPoint, float pan, float speed,
                            float volume, double fadeInTime);
    static void RemoveMusic(ISound* sound);
    static void ClearMusic();
    static void FadeOutMusic(double seconds);
    static void AlterMusic(float pan, float speed, float volume);
    static bool IsPlayingMusic();
    static bool IsPlayingMusic(ISound* sound);
    static double GetMusicPosition(ISound* sound);

    // ---- mixing (AudioMixer.cpp; audio thread) ----
    static void AudioCallback(void* userdata, Uint8* stream, int length);
    // Mixes one channel into stream, refilling its batch as often as the
    // buffer needs; true when it finished, with *mixedBytes the bytes it
    // filled before that.
    static bool AudioPlayMix(AudioChannel* channel, Uint8* stream, int length, float volume,
                             int* mixedBytes = nullptr);
    // Copies stereo frames scaling the left and right samples.
    static void MixAudioLR(Uint8* dest, const Uint8* source, int frames, float left, float right);
    // One fade step; true when a fade-out ended.
    static bool HandleFading(AudioChannel* channel);
    static void CalculateCoeffs();
    static int16_t ProcessSample(int16_t sample, int channel);
    static float ProcessSampleFloat(float sample, int channel);
};

#endif
