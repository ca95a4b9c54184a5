// One sound channel of the mixer, or one entry of the music stack.
#ifndef QUERN_MEDIA_AUDIO_CHANNEL_H
#define QUERN_MEDIA_AUDIO_CHANNEL_H

#include "Prelude.h"

class AudioPlayback;
class ISound;

enum {
    FADE_NONE = 0,
    FADE_OUT = 1,
    FADE_IN = 2,
};

struct AudioChannel {
    // Null for a channel never used.
    ISound* Sound;
    // Created on first use and kept for reuse.
    AudioPlayback* Player;
    bool Loop;
    int32_t LoopPoint;
    uint8_t FadeState;
    // Seconds: elapsed fade-in time, or remaining fade-out time.
    double FadeTimer;
    double FadeLength;
    bool Paused;
    // Finished or stopped: the channel is free for reuse.
    bool Stopped;
    // Playback rate in 16.16 fixed point.
    uint32_t Speed;
    float Pan;
    float Volume;
    // Opaque owner tag (an entity), or null.
    void* Origin;
};

#endif
