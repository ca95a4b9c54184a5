// The settings file: reading real INI text, the typed getters, changes, and
// writing back in the engine's format.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "core/io/MemoryStream.h"
#include "core/text/INI.h"
#include "support/PythonTool.h"
#include "support/StreamHelpers.h"
#include "support/TempDir.h"

namespace {

// Lets INIPtr release an INI through Dispose rather than delete, so each INI held this way is
// disposed when its test scope ends.
struct INICloser {
    void operator()(INI* ini) const {
        if (ini)
            ini->Dispose();
    }
};
using INIPtr = std::unique_ptr<INI, INICloser>;

// Reads text into a fresh INI through a memory stream over the string's bytes; a failed Read
// counts as a test failure, but the INI is still returned so the caller's checks run.
INIPtr Parse(const std::string& text) {
    INIPtr ini(INI::New("test.ini"));
    StreamPtr<MemoryStream> stream(MemoryStream::New((void*)text.data(), text.size()));
    EXPECT_TRUE(ini->Read(stream.get()));
    return ini;
}

// Captures what Write produces: the stream starts empty, so the bytes from Start up to Position
// are exactly the written text.
std::string Written(INI* ini) {
    StreamPtr<MemoryStream> stream(MemoryStream::New((size_t)0));
    EXPECT_TRUE(ini->Write(stream.get()));
    return std::string((const char*)stream->Start, stream->Position());
}

// Turns an absent property into "<missing>", so checks can compare with EXPECT_EQ and never build
// a std::string from a null pointer.
std::string Value(INI* ini, const char* section, const char* name) {
    const char* value = ini->GetProperty(section, name);
    return value ? value : "<missing>";
}

// A settings file as players edit it: CRLF lines, comments, a property
// before the first header, stray text and a repeated section.
const char* const PlayerFile =
    "version = 3\r\n"
    "; written by hand\r\n"
    "\r\n"
    "[display]\r\n"
    "fullscreen = true\r\n"
    "  multisample=4  \r\n"
    "title = Pelio \"Morrow\" ; not a comment\r\n"
    "[audio]\r\n"
    "musicVolume = 80\r\n"
    "musicVolume = 10\r\n"
    "[display]\r\n"
    "vsync = true\r\n"
    "[game]\r\n"
    "playerName = Zoë Ærøskøbing\r\n"
    "greeting = こんにちは\r\n";

TEST(INI, ReadsAPlayersFile) {
    INIPtr ini = Parse(PlayerFile);
    // The expected count of 4 leaves out the unnamed section that holds "version", though that
    // section is still in Sections.
    EXPECT_EQ(ini->GetSectionCount(), 4);
    EXPECT_EQ(Value(ini.get(), nullptr, "version"), "3");
    // The name and the value lose the spaces around them, so "  multisample=4  " gives "4".
    EXPECT_EQ(Value(ini.get(), "display", "multisample"), "4");
    // Quotes stay in the value, and a ";" after the value starts no comment; only the ";" line
    // near the top is dropped.
    EXPECT_EQ(Value(ini.get(), "display", "title"), "Pelio \"Morrow\" ; not a comment");
    // Lookups take the first match: the first "display" section and the
    // first "musicVolume".
    EXPECT_EQ(Value(ini.get(), "audio", "musicVolume"), "80");
    // Both musicVolume lines are kept, so the count is 2 though lookups see only "80".
    EXPECT_EQ(ini->GetPropertyCount("audio"), 2);
    // vsync lives only in the second [display], which lookups by name never reach.
    EXPECT_EQ(Value(ini.get(), "display", "vsync"), "<missing>");
    // Sections holds the unnamed section first, then display, audio, display and game, so index 3
    // is the second [display] and its first property is vsync.
    EXPECT_EQ(ini->Sections[3]->Properties[0]->Value, std::string("true"));
    // UTF-8 text is text, to its last byte.
    EXPECT_EQ(Value(ini.get(), "game", "playerName"), "Zoë Ærøskøbing");
    EXPECT_EQ(Value(ini.get(), "game", "greeting"), "こんにちは");
}

// The cases show the line rules: a value runs from the first "=" to the line end, trimmed; only
// the last word before "=" is the name ("a b = c" defines b); a header may share its line with a
// property; "#" starts no comment; lines with no name or no "=" are skipped, and an unclosed "["
// opens no section; bracketed names keep inner spaces and may be empty; trailing non-ASCII bytes
// are not trimmed.
TEST(INI, LineForms) {
    struct Case {
        const char* text;
        const char* section;
        const char* name;
        const char* value;  // null: no such property
    } cases[] = {
        {"a = b = c", nullptr, "a", "b = c"},
        {"a=  x y  ", nullptr, "a", "x y"},
        {"a=", nullptr, "a", ""},
        {"a=  \t \r\nb=1", nullptr, "a", ""},
        {"a b = c", nullptr, "b", "c"},
        {"a b = c", nullptr, "a", nullptr},
        {"[x] y=1", "x", "y", "1"},
        {"[x]\n; y=1\n", "x", "y", nullptr},
        {"#a=1", nullptr, "#a", "1"},
        {"=1\nb=2", nullptr, "b", "2"},
        {"lonely\nb=2", nullptr, "lonely", nullptr},
        {"[open\nb=2", nullptr, "b", "2"},
        {"[ spaced name ]\nb=2", " spaced name ", "b", "2"},
        {"[]\nb=2", "", "b", "2"},
        {"caf\xc3\xa9=cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\xe2\x80\x83", nullptr, "caf\xc3\xa9", "cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\xe2\x80\x83"},
    };
    // Each case parses its text alone; SCOPED_TRACE tags failures with that text, and ASSERT_NE
    // ends the test before EXPECT_STREQ could read a null value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        INIPtr ini = Parse(c.text);
        const char* value = ini->GetProperty(c.section, c.name);
        if (c.value) {
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value, c.value);
        }
        else {
            EXPECT_EQ(value, nullptr);
        }
    }
}

