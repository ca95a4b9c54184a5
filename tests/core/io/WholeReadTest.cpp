// Every reader that takes a whole file into memory refuses one larger than
// its kind of file may be, naming the file, before it allocates: settings,
// loose game files and pack entries (stored and compressed, by their
// declared sizes), documents, compiled scripts, plain files and pictures
// named by path, and zlib streams. The large files are sparse: truncate
// makes them, no gigabytes are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "core/io/File.h"
#include "core/io/MemoryStream.h"
#include "core/io/ResourceManager.h"
#include "core/io/ResourceStream.h"
#include "core/io/WholeRead.h"
#include "core/io/ZLibStream.h"
#include "core/Memory.h"
#include "core/text/INI.h"
#include "core/text/XMLParser.h"
#include "media/PNG.h"
#include "script/SourceFileMap.h"
#include "support/LogFixture.h"
#include "support/PackMaker.h"

namespace fs = std::filesystem;

namespace {

// A file of size bytes that holds no data blocks.
void MakeSparse(const std::string& path, uint64_t size) {
    fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, size);
}

// The 64-bit offset of the first entry's data, from the pack's table.
uint64_t FirstEntryOffset(const std::string& pack) {
    std::ifstream file(pack, std::ios::binary);
    unsigned char bytes[8] = {};
    file.seekg(14);
    file.read((char*)bytes, 8);
    uint64_t offset = 0;
    for (int i = 7; i >= 0; i--)
        offset = offset << 8 | bytes[i];
    return offset;
}

// A pack whose one entry declares size bytes (stored ones beside it when
// compressed), made whole by extending the file sparsely.
void MakeLargeEntryPack(const std::string& pack, const std::string& key, uint64_t size, bool compressed) {
    PackEntry entry{key, std::string(4096, '\0'), compressed};
    entry.Size = (int64_t)size;
    uint64_t stored = compressed ? 2u << 20 : size;
    entry.Stored = (int64_t)stored;
    MakePack(pack, {entry});
    fs::resize_file(pack, FirstEntryOffset(pack) + stored);
}

class WholeReadTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        Application::Settings = INI::New("config.ini");
        fs::create_directory("Resources");
    }
    void TearDown() override {
        SourceFileMap::Dispose();
        ResourceManager::Dispose();
        Application::Settings->Dispose();
        Application::Settings = nullptr;
        LogFixture::TearDown();
    }
};

std::string TooLarge(const std::string& file, uint64_t size, const ReadLimit& limit) {
    return "File \"" + file + "\" of " + std::to_string(size) + " bytes is too large: a " + limit.Kind +
           " may have " + std::to_string(limit.Bytes) + " bytes at most!";
}

TEST_F(WholeReadTest, EveryWholeReadRefusesAFileLargerThanItsKindMayBe) {
    const uint64_t game = WholeRead::GameFile.Bytes + 1;
    struct Case {
        const char* name;
        // Makes the file and reads it; true when the read was refused.
        std::function<bool()> read;
        std::string file;
        uint64_t size;
        const ReadLimit& limit;
    } cases[] = {
        {"settings file",
         [] {
             MakeSparse("big.ini", WholeRead::Settings.Bytes + 1);
             return INI::Load("big.ini") == nullptr;
         },
         "big.ini", WholeRead::Settings.Bytes + 1, WholeRead::Settings},
        {"settings file read again",
         [] {
             INI* ini = INI::New("again.ini");
             ini->SetString("game", "kept", "yes");
             MakeSparse("again.ini", WholeRead::Settings.Bytes + 1);
             bool refused = !ini->Reload() && ini->GetProperty("game", "kept") != nullptr;
             ini->Dispose();
             return refused;
         },
         "again.ini", WholeRead::Settings.Bytes + 1, WholeRead::Settings},
        {"loose game file",
         [game] {
             MakeSparse("Resources/Big.bin", game);
             ResourceManager::Init(nullptr);
             return ResourceStream::New("Big.bin") == nullptr;
         },
         "Resources/Big.bin", game, WholeRead::GameFile},
        {"stored pack entry",
         [game] {
             MakeLargeEntryPack("Data.quern", "Big.bin", game, false);
             ResourceManager::Init(nullptr);
             return ResourceStream::New("Big.bin") == nullptr;
         },
         "Big.bin", game, WholeRead::GameFile},
        {"compressed pack entry by its declared size",
         [game] {
             MakeLargeEntryPack("Data.quern", "Big.bin", game, true);
             ResourceManager::Init(nullptr);
             return ResourceStream::New("Big.bin") == nullptr;
         },
         "Big.bin", game, WholeRead::GameFile},
        {"document",
         [] {
             MakeSparse("Resources/Maps/Big.tmx", WholeRead::Document.Bytes + 1);
             ResourceManager::Init(nullptr);
             return XMLParser::TryParseFromResource("Maps/Big.tmx") == nullptr;
         },
         "Resources/Maps/Big.tmx", WholeRead::Document.Bytes + 1, WholeRead::Document},
        {"class map",
         [] {
             MakeSparse("Resources/Objects/Objects.qcm", WholeRead::Code.Bytes + 1);
             ResourceManager::Init(nullptr);
             SourceFileMap::CheckForUpdate();
             return SourceFileMap::ClassMap->Count == 0;
         },
         "Resources/Objects/Objects.qcm", WholeRead::Code.Bytes + 1, WholeRead::Code},
        {"plain file",
         [game] {
             MakeSparse("big.dat", game);
             char* bytes = nullptr;
             File::ReadAllBytes("big.dat", &bytes);
             Memory::Free(bytes);
             return bytes == nullptr;
         },
         "big.dat", game, WholeRead::GameFile},
        {"picture named by path",
         [game] {
             MakeSparse("big.png", game);
             PNG* png = PNG::Load("file://big.png", {0, false});
             delete png;
             return png == nullptr;
         },
         "big.png", game, WholeRead::GameFile},
        {"zlib stream by its declared size",
         [] {
             unsigned char header[8] = {0xC0, 0, 0, 0, 0x78, 0x9C, 3, 0};
             MemoryStream* source = MemoryStream::New(header, sizeof header);
             ZLibStream* stream = ZLibStream::New(source, 1);
             source->Close();
             if (stream)
                 stream->Close();
             return stream == nullptr;
         },
         "zlib stream", 0xC0000000u, WholeRead::GameFile},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLog();
        EXPECT_TRUE(c.read());
        std::string log = LogFileText();
        EXPECT_NE(log.find(TooLarge(c.file, c.size, c.limit)), std::string::npos) << log;
        ResourceManager::Dispose();
        SourceFileMap::Dispose();
        std::error_code ignored;
        fs::remove("Data.quern", ignored);
        fs::remove_all("Resources", ignored);
        fs::create_directory("Resources");
    }
}

// A file of exactly the limit is read: the bound is the kind's size, not
// one byte less.
TEST_F(WholeReadTest, AFileOfTheLimitIsRead) {
    MakeSparse("full.ini", WholeRead::Settings.Bytes);
    INI* ini = INI::Load("full.ini");
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ini->GetSectionCount(), 0);
    ini->Dispose();
    EXPECT_EQ(LogFileText().find("too large"), std::string::npos);
}

}  // namespace
