// File natives on files that a golden program cannot make (a sparse file
// larger than any string), and the "save://" paths of every native that
// takes a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "core/io/FileStream.h"
#include "core/text/INI.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/FileNatives.h"
#include "stdlib/SettingsNatives.h"
#include "stdlib/StreamNatives.h"
#include "support/NativeLookup.h"

namespace {

class FileNativesTest : public ScriptTest {
protected:
    void TearDown() override {
        if (Application::Settings)
            Application::Settings->Dispose();
        Application::Settings = nullptr;
        ScriptTest::TearDown();
    }
};

VMValue Text(const char* text) {
    return ObjectVal(CopyString(text));
}

// 4 GiB and 16 bytes, which a 32-bit length would take for 16 bytes, 2 GiB,
// one more than a script integer can count, and one byte past the string
// limit: each is a script error, refused rather than read in part. The
// files are sparse, so they take no disk.
TEST_F(FileNativesTest, FilesTooLargeForAStringAreRefused) {
    for (uintmax_t size : {(uintmax_t)4294967296u + 16, (uintmax_t)2147483648u, (uintmax_t)STRING_LENGTH_MAX + 1}) {
        { std::ofstream create("large.bin"); }
        std::filesystem::resize_file("large.bin", size);
        VMValue path = ObjectVal(CopyString("large.bin"));
        NewLog();
        VMValue text = File_ReadAllText(1, &path, 0);
        EXPECT_EQ(text.Type, (uint32_t)VAL_NULL) << size;
        EXPECT_EQ(Count(NewLog(), "Cannot make a string longer than 1073741824 bytes."), 1) << size;
        std::filesystem::remove("large.bin");
    }
}

// A stream of more bytes than a script integer counts: its length, and a
// position past 2 GiB, are errors, never counts wrapped to negative ones.
// The files are sparse, so they take no disk.
TEST_F(FileNativesTest, StreamSizesPastAScriptIntegerAreErrors) {
    NativeFn seekEnd = FindNative(StreamNativeList(), "SeekEnd");
    NativeFn skip = FindNative(StreamNativeList(), "Skip");
    auto move = [](NativeFn native, VMValue stream, int offset) {
        VMValue args[] = {stream, IntegerVal(offset)};
        native(2, args, 0);
    };
    const uintmax_t threeGiB = (uintmax_t)3 << 30, most = INT32_MAX;
    struct Case {
        uintmax_t size;
        std::function<VMValue(VMValue)> ask;
        const char* result;
        const char* error;
    } cases[] = {
        {threeGiB, [](VMValue s) { return Stream_Length(1, &s, 0); }, "null",
         "Stream length 3221225472 is larger than a script integer holds (at most 2147483647)."},
        {threeGiB, [&](VMValue s) { move(seekEnd, s, 0); return Stream_Position(1, &s, 0); }, "null",
         "Stream position 3221225472 is larger than a script integer holds (at most 2147483647)."},
        {threeGiB, [&](VMValue s) { move(skip, s, INT32_MAX); move(skip, s, 2); return Stream_Position(1, &s, 0); },
         "null", "Stream position 2147483649 is larger than a script integer holds (at most 2147483647)."},
        {most + 1, [](VMValue s) { return Stream_Length(1, &s, 0); }, "null",
         "Stream length 2147483648 is larger than a script integer holds (at most 2147483647)."},
        {most, [](VMValue s) { return Stream_Length(1, &s, 0); }, "2147483647", nullptr},
        {most, [&](VMValue s) { move(seekEnd, s, 0); return Stream_Position(1, &s, 0); }, "2147483647", nullptr},
    };
    for (const Case& c : cases) {
        { std::ofstream create("large.bin"); }
        std::filesystem::resize_file("large.bin", c.size);
        VMValue args[] = {Text("large.bin"), IntegerVal(FileStream::READ_ACCESS)};
        VMValue stream = Stream_FromFile(2, args, 0);
        ASSERT_TRUE(IsObjectType(stream, OBJ_STREAM));
        NewLog();
        EXPECT_EQ(PrintedValue(c.ask(stream)), c.result) << c.size;
        std::string log = NewLog();
        EXPECT_EQ(Count(log, "ERROR: "), c.error ? 1 : 0) << log;
        if (c.error) {
            EXPECT_NE(log.find(c.error), std::string::npos) << log;
        }
        Stream_Close(1, &stream, 0);
        std::filesystem::remove("large.bin");
    }
}

// Every native that takes a path reads "save://" as the save folder, never
// as a folder named "save:", and refuses a path that climbs out of it.
TEST_F(FileNativesTest, EveryNativeKeepsSavePathsInTheSaveFolder) {
    NativeFn fileExists = FindNative(FileNativeList(), "Exists");
    NativeFn createFolder = FindNative(DirectoryNativeList(), "Create");
    NativeFn folderExists = FindNative(DirectoryNativeList(), "Exists");
    NativeFn getFiles = FindNative(DirectoryNativeList(), "GetFiles");
    Application::Settings = INI::New("config.ini");
    Application::Settings->SetString("audio", "masterVolume", "80");
    const VMValue write = IntegerVal(FileStream::WRITE_ACCESS);
    struct Case {
        const char* call;
        NativeFn native;
        std::vector<VMValue> args;
        const char* result;
    } cases[] = {
        {"Directory.Create", createFolder, {Text("save://")}, "0"},
        {"Directory.Exists", folderExists, {Text("save://")}, "1"},
        {"Directory.Create", createFolder, {Text("save://slots")}, "1"},
        {"Stream.FromFile", Stream_FromFile, {Text("save://slots/1.sav"), write}, "stream"},
        {"File.WriteAllText", File_WriteAllText, {Text("save://slots/2.sav"), Text("level 3")}, "1"},
        {"File.Exists", fileExists, {Text("save://slots/2.sav")}, "1"},
        {"Directory.GetFiles", getFiles, {Text("save://"), Text("2.*"), IntegerVal(1)}, "[\"save://slots/2.sav\"]"},
        {"File.ReadAllText", File_ReadAllText, {Text("save://slots/../slots/2.sav")}, "\"level 3\""},
        {"Settings.Save", Settings_Save, {Text("save://settings.ini")}, "null"},
        // out of the folder: refused, each with its reason in the log
        {"Stream.FromFile", Stream_FromFile, {Text("save://../x"), write}, "null"},
        {"Directory.Create", createFolder, {Text("save://../d")}, "0"},
        {"File.WriteAllText", File_WriteAllText, {Text("save://../x"), Text("x")}, "0"},
        {"File.Exists", fileExists, {Text("save://../Saves/slots/2.sav")}, "0"},
        {"Directory.GetFiles", getFiles, {Text("save://.."), Text("*"), IntegerVal(1)}, "[]"},
        {"Settings.Save", Settings_Save, {Text("save://../settings.ini")}, "null"},
    };
    NewLog();
    for (auto& c : cases) {
        VMValue result = c.native((int)c.args.size(), c.args.data(), 0);
        std::string printed = PrintedValue(result);
        if (IsObjectType(result, OBJ_STREAM)) {
            printed = "stream";
            Stream_Close(1, &result, 0);
        }
        EXPECT_EQ(printed, c.result) << c.call << "(" << PrintedValue(c.args[0]) << ")";
    }
    EXPECT_EQ(Count(NewLog(), "leads out of the save folder!"), 6);

    const std::string saves = "%appdata%/PelioMorrow/Saves/";
    for (const char* file : {"slots/1.sav", "slots/2.sav", "settings.ini"})
        EXPECT_TRUE(std::filesystem::is_regular_file(saves + file)) << file;
    std::vector<std::string> outside;
    for (auto& entry : std::filesystem::recursive_directory_iterator("."))
        if (entry.path().string().find("/Saves") == std::string::npos)
            outside.push_back(entry.path().string());
    std::sort(outside.begin(), outside.end());
    EXPECT_EQ(outside, (std::vector<std::string>{"./%appdata%", "./%appdata%/PelioMorrow", "./PelioMorrow.log"}));
}

// A listing gives back only paths that the natives take to the files
// listed. Here a backslash is a byte of a name: "..\x" would come back as
// "save://../x", which the natives refuse, and "a\b" as "save://a/b", the
// path of another file. A save path longer than the natives take names
// nothing they can open. Each is left out; every path listed reads back its
// own file.
TEST_F(FileNativesTest, ListedSavePathsNameTheirOwnFiles) {
    NativeFn getFiles = FindNative(DirectoryNativeList(), "GetFiles");
    const std::string saves = "%appdata%/PelioMorrow/Saves/";
    const std::string deep = "deep/" + std::string(240, 'n');
    std::filesystem::create_directories(saves + "a");
    std::filesystem::create_directories(saves + "deep");
    for (const std::string& name : {std::string("ok.sav"), std::string("..\\x"), std::string("a\\b"),
                                    std::string("a/b"), deep}) {
        std::ofstream file(saves + name);
        file << name;
    }
    VMValue args[] = {Text("save://"), Text("*"), IntegerVal(1)};
    NewLog();
    VMValue listed = getFiles(3, args, 0);
    ASSERT_TRUE(IsArray(listed));
    std::vector<std::string> paths;
    for (VMValue path : *AsArray(listed)->Values) {
        paths.push_back(AsCString(path));
        VMValue text = File_ReadAllText(1, &path, 0);
        EXPECT_TRUE(IsString(text)) << AsCString(path);
        if (IsString(text)) {
            EXPECT_EQ("save://" + std::string(AsCString(text)), AsCString(path));
        }
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"save://a/b", "save://ok.sav"}));
    EXPECT_EQ(Count(NewLog(), "ERROR: "), 0);
}

}  // namespace
