// Compiled files and the class map loaded from the Resources folder and from
// a data pack (written by Python's struct and zlib), classes loaded on
// demand, imports, and the start-up script run by the engine itself.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "app/Application.h"
#include "core/hash/Murmur.h"
#include "core/io/MemoryStream.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "script/Bytecode.h"
#include "script/GarbageCollector.h"
#include "script/SourceFileMap.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"
#include "support/EngineProcess.h"
#include "support/PackMaker.h"

namespace {

// Builds the resource path of a compiled file from its hash as eight zero-padded upper-case hex
// digits, so 0xFDD03353 gives "Objects/FDD03353.ibc", the file that MakeFilenameHash("init.qsl")
// names.
std::string FileName(uint32_t hash) {
    char name[32];
    snprintf(name, sizeof(name), "Objects/%08X.ibc", hash);
    return name;
}

// The bytes of a compiled file holding the module's functions.
std::string Container(ObjModule* module, const char* sourceName = nullptr) {
    // The module's function list is copied into a Bytecode, which is written to a growable memory
    // stream with the given source name (or none).
    Bytecode bytecode;
    bytecode.Functions = *module->Functions;
    MemoryStream* stream = MemoryStream::New((size_t)0);
    bytecode.Write(stream, sourceName, nullptr);
    // The bytes from Start up to the current Position are copied out before Close, because the
    // stream's storage is not used after it is closed.
    std::string bytes((const char*)stream->Start, stream->Position());
    stream->Close();
    return bytes;
}

// Lays out a class map as 32-bit words: the magic, a zero word, the class count, then for each
// class the Murmur hash of its name, its file count and each file hash.
std::string ClassMap(const std::vector<std::pair<const char*, std::vector<uint32_t>>>& classes) {
    ContainerBuilder b;
    b.U32(SourceFileMap::Magic);
    b.U32(0);
    b.U32((uint32_t)classes.size());
    for (const auto& entry : classes) {
        b.U32(Murmur::EncryptString(entry.first));
        b.U32((uint32_t)entry.second.size());
        for (uint32_t file : entry.second)
            b.U32(file);
    }
    return std::string(b.Bytes.begin(), b.Bytes.end());
}

// Each test gets Settings read from config.ini and a Resources/Objects folder, and tear-down
// releases the class map and resources before the base fixture's own tear-down and the settings.
class ScriptManagerTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Application::Settings = INI::New("config.ini");
        std::filesystem::create_directories("Resources/Objects");
    }
    void TearDown() override {
        SourceFileMap::Dispose();
        ResourceManager::Dispose();
        ScriptTest::TearDown();
        Application::Settings->Dispose();
        Application::Settings = nullptr;
    }

    // Writes under the Resources folder of the fixture's directory.
    void WriteResource(const std::string& name, const std::string& bytes) {
        WriteWholeFile(dir.File("Resources/" + name), bytes);
    }

    // A top-level function that adds one to the global counter.
    std::string Counter(const char* global) {
        // Reads the global, adds one and defines it again, so every run of the file raises it by
        // exactly one and a second run shows up as 2.
        Assembler code("main");
        code.OpHash(OP_GET_GLOBAL, global).Integer(1).Op(OP_ADD).OpHash(OP_DEFINE_GLOBAL, global);
        code.Op(OP_NULL).Return();
        return Container(code.Module());
    }

    // Gives -1 for a value that is not an integer, so a missing or mistyped global fails the
    // equality checks.
    int Global(const char* name) {
        VMValue value = ScriptManager::Globals->Get(name);
        return IsInteger(value) ? AsInteger(value) : -1;
    }
};

// The hash covers the name up to its last dot: "a/b.c.qsl" and "a/b.c.txt" both hash "a/b.c", and
// a dot in a directory counts too, so "dir.x/file" hashes as "dir".
TEST_F(ScriptManagerTest, FileHashesCutAtTheLastDot) {
    EXPECT_EQ(ScriptManager::MakeFilenameHash("init.qsl"), 0xFDD03353u);
    EXPECT_EQ(ScriptManager::MakeFilenameHash("a/b.c.qsl"), ScriptManager::MakeFilenameHash("a/b.c.txt"));
    EXPECT_EQ(ScriptManager::MakeFilenameHash("dir.x/file"), ScriptManager::MakeFilenameHash("dir"));
}

