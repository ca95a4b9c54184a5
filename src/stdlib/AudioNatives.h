// The Sound, Music and Audio classes: sound effects on the mixer's
// channels, by sound or by channel; the music stack, of which only the top
// track is heard; and the three user volumes.
#ifndef QUERN_STDLIB_AUDIO_NATIVES_H
#define QUERN_STDLIB_AUDIO_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList AudioNativeList();
NativeList MusicNativeList();
NativeList SoundNativeList();

#endif
