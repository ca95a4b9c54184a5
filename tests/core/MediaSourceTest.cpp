/*
 * Checks that MediaSource never opens media: both factories return null without leaving tracked
 * allocations, a handed-in stream is closed once, stream queries report nothing, and Close on a
 * bare source closes its SourceStream.
 */
#include <gtest/gtest.h>

#include "core/io/Stream.h"
#include "core/MediaSource.h"
#include "core/Memory.h"

namespace {

// Each Close bumps the caller's counter and frees the probe, so a count of one means the stream
// was closed exactly once.
struct CloseProbe : Stream {
    int* closed;
    explicit CloseProbe(int* counter) : closed(counter) {}
    void Close() override {
        (*closed)++;
        delete this;
    }
};

TEST(MediaSource, NothingIsEverOpened) {
    Memory::IsTracking = true;
    EXPECT_EQ(MediaSource::CreateSourceFromUrl(nullptr), nullptr);
    EXPECT_EQ(MediaSource::CreateSourceFromUrl("video.ogv"), nullptr);
    EXPECT_TRUE(Memory::TrackedMemory.empty());
    Memory::IsTracking = false;

    int closed = 0;
    EXPECT_EQ(MediaSource::CreateSourceFromStream(new CloseProbe(&closed)), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(MediaSource::CreateSourceFromStream(nullptr), nullptr);

    int info = 7;
    EXPECT_TRUE(MediaSource::GetStreamInfo(nullptr, 0));
    EXPECT_FALSE(MediaSource::GetStreamInfo(&info, 0));
    EXPECT_EQ(info, 7);
    EXPECT_EQ(MediaSource::GetStreamCount(), 0);
    EXPECT_EQ(MediaSource::GetBestStream(0), -1);

    // Zero-filled so that Close meets only the stream set below.
    MediaSource* source = (MediaSource*)Memory::Calloc(1, sizeof(MediaSource));
    source->SourceStream = new CloseProbe(&closed);
    source->Close();
    EXPECT_EQ(closed, 2);
}

}  // namespace
