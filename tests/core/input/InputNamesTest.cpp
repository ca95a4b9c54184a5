/*
 * Checks the InputManager tables that map key, button and axis ids to names and back, the table
 * from keys to SDL scancodes, and the map of modifier words, along with the defaults, Clone and
 * Clear of the bind classes. The name tests run in a fixture whose SetUp builds the string lookup
 * first; the bind test reads no names and runs without it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/input/InputBind.h"
#include "core/input/InputManager.h"

namespace {

class InputNames : public testing::Test {
protected:
    void SetUp() override { InputManager::InitStringLookup(); }
};

TEST_F(InputNames, EveryNameRoundTripsThroughItsId) {
    // Every id below each count must have a name that parses back to that same id, so names are
    // unique and the name and id tables agree in length.
    for (int key = 0; key < NUM_KEYBOARD_KEYS; key++) {
        const char* name = InputManager::GetKeyName(key);
        ASSERT_NE(name, nullptr) << key;
        EXPECT_EQ(InputManager::ParseKeyName(name), key) << name;
    }
    for (int button = 0; button < NUM_CONTROLLER_BUTTONS; button++)
        EXPECT_EQ(InputManager::ParseButtonName(InputManager::GetButtonName(button)), button);
    for (int axis = 0; axis < NUM_CONTROLLER_AXES; axis++)
        EXPECT_EQ(InputManager::ParseAxisName(InputManager::GetAxisName(axis)), axis);
}

TEST_F(InputNames, LookupEdges) {
    // Key ids start with A at 0. The digit 0 sits at 35 and RGUI at 102, the last id, so 103 is
    // one past the table and gives null, while -1 gives UNKNOWN. Parsing is case-sensitive, and
    // UNKNOWN itself does not parse.
    EXPECT_EQ(InputManager::ParseKeyName("A"), 0);
    EXPECT_EQ(InputManager::ParseKeyName("0"), 35);
    EXPECT_EQ(InputManager::ParseKeyName("RGUI"), 102);
    EXPECT_EQ(InputManager::ParseKeyName("a"), -1);
    EXPECT_EQ(InputManager::ParseKeyName(""), -1);
    EXPECT_EQ(InputManager::ParseKeyName("UNKNOWN"), -1);
    EXPECT_STREQ(InputManager::GetKeyName(-1), "UNKNOWN");
    EXPECT_EQ(InputManager::GetKeyName(103), nullptr);

    EXPECT_EQ(InputManager::ParseButtonName("UNKNOWN"), -1);
    EXPECT_EQ(InputManager::ParseAxisName("UNKNOWN"), -1);
    // MISC1 (22) and TRIGGERRIGHT (5) are the last button and axis, since 23 and 6 give null; 256
    // is still expected to return the name A.
    EXPECT_EQ(InputManager::ParseButtonName("MISC1"), 22);
    EXPECT_EQ(InputManager::ParseAxisName("TRIGGERRIGHT"), 5);
    EXPECT_EQ(InputManager::GetButtonName(23), nullptr);
    EXPECT_EQ(InputManager::GetAxisName(6), nullptr);
    EXPECT_STREQ(InputManager::GetButtonName(256), "A");
}

TEST_F(InputNames, ScancodesAndModifierWords) {
    // Each case pairs a key id with the SDL scancode the table must hold for it, sampling the ends
    // of the letters, digits, function keys, keypad and modifier keys.
    struct {
        int key;
        int scancode;
    } cases[] = {{Key_A, 4}, {Key_1, 30}, {Key_0, 39}, {Key_RETURN, 40}, {Key_BACKSLASH, 49},
                 {Key_SEMICOLON, 51}, {Key_F1, 58}, {Key_F12, 69}, {Key_KP_0, 98}, {Key_KP_PERIOD, 99},
                 {Key_LCTRL, 224}, {Key_RGUI, 231}};
    for (auto& c : cases)
        EXPECT_EQ(InputManager::KeyToSDLScancode[c.key], c.scancode) << c.key;

    // The modifier map holds exactly 11 lowercase words, and lookup is exact-case, so Shift is
    // absent.
    EXPECT_EQ(InputManager::KeymodStrToFlags.size(), 11u);
    EXPECT_EQ(InputManager::KeymodStrToFlags.at("lalt"), 128);
    EXPECT_EQ(InputManager::KeymodStrToFlags.at("capslock"), 1024);
    EXPECT_EQ(InputManager::KeymodStrToFlags.count("Shift"), 0u);
}

TEST(InputBinds, ClearedBindsAndClones) {
    ControllerAxisBind axis;
    // A default axis bind fires past half deflection, and no default-constructed bind of any kind
    // counts as defined.
    EXPECT_EQ(axis.AxisDigitalThreshold, 0.5);
    EXPECT_FALSE(axis.IsDefined());
    EXPECT_FALSE(ControllerButtonBind().IsDefined());
    EXPECT_FALSE(KeyboardBind().IsDefined());

    KeyboardBind key;
    key.Key = 4;
    key.Modifiers = 3;
    // Clone returns a new object of the same class through a base pointer, with the type and
    // fields copied; Clear then sets Key to -1 and Modifiers to 0 but keeps Type.
    std::unique_ptr<InputBind> clone(key.Clone());
    auto* copy = dynamic_cast<KeyboardBind*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &key);
    EXPECT_EQ(copy->Type, InputBind_Keyboard);
    EXPECT_EQ(copy->Key, 4);
    EXPECT_EQ(copy->Modifiers, 3);
    copy->Clear();
    EXPECT_EQ(copy->Key, -1);
    EXPECT_EQ(copy->Modifiers, 0);
    EXPECT_EQ(copy->Type, InputBind_Keyboard);
}

}  // namespace
