/*
 * Holds the mixer's shared state and its main-thread side: opening and closing the device, plus
 * the operations on sound channels. Init allocates the channels, opens the device paused and sizes
 * the mix and queue buffers from the format the device actually gave. It unpauses the device only
 * after that, so the callback never runs without its buffers. Channel operations take the device
 * lock, mostly through ForChannels and ForChannel; the lock does nothing when audio is disabled,
 * and these helpers do nothing before Init or after Dispose. SetSound gives a channel a reusable
 * AudioPlayback from the sound's format to the device's, with its own copy of the sound's frames.
 */
#include "Prelude.h"

#include "media/AudioManager.h"

#include <cmath>
#include <cstring>

#include "core/Host.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "media/AudioPlayback.h"
#include "media/ISound.h"
#include "media/SoundFormat.h"

float AudioManager::MasterVolume = 1.0f;
float AudioManager::MusicVolume = 1.0f;
float AudioManager::SoundVolume = 1.0f;
int32_t AudioManager::SoundArrayLength = 512;
AudioChannel* AudioManager::SoundArray = nullptr;
std::deque<AudioChannel*> AudioManager::MusicStack;
SDL_AudioDeviceID AudioManager::Device = 0;
SDL_AudioSpec AudioManager::DeviceFormat;
uint8_t AudioManager::BytesPerSample = 0;
bool AudioManager::AudioEnabled = false;
uint8_t* AudioManager::MixBuffer = nullptr;
uint32_t AudioManager::MixBufferSize = 0;
uint8_t* AudioManager::AudioQueue = nullptr;
uint32_t AudioManager::AudioQueueSize = 0;
uint32_t AudioManager::AudioQueueMaxSize = 0;
float AudioManager::LowPassFilter = 0.0f;

