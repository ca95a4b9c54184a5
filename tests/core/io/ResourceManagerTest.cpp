// The resource layer over real packs (written by Python's struct and zlib)
// and loose files under Resources/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "core/text/INI.h"
#include "support/LogFixture.h"
#include "support/PackMaker.h"

namespace {

// A linear congruential step per byte, keeping bits 16 to 23 of the state, so one seed always
// reproduces the same bytes for comparing a loaded entry with what was packed.
std::string Bytes(size_t n, unsigned seed) {
    std::string data(n, '\0');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        data[i] = (char)(seed >> 16);
    }
    return data;
}

// Each test gets fresh settings from config.ini and a Resources folder for loose files; TearDown
// undoes this in reverse, disposing the resource manager before the settings.
class ResourceManagerTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        Application::Settings = INI::New("config.ini");
        std::filesystem::create_directory("Resources");
    }
    void TearDown() override {
        ResourceManager::Dispose();
        Application::Settings->Dispose();
        Application::Settings = nullptr;
        LogFixture::TearDown();
    }

    // Makes the parent folders of the path under Resources/ first, then writes the file.
    void WriteLoose(const std::string& path, const std::string& data) {
        std::string full = "Resources/" + path;
        std::filesystem::create_directories(full.substr(0, full.rfind('/')));
        WriteWholeFile(full, data);
    }

    // Init, returning what it logged.
    std::string InitLogged(const char* dataFile = nullptr) {
        CaptureOutput();
        ResourceManager::Init(dataFile);
        return CapturedOutput();
    }

    // The resource's bytes, or "<none>"; checks the 0 byte after them.
    std::string Load(const char* path) {
        unsigned char* data = nullptr;
        // Preset to a value no test result has, so a successful load that left size unset would
        // show.
        unsigned size = 12345;
        if (!ResourceManager::LoadResource(path, &data, &size))
            return "<none>";
        // Every loaded block must carry a 0 byte just past its data.
        EXPECT_EQ(data[size], 0) << path << ": no 0 byte after the data";
        std::string bytes((const char*)data, size);
        Memory::Free(data);
        return bytes;
    }

    std::string LoadLogged(const char* path, std::string* log) {
        CaptureOutput();
        std::string bytes = Load(path);
        *log = CapturedOutput();
        return bytes;
    }
};

TEST_F(ResourceManagerTest, StoredCompressedAndScrambledEntriesLoadWhole) {
    std::string text = "<game><name>Pack</name></game>";
    // Random bytes barely compress while a run of one byte compresses far, so the compressed
    // entries span both extremes.
    std::string big = Bytes(70000, 7);
    std::string repetitive(50000, 'q');
    // PackEntry takes the key, the data, then the compressed and scrambled flags; the entries
    // cover each pairing of the flags, plus empty data stored plain and stored with both.
    PackEntry stored{"GameConfig.xml", text};
    PackEntry compressed{"Sprites/Player.bin", big, true};
    PackEntry scrambled{"Objects/Objects.qcm", Bytes(1000, 3), false, true};
    PackEntry both{"Music/Theme.ogg", repetitive, true, true};
    PackEntry empty{"Empty.txt", ""};
    PackEntry emptyScrambled{"EmptyToo.txt", "", true, true};
    MakePack("Data.quern", {stored, compressed, scrambled, both, empty, emptyScrambled});

    std::string log = InitLogged();
    // Log lines pad the level name to nine columns: INFO gets five spaces, VERBOSE two.
    EXPECT_EQ(log, "     INFO: Using \"Data.quern\"\n"
                   "  VERBOSE: Loading resource table from \"Data.quern\"...\n");
    EXPECT_FALSE(ResourceManager::UsingDataFolder);
    EXPECT_FALSE(ResourceManager::UsingModPack);

    EXPECT_EQ(Load("GameConfig.xml"), text);
    EXPECT_EQ(Load("Sprites/Player.bin"), big);
    EXPECT_EQ(Load("Objects/Objects.qcm"), Bytes(1000, 3));
    EXPECT_EQ(Load("Music/Theme.ogg"), repetitive);
    EXPECT_EQ(Load("Empty.txt"), "");
    EXPECT_EQ(Load("EmptyToo.txt"), "");
    EXPECT_TRUE(ResourceManager::ResourceExists("Sprites/Player.bin"));
    EXPECT_FALSE(ResourceManager::ResourceExists("Sprites/Enemy.bin"));
}