TEST(INI, TypedGetters) {
    INIPtr ini = Parse(
        "[v]\nint = 12\nneg = -7\nhex = 0x10\ntail = 12abc\nhuge = 99999999999\nempty =\n"
        "half = 0.5\nword = abc\nt = true\none = 1\nT = True\nyes = yes\n");
    struct IntCase {
        const char* name;
        bool ok;
        int value;
    } ints[] = {
        {"int", true, 12}, {"neg", true, -7}, {"empty", true, 0}, {"hex", false, 99},
        {"tail", false, 99}, {"huge", false, 99}, {"missing", false, 99},
    };
    for (const IntCase& c : ints) {
        // Each check starts from 99, so a failing getter shows it left the output alone: hex,
        // trailing letters, a value past the int range and a missing name all fail, while an empty
        // value gives 0.
        int out = 99;
        EXPECT_EQ(ini->GetInteger("v", c.name, &out), c.ok) << c.name;
        EXPECT_EQ(out, c.value) << c.name;
    }
    // A null output pointer fails even for a property that exists.
    EXPECT_FALSE(ini->GetInteger("v", "int", nullptr));

    double decimal = 9;
    EXPECT_TRUE(ini->GetDecimal("v", "half", &decimal));
    EXPECT_EQ(decimal, 0.5);
    // A failed parse keeps the previous 0.5 in decimal.
    EXPECT_FALSE(ini->GetDecimal("v", "word", &decimal));
    EXPECT_EQ(decimal, 0.5);

    struct BoolCase {
        const char* name;
        bool ok;
        bool value;
    } bools[] = {{"t", true, true}, {"one", true, true}, {"T", true, false}, {"yes", true, false}, {"nope", false, true}};
    // Only "true" and "1" read as true; "True" and "yes" are accepted but give false, and a
    // missing name fails with out left true.
    for (const BoolCase& c : bools) {
        bool out = true;
        EXPECT_EQ(ini->GetBool("v", c.name, &out), c.ok) << c.name;
        EXPECT_EQ(out, c.value) << c.name;
    }

    // Four bytes hold three characters and the terminator, so "99999999999" comes back as "999"; a
    // zero size, a null buffer or a missing section fail.
    char buffer[4] = "old";
    EXPECT_TRUE(ini->GetString("v", "word", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_TRUE(ini->GetString("v", "huge", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "999") << "bounded and terminated";
    EXPECT_FALSE(ini->GetString("v", "word", buffer, 0));
    EXPECT_FALSE(ini->GetString("v", "word", nullptr, 4));
    EXPECT_FALSE(ini->GetString("w", "word", buffer, sizeof buffer));
}

// The written form is "name = value" lines under "[section]" headers, with a blank line between
// sections, in the order the sections were made.
TEST(INI, WritesTheEngineFormat) {
    INIPtr ini(INI::New("config.ini"));
    EXPECT_TRUE(ini->SetBool("display", "fullscreen", false));
    EXPECT_TRUE(ini->SetBool("display", "vsync", true));
    EXPECT_TRUE(ini->SetInteger("audio", "musicVolume", 100));
    EXPECT_EQ(Written(ini.get()), "[display]\nfullscreen = false\nvsync = true\n\n[audio]\nmusicVolume = 100\n");

    // The unnamed section is written first without a header though set last, and decimals print
    // with six places, so 0.5 becomes "0.500000"; setting musicVolume again replaces its value in
    // place.
    EXPECT_TRUE(ini->SetDecimal(nullptr, "scale", 0.5));
    EXPECT_TRUE(ini->SetInteger("audio", "musicVolume", -7));
    EXPECT_EQ(Written(ini.get()),
              "scale = 0.500000\n\n[display]\nfullscreen = false\nvsync = true\n\n[audio]\nmusicVolume = -7\n");
}

TEST(INI, WrittenTextReadsBackTheSame) {
    INIPtr ini = Parse(PlayerFile);
    // The empty section checks that a header with no properties survives writing and reading back.
    ini->AddSection("empty");
    std::string text = Written(ini.get());
    INIPtr again = Parse(text);
    ASSERT_EQ(again->Sections.size(), ini->Sections.size());
    for (size_t s = 0; s < ini->Sections.size(); s++) {
        INISection* a = ini->Sections[s];
        INISection* b = again->Sections[s];
        // Null names map to "<unnamed>" so the unnamed section compares equal without building a
        // std::string from null.
        EXPECT_EQ(a->Name ? a->Name : "<unnamed>", std::string(b->Name ? b->Name : "<unnamed>"));
        ASSERT_EQ(a->Properties.size(), b->Properties.size());
        for (size_t p = 0; p < a->Properties.size(); p++) {
            EXPECT_STREQ(a->Properties[p]->Name, b->Properties[p]->Name);
            EXPECT_STREQ(a->Properties[p]->Value, b->Properties[p]->Value);
        }
    }
    // Writing the reread INI must give the same bytes, so a round trip changes nothing further.
    EXPECT_EQ(Written(again.get()), text);
}

// Python's own INI reader must see in the written file what the engine set.
TEST(INI, WrittenFileReadsInPythonConfigparser) {
    TempDir dir;
    INIPtr ini(INI::New("config.ini"));
    ini->SetString("dev", "renderer", "opengl");
    ini->SetInteger("dev", "logLevel", -1);
    ini->SetString("game", "playerName", "Zoë");
    // Save with no argument writes to the INI's own name, config.ini, which the Python process
    // reads by the same relative path.
    ASSERT_TRUE(ini->Save());
    // interpolation=None keeps "%" literal and optionxform = str keeps key case, which
    // configparser would otherwise lowercase; the expected lines also check that sections and keys
    // come out in the order they were set.
    std::string seen = RunPython(R"(
import configparser
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read('config.ini', encoding='utf-8')
for s in c.sections():
    for k, v in c[s].items():
        print(s, k, v, sep='|')
)");
    EXPECT_EQ(seen, "dev|renderer|opengl\ndev|logLevel|-1\ngame|playerName|Zoë\n");
}

// A file written by Python's configparser with Windows line ends.
TEST(INI, ReadsAFileWrittenByPythonConfigparser) {
    TempDir dir;
    // The file is written with CRLF line ends and configparser's own spacing; the key fullscreen
    // appears in both sections, so each lookup is bound to its section.
    RunPython(R"(
import configparser
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c['display'] = {'fullscreen': 'true', 'multisample': '8'}
c['keys'] = {'fullscreen': '68', 'devRestartApp': '58'}
with open('config.ini', 'w', newline='\r\n', encoding='utf-8') as f:
    c.write(f)
)");
    INIPtr ini(INI::Load("config.ini"));
    ASSERT_TRUE(ini);
    int multisample = 0, key = 0;
    bool fullscreen = false;
    EXPECT_TRUE(ini->GetBool("display", "fullscreen", &fullscreen));
    EXPECT_TRUE(fullscreen);
    EXPECT_TRUE(ini->GetInteger("display", "multisample", &multisample));
    EXPECT_EQ(multisample, 8);
    EXPECT_TRUE(ini->GetInteger("keys", "devRestartApp", &key));
    EXPECT_EQ(key, 58);
    EXPECT_EQ(ini->GetSectionCount(), 2);
}

TEST(INI, SetStringRefusesLineBreaks) {
    INIPtr ini(INI::New("config.ini"));
    ini->SetString("game", "playerName", "Ann");
    // Typed text with line breaks would, once written and read back, end the value and open a
    // [dev] section; each such set fails and leaves "Ann".
    const char* typed = "Ann\r\n[dev]\r\ntrackMemory = true";
    EXPECT_FALSE(ini->SetString("game", "playerName", typed));
    EXPECT_FALSE(ini->SetString("game", "player\nName", "Ann"));
    EXPECT_FALSE(ini->SetString("ga\rme", "playerName", "Ann"));
    // Null names or values are refused too; the written text shows only the first set took effect.
    EXPECT_FALSE(ini->SetString("game", nullptr, "Ann"));
    EXPECT_FALSE(ini->SetString("game", "playerName", nullptr));
    EXPECT_EQ(Written(ini.get()), "[game]\nplayerName = Ann\n");
}

TEST(INI, SectionsAndProperties) {
    // The text holds an unnamed section with top, two [a] sections and an empty [b] between them.
    INIPtr ini = Parse("top = 1\n[a]\nx = 1\ny = 2\n[b]\n[a]\nx = 3\n");
    EXPECT_TRUE(ini->SectionExists(nullptr));
    EXPECT_TRUE(ini->SectionExists("b"));
    EXPECT_FALSE(ini->SectionExists("c"));
    EXPECT_EQ(ini->GetPropertyCount("c"), 0);
    EXPECT_EQ(ini->FindSection(nullptr), ini->Sections[0]);

    EXPECT_TRUE(ini->RemoveProperty("a", "x"));
    // Removal reaches only the first [a], so a second try fails although the later [a] still holds
    // x.
    EXPECT_FALSE(ini->RemoveProperty("a", "x")) << "only in the first [a]";
    EXPECT_TRUE(ini->RemoveSection("a"));
    // Removing the first [a] leaves the later one to answer lookups.
    EXPECT_EQ(Value(ini.get(), "a", "x"), "3") << "the second [a] is now the first";
    EXPECT_FALSE(ini->RemoveSection("c"));
    // Passing null removes the unnamed section; the count of 2 is then [b] and [a].
    EXPECT_TRUE(ini->RemoveSection(nullptr));
    EXPECT_EQ(ini->GetPropertyCount(nullptr), 0);
    EXPECT_EQ(ini->GetSectionCount(), 2);

    // AddSection appends even when the name exists, and FindSection still returns the earlier one;
    // both empty [b]s are written as bare headers.
    INISection* added = ini->AddSection("b");
    EXPECT_NE(added, ini->FindSection("b")) << "a duplicate is appended";
    EXPECT_EQ(ini->GetSectionCount(), 3);
    EXPECT_EQ(Written(ini.get()), "[b]\n\n[a]\nx = 3\n\n[b]\n");
}

TEST(INI, FilesLoadSaveAndReload) {
    TempDir dir;
    // Loading a missing file gives null rather than an empty INI.
    EXPECT_EQ(INI::Load("missing.ini"), nullptr);

    WriteWholeFile("config.ini", "[dev]\nlogLevel = 2\n");
    INIPtr ini(INI::Load("config.ini"));
    ASSERT_TRUE(ini);
    ini->SetInteger("dev", "logLevel", 1);
    // Saving under another name writes there but keeps Filename and leaves config.ini untouched.
    ASSERT_TRUE(ini->Save("copy.ini"));
    EXPECT_STREQ(ini->Filename, "config.ini");
    EXPECT_EQ(ReadWholeFile("copy.ini"), "[dev]\nlogLevel = 1\n");
    EXPECT_EQ(ReadWholeFile("config.ini"), "[dev]\nlogLevel = 2\n");

    // Reload rereads config.ini and drops the unsaved logLevel of 1.
    ASSERT_TRUE(ini->Reload());
    EXPECT_EQ(Value(ini.get(), "dev", "logLevel"), "2");

    // A path in a missing folder makes both Reload and Save fail, and the failed Reload keeps what
    // was loaded.
    ini->SetFilename("gone/config.ini");
    EXPECT_FALSE(ini->Reload());
    EXPECT_EQ(Value(ini.get(), "dev", "logLevel"), "2") << "kept when the file cannot be read";
    EXPECT_FALSE(ini->Save());
    EXPECT_FALSE(ini->Save("gone/other.ini"));
}

// A settings file is read whole: a pipe (which would wait for a writer)
// and a device (which never ends) are not files to read, for loading or
// for reading again.
TEST(INI, OnlyRegularFilesAreRead) {
    TempDir dir;
    // The pipe made here, /dev/zero and the directory "." each make Load return null and Reload
    // fail while keeping the properties already set.
    ASSERT_EQ(mkfifo("pipe.ini", 0600), 0);
    for (const char* path : {"pipe.ini", "/dev/zero", "."}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(INI::Load(path), nullptr);
        INIPtr ini(INI::New(path));
        ini->SetString("game", "kept", "yes");
        EXPECT_FALSE(ini->Reload());
        EXPECT_EQ(Value(ini.get(), "game", "kept"), "yes");
    }
}

}  // namespace
