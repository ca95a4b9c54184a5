/*
 * Script natives for the Sound, Music and Audio classes. Each native checks its argument count,
 * reads its arguments through the LOCAL getters, and then calls AudioManager. Shared helpers
 * (PlaySound, PlayAtChannel, BySound, ByChannel, PushMusic, PauseMusic, SetVolume) take a form
 * struct, a flag or a function as an extra parameter. The tables at the end pair each helper with
 * that extra parameter through FamilyNative, and the three list functions expose those tables.
 * Channel arguments all go through ChannelOf, and optional trailing arguments go through
 * ReadParameters. The natives that read the channel array or the music stack directly hold
 * AudioManager's lock while they do so.
 */
#include "Prelude.h"

#include "stdlib/AudioNatives.h"

#include "app/Application.h"
#include "media/AudioManager.h"

namespace {

// Pan, speed and volume as the script gave them; the mixer clamps them.
struct PlayParameters {
    // These defaults stand for any argument the script leaves out: no loop point, centre pan,
    // normal speed and full volume, with no fade-in.
    int LoopPoint = 0;
    float Pan = 0.0f;
    float Speed = 1.0f;
    float Volume = 1.0f;
    double FadeIn = 0.0;
};

// Reads the optional arguments from index on, as many as were passed: the
// loop point first when looping, then pan, speed, volume and, for music,
// the fade-in time of the covered track.
PlayParameters ReadParameters(int argCount, VMValue* args, int index, uint32_t threadID, bool loop, bool music) {
    PlayParameters parameters;
    if (loop && index < argCount)
        parameters.LoopPoint = LOCAL::GetInteger(args, index++, threadID);
    // Pointing at the three floats lets one loop fill them in order and stop at the first missing
    // argument. For example, a looped sound with argCount 3 read from index 1 takes the loop point
    // from args[1] and the pan from args[2], and keeps the default speed and volume.
    float* fields[] = {&parameters.Pan, &parameters.Speed, &parameters.Volume};
    for (float* field : fields) {
        if (index < argCount)
            *field = LOCAL::GetDecimal(args, index++, threadID);
    }
    if (music && index < argCount)
        parameters.FadeIn = LOCAL::GetDecimal(args, index, threadID);
    // The negated test also turns a NaN fade-in into 0, since NaN > 0.0 is false; negative times
    // become 0 as well.
    if (!(parameters.FadeIn > 0.0))
        parameters.FadeIn = 0.0;
    return parameters;
}

// ---- Sound ----------------------------------------------------------------------------------------

// How a sound is played: looped or once, alone or beside its other copies.
struct SoundForm {
    bool Loop;
    bool StopOthers;
};

// Forms that stop others silence every playing copy of the sound before starting it, while the
// Beside forms let copies overlap.
constexpr SoundForm Once{false, true};
constexpr SoundForm Looped{true, true};
constexpr SoundForm OnceBeside{false, false};
constexpr SoundForm LoopedBeside{true, false};

VMValue PlaySound(int argCount, VMValue* args, uint32_t threadID, const SoundForm* form) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    ISound* sound = LOCAL::GetSound(args, 0, threadID);
    PlayParameters parameters = ReadParameters(argCount, args, 1, threadID, form->Loop, false);
    // The parameters are read before this test, so their argument checks run even when the sound
    // cannot be played; the script then gets -1 in place of a channel.
    if (!AudioManager::IsPlayable(sound))
        return IntegerVal(-1);
    if (form->StopOthers)
        AudioManager::AudioStop(sound);
    // The channel the mixer picked is returned to the script as is.
    int channel = AudioManager::PlaySound(sound, form->Loop, parameters.LoopPoint, parameters.Pan, parameters.Speed,
                                          parameters.Volume, nullptr);
    return IntegerVal(channel);
}

