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
    // The lowest sample rate that plays. SDL's converter turns all it is fed
    // into device frames at once, the rate ratio times as many: a few
    // thousand frames at 2 Hz would be a gigabyte. No recording is made
    // below this rate, and at it a batch of frames stays a few megabytes.
    static const int MinSampleRate = 1000;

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

    // Picks the decoder by ".ogg" or ".wav" in the name, in any case. A
    // file that memory cannot hold fails, naming the file.
    void Load(const char* filename, bool streamFromFile);
    // A new playback over this sound's own decoder, which it does not own.
    AudioPlayback* CreatePlayer();
    // Disposes and deletes the decoder and frees the name.
    void Dispose();

private:
    // Opens the decoder for Filename and, unless streaming, decodes it all;
    // false (the decoder left for Load to free) when that fails.
    bool Decode();
};

#endif
