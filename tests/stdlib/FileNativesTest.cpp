// File natives on files that a golden program cannot make (a sparse file
// larger than any string), and the "save://" paths of every native that
// takes a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
// limit: each is a script error, refused rather than read in part, and the
// log names the file. The files are sparse, so they take no disk.
TEST_F(FileNativesTest, FilesTooLargeForAStringAreRefused) {
    for (uintmax_t size : {(uintmax_t)4294967296u + 16, (uintmax_t)2147483648u, (uintmax_t)STRING_LENGTH_MAX + 1}) {
        { std::ofstream create("large.bin"); }
        std::filesystem::resize_file("large.bin", size);
        VMValue path = ObjectVal(CopyString("large.bin"));
        NewLog();
        VMValue text = File_ReadAllText(1, &path, 0);
        EXPECT_EQ(text.Type, (uint32_t)VAL_NULL) << size;
        std::string log = NewLog();
        EXPECT_EQ(Count(log, "Cannot make a string longer than 1073741824 bytes."), 1) << size;
        EXPECT_EQ(Count(log, "File \"large.bin\" of " + std::to_string(size) + " bytes is too large"), 1) << log;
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

}  // namespace