// A channel argument taken modulo the channel count; -1 after the report
// of a negative one.
int ChannelOf(int channel, uint32_t threadID) {
    if (channel < 0) {
        LOCAL::Report(threadID, "Invalid channel index %d.", channel);
        return -1;
    }
    // For example, with a channel count of 32, channel 35 wraps to 3.
    return channel % AudioManager::SoundArrayLength;
}

VMValue PlayAtChannel(int argCount, VMValue* args, uint32_t threadID, bool loop) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    int given = LOCAL::GetInteger(args, 0, threadID);
    ISound* sound = LOCAL::GetSound(args, 1, threadID);
    PlayParameters parameters = ReadParameters(argCount, args, 2, threadID, loop, false);
    int channel = ChannelOf(given, threadID);
    // A bad channel or an unplayable sound does nothing and gives null, unlike PlaySound, which
    // returns -1.
    if (channel >= 0 && AudioManager::IsPlayable(sound))
        AudioManager::SetSound(channel, sound, loop, parameters.LoopPoint, parameters.Pan, parameters.Speed,
                               parameters.Volume, nullptr);
    return NullVal();
}

VMValue BySound(int argCount, VMValue* args, uint32_t threadID, void (*action)(ISound*)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ISound* sound = LOCAL::GetSound(args, 0, threadID);
    // Without a sound, the action is skipped and the native still returns null.
    if (sound)
        action(sound);
    return NullVal();
}

VMValue Sound_IsPlaying(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ISound* sound = LOCAL::GetSound(args, 0, threadID);
    // Gives 0 for a missing sound without asking the mixer.
    return IntegerVal(sound && AudioManager::AudioIsPlaying(sound) ? 1 : 0);
}

VMValue ByChannel(int argCount, VMValue* args, uint32_t threadID, void (*action)(int)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int channel = ChannelOf(LOCAL::GetInteger(args, 0, threadID), threadID);
    if (channel >= 0)
        action(channel);
    return NullVal();
}

VMValue Sound_AlterChannel(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    int given = LOCAL::GetInteger(args, 0, threadID);
    float pan = LOCAL::GetDecimal(args, 1, threadID);
    float speed = LOCAL::GetDecimal(args, 2, threadID);
    float volume = LOCAL::GetDecimal(args, 3, threadID);
    int channel = ChannelOf(given, threadID);
    if (channel >= 0)
        AudioManager::AlterChannel(channel, pan, speed, volume);
    return NullVal();
}

// A channel never used counts as free here, unlike for the mixer's own scan.
VMValue Sound_GetFreeChannel(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    int found = -1;
    // The lock keeps the mixer from changing slots while they are scanned.
    AudioManager::Lock();
    // The scan stops at the first free slot; with no channel array it gives -1.
    for (int i = 0; AudioManager::SoundArray && i < AudioManager::SoundArrayLength && found < 0; i++) {
        const AudioChannel& channel = AudioManager::SoundArray[i];
        // A paused channel still holds its sound and is not stopped, so it does not count as free.
        if (!channel.Sound || channel.Stopped)
            found = i;
    }
    AudioManager::Unlock();
    return IntegerVal(found);
}

// Answers whether the channel plays, not whether it is free.
VMValue Sound_IsChannelFree(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int channel = ChannelOf(LOCAL::GetInteger(args, 0, threadID), threadID);
    // A negative channel gives null rather than 0 or 1.
    if (channel < 0)
        return NullVal();
    return IntegerVal(AudioManager::AudioIsPlaying(channel) ? 1 : 0);
}

// ---- Music ----------------------------------------------------------------------------------------

// Where a way of pushing a track finds its arguments after the track's
// handle: StartIndex is the argument holding the start time (0 for none),
// LoopIndex the one holding the loop point (0 for no loop); the optional
// parameters follow.
struct MusicForm {
    // Minimum is the fewest arguments the form accepts, the track handle included.
    int Minimum;
    int StartIndex;
    int LoopIndex;
};

