// A sound resource: picks a decoder by file name and keeps it with the
// sound's sample format.
#ifndef QUERN_MEDIA_ISOUND_H
#define QUERN_MEDIA_ISOUND_H

#include "Prelude.h"

#include <SDL2/SDL.h>

class AudioPlayback;
class SoundFormat;

class ISound {
public:
    SDL_AudioSpec Format{};
    int32_t BytesPerSample = 0;
    // The decoder; null when loading failed.
    SoundFormat* SoundData = nullptr;
    // Owned normalised path.
    char* Filename = nullptr;
    bool LoadFailed = true;
    // Keep the decoder open and decode on demand.
    bool StreamFromFile = false;

    explicit ISound(const char* filename);
    ISound(const char* filename, bool streamFromFile);
    ISound(const ISound&) = delete;
    ISound& operator=(const ISound&) = delete;

    // Picks the decoder by ".ogg" or ".wav" in the name, in any case.
    void Load(const char* filename, bool streamFromFile);
    // A new playback over this sound's own decoder, which it does not own.
    AudioPlayback* CreatePlayer();
    // Disposes and deletes the decoder and frees the name.
    void Dispose();
};

#endif