namespace {

// Logs the format that was opened, or the requested one when no device opened; samples and
// channels print in hex.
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

SDL_AudioSpec RequestedFormat() {
    SDL_AudioSpec requested;
    // Zeroed so the SDL fields not set below are 0.
    memset(&requested, 0, sizeof requested);
    requested.freq = AudioManager::RequestedFrequency;
    requested.format = AUDIO_S16LSB;
    requested.channels = 2;
    requested.samples = Host::Platform == Platform_Android ? 512 : 2048;
    requested.callback = AudioManager::AudioCallback;
    return requested;
}

// Opens the device paused; the caller starts it once the mixer's buffers
// exist.
bool OpenDevice(SDL_AudioSpec* requested) {
    // On Android the device may change the frequency, so DeviceFormat.freq can differ from
    // RequestedFrequency. Elsewhere the legacy SDL_OpenAudio is used, whose device SDL2 addresses
    // as ID 1.
    if (Host::Platform == Platform_Android) {
        AudioManager::Device = SDL_OpenAudioDevice(nullptr, 0, requested, &AudioManager::DeviceFormat,
                                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        return AudioManager::Device != 0;
    }
    if (SDL_OpenAudio(requested, &AudioManager::DeviceFormat) < 0)
        return false;
    AudioManager::Device = 1;
    return true;
}

void DeletePlayer(AudioChannel* channel) {
    delete channel->Player;
    // Nulled so a later SetSound creates a new playback and Dispose never deletes it twice.
    channel->Player = nullptr;
}

float ClampVolume(float volume) {
    // For example 1.5 gives 1, -0.2 gives 0, and NaN gives 0 because fmax returns the non-NaN
    // argument.
    return std::fmin(std::fmax(volume, 0.0f), 1.0f);
}

float ClampPan(float pan) {
    // NaN gives -1.
    return std::fmin(std::fmax(pan, -1.0f), 1.0f);
}

bool IsPlaying(const AudioChannel& channel) {
    // A never-used channel counts as not playing because Init leaves it paused.
    return !channel.Stopped && !channel.Paused;
}

// Gives the channel's playback its own frame list over the sound's decoded
// frames, at frame 0.
void LoadChannelSamples(AudioChannel* channel, ISound* sound) {
    AudioPlayback* player = channel->Player;
    // One SoundFormat is made per playback, owned by it and reused for later sounds.
    if (!player->SoundData) {
        player->SoundData = new SoundFormat();
        player->OwnsSoundData = true;
    }
    if (sound->SoundData)
        sound->SoundData->CopySamples(player->SoundData);
    else
        player->SoundData->Samples.clear();
    // Starts at the first frame whatever the previous sound had reached.
    player->SoundData->SeekSample(0);
}

// Runs an action under the lock on every channel that the filter selects.
template <typename Filter, typename Action>
void ForChannels(Filter filter, Action action) {
    if (!AudioManager::SoundArray)
        return;
    AudioManager::Lock();
    for (int i = 0; i < AudioManager::SoundArrayLength; i++) {
        AudioChannel& channel = AudioManager::SoundArray[i];
        if (filter(channel))
            action(channel);
    }
    AudioManager::Unlock();
}

// Runs an action under the lock on one channel.
template <typename Action>
void ForChannel(int index, Action action) {
    if (!AudioManager::SoundArray)
        return;
    AudioManager::Lock();
    // The index is not checked; it must lie in 0 to SoundArrayLength - 1.
    action(AudioManager::SoundArray[index]);
    AudioManager::Unlock();
}

bool Any(const AudioChannel&) {
    return true;
}

void Pause(AudioChannel& channel) {
    channel.Paused = true;
}

void Unpause(AudioChannel& channel) {
    channel.Paused = false;
}

void Stop(AudioChannel& channel) {
    channel.Stopped = true;
}

// Stops the channel and drops its playback; the sound may be freed after.
void Remove(AudioChannel& channel) {
    // Unlike Stop, which keeps the playback for reuse, this frees it.
    channel.Stopped = true;
    DeletePlayer(&channel);
}

}  // namespace

// ---- lifecycle ----------------------------------------------------------------

void AudioManager::Init() {
    // Filter coefficients and history are reset before any callback can run.
    CalculateCoeffs();
    // Zeroed channels have a null Sound and Player and are not Stopped. Marking them paused keeps
    // the callback and IsPlaying off them, while PlaySound still sees them as free through the
    // null Sound.
    SoundArray = (AudioChannel*)Memory::Calloc((size_t)SoundArrayLength, sizeof(AudioChannel));
    for (int i = 0; SoundArray && i < SoundArrayLength; i++)
        SoundArray[i].Paused = true;

    SDL_AudioSpec requested = RequestedFormat();
    // Cleared so a failed open leaves no stale fields before the fallback.
    memset(&DeviceFormat, 0, sizeof DeviceFormat);
    AudioEnabled = OpenDevice(&requested);
    if (!AudioEnabled) {
        Log::Print(LOG_ERROR, "Could not open audio device!");
        // The channels still need a format to prepare their playbacks in.
        DeviceFormat = requested;
    }
    LogDeviceFormat();

    // For example AUDIO_S16LSB stereo gives 16 / 8 * 2 = 4 bytes per frame.
    BytesPerSample = (uint8_t)((SDL_AUDIO_BITSIZE(DeviceFormat.format) / 8) * DeviceFormat.channels);
    // Only stereo devices get a pan buffer, so mono devices mix unpanned. It holds one device
    // buffer: 2048 frames * 4 bytes = 8192 bytes.
    if (DeviceFormat.channels == 2) {
        MixBufferSize = DeviceFormat.samples;
        MixBuffer = (uint8_t*)Memory::Malloc((size_t)MixBufferSize * BytesPerSample);
    }
    AudioQueueMaxSize = 4096;
    AudioQueueSize = 0;
    // The queue starts empty in 8 * 4096 = 32768 zeroed bytes.
    AudioQueue = (uint8_t*)Memory::Calloc(8, 4096);

    if (AudioEnabled)
        SDL_PauseAudioDevice(Device, 0);
}

void AudioManager::ResetState() {
    MasterVolume = MusicVolume = SoundVolume = 1.0f;
    SoundArrayLength = 512;
    SoundArray = nullptr;
    MusicStack.clear();
    Device = 0;
    memset(&DeviceFormat, 0, sizeof DeviceFormat);
    BytesPerSample = 0;
    AudioEnabled = false;
    MixBuffer = nullptr;
    MixBufferSize = 0;
    AudioQueue = nullptr;
    AudioQueueSize = AudioQueueMaxSize = 0;
    LowPassFilter = 0.0f;
}

void AudioManager::Dispose() {
    // The callback must be stopped before the memory it reads is freed.
    if (AudioEnabled) {
        SDL_PauseAudioDevice(Device, 1);
        SDL_CloseAudioDevice(Device);
        AudioEnabled = false;
    }
    // Frees each channel's playback but never the sounds; the music stack is untouched.
    for (int i = 0; SoundArray && i < SoundArrayLength; i++)
        DeletePlayer(&SoundArray[i]);
    Memory::Free(SoundArray);
    Memory::Free(AudioQueue);
    Memory::Free(MixBuffer);
    SoundArray = nullptr;
    AudioQueue = nullptr;
    MixBuffer = nullptr;
    MixBufferSize = 0;
    AudioQueueSize = 0;
}

void AudioManager::Lock() {
    // With audio disabled no callback runs, so the channels are changed without a lock.
    if (AudioEnabled)
        SDL_LockAudioDevice(Device);
}

void AudioManager::Unlock() {
    if (AudioEnabled)
        SDL_UnlockAudioDevice(Device);
}

// ---- sound channels -------------------------------------------------------------

void AudioManager::ClampParams(float& pan, float& speed, float& volume) {
    pan = ClampPan(pan);
    // Speed gets only a floor here; SpeedToFixed caps it.
    speed = std::fmax(speed, 0.0f);
    volume = ClampVolume(volume);
}

uint32_t AudioManager::SpeedToFixed(float speed) {
    // For example 1.0 gives 0x10000, which the mixer treats as normal speed, and 0.5 gives 32768.
    // A speed of 70000 gives 4587520000, over the cap, so the result is UINT32_MAX. NaN gives 0.
    double fixed = std::fmax(speed, 0.0f) * 65536.0;
    return fixed >= 4294967295.0 ? UINT32_MAX : (uint32_t)fixed;
}

bool AudioManager::IsPlayable(const ISound* sound) {
    return sound && !sound->LoadFailed && sound->SoundData && sound->Format.freq > 0 &&
           sound->Format.channels > 0 && sound->BytesPerSample > 0;
}

void AudioManager::SetSound(int index, ISound* sound, bool loop, int loopPoint, float pan, float speed,
                            float volume, void* origin) {
    // A sound that failed to load has no format to convert from: it never
    // reaches the mixer.
    if (!SoundArray || !IsPlayable(sound))
        return;
    // The whole reset runs under the lock so the callback never mixes a half-configured channel.
    Lock();
    AudioChannel* channel = &SoundArray[index];
    // Also resumes a channel that was paused.
    channel->Paused = false;
    channel->Stopped = false;
    channel->Sound = sound;
    channel->Origin = origin;
    channel->Loop = loop;
    channel->LoopPoint = loopPoint;
    channel->FadeState = FADE_NONE;
    channel->Pan = ClampPan(pan);
    channel->Speed = SpeedToFixed(speed);
    channel->Volume = ClampVolume(volume);

    // The playback buffers four device buffers, for example 2048 * 4 = 8192 frames.
    uint32_t frames = DeviceFormat.samples * 4u;
    if (channel->Player)
        channel->Player->Change(sound->Format, frames, (uint32_t)sound->BytesPerSample, BytesPerSample);
    else
        channel->Player = new AudioPlayback(sound->Format, frames, (uint32_t)sound->BytesPerSample, BytesPerSample);
    LoadChannelSamples(channel, sound);
    // Seeking and clearing after the load keeps frames of the previous sound from being mixed.
    channel->Player->Seek(0);
    channel->Player->ClearBuffers();
    Unlock();
}

void AudioManager::SetSound(int index, ISound* sound) {
    SetSound(index, sound, false, 0, 0.0f, 1.0f, 1.0f, nullptr);
}

int AudioManager::PlaySound(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume,
                            void* origin) {
    if (!IsPlayable(sound))
        return -1;
    // A channel is free when it was never used (null Sound) or is stopped; the first free one is
    // taken. Without channels the result is -1.
    for (int i = 0; SoundArray && i < SoundArrayLength; i++) {
        if (SoundArray[i].Sound && !SoundArray[i].Stopped)
            continue;
        SetSound(i, sound, loop, loopPoint, pan, speed, volume, origin);
        return i;
    }
    return -1;
}

int AudioManager::PlaySound(ISound* sound) {
    return PlaySound(sound, false, 0, 0.0f, 1.0f, 1.0f, nullptr);
}

int AudioManager::GetFreeChannel() {
    int found = -1;
    Lock();
    // Unlike PlaySound's scan, a never-used channel is not Stopped and so is never reported here.
    for (int i = 0; SoundArray && i < SoundArrayLength && found < 0; i++) {
        if (SoundArray[i].Stopped)
            found = i;
    }
    Unlock();
    return found;
}

void AudioManager::AlterChannel(int index, float pan, float speed, float volume) {
    if (!SoundArray)
        return;
    Lock();
    AudioChannel* channel = &SoundArray[index];
    // Paused or stopped channels keep their settings unchanged; the index is not checked.
    if (IsPlaying(*channel)) {
        channel->Pan = ClampPan(pan);
        channel->Speed = SpeedToFixed(speed);
        channel->Volume = ClampVolume(volume);
    }
    Unlock();
}

bool AudioManager::AudioIsPlaying(int index) {
    bool playing = false;
    ForChannel(index, [&](AudioChannel& channel) { playing = IsPlaying(channel); });
    return playing;
}

bool AudioManager::AudioIsPlaying(ISound* sound) {
    bool playing = false;
    ForChannels([&](const AudioChannel& channel) { return channel.Sound == sound && IsPlaying(channel); },
                [&](AudioChannel&) { playing = true; });
    return playing;
}

void AudioManager::AudioPause(int index) {
    ForChannel(index, Pause);
}

void AudioManager::AudioPause(ISound* sound) {
    // Also marks stopped channels of that sound as paused; only the flag changes.
    ForChannels([=](const AudioChannel& channel) { return channel.Sound == sound; }, Pause);
}

void AudioManager::AudioPauseAll() {
    ForChannels(Any, Pause);
}

void AudioManager::AudioUnpause(int index) {
    ForChannel(index, Unpause);
}

void AudioManager::AudioUnpause(ISound* sound) {
    ForChannels([=](const AudioChannel& channel) { return channel.Sound == sound; }, Unpause);
}

void AudioManager::AudioUnpauseAll() {
    ForChannels(Any, Unpause);
}

void AudioManager::AudioStop(int index) {
    ForChannel(index, Stop);
}

void AudioManager::AudioStop(ISound* sound) {
    ForChannels([=](const AudioChannel& channel) { return channel.Sound == sound; }, Stop);
}

void AudioManager::AudioStopAll() {
    ForChannels(Any, Stop);
}

void AudioManager::AudioRemove(ISound* sound) {
    ForChannels([=](const AudioChannel& channel) { return channel.Sound == sound; }, Remove);
}

void AudioManager::ClearSounds() {
    // Every channel's playback is deleted; the Sound pointers stay, but each channel is stopped.
    ForChannels(Any, Remove);
}

// ---- channels bound to an origin ------------------------------------------------

bool AudioManager::IsOriginPlaying(void* origin, ISound* sound) {
    bool playing = false;
    ForChannels(
        [=](const AudioChannel& channel) {
            return channel.Origin == origin && channel.Sound == sound && IsPlaying(channel);
        },
        [&](AudioChannel&) { playing = true; });
    return playing;
}

void AudioManager::StopOriginSound(void* origin, ISound* sound) {
    ForChannels([=](const AudioChannel& channel) { return channel.Origin == origin && channel.Sound == sound; },
                Stop);
}

void AudioManager::StopAllOriginSounds(void* origin) {
    // Passing null selects every channel that was played without an origin.
    ForChannels([=](const AudioChannel& channel) { return channel.Origin == origin; }, Stop);
}
