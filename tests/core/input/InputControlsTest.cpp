#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "core/input/InputManager.h"
#include "support/TempDir.h"

namespace {

class InputControlsTest : public testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        Log::Initialized = false;
        Log::LogLevel = -1;
        Log::Init();
        InputManager::InitStringLookup();
    }
    void TearDown() override {
        InputManager::Dispose();
        Log::Close();
    }
};

TEST_F(InputControlsTest, ModifierWordsAreSplitAtEverySpace) {
    struct Case {
        const char* text;
        uint16_t flags;
        const char* log;
    } cases[] = {
        {"shift ctrl", 3, ""},
        {"lalt ralt numlock capslock", 128 | 256 | 512 | 1024, ""},
        {"", 0, ""},
        {"shift ", 1, ""},
        {"Shift", 0, "    ERROR: Unknown key modifier \"Shift\" for action \"jump\"!\n"},
        {"shift  ctrl", 3, "    ERROR: Unknown key modifier \"\" for action \"jump\"!\n"},
        {" rctrl", 64, "    ERROR: Unknown key modifier \"\" for action \"jump\"!\n"},
        {"shift alt-gr", 1, "    ERROR: Unknown key modifier \"alt-gr\" for action \"jump\"!\n"},
    };
    std::string name = "jump";
    for (auto& c : cases) {
        std::string text = c.text;
        testing::internal::CaptureStdout();
        EXPECT_EQ(InputManager::ParseKeyModifiers(text, name), c.flags) << '"' << c.text << '"';
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log) << '"' << c.text << '"';
    }
}

}  // namespace