TEST_F(ResourceManagerTest, PathsAreNormalisedButKeepTheirCase) {
    MakePack("Data.quern", {{"Sprites/Player.bin", "player"}});
    InitLogged();
    // Dot segments, backslashes, doubled slashes and a parent step over a folder all resolve to
    // the same key.
    for (const char* path : {"Sprites/Player.bin", "Sprites/./Player.bin", "Sprites\\Player.bin",
                             "./Sprites//Player.bin", "Sprites/Zone/../Player.bin"})
        EXPECT_EQ(Load(path), "player") << path;
    // Case is kept, so a lowercase path names a different, absent resource.
    EXPECT_EQ(Load("sprites/player.bin"), "<none>");
    EXPECT_FALSE(ResourceManager::ResourceExists("sprites/player.bin"));
}

TEST_F(ResourceManagerTest, TheModpackOverridesTheDataPackAndLooseFilesFillTheGaps) {
    MakePack("Data.quern", {{"Scenes/A.tmx", "base A"}, {"Scenes/B.tmx", "base B"}});
    // The mod entry is both compressed and scrambled and still wins over the data pack and the
    // loose file.
    MakePack("mod.quern", {{"Scenes/A.tmx", "mod A", true, true}});
    WriteLoose("Scenes/A.tmx", "loose A");
    WriteLoose("Scenes/C.tmx", "loose C");
    // The modpack is named in the game section of the settings before Init reads them.
    Application::Settings->SetString("game", "modpacks", "mod.quern");

    std::string log = InitLogged();
    EXPECT_NE(log.find("IMPORTANT: Using \"mod.quern\"\n"), std::string::npos) << log;
    EXPECT_TRUE(ResourceManager::UsingModPack);

    EXPECT_EQ(Load("Scenes/A.tmx"), "mod A");
    EXPECT_EQ(Load("Scenes/B.tmx"), "base B");
    EXPECT_EQ(Load("Scenes/C.tmx"), "loose C");
    EXPECT_EQ(Load("Scenes/D.tmx"), "<none>");
    EXPECT_TRUE(ResourceManager::ResourceExists("Scenes/C.tmx"));
}

TEST_F(ResourceManagerTest, ARepeatedKeyKeepsTheLastEntry) {
    // With a key repeated, the later entry replaces the earlier one.
    MakePack("Data.quern", {{"a.txt", "first"}, {"b.txt", "bee"}, {"a.txt", "second"}});
    InitLogged();
    EXPECT_EQ(Load("a.txt"), "second");
    EXPECT_EQ(Load("b.txt"), "bee");
}

TEST_F(ResourceManagerTest, WithoutAPackOnlyLooseFilesAreRead) {
    WriteLoose("Data/Empty.bin", "");
    WriteLoose("Data/Some.bin", "some");
    std::string log = InitLogged();
    // Without Data.quern the manager falls back to reading Resources/ alone.
    EXPECT_EQ(log, "  WARNING: Cannot find \"Data.quern\".\n");
    EXPECT_TRUE(ResourceManager::UsingDataFolder);
    EXPECT_EQ(Load("Data/Empty.bin"), "");
    EXPECT_EQ(Load("Data\\Some.bin"), "some");
    EXPECT_EQ(Load("Data/None.bin"), "<none>");
    EXPECT_TRUE(ResourceManager::ResourceExists("Data/Empty.bin"));
    EXPECT_FALSE(ResourceManager::ResourceExists("Data/None.bin"));
}

