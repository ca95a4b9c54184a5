/*
 * Loads a sound file into a decoder chosen by its name, refuses sample formats the mixer cannot
 * convert, and then either keeps the decoder open to decode on demand or decodes every sample at
 * once and closes the file. Load records the format and bytes per frame that CreatePlayer hands to
 * each new playback. Every playback shares the one decoder without owning it, and the decoder
 * lives until Dispose deletes it.
 */
#include "Prelude.h"

#include "media/ISound.h"

#include "core/Clock.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/AudioManager.h"
#include "media/AudioPlayback.h"
#include "media/OGG.h"
#include "media/WAV.h"

namespace {

// What the mixer's converter cannot take is refused here, naming the file,
// rather than failing at every play.
bool CanConvert(const SDL_AudioSpec& format, const char* filename) {
    // Rates below the floor are refused here. For example, a 500 Hz file is refused against the
    // 1000 Hz minimum.
    if (format.freq < ISound::MinSampleRate) {
        Log::Print(LOG_ERROR, "Sample rate of %d Hz in '%s' is below the lowest that plays (%d Hz)!", format.freq,
                   filename, ISound::MinSampleRate);
        return false;
    }
    // The ceiling comes from the playback side, so it is read from AudioPlayback at each call.
    if (format.freq > AudioPlayback::MaxSourceRate()) {
        Log::Print(LOG_ERROR, "Sample rate of %d Hz in '%s' is above the highest that plays (%d Hz)!", format.freq,
                   filename, AudioPlayback::MaxSourceRate());
        return false;
    }
    // Only the channel count is checked here. The sample bit depth is not checked.
    if (format.channels > AudioPlayback::MaxChannels) {
        Log::Print(LOG_ERROR, "Channel count of %d in '%s' is above the highest that plays (%d)!", format.channels,
                   filename, AudioPlayback::MaxChannels);
        return false;
    }
    return true;
}

}  // namespace

ISound::ISound(const char* filename) {
    Load(filename, true);
}

ISound::ISound(const char* filename, bool streamFromFile) {
    Load(filename, streamFromFile);
}

void ISound::Load(const char* filename, bool streamFromFile) {
    // The sound is marked failed before any work, so every early return below leaves it failed.
    // Only the last line clears the flag.
    LoadFailed = true;
    StreamFromFile = streamFromFile;
    // Load can run again on the same object, so the previous name is freed before it is replaced.
    Memory::Free(Filename);
    Filename = StringUtils::NormalizePath(filename);
    if (!Filename)
        return;
    LoadingFile reading(Filename);

    const char* kind;
    double start = Clock::GetTicks();
    // The match ignores case and is not limited to the end of the name. For example, "Theme.OGG"
    // picks the OGG decoder.
    if (StringUtils::StrCaseStr(Filename, ".ogg")) {
        kind = "OGG";
        SoundData = OGG::Load(Filename);
    }
    else if (StringUtils::StrCaseStr(Filename, ".wav")) {
        kind = "WAV";
        SoundData = WAV::Load(Filename);
    }
    else {
        Log::Print(LOG_ERROR, "Unsupported audio format from file \"%s\"!", Filename);
        return;
    }
    if (!SoundData)
        return;
    // A refused decoder is disposed and deleted here, so a failed load never leaves SoundData
    // pointing at a decoder.
    if (!CanConvert(SoundData->InputFormat, Filename)) {
        SoundData->Dispose();
        delete SoundData;
        SoundData = nullptr;
        return;
    }

    Format = SoundData->InputFormat;
    Log::Print(LOG_VERBOSE, "%s load took %.3f ms (%s)", kind, Clock::GetTicks() - start, Filename);
    if (!StreamFromFile) {
        start = Clock::GetTicks();
        // Without streaming, every sample is decoded into memory now and the file is closed, so
        // later plays do not touch the file.
        SoundData->LoadSamples(SoundData->TotalSamples);
        SoundData->Close();
        Log::Print(LOG_VERBOSE, "Full sample load took %.3f ms", Clock::GetTicks() - start);
    }
    // This is one frame's size. For example, 16-bit stereo gives (16 / 8) * 2 = 4 bytes.
    BytesPerSample = (SDL_AUDIO_BITSIZE(Format.format) / 8) * Format.channels;
    LoadFailed = false;
}

AudioPlayback* ISound::CreatePlayer() {
    const SDL_AudioSpec& device = AudioManager::DeviceFormat;
    // The capacity is four times the device's sample count. For example, a device with 1024
    // samples gives 4096.
    AudioPlayback* player = new AudioPlayback(Format, device.samples * 4u, (uint32_t)BytesPerSample,
                                              AudioManager::BytesPerSample);
    player->SoundData = SoundData;
    // The ISound keeps ownership of the decoder and deletes it in Dispose, so the playback must
    // not delete it.
    player->OwnsSoundData = false;
    return player;
}

void ISound::Dispose() {
    if (SoundData) {
        SoundData->Dispose();
        delete SoundData;
    }
    SoundData = nullptr;
    Memory::Free(Filename);
    Filename = nullptr;
}
