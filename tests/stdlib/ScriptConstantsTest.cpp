/*
 * Links the standard library and reads ScriptManager's constants table. It checks a sample of
 * integer values, the decimal values of pi exactly, and that the table holds 316 integers and 4
 * decimals.
 */
#include <gtest/gtest.h>

#include "script/StandardLibrary.h"
#include "script/support/ScriptFixture.h"

namespace {

class ScriptConstantsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Link fills ScriptManager::Constants, and every lookup below depends on it having run.
        StandardLibrary::Link();
    }

    static VMValue Constant(const char* name) { return ScriptManager::Constants->Get(name); }
};

// The values compiled scripts hold folded in, where they are easy to get wrong.
TEST_F(ScriptConstantsTest, ValuesAreTheFixedOnes) {
    // Each name must hold an integer, not just an equal number; some values are negative, such as
    // DrawMode_FlagsMask at -16 and Key_UNKNOWN at -1.
    const struct {
        const char* Name;
        int Value;
    } constants[] = {
        {"KeyBind_DevQuit", 11},      {"NUM_CONTROLLER_BUTTONS", 23}, {"Button_MISC1", 22},
        {"Axis_LEFTY", 1},            {"Axis_Xbox360", 1},            {"Axis_LEFTX", 0},
        {"Axis_Unknown", 0},          {"Axis_NvidiaShield", 14},      {"Weekday_SATURDAY", 6},
        {"TimeOfDay_NIGHT", 3},       {"Platform_Linux", 2},          {"Platform_Unknown", 8},
        {"DrawMode_LINES", 1},        {"DrawMode_POLYGONS_FLAT", 4},  {"DrawMode_POLYGONS_SMOOTH", 8},
        {"DrawMode_FlagsMask", -16},  {"BlendMode_SUBTRACT", 3},      {"BlendMode_MAX", 2},
        {"BlendFactor_INV_DST_ALPHA", 9}, {"StencilOp_DecrWrap", 7},  {"GeoFillRule_Negative", 3},
        {"NUM_INPUT_DEVICE_TYPES", 2}, {"NUM_INPUT_BIND_TYPES", 3},   {"Persistence_GAME", 2},
        {"SCOPE_GAME", 1},            {"DrawBehavior_CustomTileScanLines", 2}, {"FogEquation_Exp", 1},
        {"FileStream_APPEND_ACCESS", 2}, {"SensorDirection_Left", 3}, {"TILECOLLISION_UP", 2},
        {"C_BOTTOM", 4},              {"FLIP_XY", 3},                 {"CMODE_RWALL", 3},
        {"ACTIVE_RBOUNDS", 7},        {"HitboxSide_BOTTOM", 3},       {"MAX_SCENE_VIEWS", 8},
        {"NUM_KEYBOARD_KEYS", 103},   {"MAX_PALETTE_COUNT", 256},     {"KeyMod_CAPSLOCK", 1024},
        {"Key_UNKNOWN", -1},          {"Key_A", 0},                   {"Key_0", 35},
        {"Key_CAPSLOCK", 52},         {"Key_F12", 64},                {"Key_NUMLOCKCLEAR", 78},
        {"Key_KP_PERIOD", 94},        {"Key_RGUI", 102},
    };
    for (const auto& constant : constants) {
        VMValue value = Constant(constant.Name);
        ASSERT_TRUE(IsInteger(value)) << constant.Name;
        EXPECT_EQ(AsInteger(value), constant.Value) << constant.Name;
    }
    // These are compared exactly as floats: the nearest float to pi, to twice pi and to half pi;
    // Math_R_PI must hold the same value as Math_PI.
    EXPECT_EQ(AsDecimal(Constant("Math_PI")), 3.14159274f);
    EXPECT_EQ(AsDecimal(Constant("Math_PI_DOUBLE")), 6.28318548f);
    EXPECT_EQ(AsDecimal(Constant("Math_PI_HALF")), 1.57079637f);
    EXPECT_EQ(AsDecimal(Constant("Math_R_PI")), AsDecimal(Constant("Math_PI")));
}

// Every name has its own hash: none overwrote another.
TEST_F(ScriptConstantsTest, AllThreeHundredTwentyAreThere) {
    int integers = 0, decimals = 0;
    // ForAll passes each entry's hash and value; the booleans add 1 or 0, so the counts sum to 316
    // + 4 = 320 entries.
    ScriptManager::Constants->ForAll([&](uint32_t, VMValue value) {
        integers += IsInteger(value);
        decimals += IsDecimal(value);
    });
    EXPECT_EQ(integers, 316);
    EXPECT_EQ(decimals, 4);
}

}  // namespace