TEST_F(ResourceManagerTest, APackWithABadMagicIsRejectedWithItsFirstBytes) {
    MakePack("Data.quern", {{"a.txt", "packed"}}, "QUIRK");
    WriteLoose("a.txt", "loose");
    std::string log = InitLogged();
    // The error lists the first five bytes of the file in hex, here the bytes of the bad magic.
    EXPECT_NE(log.find("    ERROR: Invalid QUERN data file \"Data.quern\"! (51 55 49 52 4B)\n"), std::string::npos)
        << log;
    EXPECT_EQ(Load("a.txt"), "loose");

    WriteWholeFile("Short.quern", "QU");
    CaptureOutput();
    // A file shorter than the magic still logs five bytes, the missing ones as 00, and Load
    // returns 0.
    EXPECT_EQ(ResourceManager::Load("Short.quern"), 0);
    EXPECT_EQ(CapturedOutput(),
              "    ERROR: Invalid QUERN data file \"Short.quern\"! (51 55 00 00 00)\n");

    CaptureOutput();
    EXPECT_EQ(ResourceManager::Load("Missing.quern"), 0);
    // A missing pack already fails when its stream is opened.
    EXPECT_EQ(CapturedOutput(), "    ERROR: Could not open MemoryStream!\n");
}

// ---- damaged packs ---------------------------------------------------------------

TEST_F(ResourceManagerTest, EntriesReachingPastThePackOrTooLargeAreRefused) {
    PackEntry past{"past.txt", "abc"};
    // Offset 1000 lies beyond the small pack, so the entry is refused and past.txt falls through
    // to its loose file.
    past.Offset = 1000;
    PackEntry overflow{"overflow.txt", "abc"};
    // 0x7FFFFFFFFFFFFFF0 + 0x20 exceeds the largest signed 64-bit value, so the end of this entry
    // must be checked without wrapping.
    overflow.Offset = 0x7FFFFFFFFFFFFFF0ll;
    overflow.Stored = 0x20;
    PackEntry huge{"huge.txt", "abc"};
    // A claimed size of 0xFFFFFFFF with 3 stored bytes is refused as too large.
    huge.Size = 0xFFFFFFFFll;
    huge.Stored = 3;
    MakePack("Data.quern", {past, overflow, huge, {"fine.txt", "fine"}});
    WriteLoose("past.txt", "loose past");

    std::string log = InitLogged();
    EXPECT_NE(log.find("    ERROR: Resource C6CC6E92 of \"Data.quern\" lies outside the file!\n"), std::string::npos)
        << log;
    // A second outside message must follow the first, one for each of the two damaged offsets.
    EXPECT_NE(log.find("lies outside the file!\n", log.find("outside the file!") + 1), std::string::npos) << log;
    EXPECT_NE(log.find("of \"Data.quern\" is too large!\n"), std::string::npos) << log;
    EXPECT_EQ(Load("past.txt"), "loose past");
    EXPECT_EQ(Load("overflow.txt"), "<none>");
    EXPECT_EQ(Load("huge.txt"), "<none>");
    EXPECT_EQ(Load("fine.txt"), "fine");
}

// A compressed entry may claim no more than zlib can inflate its bytes to
// (1032 times their size); a false claim near 4 GiB would otherwise be
// allocated at every lookup. A megabyte of zeros, close to that ratio,
// still loads.
TEST_F(ResourceManagerTest, CompressedEntriesClaimingMoreThanTheirDataCanHoldAreRefused) {
    PackEntry bomb{"bomb.bin", Bytes(100, 3), true};
    // 100 random bytes claiming nearly 4 GiB is far beyond 1032 times their compressed size.
    bomb.Size = 0xFFFFFFF0ll;
    PackEntry zeros{"zeros.bin", std::string(1 << 20, '\0'), true};
    MakePack("Data.quern", {bomb, zeros});
    WriteLoose("bomb.bin", "loose bomb");

    std::string log = InitLogged();
    EXPECT_NE(log.find("of \"Data.quern\" claims more than its data can inflate to!\n"), std::string::npos) << log;
    // The refused entry never entered the table, so the loose file loads with nothing logged.
    EXPECT_EQ(LoadLogged("bomb.bin", &log), "loose bomb");
    EXPECT_EQ(log, "");
    // This entry stays within the ratio and must load whole.
    EXPECT_EQ(Load("zeros.bin"), std::string(1 << 20, '\0'));
}

