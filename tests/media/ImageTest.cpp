/*
 * Checks that a second TakeRef on an image made from a path ends the process.
 */
#include <gtest/gtest.h>

#include "media/Image.h"

namespace {

TEST(ImageDeathTest, ReleasingAnUnheldImageStopsTheProcess) {
    Image image("file:///nonexistent.gif");
    EXPECT_TRUE(image.TakeRef());
    EXPECT_DEATH(image.TakeRef(), "");
}

}  // namespace
