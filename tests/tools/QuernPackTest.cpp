// The pack builder: what it writes, the engine's resource layer reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "platform/PlatformProcess.h"
#include "support/PythonTool.h"
#include "support/TempDir.h"

namespace {

// status is -1 if the tool did not start or was ended by a signal; out holds standard output and
// standard error interleaved.
struct ToolRun {
    int status;
    std::string out;
};

// The arguments are separated by spaces; standard error is read with the
// output.
ToolRun RunTool(const std::string& args) {
    // Splitting on whitespace means no argument can contain a space; an empty string gives no
    // arguments at all.
    std::vector<std::string> words;
    std::istringstream split(args);
    for (std::string word; split >> word;)
        words.push_back(word);
    Platform::ProcessSetup setup;
    setup.OutputToPipe = setup.ErrorToOutput = true;
    Platform::Process tool;
    ToolRun run{-1, ""};
    if (!Platform::StartProcess(QUERN_PACK_TOOL, words, setup, &tool))
        return run;
    char buffer[4096];
    long got;
    // Reads until the pipe reports end or an error (0 or less); -1 waits without a time limit.
    while ((got = Platform::ReadProcessOutput(tool, buffer, sizeof buffer, -1)) > 0)
        run.out.append(buffer, (size_t)got);
    Platform::CloseProcessOutput(&tool);
    Platform::WaitProcess(&tool, -1);
    run.status = tool.Signal ? -1 : tool.ExitCode;
    return run;
}

std::string Load(const char* path) {
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!ResourceManager::LoadResource(path, &data, &size))
        return "<none>";
    std::string bytes((const char*)data, size);
    Memory::Free(data);
    return bytes;
}

class QuernPackTest : public testing::Test {
protected:
    TempDir dir;
    // Paths are relative to game/. Walk.bin is 5,004 bytes, mostly one repeated byte, so it
    // compresses well.
    std::vector<std::pair<std::string, std::string>> files = {
        {"GameConfig.xml", "<game><gameTitle>Packed</gameTitle></game>"},
        {"Game/SceneConfig.xml", "<scenes/>"},
        {"Sprites/Player/Walk.bin", std::string(5000, '\x07') + "tail"},
        {"Music/Noise.ogg", ""},
        {"Empty.txt", ""},
    };

    void SetUp() override {
        for (const char* folder : {"game/Game", "game/Sprites/Player", "game/Music"})
            std::filesystem::create_directories(folder);
        std::string noise;
        unsigned seed = 1;
        for (int i = 0; i < 3000; i++) {
            // A linear congruential sequence whose high bits give 3,000 bytes that zlib cannot
            // shrink.
            seed = seed * 1103515245u + 12345u;
            noise += (char)(seed >> 16);
        }
        // Index 3 is Music/Noise.ogg.
        files[3].second = noise;
        for (auto& file : files)
            WriteWholeFile("game/" + file.first, file.second);
    }
    // Runs even when a test fails between Init and Dispose.
    void TearDown() override { ResourceManager::Dispose(); }

    void ExpectEveryFileLoads() {
        for (auto& file : files)
            EXPECT_EQ(Load(file.first.c_str()), file.second) << file.first;
    }
};

TEST_F(QuernPackTest, EveryOptionRoundTripsThroughTheEngine) {
    for (const char* options : {"", "--compress", "-s", "-c -s"}) {
        SCOPED_TRACE(options);
        ToolRun run = RunTool(std::string(options) + " game/ Data.quern");
        ASSERT_EQ(run.status, 0) << run.out;
        // rfind at position 0 returns 0 only when the output starts with the prefix.
        EXPECT_EQ(run.out.rfind("Packed 5 files (", 0), 0u) << run.out;
        // No loose copy can answer: the files are only in the pack.
        ResourceManager::Init(nullptr);
        ExpectEveryFileLoads();
        ResourceManager::Dispose();
    }
}

TEST_F(QuernPackTest, TheTableIsWhatPythonReadsAndCompressionOnlyWhenSmaller) {
    ASSERT_EQ(RunTool("--compress game Data.quern").status, 0);
    // Reads the 5-byte magic and a 16-bit count at offset 8. It then reads 32-byte entries from
    // offset 10 (key, offset, size, flags and stored size; 4+8+8+4+8 bytes), inflating an entry
    // when its stored size differs from its size.
    std::string listing = RunPython(R"(
import struct, zlib
data = open('Data.quern', 'rb').read()
count = struct.unpack_from('<H', data, 8)[0]
print(data[:5].decode(), count)
for i in range(count):
    key, offset, size, flags, stored = struct.unpack_from('<IQQIQ', data, 10 + 32 * i)
    blob = data[offset:offset + stored]
    body = zlib.decompress(blob) if stored != size else blob
    print('%08X %d %d %s' % (key, size, flags, 'zlib' if stored != size else 'stored'), len(body) == size)
)");
    // Keys are the CRC-32 of each path, listed in sorted path order; '/' sorts before 'C', so
    // Game/SceneConfig.xml comes before GameConfig.xml.
    std::string keys = RunPython(R"(
import zlib
for name in sorted(['GameConfig.xml', 'Game/SceneConfig.xml', 'Sprites/Player/Walk.bin', 'Music/Noise.ogg', 'Empty.txt']):
    print('%08X' % zlib.crc32(name.encode()))
)");
    EXPECT_EQ(listing.substr(0, 8), "QUERN 5\n");
    // Sorted by key text; the noise does not shrink, so it stays stored.
    std::string expected = "QUERN 5\n";
    std::vector<std::string> crcs;
    // Takes the first 8 characters of each printed line.
    for (size_t at = 0; at < keys.size(); at = keys.find('\n', at) + 1)
        crcs.push_back(keys.substr(at, 8));
    expected += crcs[0] + " 0 0 stored True\n";      // Empty.txt
    // The 9-byte "<scenes/>" stays stored, while the 42-byte GameConfig.xml is compressed.
    expected += crcs[1] + " 9 0 stored True\n";      // Game/SceneConfig.xml
    expected += crcs[2] + " 42 0 zlib True\n";       // GameConfig.xml
    expected += crcs[3] + " 3000 0 stored True\n";   // Music/Noise.ogg
    expected += crcs[4] + " 5004 0 zlib True\n";     // Sprites/Player/Walk.bin
    EXPECT_EQ(listing, expected);
}

TEST_F(QuernPackTest, APackInsideItsSourceFolderIsNotPackedIntoItself) {
    ASSERT_EQ(RunTool("game game/Data.quern").status, 0);
    // The second pack still counts 5 files, so the Data.quern left in game/ by the first run is
    // not packed.
    ToolRun again = RunTool("-c game game/Data.quern");
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.rfind("Packed 5 files", 0), 0u) << again.out;
}

TEST_F(QuernPackTest, UsageAndErrors) {
    // No arguments, a missing output and an unknown option are usage errors, status 2.
    EXPECT_EQ(RunTool("").status, 2);
    EXPECT_EQ(RunTool("game").status, 2);
    EXPECT_EQ(RunTool("--fast game out.quern").status, 2);
    ToolRun missing = RunTool("nowhere out.quern");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "quern-pack: nowhere is not a folder\n");
    ToolRun unwritable = RunTool("game no/such/folder/out.quern");
    EXPECT_EQ(unwritable.status, 1);
    // The pack is first written to a ".part" file next to the output, so that name is the one that
    // fails.
    EXPECT_EQ(unwritable.out, "quern-pack: cannot create no/such/folder/out.quern.part\n");
    EXPECT_EQ(RunTool("--help").status, 0);
}

}  // namespace
