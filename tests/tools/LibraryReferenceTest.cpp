// The script library reference (docs/reference): its pages agree with the
// library as quern-libdump lists it, and the check of
// scripts/make-reference.py finds each kind of disagreement.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string Script = std::string(QUERN_SOURCE_DIR) + "/scripts/make-reference.py";
const std::string Reference = std::string(QUERN_SOURCE_DIR) + "/docs/reference";

// Every run passes --check; callers add the inputs to check.
ProgramRun Check(const std::vector<std::string>& args, const TempDir& folder) {
    std::vector<std::string> all = {Script, "--check"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/python3", all, folder);
}

// A copy of the reference to spoil, and the library's listing to check it
// against.
class LibraryReferenceCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole reference is copied, so cases can edit pages without touching the source tree.
        fs::copy(Reference, copy(), fs::copy_options::recursive);
        // A failed dump stops the fixture before any case runs, since every case checks against
        // this listing.
        ProgramRun dump = RunProgram(QUERN_LIBDUMP_TOOL, {}, folder);
        ASSERT_EQ(dump.Status, 0);
        WriteWholeFile(folder.File("library.txt"), dump.Output);
    }

    std::string copy() const { return folder.File("reference"); }

    ProgramRun CheckCopy() {
        // Checks the copy against the saved listing instead of running the libdump tool again,
        // with sources under src and pages at the top of the copy.
        return Check({"--dump", folder.File("library.txt"), "--sources", copy() + "/src", "--pages", copy()},
                     folder);
    }

    TempDir folder{false};
};

}  // namespace

TEST(LibraryReferenceTest, PagesAgreeWithTheLibrary) {
    TempDir folder(false);
    // Checks the real reference in place, letting the script run the libdump tool itself.
    ProgramRun run = Check({"--libdump", QUERN_LIBDUMP_TOOL}, folder);
    EXPECT_EQ(run.Status, 0) << run.Output;
}

// Each change to a source or a page, and the problem the check must name.
TEST_F(LibraryReferenceCheck, CheckNamesEachDisagreement) {
    // File is relative to the reference copy. From must occur in it and is replaced by To, and
    // Problem must appear in the check's output.
    struct Case {
        const char* File;
        std::string From;
        std::string To;
        std::string Problem;
    };
    // Cases cover things registered but undocumented, documented but unregistered, argument counts
    // and types, missing meanings and descriptions, constant values, a variable's type, and an
    // out-of-date page.
    const std::vector<Case> cases = {
        {"src/Application.txt", "## Quit() -> null\n", "## Quit2() -> null\n",
         "Application.Quit: registered but not documented (argument counts: exactly 0)"},
        {"src/Application.txt", "## Quit() -> null\n", "## Quit() -> null\nEnds.\n\n## Fly() -> null\n",
         "Application.Fly: documented but not registered"},
        {"src/Application.txt", "## SetTargetFrameRate(rate: Integer) -> null",
         "## SetTargetFrameRate(rate: Integer, [vsync: Boolean]) -> null\n- vsync: more",
         "Application.SetTargetFrameRate: argument counts: the engine accepts exactly 1, the reference documents "
         "1 or 2"},
        {"src/Draw.txt", "## Rotate(angle: Decimal) -> null\n", "",
         "Draw.Rotate: argument counts: the engine accepts at least 1, the reference documents exactly 3"},
        {"src/Application.txt", "## SetTargetFrameRate(rate: Integer)", "## SetTargetFrameRate(rate: String)",
         "Application.SetTargetFrameRate: the engine reads argument 1 (rate) as Integer; the reference says String"},
        {"src/Application.txt", "- rate: frames per second, 1 to 240\n", "",
         "Application.SetTargetFrameRate: argument rate has no meaning"},
        {"src/Application.txt", "## GetFPS() -> Decimal\nReturns the frame rate the main loop has measured most recently.\n",
         "## GetFPS() -> Decimal\n", "Application.GetFPS: no description"},
        {"src/Application.txt", "KeyBind_DevQuit = 11", "KeyBind_DevQuit = 12",
         "KeyBind_DevQuit is 11; the reference says 12"},
        {"src/Application.txt", "- KeyBind_DevQuit = 11: developer slot; `devQuit`, default ESCAPE\n", "",
         "KeyBind_DevQuit: a constant (integer 11) registered but not documented"},
        {"src/Math.txt", "Math_PI_HALF = 1.57079637", "Math_PI_HALF = 1.5",
         "Math_PI_HALF is 1.57079637; the reference says 1.5"},
        {"src/View.txt", "- CameraX: Decimal:", "- CameraX: Integer:",
         "CameraX is linked to decimal; the reference says integer"},
        {"src/View.txt", "- CameraX: Decimal: the x of view 0 (`GetX(0)`), read and written directly\n", "",
         "CameraX: a linked decimal variable registered but not documented"},
        {"Window.md", "Moves the window.", "Moves the window somewhere.", "Window.md: out of date"},
    };
    for (const Case& spoil : cases) {
        std::string path = copy() + "/" + spoil.File;
        std::string original = ReadWholeFile(path);
        // Only the first occurrence is replaced, and a From that is not found fails at once,
        // because that case would test nothing.
        size_t at = original.find(spoil.From);
        ASSERT_NE(at, std::string::npos) << spoil.File << ": " << spoil.From;
        // The copy is edited before replace, so original keeps the text to restore.
        WriteWholeFile(path, std::string(original).replace(at, spoil.From.size(), spoil.To));
        ProgramRun run = CheckCopy();
        // The file is restored before the expectations, so a failing case does not spoil the next
        // one.
        WriteWholeFile(path, original);
        EXPECT_EQ(run.Status, 1) << spoil.Problem;
        EXPECT_NE(run.Output.find(spoil.Problem), std::string::npos) << run.Output;
    }
    // After every case the restored copy must pass again, which shows each restore was complete.
    ProgramRun untouched = CheckCopy();
    EXPECT_EQ(untouched.Status, 0) << untouched.Output;
}