TEST_F(ScriptManagerTest, ScriptsLoadOnceFromTheResourcesFolder) {
    ResourceManager::Init(nullptr);
    ScriptManager::Globals->Put("runs", IntegerVal(0));
    // FDD03353 is the hash of "init.qsl" checked in the first test, so LoadScript finds this file.
    WriteResource("Objects/FDD03353.ibc", Counter("runs"));
    EXPECT_TRUE(ScriptManager::LoadScript("init.qsl"));
    // A second load of the same name returns true without running the file again, which keeps the
    // counter at 1.
    EXPECT_TRUE(ScriptManager::LoadScript("init.qsl"));
    EXPECT_EQ(Global("runs"), 1);
    ASSERT_EQ(ScriptManager::ModuleList.size(), 2u);  // the counter's own and the loaded one
    EXPECT_STREQ(ScriptManager::ModuleList.back()->SourceFilename->Chars, "FDD03353");
    // A missing file, an empty name and a null name all return false.
    EXPECT_FALSE(ScriptManager::LoadScript("missing.qsl"));
    EXPECT_FALSE(ScriptManager::LoadScript(""));
    EXPECT_FALSE(ScriptManager::LoadScript((const char*)nullptr));
}

TEST_F(ScriptManagerTest, ScriptsLoadFromTheDataPack) {
    ScriptManager::Globals->Put("runs", IntegerVal(0));
    MakePack(dir.File("Data.quern"), {{FileName(ScriptManager::MakeFilenameHash("Scripts/Boot.qsl")),
                                       Counter("runs"), true}});
    ResourceManager::Init(nullptr);
    EXPECT_TRUE(ScriptManager::LoadScript("Scripts/Boot.qsl"));
    EXPECT_EQ(Global("runs"), 1);
}

TEST_F(ScriptManagerTest, AFileThatFailsToReadIsNotCountedAsLoaded) {
    ResourceManager::Init(nullptr);
    ScriptManager::Globals->Put("runs", IntegerVal(0));
    std::string good = Counter("runs");
    std::string bad = good;
    // Offset 4 is read as the version, as the expected "0x09" in the log shows.
    bad[4] = 9;  // version
    WriteResource("Objects/FDD03353.ibc", bad);
    NewLog();
    EXPECT_FALSE(ScriptManager::LoadScript("init.qsl"));
    EXPECT_NE(NewLog().find("Unsupported bytecode version 0x09! (Objects/FDD03353.ibc)"), std::string::npos);
    // The failed file is not counted as loaded: the retry reads it again and fails again.
    EXPECT_FALSE(ScriptManager::LoadScript("init.qsl"));

    WriteResource("Objects/FDD03353.ibc", good);
    // Once good bytes replace it, the same name loads and runs exactly once.
    EXPECT_TRUE(ScriptManager::LoadScript("init.qsl"));
    EXPECT_EQ(Global("runs"), 1);
}