TEST_F(ResourceManagerTest, ATableCutShortEntersNothing) {
    MakePack("Data.quern", {{"a.txt", "a"}, {"b.txt", "b"}});
    std::string pack = ReadWholeFile("Data.quern");
    // Keeps the header and only 40 bytes of table, less than two 32-byte entries need; even a.txt,
    // listed first, is not entered.
    WriteWholeFile("Data.quern", pack.substr(0, 10 + 40));
    std::string log = InitLogged();
    EXPECT_NE(log.find("    ERROR: Resource table of \"Data.quern\" is cut short!\n"), std::string::npos) << log;
    EXPECT_EQ(Load("a.txt"), "<none>");
}

TEST_F(ResourceManagerTest, ShortReadsAndBadStreamsFailInsteadOfGivingGarbage) {
    PackEntry corrupt{"corrupt.bin", std::string(400, 'z'), true};
    PackEntry wrongSize{"wrong.bin", std::string(400, 'z'), true};
    // Claiming 401 bytes for 400 of data makes inflation disagree with the size, which fails like
    // damaged data.
    wrongSize.Size = 401;
    // The filler puts the last entry beyond what stdio has buffered at start.
    PackEntry filler{"filler.bin", Bytes(200000, 1)};
    MakePack("Data.quern", {corrupt, wrongSize, filler, {"last.bin", Bytes(300, 9)}});
    // Damage the zlib data of the first entry: its bytes follow the table.
    std::string pack = ReadWholeFile("Data.quern");
    // 10 + 4*32 is where the data begins when four 32-byte entries follow a 10-byte header, so the
    // flip lands inside the first entry's zlib stream.
    pack[10 + 4 * 32 + 5] ^= 0x55;
    WriteWholeFile("Data.quern", pack);
    WriteLoose("corrupt.bin", "never used");
    InitLogged();

    std::string log;
    EXPECT_EQ(LoadLogged("corrupt.bin", &log), "<none>");
    EXPECT_EQ(log, "    ERROR: Could not inflate resource \"corrupt.bin\"!\n");
    EXPECT_EQ(LoadLogged("wrong.bin", &log), "<none>");
    EXPECT_EQ(log, "    ERROR: Could not inflate resource \"wrong.bin\"!\n");

    // The pack shrinks under the open stream.
    std::filesystem::resize_file("Data.quern", pack.size() - 100);
    EXPECT_EQ(LoadLogged("last.bin", &log), "<none>");
    EXPECT_EQ(log, "    ERROR: Could not read resource \"last.bin\"!\n");
}

TEST_F(ResourceManagerTest, PathsLeadingOutOfResourcesAreRefused) {
    WriteWholeFile("secret.txt", "outside");
    WriteLoose("inside.txt", "inside");
    InitLogged();
    std::string log;
    EXPECT_EQ(LoadLogged("../secret.txt", &log), "<none>");
    // The warning quotes the path as given.
    EXPECT_EQ(log, "  WARNING: Resource path \"../secret.txt\" leads outside the Resources folder!\n");
    EXPECT_EQ(LoadLogged("a/../../secret.txt", &log), "<none>");
    // A parent step written with a backslash is refused too.
    EXPECT_FALSE(ResourceManager::ResourceExists("..\\secret.txt"));
    // A parent step that stays inside Resources is allowed.
    EXPECT_EQ(Load("x/../inside.txt"), "inside");
    EXPECT_EQ(Load(nullptr), "<none>");
}

TEST_F(ResourceManagerTest, ConcurrentLoadsFromOnePackGetTheirOwnBytes) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < 8; i++)
        entries.push_back({"e" + std::to_string(i), Bytes(20000 + i * 1000, (unsigned)i), i % 2 == 1, i % 4 >= 2});
    MakePack("Data.quern", entries);
    InitLogged();

    // One counter per thread, so no two threads write the same element.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; round++) {
                // Threads start at different entries and walk all eight, so loads of different
                // kinds overlap in time.
                int i = (t + round) % 8;
                unsigned char* data = nullptr;
                unsigned size = 0;
                // A failed load, or bytes differing from the packed data, counts as wrong.
                if (!ResourceManager::LoadResource(entries[(size_t)i].Key.c_str(), &data, &size) ||
                    std::string((const char*)data, size) != entries[(size_t)i].Data)
                    wrong[(size_t)t]++;
                Memory::Free(data);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; t++)
        EXPECT_EQ(wrong[(size_t)t], 0) << "thread " << t;
}

}  // namespace
