// The engine's one-call inflate and the whole-stream zlib reader, checked
// on data compressed by Python's zlib.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io/MemoryStream.h"
#include "core/io/ZLibStream.h"
#include "support/PythonTool.h"
#include "support/StreamHelpers.h"

namespace {

const char* const Script = R"(
import sys, zlib
sys.stdout.buffer.write(zlib.compress(b'zlib stand-in ' * 40))
)";

const std::string Plain = [] {
    std::string text;
    for (int i = 0; i < 40; i++)
        text += "zlib stand-in ";
    return text;
}();

TEST(ZLibStream, DecompressNeedsAWholeStreamOfExactlyTheOutputSize) {
    std::string packed = RunPython(Script);
    ASSERT_FALSE(packed.empty());
    const size_t size = Plain.size();
    std::string damaged = packed;
    damaged[damaged.size() - 1] ^= 1;  // the checksum trailer

    struct Case {
        const char* what;
        std::string input;
        size_t outSize;
        bool ok;
    } cases[] = {
        {"exact", packed, size, true},
        {"output too small", packed, size - 1, false},
        {"output too large", packed, size + 1, false},
        {"cut short", packed.substr(0, packed.size() - 1), size, false},
        {"bad checksum", damaged, size, false},
        {"no input", "", size, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> out(size + 8, '#');
        EXPECT_EQ(ZLibStream::Decompress(out.data(), c.outSize, c.input.data(), c.input.size()), c.ok);
        EXPECT_EQ(out[c.outSize], '#') << "nothing written past the output size";
        if (c.ok) {
            EXPECT_EQ(std::string(out.data(), size), Plain);
        }
    }
}

TEST(ZLibStream, DecompressPrefixStopsWhenTheOutputIsFull) {
    std::string packed = RunPython(Script);
    ASSERT_FALSE(packed.empty());
    const size_t size = Plain.size();
    struct Case {
        const char* what;
        std::string input;
        size_t outSize;
        bool ok;
        size_t produced;
    } cases[] = {
        {"exact", packed, size, true, size},
        {"output too small: the start", packed, 100, true, 100},
        {"output too large: the whole stream", packed, size + 5, true, size},
        {"cut short", packed.substr(0, packed.size() / 2), size, false, 0},
        {"not zlib", "plain text, not a zlib stream", size, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> out(size + 8, '#');
        size_t produced = 12345;
        EXPECT_EQ(ZLibStream::DecompressPrefix(out.data(), c.outSize, c.input.data(), c.input.size(), &produced),
                  c.ok);
        EXPECT_EQ(out[c.outSize], '#') << "nothing written past the output size";
        if (c.ok) {
            EXPECT_EQ(produced, c.produced);
            EXPECT_EQ(std::string(out.data(), produced), Plain.substr(0, produced));
        }
    }
}

TEST(ZLibStream, InflatesTheRestOfItsParent) {
    std::string packed = RunPython(Script);
    uint32_t size = (uint32_t)Plain.size();
    std::string data = {(char)(size >> 24), (char)(size >> 16), (char)(size >> 8), (char)size};
    data += packed;
    StreamPtr<MemoryStream> parent(MemoryStream::New(data.data(), data.size()));
    StreamPtr<ZLibStream> stream(ZLibStream::New(parent.get(), 1));
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Size, size);

    std::vector<char> out(size + 10, '#');
    EXPECT_EQ(stream->ReadBytes(out.data(), out.size()), size) << "never more than it holds";
    EXPECT_EQ(std::string(out.data(), size), Plain);
    EXPECT_EQ(stream->WriteBytes("x", 1), 0u);

    data[3] ^= 1;  // a size the data does not give
    parent.reset(MemoryStream::New(data.data(), data.size()));
    EXPECT_EQ(ZLibStream::New(parent.get(), 1), nullptr);
    EXPECT_EQ(ZLibStream::New(nullptr, 1), nullptr);
}

}  // namespace
