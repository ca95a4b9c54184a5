#include "Prelude.h"

#include "media/AudioManager.h"

#include <cstring>

#include "core/Log.h"

float AudioManager::MasterVolume = 1.0f;
float AudioManager::MusicVolume = 1.0f;
float AudioManager::SoundVolume = 1.0f;
SDL_AudioDeviceID AudioManager::Device = 0;
SDL_AudioSpec AudioManager::DeviceFormat;
bool AudioManager::AudioEnabled = false;

namespace {

void LogDeviceFormat() {
    const SDL_AudioSpec& format = AudioManager::DeviceFormat;
    Log::Print(LOG_VERBOSE, "%s", "Audio Device:");
    Log::Print(LOG_VERBOSE, "%s = %d", "Freq", format.freq);
    Log::Print(LOG_VERBOSE, "%s = %s%d-bit%s", "Format", SDL_AUDIO_ISSIGNED(format.format) ? "signed " : "unsigned ",
               SDL_AUDIO_BITSIZE(format.format),
               SDL_AUDIO_ISFLOAT(format.format) ? " (float)" : SDL_AUDIO_ISBIGENDIAN(format.format) ? " BE" : " LE");
    Log::Print(LOG_VERBOSE, "%s = %X", "Samples", format.samples);
    Log::Print(LOG_VERBOSE, "%s = %X", "Channels", format.channels);
}

}  // namespace

void AudioManager::Init() {
    SDL_AudioSpec requested;
    memset(&requested, 0, sizeof requested);
    requested.freq = 44100;
    requested.format = AUDIO_S16LSB;
    requested.channels = 2;
    requested.samples = 2048;
    requested.callback = AudioCallback;

    memset(&DeviceFormat, 0, sizeof DeviceFormat);
    if (SDL_OpenAudio(&requested, &DeviceFormat) >= 0) {
        AudioEnabled = true;
        SDL_PauseAudio(0);
        Device = 1;
    }
    else {
        Log::Print(LOG_ERROR, "Could not open audio device!");
    }
    LogDeviceFormat();
}

void AudioManager::Dispose() {
    if (!AudioEnabled)
        return;
    SDL_PauseAudioDevice(Device, 1);
    SDL_CloseAudioDevice(Device);
    AudioEnabled = false;
}

void AudioManager::Lock() {
    if (AudioEnabled)
        SDL_LockAudioDevice(Device);
}

void AudioManager::Unlock() {
    if (AudioEnabled)
        SDL_UnlockAudioDevice(Device);
}

void AudioManager::AudioCallback(void*, Uint8* stream, int length) {
    memset(stream, 0, (size_t)length);
}
