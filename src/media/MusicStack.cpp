// The music stack: only the top entry is heard; when it ends the entry below
// resumes where it was, running the fade-in it was given when covered.
#include "Prelude.h"

#include <cmath>

#include "core/Memory.h"
#include "media/AudioManager.h"
#include "media/AudioPlayback.h"
#include "media/ISound.h"
#include "media/SoundFormat.h"

namespace {

void DeleteEntry(AudioChannel* entry) {
    delete entry->Player;
    Memory::Free(entry);
}

// Calloc zeroes the entry first. Pan, speed and volume are clamped before they are stored, and
// speed is kept in the fixed form SpeedToFixed gives. A new entry starts with no fade and both
// fade fields at 1.0. Null when the allocation fails.
AudioChannel* NewEntry(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume) {
    AudioChannel* entry = (AudioChannel*)Memory::Calloc(1, sizeof(AudioChannel));
    if (!entry)
        return nullptr;
    AudioManager::ClampParams(pan, speed, volume);
    entry->Sound = sound;
    entry->Player = sound->CreatePlayer();
    entry->Loop = loop;
    entry->LoopPoint = loopPoint;
    entry->FadeState = FADE_NONE;
    entry->FadeTimer = entry->FadeLength = 1.0;
    entry->Pan = pan;
    entry->Speed = AudioManager::SpeedToFixed(speed);
    entry->Volume = volume;
    return entry;
}

// The first frame at or after the start time.
uint32_t StartFrame(double seconds, int frequency) {
    double frame = std::ceil(seconds * frequency);
    // The negated test sends NaN to zero along with negative and zero times. Example: 0.5 s at
    // 44100 Hz gives 22050; 0.00001 s gives ceil(0.441) = 1.
    if (!(frame > 0.0))
        return 0;
    return frame >= 4294967295.0 ? UINT32_MAX : (uint32_t)frame;
}

}  // namespace

void AudioManager::PushMusic(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume,
                             double fadeInTime) {
    PushMusicAt(sound, 0.0, loop, loopPoint, pan, speed, volume, fadeInTime);
}

void AudioManager::PushMusicAt(ISound* sound, double startTime, bool loop, int loopPoint, float pan, float speed,
                               float volume, double fadeInTime) {
    // Unplayable sounds return before the lock is taken, leaving the stack untouched.
    if (!IsPlayable(sound))
        return;
    Lock();
    // The covered entry fades in once it is heard again.
    if (!MusicStack.empty() && fadeInTime > 0.0) {
        AudioChannel* covered = MusicStack.front();
        covered->FadeState = FADE_IN;
        covered->FadeTimer = 0.0;
        covered->FadeLength = fadeInTime;
    }
    AudioChannel* entry = NewEntry(sound, loop, loopPoint, pan, speed, volume);
    if (entry) {
        // The player is placed at the start frame and its buffers emptied before the entry becomes
        // the top; LoopIndex is set only for looping entries.
        entry->Player->Seek(StartFrame(startTime, sound->Format.freq));
        entry->Player->ClearBuffers();
        if (loop)
            entry->Player->LoopIndex = loopPoint;
        // The front of MusicStack is the top; the fade and alter methods act on front().
        MusicStack.push_front(entry);
    }
    Unlock();
}

void AudioManager::RemoveMusic(ISound* sound) {
    Lock();
    // Every entry of the sound is removed, wherever it sits in the stack; erase returns the next
    // iterator, so the loop advances without skipping any.
    for (auto it = MusicStack.begin(); it != MusicStack.end();) {
        if ((*it)->Sound != sound) {
            ++it;
            continue;
        }
        DeleteEntry(*it);
        it = MusicStack.erase(it);
    }
    Unlock();
}

void AudioManager::ClearMusic() {
    Lock();
    for (AudioChannel* entry : MusicStack)
        DeleteEntry(entry);
    MusicStack.clear();
    Unlock();
}

void AudioManager::FadeOutMusic(double seconds) {
    Lock();
    if (!MusicStack.empty()) {
        AudioChannel* top = MusicStack.front();
        top->FadeState = FADE_OUT;
        // FadeTimer starts at the full length here, while a fade-in starts it at 0; on an empty
        // stack nothing changes.
        top->FadeTimer = top->FadeLength = seconds;
    }
    Unlock();
}

void AudioManager::AlterMusic(float pan, float speed, float volume) {
    Lock();
    if (!MusicStack.empty()) {
        AudioChannel* top = MusicStack.front();
        // Only the top entry changes; its values are clamped and its speed converted as NewEntry
        // does.
        ClampParams(pan, speed, volume);
        top->Pan = pan;
        top->Speed = SpeedToFixed(speed);
        top->Volume = volume;
    }
    Unlock();
}

// The audio thread removes entries that end: the stack is read under the
// device lock.
bool AudioManager::IsPlayingMusic() {
    Lock();
    bool playing = !MusicStack.empty();
    Unlock();
    return playing;
}

bool AudioManager::IsPlayingMusic(ISound* sound) {
    bool found = false;
    Lock();
    // Any entry of the sound counts, whether heard or covered.
    for (AudioChannel* entry : MusicStack) {
        if (entry->Sound == sound) {
            found = true;
            break;
        }
    }
    Unlock();
    return found;
}

double AudioManager::GetMusicPosition(ISound* sound) {
    double position = 0.0;
    Lock();
    // The first entry of the sound, counting from the top, decides the result: its decoder's
    // position, or 0.0 when it has no player or sound data. The result is also 0.0 when no entry
    // matches.
    for (AudioChannel* entry : MusicStack) {
        if (entry->Sound != sound)
            continue;
        if (entry->Player && entry->Player->SoundData)
            position = entry->Player->SoundData->GetPosition();
        break;
    }
    Unlock();
    return position;
}
