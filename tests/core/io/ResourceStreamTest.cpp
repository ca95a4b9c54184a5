// Resource streams open game data through the resource layer.
#include <gtest/gtest.h>

#include "core/io/ResourceStream.h"

namespace {

TEST(ResourceStream, NullForAMissingResource) {
    EXPECT_EQ(ResourceStream::New(nullptr), nullptr);
    EXPECT_EQ(ResourceStream::New("Sprites/Missing.bin"), nullptr);
}

}  // namespace