TEST_F(ScriptManagerTest, ClassesLoadThroughTheClassMapWithAllTheirFiles) {
    // Player.qsl declares the class; PlayerExtra.qsl extends it.
    Assembler first("main");
    Assembler jump("Jump", 0, -1, first.Module());
    jump.Integer(1).Return();
    first.OpHash(OP_CLASS, "Player").Byte(0).OpHash(OP_DEFINE_GLOBAL, "Player");
    first.OpHash(OP_GET_GLOBAL, "Player").Op(OP_METHOD).Byte(1).U32(NameHash("Jump"));
    first.Op(OP_NULL).Return();
    Assembler second("main");
    Assembler run("Run", 0, -1, second.Module());
    run.Integer(2).Return();
    second.OpHash(OP_CLASS, "Player").Byte(1).OpByte(OP_COPY, 1).Op(OP_METHOD).Byte(1).U32(NameHash("Run"));
    second.OpHash(OP_DEFINE_GLOBAL, "Player").Op(OP_NULL).Return();

    uint32_t playerFile = ScriptManager::MakeFilenameHash("Objects/Player.qsl");
    uint32_t extraFile = ScriptManager::MakeFilenameHash("Objects/PlayerExtra.qsl");
    uint32_t missingFile = ScriptManager::MakeFilenameHash("Objects/Gone.qsl");
    WriteResource(FileName(playerFile), Container(first.Module(), "Objects/Player.qsl"));
    WriteResource(FileName(extraFile), Container(second.Module()));
    WriteResource("Objects/Objects.qcm",
                  ClassMap({{"Player", {playerFile, extraFile}}, {"Ghost", {missingFile}}, {"Material", {}}}));
    ResourceManager::Init(nullptr);
    // The class map is read only here, after the resource manager is set up.
    SourceFileMap::CheckForUpdate();

    NewLog();
    EXPECT_TRUE(ScriptManager::ClassExists("Player"));
    EXPECT_TRUE(ScriptManager::LoadObjectClass("Player", true));
    std::string log = NewLog();
    // The log counts both of Player's files before loading.
    EXPECT_NE(log.find("Loading class Player, 2 filename(s)..."), std::string::npos);
    ObjClass* player = ScriptManager::GetObjectClass("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(ScriptManager::Classes->Get("Player"), player);
    EXPECT_TRUE(IsFunction(player->Methods->Get("Jump")));
    EXPECT_TRUE(IsFunction(player->Methods->Get("Run")));
    // InView is in neither file, yet the loaded class has it as a native.
    EXPECT_TRUE(IsNative(player->Methods->Get("InView")));
    EXPECT_STREQ(ScriptManager::ModuleList[ScriptManager::ModuleList.size() - 2]->SourceFilename->Chars,
                 "Objects/Player.qsl");
    EXPECT_TRUE(ScriptManager::LoadObjectClass("Player", true));

    // Ghost is in the map but its file is absent, which is a different failure from Nobody below,
    // where the name is not in the map and its Murmur hash is logged.
    EXPECT_FALSE(ScriptManager::LoadObjectClass("Ghost", true));
    EXPECT_NE(NewLog().find("Code for the object class \"Ghost\" does not exist!"), std::string::npos);
    EXPECT_FALSE(ScriptManager::LoadObjectClass("Nobody", true));
    char expected[96];
    snprintf(expected, sizeof(expected), "Could not find classmap for Nobody! (Hash: 0x%08X)",
             Murmur::EncryptString("Nobody"));
    EXPECT_NE(NewLog().find(expected), std::string::npos);
    // "Material" is a standard-library class: listed, loaded, never registered.
    ScriptManager::Constants->Put("Material", ScriptManager::Globals->Get("Material"));
    EXPECT_TRUE(ScriptManager::LoadObjectClass("Material", true));
    EXPECT_FALSE(ScriptManager::Classes->Exists("Material"));

    // LoadClasses runs every listed file again.
    ScriptManager::LoadClasses();
    // substr(8, 8) drops "Objects/" and keeps the eight hex digits, the name LoadClasses reports
    // for the missing file.
    EXPECT_NE(NewLog().find("Class " + FileName(missingFile).substr(8, 8) + " does not exist!"), std::string::npos);
}

TEST_F(ScriptManagerTest, ClassMapFailuresLeaveItEmpty) {
    ResourceManager::Init(nullptr);
    NewLog();
    SourceFileMap::CheckForUpdate();
    EXPECT_NE(NewLog().find("Could not find ClassMap!"), std::string::npos);
    // Even with no class map, the map counts as initialized.
    EXPECT_TRUE(SourceFileMap::Initialized);
    SourceFileMap::Dispose();

    // A magic word other than SourceFileMap::Magic is rejected, with both values in the log.
    WriteResource("Objects/Objects.qcm", "QMAX\0\0\0\0");
    SourceFileMap::CheckForUpdate();
    EXPECT_NE(NewLog().find("Invalid ClassMap! (Expected 50414D51, was 58414D51) (Objects/Objects.qcm)"),
              std::string::npos);
    SourceFileMap::Dispose();

    std::string truncated = ClassMap({{"A", {1, 2, 3}}});
    // Cutting two bytes leaves class 0's last file hash incomplete; the whole map is dropped
    // rather than kept in part, so Count is 0.
    truncated.resize(truncated.size() - 2);
    WriteResource("Objects/Objects.qcm", truncated);
    SourceFileMap::CheckForUpdate();
    EXPECT_NE(NewLog().find("ClassMap ends inside class 0 of 1! (Objects/Objects.qcm)"), std::string::npos);
    EXPECT_EQ(SourceFileMap::ClassMap->Count, 0);
    SourceFileMap::Dispose();

    WriteResource("Objects/Objects.qcm", ClassMap({}));
    SourceFileMap::CheckForUpdate();
    // An empty map is valid and logs nothing.
    EXPECT_EQ(NewLog(), "");
    EXPECT_EQ(SourceFileMap::ClassMap->Count, 0);
    WriteResource("Objects/Objects.qcm", ClassMap({{"A", {1}}}));
    SourceFileMap::CheckForUpdate();
    // Rewriting the file and checking again leaves the map as it was: Count stays 0.
    EXPECT_EQ(SourceFileMap::ClassMap->Count, 0);
}

TEST_F(ScriptManagerTest, ImportsLoadClassesAndFiles) {
    ScriptManager::Globals->Put("runs", IntegerVal(0));
    WriteResource(FileName(ScriptManager::MakeFilenameHash("Lib/Util.qsl")), Counter("runs"));
    ResourceManager::Init(nullptr);
    SourceFileMap::CheckForUpdate();

    Assembler code("main");
    // Importing a file by name runs it; importing the same name as a module after that leaves runs
    // at 1.
    code.Op(OP_IMPORT).U32((uint32_t)code.Function->Chunk.AddConstant(ObjectVal(CopyString("Lib/Util.qsl"))));
    code.Op(OP_IMPORT_MODULE).U32((uint32_t)code.Function->Chunk.AddConstant(ObjectVal(CopyString("Lib/Util.qsl"))));
    // An unknown module name and a non-string operand are each logged, and the run goes on to its
    // end.
    code.Op(OP_IMPORT_MODULE).U32((uint32_t)code.Function->Chunk.AddConstant(ObjectVal(CopyString("Nope.qsl"))));
    code.Op(OP_IMPORT).U32((uint32_t)code.Function->Chunk.AddConstant(IntegerVal(3)));
    code.Op(OP_NULL).Return();
    NewLog();
    Run(code.Finish());
    std::string log = NewLog();
    EXPECT_EQ(Global("runs"), 1);
    EXPECT_NE(log.find("Could not import \"Nope.qsl\"!"), std::string::npos);
    EXPECT_NE(log.find("Could not import module!"), std::string::npos);
    EXPECT_NE(log.find("Cannot import from a Integer."), std::string::npos);
}

TEST_F(ScriptManagerTest, CallFunctionRunsGlobalFunctionsOnly) {
    Assembler code("Player_Load");
    code.Integer(5).OpHash(OP_DEFINE_GLOBAL, "loaded").Op(OP_NULL).Return();
    ScriptManager::Globals->Put("Player_Load", ObjectVal(code.Finish()));
    ScriptManager::Globals->Put("notAFunction", IntegerVal(1));
    // Only a global that is a function is run; an integer or an absent name returns false, and no
    // values are left on the stack.
    EXPECT_TRUE(ScriptManager::CallFunction("Player_Load"));
    EXPECT_EQ(Global("loaded"), 5);
    EXPECT_FALSE(ScriptManager::CallFunction("notAFunction"));
    EXPECT_FALSE(ScriptManager::CallFunction("absent"));
    EXPECT_EQ(Thread()->StackSize(), 0);
}

TEST(ScriptStartUp, TheEngineRunsInitQslAtSceneStart) {
    TempDir dir(false);
    std::filesystem::create_directories(dir.Path() + "/Resources/Objects");
    std::string bytes;
    {
        // Built with a runtime of its own, then released.
        GarbageCollector::Init();
        ScriptManager::Init();
        Assembler code("main");
        code.String("init.qsl says hello").Op(OP_PRINT).Op(OP_NULL).Return();
        bytes = Container(code.Module());
        ScriptManager::Dispose();
    }
    // The file takes the name of init.qsl's hash, so the engine's start-up script is this one.
    WriteWholeFile(dir.File("Resources/Objects/FDD03353.ibc"), bytes);
    WriteWholeFile(dir.File("config.ini"), "[dev]\nlogLevel=-1\n");
    EngineProcess engine(dir.Path());
    // The engine's printed value reaches stdout.txt in the directory, quoted and marked INFO.
    EXPECT_TRUE(engine.WaitForText("stdout.txt", "INFO: \"init.qsl says hello\""));
    engine.Signal(SIGTERM);
    // SIGTERM ends the engine with exit status 0.
    EXPECT_EQ(engine.Wait(), 0);
}

}  // namespace
