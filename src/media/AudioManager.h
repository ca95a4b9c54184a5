// The software mixer on SDL's audio device.
#ifndef QUERN_MEDIA_AUDIO_MANAGER_H
#define QUERN_MEDIA_AUDIO_MANAGER_H

#include "Prelude.h"

#include <SDL2/SDL.h>

class AudioManager {
public:
    static float MasterVolume;
    static float MusicVolume;
    static float SoundVolume;
    static SDL_AudioDeviceID Device;
    static SDL_AudioSpec DeviceFormat;
    static bool AudioEnabled;

    // Opens the device; a device that cannot be opened is logged and the
    // engine runs silent.
    static void Init();
    static void Dispose();
    static void Lock();
    static void Unlock();
    static void AudioCallback(void* userdata, Uint8* stream, int length);
};

#endif