constexpr MusicForm Play{1, 0, 0};
constexpr MusicForm PlayAtTime{2, 1, 0};
// The second argument is not read: the loop point is the third.
constexpr MusicForm Loop{3, 0, 2};
constexpr MusicForm LoopAtTime{4, 1, 3};

VMValue PushMusic(int argCount, VMValue* args, uint32_t threadID, const MusicForm* form) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, form->Minimum, threadID))
        return NullVal();
    ISound* music = LOCAL::GetMusic(args, 0, threadID);
    int startIndex = form->StartIndex;
    int loopIndex = form->LoopIndex;
    // A zero index means the form has no such argument, so the start time and loop point default
    // to 0.
    double start = startIndex ? LOCAL::GetDecimal(args, startIndex, threadID) : 0.0;
    int loopPoint = loopIndex ? LOCAL::GetInteger(args, loopIndex, threadID) : 0;
    // The optional parameters begin after the last fixed argument. Play starts at 1 and PlayAtTime
    // at 2, while Loop starts at 3 and LoopAtTime at 4, because their loop point sits at index 2
    // or 3.
    int first = loopIndex ? loopIndex + 1 : (startIndex ? startIndex + 1 : 1);
    // The loop flag is false here because the loop point was already read above; the music flag
    // makes the fade-in the last optional argument.
    PlayParameters parameters = ReadParameters(argCount, args, first, threadID, false, true);
    if (AudioManager::IsPlayable(music))
        AudioManager::PushMusicAt(music, start, loopIndex != 0, loopPoint, parameters.Pan, parameters.Speed,
                                  parameters.Volume, parameters.FadeIn);
    return NullVal();
}

VMValue Music_StopWithFadeOut(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    double seconds = LOCAL::GetDecimal(args, 0, threadID);
    // Zero or negative seconds pass 0 to the fade-out.
    AudioManager::FadeOutMusic(seconds > 0.0 ? seconds : 0.0);
    return NullVal();
}

VMValue PauseMusic(int argCount, VMValue*, uint32_t threadID, bool paused) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    AudioManager::Lock();
    // Only the track at the front of the stack is paused or resumed; an empty stack is left alone.
    if (!AudioManager::MusicStack.empty())
        AudioManager::MusicStack.front()->Paused = paused;
    AudioManager::Unlock();
    return NullVal();
}

VMValue Music_IsPlaying(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ISound* music = LOCAL::GetMusic(args, 0, threadID);
    return IntegerVal(music && AudioManager::IsPlayingMusic(music) ? 1 : 0);
}

VMValue Music_GetPosition(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ISound* music = LOCAL::GetMusic(args, 0, threadID);
    // The position is narrowed to float, and a missing track reads as 0.
    return DecimalVal(music ? (float)AudioManager::GetMusicPosition(music) : 0.0f);
}

VMValue Music_Alter(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    float pan = LOCAL::GetDecimal(args, 0, threadID);
    float speed = LOCAL::GetDecimal(args, 1, threadID);
    float volume = LOCAL::GetDecimal(args, 2, threadID);
    AudioManager::AlterMusic(pan, speed, volume);
    return NullVal();
}

// ---- Audio ----------------------------------------------------------------------------------------

VMValue SetVolume(int argCount, VMValue* args, uint32_t threadID, void (*set)(int)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int volume = LOCAL::GetInteger(args, 0, threadID);
    // Volumes from 0 to 100 inclusive are accepted; anything else is reported and leaves the
    // setting unchanged.
    if (volume < 0)
        LOCAL::Report(threadID, "Volume cannot be lower than 0.");
    else if (volume > 100)
        LOCAL::Report(threadID, "Volume cannot be higher than 100.");
    else
        set(volume);
    return NullVal();
}

// The volumes live in the application's state, at no address fixed at
// compile time.
const int* MasterVolume() { return &Application::MasterVolume; }
const int* MusicVolume() { return &Application::MusicVolume; }
const int* SoundVolume() { return &Application::SoundVolume; }

