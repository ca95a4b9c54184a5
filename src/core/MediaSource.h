// The media (video) source. The engine decodes no video: every factory
// yields null and a source reports no streams.
#ifndef QUERN_CORE_MEDIA_SOURCE_H
#define QUERN_CORE_MEDIA_SOURCE_H

#include "Prelude.h"

class Stream;

class MediaSource {
public:
    void* FormatContext;
    void* IOContext;
    Stream* SourceStream;

    // Null; logs when even the source record cannot be allocated.
    static MediaSource* CreateSourceFromUrl(const char* url);
    // Closes the stream and returns null.
    static MediaSource* CreateSourceFromStream(Stream* stream);
    // Writes nothing; true only for a null info.
    static bool GetStreamInfo(void* info, int index);
    static int GetStreamCount();
    static int GetBestStream(int type);
    // Closes the source's stream and frees the source.
    void Close();
};

#endif
