/*
 * Every media operation here is a stub. Both factories give null, the stream queries report none,
 * and only Close acts on an object, closing its stream and freeing it through Memory.
 */
#include "Prelude.h"

#include "core/MediaSource.h"

#include "core/io/Stream.h"
#include "core/Log.h"
#include "core/Memory.h"

MediaSource* MediaSource::CreateSourceFromUrl(const char* url) {
    if (!url)
        return nullptr;
    // A zeroed record is allocated and freed again only so that a failed allocation is reported; a
    // source is never returned.
    void* source = Memory::TrackedCalloc("MediaSource::MediaSource", 1, sizeof(MediaSource));
    if (!source) {
        Log::Print(LOG_ERROR, "Unable to allocate MediaSource!");
        return nullptr;
    }
    Memory::Free(source);
    return nullptr;
}

MediaSource* MediaSource::CreateSourceFromStream(Stream* stream) {
    if (stream)
        stream->Close();
    return nullptr;
}

bool MediaSource::GetStreamInfo(void* info, int) {
    return info == nullptr;
}

int MediaSource::GetStreamCount() {
    return 0;
}

int MediaSource::GetBestStream(int) {
    return -1;
}

void MediaSource::Close() {
    if (SourceStream)
        SourceStream->Close();
    Memory::Free(this);
}
