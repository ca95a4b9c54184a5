/*
 * Registers the Video natives over Scene::MediaList. Most rows only check the argument count and
 * the video index through LOCAL::GetVideo, then return null. GetWidth and GetHeight give -1 for a
 * record that is found. Close is the only handler that changes state: it closes and deletes the
 * list entry.
 */
#include "Prelude.h"

#include "stdlib/VideoNatives.h"

#include "core/MediaSource.h"
#include "media/AudioManager.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"

namespace {

// Tests the index of a native of exactly count arguments; the media record
// there, or null (reported when out of bounds, silent for an empty slot).
void* VideoOf(int argCount, VMValue* args, uint32_t threadID, int count) {
    // Any argument-count or index errors are reported by these checks themselves; callers only
    // look at whether the result is null.
    if (!LOCAL::CheckArgCount(argCount, count, threadID))
        return nullptr;
    return LOCAL::GetVideo(args, 0, threadID);
}

// The record is discarded. The call exists only so a bad count or index is reported.
VMValue TestIndex(int argCount, VMValue* args, uint32_t threadID) {
    VideoOf(argCount, args, threadID, 1);
    return NullVal();
}

VMValue Video_SetPosition(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    // Both arguments are read only so that a bad index or a non-decimal position is reported;
    // nothing is changed.
    LOCAL::GetVideo(args, 0, threadID);
    LOCAL::GetDecimal(args, 1, threadID);
    return NullVal();
}

// A record without a decoder has no frame texture: -1.
VMValue FrameSize(int argCount, VMValue* args, uint32_t threadID) {
    // A missing or empty record gives null rather than -1.
    return VideoOf(argCount, args, threadID, 1) ? IntegerVal(-1) : NullVal();
}

VMValue Video_Close(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int index = LOCAL::GetInteger(args, 0, threadID);
    // Bounds are checked here directly rather than through GetVideo, so an empty slot can be told
    // apart and skipped without a report.
    if (index < 0 || (size_t)index >= Scene::MediaList.size()) {
        LOCAL::Report(threadID, "Video index \"%d\" outside bounds of list.", index);
        return NullVal();
    }
    ResourceType*& entry = Scene::MediaList[(size_t)index];
    if (!entry)
        return NullVal();
    // Media sources are freed under the audio device lock.
    AudioManager::Lock();
    // Close runs while the audio device is locked, and the record is deleted only after unlocking.
    // Clearing the slot makes a second Close on the same index return silently.
    if (entry->AsMedia)
        entry->AsMedia->Close();
    AudioManager::Unlock();
    delete entry;
    entry = nullptr;
    return NullVal();
}

// Does not check the argument count, so these rows accept anything and give null.
VMValue Nothing(int, VMValue*, uint32_t) {
    return NullVal();
}

const NativeEntry VideoNatives[] = {
    {"Play", TestIndex},
    {"Pause", TestIndex},
    {"Resume", TestIndex},
    {"Stop", TestIndex},
    {"Close", Video_Close},
    {"IsBuffering", TestIndex},
    {"IsPlaying", TestIndex},
    {"IsPaused", TestIndex},
    {"SetPosition", Video_SetPosition},
    {"SetBufferDuration", Nothing},
    {"SetTrackEnabled", Nothing},
    {"GetPosition", TestIndex},
    {"GetDuration", TestIndex},
    {"GetBufferDuration", Nothing},
    {"GetBufferEnd", TestIndex},
    {"GetTrackCount", Nothing},
    {"GetTrackEnabled", Nothing},
    {"GetTrackName", Nothing},
    {"GetTrackLanguage", Nothing},
    {"GetDefaultVideoTrack", Nothing},
    {"GetDefaultAudioTrack", Nothing},
    {"GetDefaultSubtitleTrack", Nothing},
    {"GetWidth", FrameSize},
    {"GetHeight", FrameSize},
};

}  // namespace

NativeList VideoNativeList() {
    return MakeNativeList(VideoNatives);
}