// The getters read the volume through the pointer functions above, while the setters hand the
// checked value to the Application setters.
const NativeEntry AudioNatives[] = {
    {"GetMasterVolume", StateFamilyNative<LOCAL::NoArgumentInteger, MasterVolume>},
    {"GetMusicVolume", StateFamilyNative<LOCAL::NoArgumentInteger, MusicVolume>},
    {"GetSoundVolume", StateFamilyNative<LOCAL::NoArgumentInteger, SoundVolume>},
    {"SetMasterVolume", FamilyNative<SetVolume, Application::SetMasterVolume>},
    {"SetMusicVolume", FamilyNative<SetVolume, Application::SetMusicVolume>},
    {"SetSoundVolume", FamilyNative<SetVolume, Application::SetSoundVolume>},
};

// Loop and LoopAtTime share PushMusic with Play and PlayAtTime, and differ only in where their
// arguments sit.
const NativeEntry MusicNatives[] = {
    {"Play", FamilyNative<PushMusic, &Play>},
    {"PlayAtTime", FamilyNative<PushMusic, &PlayAtTime>},
    {"Stop", FamilyNative<BySound, AudioManager::RemoveMusic>},
    {"StopWithFadeOut", Music_StopWithFadeOut},
    {"Pause", FamilyNative<PauseMusic, true>},
    {"Resume", FamilyNative<PauseMusic, false>},
    {"Clear", FamilyNative<LOCAL::NoArgumentAction, AudioManager::ClearMusic>},
    {"Loop", FamilyNative<PushMusic, &Loop>},
    {"LoopAtTime", FamilyNative<PushMusic, &LoopAtTime>},
    {"IsPlaying", Music_IsPlaying},
    {"GetPosition", Music_GetPosition},
    {"Alter", Music_Alter},
};

// Play and Loop stop the sound's other copies first, PlayMultiple and LoopMultiple do not, and the
// Channel variants address a mixer slot in place of a sound.
const NativeEntry SoundNatives[] = {
    {"Play", FamilyNative<PlaySound, &Once>},
    {"Loop", FamilyNative<PlaySound, &Looped>},
    {"Stop", FamilyNative<BySound, AudioManager::AudioStop>},
    {"Pause", FamilyNative<BySound, AudioManager::AudioPause>},
    {"Resume", FamilyNative<BySound, AudioManager::AudioUnpause>},
    {"StopAll", FamilyNative<LOCAL::NoArgumentAction, AudioManager::AudioStopAll>},
    {"PauseAll", FamilyNative<LOCAL::NoArgumentAction, AudioManager::AudioPauseAll>},
    {"ResumeAll", FamilyNative<LOCAL::NoArgumentAction, AudioManager::AudioUnpauseAll>},
    {"IsPlaying", Sound_IsPlaying},
    {"PlayMultiple", FamilyNative<PlaySound, &OnceBeside>},
    {"LoopMultiple", FamilyNative<PlaySound, &LoopedBeside>},
    {"PlayAtChannel", FamilyNative<PlayAtChannel, false>},
    {"LoopAtChannel", FamilyNative<PlayAtChannel, true>},
    {"StopChannel", FamilyNative<ByChannel, AudioManager::AudioStop>},
    {"PauseChannel", FamilyNative<ByChannel, AudioManager::AudioPause>},
    {"ResumeChannel", FamilyNative<ByChannel, AudioManager::AudioUnpause>},
    {"AlterChannel", Sound_AlterChannel},
    {"GetFreeChannel", Sound_GetFreeChannel},
    {"IsChannelFree", Sound_IsChannelFree},
};

}  // namespace

// Each list function wraps one of the tables above.
NativeList AudioNativeList() {
    return MakeNativeList(AudioNatives);
}

NativeList MusicNativeList() {
    return MakeNativeList(MusicNatives);
}

NativeList SoundNativeList() {
    return MakeNativeList(SoundNatives);
}
