/*
 * Tests the script natives for keyboard, mouse, input actions, action binds, controllers and
 * touch. Each native is called directly with an argument vector, and the test checks the printed
 * result and the log. SetUp starts SDL's game-controller subsystem, runs InputManager::Init and
 * clears the synthetic keyboard; TearDown disposes the manager and quits SDL. Most tests first
 * call AddPlayerAndActions, which gives one player and the actions "jump" and "fire", with jump
 * bound to key Z. ExpectError and ExpectResult reset the log before each call, so a message count
 * covers only that call. Within a test the checks run in order, because later calls read binds or
 * states that earlier calls made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/input/InputBind.h"
#include "core/input/InputManager.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/ControllerNatives.h"
#include "stdlib/InputBindNatives.h"
#include "stdlib/InputNatives.h"
#include "support/NativeLookup.h"
#include "support/SyntheticInput.h"

namespace {

// Wraps a fresh copy of the C string as a script string value, for natives that take text
// arguments.
VMValue Text(const char* text) {
    return ObjectVal(CopyString(text));
}

// A map's keys and values in the map's own order, as "key=value,...".
std::string MapEntries(VMValue value) {
    // Anything that is not a map is printed the usual way, so a null result compares as "null"
    // instead of failing here.
    if (!IsObjectType(value, OBJ_MAP))
        return PrintedValue(value);
    ObjMap* map = AsMap(value);
    std::string entries;
    // WithAll walks the Keys table together with each key's hash, and the value is fetched by that
    // same hash. Expected strings such as "key=...,modifiers=0,type=..." therefore depend on the
    // table's own order.
    map->Keys->WithAll([&](uint32_t hash, char* key) {
        // The comma goes only between entries, so one entry gives "key=value" and an empty map
        // gives an empty string.
        entries += (entries.empty() ? "" : ",") + std::string(key) + "=" + PrintedValue(map->Values->Get(hash));
    });
    return entries;
}

// A script map of the keys and values given, in that order.
VMValue Map(std::vector<std::pair<const char*, VMValue>> entries) {
    ObjMap* map = NewMap();
    // Keys go in in the vector's order, with their length taken by strlen, so each key must be a
    // NUL-terminated literal.
    for (auto& entry : entries)
        LOCAL::PutMapValue(map, entry.first, strlen(entry.first), entry.second);
    return ObjectVal(map);
}

class InputNativesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The game-controller subsystem must be up before InputManager::Init. If it fails, the SDL
        // error is printed and the test stops.
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        InputManager::Init();
        // Clears any key left down by an earlier test, so the first Poll starts with every
        // synthetic key up.
        SyntheticKeyboard::Clear();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the manager first, then SDL, then the
        // script fixture.
        InputManager::Dispose();
        SDL_Quit();
        ScriptTest::TearDown();
    }

    // One player reading no controller, with the actions "jump" and "fire";
    // jump is bound to key Z.
    void AddPlayerAndActions() {
        // AddPlayer answers the new player's index. The first one is 0, and every player range in
        // these tests is therefore "(0 - 0)".
        ASSERT_EQ(InputManager::AddPlayer(), 0);
        // Actions are registered in this order, and the action list and the bound-action maps
        // later print them as jump, then fire.
        InputManager::RegisterAction("jump");
        InputManager::RegisterAction("fire");
        KeyboardBind* bind = new KeyboardBind();
        bind->Key = Key_Z;
        // Z is bound through the manager directly, not through a native, so the bind natives can
        // be tested against a bind they did not make.
        ASSERT_EQ(InputManager::AddPlayerInputBind(0, 0, bind, false), 0);
    }

    // Looks a bind native up by its script name. The table tests check the result against null
    // before calling it.
    static NativeFn Bind(const char* name) { return FindNative(InputBindNativeList(), name); }

    static VMValue Call(NativeFn native, std::vector<VMValue> args) {
        // The vector is a by-value parameter, so its data stays alive for the whole native call.
        return native((int)args.size(), args.data(), 0);
    }

    // Calls the native and expects exactly the message, and the result printed
    // (null unless given).
    void ExpectError(int line, NativeFn native, std::vector<VMValue> args, const std::string& message,
                     const std::string& printed = "null") {
        // Resetting the log first means that an error logged by an earlier call cannot satisfy the
        // count.
        NewLog();
        VMValue result = Call(native, args);
        std::string log = NewLog();
        EXPECT_EQ(PrintedValue(result), printed) << "line " << line;
        // Count must be exactly 1, so the check fails both when the message is missing and when it
        // is logged twice.
        EXPECT_EQ(Count(log, message), 1) << "line " << line << "\n" << log;
    }

    // Calls the native and expects the printed result with no error logged.
    void ExpectResult(int line, NativeFn native, std::vector<VMValue> args, const std::string& printed) {
        NewLog();
        VMValue result = Call(native, args);
        EXPECT_EQ(PrintedValue(result), printed) << "line " << line;
        // Any "ERROR" in the log for this call fails the check, even when the printed result
        // matches.
        EXPECT_EQ(NewLog().find("ERROR"), std::string::npos) << "line " << line;
    }
};

// The arguments are a braced list, so the macros pass everything on as it is.
#define EXPECT_NATIVE_ERROR(...) ExpectError(__LINE__, __VA_ARGS__)
// __LINE__ expands at the call site, so a failure names the line of the check rather than the
// helper.
#define EXPECT_NATIVE(...) ExpectResult(__LINE__, __VA_ARGS__)

TEST_F(InputNativesTest, KeysMouseAndNames) {
    SyntheticKeyboard::SetKey(Key_Z, true);
    // One Poll with Z newly down makes it pressed in this frame. The expected answers are down 1,
    // pressed 1 and released 0.
    InputManager::Poll();
    // The mouse state is set directly as a bit mask, and 1 << 2 is 4, which marks button 2 as
    // down.
    InputManager::MouseDown = 1 << 2;
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsKeyDown"), {IntegerVal(Key_Z)}, "1");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsKeyPressed"), {IntegerVal(Key_Z)}, "1");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsKeyReleased"), {IntegerVal(Key_Z)}, "0");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsKeyDown"), {IntegerVal(Key_X)}, "0");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsMouseButtonDown"), {IntegerVal(2)}, "1");
    // Button 34 is expected to read the same as button 2 (34 - 32 = 2). Button 10 reads 0 because
    // bit 10 is clear in the mask 4.
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsMouseButtonDown"), {IntegerVal(34)}, "1");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsMouseButtonDown"), {IntegerVal(10)}, "0");

    const char* name = InputManager::GetKeyName(Key_A);
    ASSERT_NE(name, nullptr);
    EXPECT_NATIVE(FindNative(InputNativeList(), "GetKeyName"), {IntegerVal(Key_A)},
                  "\"" + std::string(name) + "\"");
    // The name from GetKeyName parses back to the same key. The all-lowercase spelling then gives
    // null, so name parsing is case-sensitive.
    EXPECT_NATIVE(FindNative(InputNativeList(), "ParseKeyName"), {Text(name)}, std::to_string(Key_A));
    std::string lower = name;
    for (char& c : lower)
        c = (char)tolower(c);
    EXPECT_NATIVE(FindNative(InputNativeList(), "ParseKeyName"), {Text(lower.c_str())}, "null");
    EXPECT_NATIVE(FindNative(InputNativeList(), "ParseButtonName"), {Text(InputManager::GetButtonName(Button_B))},
                  std::to_string(Button_B));
    EXPECT_NATIVE(FindNative(InputNativeList(), "ParseAxisName"), {Text(InputManager::GetAxisName(Axis_LEFTY))},
                  std::to_string(Axis_LEFTY));
    EXPECT_NATIVE(FindNative(InputNativeList(), "ParseAxisName"), {Text("no such axis")}, "null");

    // Keys run from 0 to 102, so 103 is the first one refused. The messages carry that range.
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "IsKeyDown"), {IntegerVal(103)},
                        "Keyboard key 103 out of range. (0 - 102)");
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "IsKeyPressed"), {IntegerVal(-1)},
                        "Keyboard key -1 out of range. (0 - 102)");
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "GetKeyName"), {IntegerVal(200)},
                        "Keyboard key 200 out of range. (0 - 102)");
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "GetButtonName"), {IntegerVal(23)},
                        "Controller button 23 out of range. (0 - 22)");
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "GetAxisName"), {IntegerVal(-2)},
                        "Controller axis -2 out of range. (0 - 5)");
    // GetMouseX takes no arguments, so a single one is reported as a count error.
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "GetMouseX"), {IntegerVal(1)},
                        "Expected 0 arguments but got 1.");
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "ParseKeyName"), {IntegerVal(1)},
                        "Expected argument 1 to be of type String instead of Integer.");
    NewLog();
    // GetMouseY answers a decimal whatever the mouse position is. NewLog first only discards
    // earlier output.
    EXPECT_TRUE(IsDecimal(Call(FindNative(InputNativeList(), "GetMouseY"), {})));
}

TEST_F(InputNativesTest, WithoutActionsEveryActionQueryIsRefused) {
    ASSERT_EQ(InputManager::AddPlayer(), 0);
    // With no action registered, the action list and the bound map are null and ActionExists
    // answers 0. These are plain results, not errors.
    EXPECT_NATIVE(Input_GetActionList, {}, "null");
    EXPECT_NATIVE(Bind("GetBoundActionMap"), {IntegerVal(0)}, "null");
    EXPECT_NATIVE(Input_ActionExists, {Text("jump")}, "0");
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "IsActionHeld"), {IntegerVal(0), Text("jump")},
                        "Invalid input action \"jump\"!");
    // Even the empty name is reported as an invalid action, in the same form as any other name.
    EXPECT_NATIVE_ERROR(Input_GetAnalogActionInput, {IntegerVal(0), Text("")}, "Invalid input action \"\"!");
}

TEST_F(InputNativesTest, ActionsAnswerPerDeviceAfterTheirChecks) {
    AddPlayerAndActions();
    SyntheticKeyboard::SetKey(Key_Z, true);
    InputManager::Poll();
    // Z was set down and polled once, so jump is pressed. Actions are listed in registration
    // order.
    EXPECT_NATIVE(Input_GetActionList, {}, "[\"jump\",\"fire\"]");
    EXPECT_NATIVE(Input_ActionExists, {Text("fire")}, "1");
    EXPECT_NATIVE(Input_ActionExists, {Text("Fire")}, "0");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsActionHeld"), {IntegerVal(0), Text("jump")}, "1");
    // The device argument narrows the query. Keyboard answers 1 and controller answers 0, since
    // jump's only bind is a key.
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsActionPressed"),
                  {IntegerVal(0), Text("jump"), IntegerVal(InputDevice_Keyboard)}, "1");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsActionHeld"),
                  {IntegerVal(0), Text("jump"), IntegerVal(InputDevice_Controller)}, "0");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsActionHeld"), {IntegerVal(0), Text("fire")}, "0");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsAnyActionPressed"), {IntegerVal(0)}, "1");
    InputManager::Poll();  // from pressed to held
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsAnyActionHeld"), {IntegerVal(0)}, "1");
    EXPECT_NATIVE(FindNative(InputNativeList(), "IsAnyActionHeld"),
                  {IntegerVal(0), IntegerVal(InputDevice_Controller)}, "0");
    EXPECT_NATIVE(Input_IsPlayerUsingDevice, {IntegerVal(0), IntegerVal(InputDevice_Keyboard)}, "1");
    // A held key bind read as an analog action gives 1.0.
    EXPECT_NATIVE(Input_GetAnalogActionInput, {IntegerVal(0), Text("jump")}, "1.000000");

    // Input devices run from 0 to 1, so 2 is refused, and so is -1 in the next check.
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "IsActionHeld"), {IntegerVal(0), Text("jump"), IntegerVal(2)},
                        "Input device 2 out of range. (0 - 1)");
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "IsAnyActionReleased"), {IntegerVal(0), IntegerVal(-1)},
                        "Input device -1 out of range. (0 - 1)");
    EXPECT_NATIVE_ERROR(Input_IsPlayerUsingDevice, {IntegerVal(1), IntegerVal(9)},
                        "Player index 1 out of range. (0 - 0)");
    // A bad player and an unknown action: the player is named first, except by GetAnalogActionInput.
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "IsActionHeld"), {IntegerVal(3), Text("duck")},
                        "Player index 3 out of range. (0 - 0)");
    EXPECT_NATIVE_ERROR(Input_GetAnalogActionInput, {IntegerVal(3), Text("duck")},
                        "Invalid input action \"duck\"!");
    // The device is optional, so the count message says "at least 2".
    EXPECT_NATIVE_ERROR(FindNative(InputNativeList(), "IsActionReleased"), {IntegerVal(0)},
                        "Expected at least 2 arguments but got 1.");
}

// The action states, rows of the Input table: each takes the player, the
// action (but the "any" ones) and an optional device, and reports a short
// count, a player, an action and a device alike.
TEST_F(InputNativesTest, EveryActionStateReportsItsArgumentsAlike) {
    // OfAction marks the natives that take an action name; the "any" natives take only the player
    // and an optional device.
    const struct {
        const char* Name;
        bool OfAction;
    } natives[] = {
        {"IsActionHeld", true},     {"IsActionPressed", true},     {"IsActionReleased", true},
        {"IsAnyActionHeld", false}, {"IsAnyActionPressed", false}, {"IsAnyActionReleased", false},
    };
    AddPlayerAndActions();
    for (const auto& row : natives) {
        NativeFn native = FindNative(InputNativeList(), row.Name);
        ASSERT_NE(native, nullptr) << row.Name;
        // Player 3 is out of range for the single player. Only the per-action rows add "jump", so
        // an empty call to IsActionHeld expects "at least 2 arguments but got 0", while
        // IsAnyActionHeld expects "at least 1".
        std::vector<VMValue> args = {IntegerVal(3)};
        if (row.OfAction)
            args.push_back(Text("jump"));
        ExpectError(__LINE__, native, {},
                    "Expected at least " + std::to_string(args.size()) + " arguments but got 0.");
        ExpectError(__LINE__, native, args, "Player index 3 out of range. (0 - 0)");
        args[0] = IntegerVal(0);
        args.push_back(IntegerVal(2));
        // With the player fixed to 0 and device 2 appended, the device is the only bad argument,
        // so its range message is the one expected.
        ExpectError(__LINE__, native, args, "Input device 2 out of range. (0 - 1)");
        if (!row.OfAction)
            continue;
        // Args are now {0, "duck", 2}. Only the action message is counted, so any device report in
        // the same log is not checked.
        args[1] = Text("duck");
        ExpectError(__LINE__, native, args, "Invalid input action \"duck\"!");
    }
}

TEST_F(InputNativesTest, PlayerControllerIndexesStoreNoneAsMinusOne) {
    AddPlayerAndActions();
    for (VMValue none : {NullVal(), IntegerVal(-7)}) {
        // The index is set to 2 before each "none" value, so the test sees a real reset rather
        // than a value left at -1.
        Call(Input_SetPlayerControllerIndex, {IntegerVal(0), IntegerVal(2)});
        EXPECT_NATIVE(Input_SetPlayerControllerIndex, {IntegerVal(0), none}, "null");
        // Both null and a negative index such as -7 are stored and read back as -1.
        EXPECT_NATIVE(Input_GetPlayerControllerIndex, {IntegerVal(0)}, "-1");
    }
    // Index 5 is stored and read back even though no controller is connected, with no error
    // logged.
    EXPECT_NATIVE(Input_SetPlayerControllerIndex, {IntegerVal(0), IntegerVal(5)}, "null");
    EXPECT_NATIVE(Input_GetPlayerControllerIndex, {IntegerVal(0)}, "5");
    EXPECT_NATIVE_ERROR(Input_GetPlayerControllerIndex, {IntegerVal(-1)}, "Player index -1 out of range. (0 - 0)");
}

TEST_F(InputNativesTest, BindsCrossAsMapsInBothDirections) {
    AddPlayerAndActions();
    VMValue fire = Text("fire");
    // AddActionBind answers the new bind's index in fire's list. Fire has no binds yet, so this
    // one is 0.
    EXPECT_NATIVE(Bind("AddActionBind"), {IntegerVal(0), fire, IntegerVal(InputBind_Keyboard), IntegerVal(Key_C)},
                  "0");
    // The third argument is the bind's index. A keyboard bind prints as its key, modifiers 0 and
    // type "key".
    EXPECT_EQ(MapEntries(Call(Bind("GetActionBind"), {IntegerVal(0), fire, IntegerVal(0)})),
              "key=" + std::to_string(Key_C) + ",modifiers=0,type=\"key\"");

    // An axis bind is given as a map. The fields left out come back with their defaults, digital
    // threshold 0.5 and negative 0, as the next check shows.
    VMValue axis = Map({{"axis", IntegerVal(1)}, {"axis_deadzone", DecimalVal(0.25f)}});
    EXPECT_NATIVE(Bind("AddActionBind"), {IntegerVal(0), fire, IntegerVal(InputBind_ControllerAxis), axis}, "1");
    EXPECT_EQ(
        MapEntries(Call(Bind("GetActionBind"), {IntegerVal(0), fire, IntegerVal(1)})),
        "axis=1,axis_deadzone=0.250000,axis_digital_threshold=0.500000,axis_negative=0,type=\"controller_axis\"");

    // Errors in a map are reported and the bind is still added with the field unset.
    EXPECT_NATIVE_ERROR(
        Bind("AddActionBind"),
        {IntegerVal(0), fire, IntegerVal(InputBind_ControllerAxis), Map({{"axis_deadzone", IntegerVal(0)}})},
        "Expected \"axis_deadzone\" to be of type Decimal instead of Integer.", "2");
    EXPECT_NATIVE_ERROR(
        Bind("AddActionBind"),
        {IntegerVal(0), fire, IntegerVal(InputBind_ControllerButton), Map({{"button", IntegerVal(30)}})},
        "Controller button 30 out of range. (0 - 22)", "3");
    // The count is 4: the key, the axis, the axis with the bad deadzone and the button bind with
    // the bad button.
    EXPECT_NATIVE(Bind("GetBoundActionCount"), {IntegerVal(0), fire}, "4");
    EXPECT_EQ(MapEntries(Call(Bind("GetActionBind"), {IntegerVal(0), fire, IntegerVal(3)})),
              "button=null,type=\"controller_button\"");
    // A keyboard map given as a button bind: its keys are skipped.
    EXPECT_NATIVE(Bind("AddActionBind"),
                  {IntegerVal(0), fire, IntegerVal(InputBind_ControllerButton), Map({{"key", IntegerVal(4)}})},
                  "4");
    // The bind at index 4 keeps button null, because "key" is not a field of a button bind.
    EXPECT_EQ(MapEntries(Call(Bind("GetActionBind"), {IntegerVal(0), fire, IntegerVal(4)})),
              "button=null,type=\"controller_button\"");
    // Index 9 lies past fire's five binds, so the answer is null with no error.
    EXPECT_NATIVE(Bind("GetActionBind"), {IntegerVal(0), fire, IntegerVal(9)}, "null");

    // Set replaces at its index (0 when none is given) or appends at a negative one.
    EXPECT_NATIVE(Bind("SetActionBind"),
                  {IntegerVal(0), fire, IntegerVal(InputBind_ControllerButton), IntegerVal(Button_X)}, "null");
    // GetActionBind without an index reads index 0, which SetActionBind just changed from key C to
    // button X.
    EXPECT_EQ(MapEntries(Call(Bind("GetActionBind"), {IntegerVal(0), fire})),
              "button=" + std::to_string(Button_X) + ",type=\"controller_button\"");
    // An index of -1 appends instead of replacing, and the answer 5 is the new bind's index.
    EXPECT_NATIVE(Bind("SetActionBind"),
                  {IntegerVal(0), fire, IntegerVal(InputBind_Keyboard), IntegerVal(Key_D), IntegerVal(-1)}, "5");

    // Bind types run from 0 to 2, so type 3 is refused before the key is read.
    EXPECT_NATIVE_ERROR(Bind("AddActionBind"), {IntegerVal(0), fire, IntegerVal(3), IntegerVal(1)},
                        "Input bind type 3 out of range. (0 - 2)");
    EXPECT_NATIVE_ERROR(Bind("AddActionBind"),
                        {IntegerVal(0), fire, IntegerVal(InputBind_Keyboard), IntegerVal(103)},
                        "Keyboard key 103 out of range. (0 - 102)");
    // A fourth argument that is not an integer must be a map, so a key given as a string is
    // refused.
    EXPECT_NATIVE_ERROR(Bind("AddActionBind"), {IntegerVal(0), fire, IntegerVal(InputBind_Keyboard), Text("Z")},
                        "Expected argument 4 to be of type Map instead of String.");
    // AddActionBind takes exactly four arguments, with no "at least" form.
    EXPECT_NATIVE_ERROR(Bind("AddActionBind"), {IntegerVal(0), fire, IntegerVal(0)},
                        "Expected 4 arguments but got 3.");
    // The count is 6: indices 0 to 5. None of the four refused calls added a bind.
    EXPECT_NATIVE(Bind("GetBoundActionCount"), {IntegerVal(0), fire}, "6");
}

TEST_F(InputNativesTest, RemovingMappingAndResettingBinds) {
    AddPlayerAndActions();
    VMValue jump = Text("jump");
    Call(Bind("AddDefaultActionBind"), {IntegerVal(0), jump, IntegerVal(InputBind_Keyboard), IntegerVal(Key_Q)});
    Call(Bind("AddActionBind"), {IntegerVal(0), jump, IntegerVal(InputBind_Keyboard), IntegerVal(Key_W)});
    // Index 5 lies past jump's binds, so nothing is removed. The count of 2 (Z and W) also shows
    // that the default Q did not go into the current binds.
    EXPECT_NATIVE(Bind("RemoveActionBind"), {IntegerVal(0), jump, IntegerVal(5)}, "null");
    EXPECT_NATIVE(Bind("GetBoundActionCount"), {IntegerVal(0), jump}, "2");
    // Without an index, every one of jump's current binds is removed.
    EXPECT_NATIVE(Bind("RemoveActionBind"), {IntegerVal(0), jump}, "null");
    EXPECT_NATIVE(Bind("GetBoundActionList"), {IntegerVal(0), jump}, "[]");

    // Player 99 is not checked by GetBoundActionMap. It answers with an empty list for each
    // registered action.
    EXPECT_EQ(MapEntries(Call(Bind("GetBoundActionMap"), {IntegerVal(99)})), "jump=[],fire=[]");
    EXPECT_NATIVE(Bind("ResetActionBindsToDefaults"), {IntegerVal(0)}, "null");
    std::string defaults = PrintedValue(Call(Bind("GetDefaultBoundActionMap"), {IntegerVal(0)}));
    // After the reset, the current map prints exactly as the default map does.
    EXPECT_EQ(PrintedValue(Call(Bind("GetBoundActionMap"), {IntegerVal(0)})), defaults);
    VMValue jumpBinds = Call(Bind("GetBoundActionList"), {IntegerVal(0), jump});
    ASSERT_TRUE(IsObjectType(jumpBinds, OBJ_ARRAY));
    // Jump's default list holds only Q, so the reset leaves one bind, and neither Z nor W comes
    // back.
    ASSERT_EQ(AsArray(jumpBinds)->Values->size(), 1u);
    EXPECT_EQ(MapEntries((*AsArray(jumpBinds)->Values)[0]),
              "key=" + std::to_string(Key_Q) + ",modifiers=0,type=\"key\"");
    EXPECT_NATIVE_ERROR(Bind("ResetActionBindsToDefaults"), {IntegerVal(1)},
                        "Player index 1 out of range. (0 - 0)");
    EXPECT_NATIVE_ERROR(Bind("GetBoundActionList"), {IntegerVal(0), Text("duck")},
                        "Invalid input action \"duck\"!");
}

// The bind natives come in pairs, one on the current binds and one on the
// defaults, rows of the Input table that read their arguments alike: a
// short count, a player outside the list and an unknown action are
// reported the same by both.
TEST_F(InputNativesTest, EveryBindPairReportsCountPlayerAndActionAlike) {
    const struct {
        const char* Name;
        // Count is the number of arguments in a full call, and AtLeast picks the "at least"
        // wording for the natives that take more.
        int Count;
        bool AtLeast;
        // Whether the player and the action are checked (the bind maps are
        // made for any player).
        bool ChecksPlayer;
    } natives[] = {
        {"GetActionBind", 2, true, true},       {"GetDefaultActionBind", 2, true, true},
        {"SetActionBind", 4, true, true},       {"SetDefaultActionBind", 4, true, true},
        {"AddActionBind", 4, false, true},      {"AddDefaultActionBind", 4, false, true},
        {"RemoveActionBind", 2, true, true},    {"RemoveDefaultActionBind", 2, true, true},
        {"GetBoundActionList", 2, false, true}, {"GetDefaultBoundActionList", 2, false, true},
        {"GetBoundActionCount", 2, true, true}, {"GetDefaultBoundActionCount", 2, true, true},
        {"GetBoundActionMap", 1, false, false}, {"GetDefaultBoundActionMap", 1, false, false},
    };
    AddPlayerAndActions();
    for (const auto& row : natives) {
        NativeFn native = Bind(row.Name);
        ASSERT_NE(native, nullptr) << row.Name;
        std::vector<VMValue> args = {IntegerVal(1), Text("jump"), IntegerVal(InputBind_Keyboard),
                                     IntegerVal(Key_A)};
        // The full argument list is cut to Count. "fewer" drops its last entry, so for
        // SetActionBind the message is "Expected at least 4 arguments but got 3."
        args.resize((size_t)row.Count);
        std::vector<VMValue> fewer(args.begin(), args.end() - 1);
        std::string count = std::to_string(row.Count) + " arguments but got " + std::to_string(row.Count - 1) + ".";
        ExpectError(__LINE__, native, fewer, (row.AtLeast ? "Expected at least " : "Expected ") + count);
        if (!row.ChecksPlayer)
            continue;
        // Player 1 is outside the single player, and the player is reported before the action is
        // looked at.
        ExpectError(__LINE__, native, args, "Player index 1 out of range. (0 - 0)");
        args[0] = IntegerVal(0);
        args[1] = Text("duck");
        ExpectError(__LINE__, native, args, "Invalid input action \"duck\"!");
    }
}

TEST_F(InputNativesTest, ControllerNativesWithoutControllers) {
    // With no controller, the count is 0 and index 0 is simply not connected. GetType, though,
    // logs an error.
    EXPECT_NATIVE(FindNative(ControllerNativeList(), "GetCount"), {}, "0");
    EXPECT_NATIVE(Controller_IsConnected, {IntegerVal(0)}, "0");
    EXPECT_NATIVE_ERROR(Controller_GetType, {IntegerVal(0)}, "No controllers are connected.");
    EXPECT_NATIVE_ERROR(Controller_IsConnected, {IntegerVal(-1)}, "Controller index -1 out of range.");
    // Touch index 8 is no error; it answers the "nothing" value, 0.0.
    EXPECT_NATIVE(FindNative(TouchNativeList(), "GetX"), {IntegerVal(8)}, "0.000000");
    EXPECT_NATIVE(FindNative(TouchNativeList(), "IsDown"), {IntegerVal(0)}, "0");
    EXPECT_NATIVE(FindNative(TouchNativeList(), "IsReleased"), {}, "0");
}

// The touch queries, rows of the Touch table: each takes an optional touch
// index (0 when none is given), reports a wrong type alike and answers
// nothing for a touch that is not there.
TEST_F(InputNativesTest, EveryTouchQueryReadsItsIndexAlike) {
    const struct {
        const char* Name;
        // Nothing is the printed answer each query gives for an absent touch, and also its answer
        // after a type error.
        const char* Nothing;
    } natives[] = {
        {"GetX", "0.000000"}, {"GetY", "0.000000"}, {"IsDown", "0"}, {"IsPressed", "0"}, {"IsReleased", "0"},
    };
    // Wrong types in turn, as the same report over and over is cut short.
    bool text = true;
    for (const auto& row : natives) {
        NativeFn native = FindNative(TouchNativeList(), row.Name);
        ASSERT_NE(native, nullptr) << row.Name;
        EXPECT_NATIVE(native, {}, row.Nothing);
        EXPECT_NATIVE(native, {IntegerVal(8)}, row.Nothing);
        EXPECT_NATIVE(native, {IntegerVal(-1)}, row.Nothing);
        // A wrong type is reported, and the native still answers its "nothing" value rather than
        // null.
        ExpectError(
            __LINE__, native, {text ? Text("0") : DecimalVal(0.0f)},
            std::string("Expected argument 1 to be of type Integer instead of ") + (text ? "String." : "Decimal."),
            row.Nothing);
        text = !text;
    }
}

TEST_F(InputNativesTest, ControllerNativesCheckIndexesButtonsAndRumble) {
    VirtualController pad;
    // The virtual pad must attach through SDL; otherwise SDL's error is printed and the test
    // stops.
    ASSERT_TRUE(pad.IsAttached()) << SDL_GetError();
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    // One input frame is needed before the manager counts the new pad and sees button A down.
    RunInputFrame();
    ASSERT_EQ(InputManager::NumControllers, 1);
    EXPECT_NATIVE(Controller_IsConnected, {IntegerVal(0)}, "1");
    EXPECT_NATIVE(FindNative(ControllerNativeList(), "IsButtonHeld"), {IntegerVal(0), IntegerVal(Button_A)}, "1");
    EXPECT_NATIVE(FindNative(ControllerNativeList(), "GetButton"), {IntegerVal(0), IntegerVal(Button_B)}, "0");
    EXPECT_NATIVE(Controller_GetAxis, {IntegerVal(0), IntegerVal(Axis_LEFTX)}, "0.000000");
    // Only the start of the message is counted, so the range suffix, if any, is not checked here.
    EXPECT_NATIVE_ERROR(FindNative(ControllerNativeList(), "IsButtonHeld"), {IntegerVal(0), IntegerVal(23)},
                        "Controller button 23 out of range.");
    EXPECT_NATIVE_ERROR(Controller_GetAxis, {IntegerVal(0), IntegerVal(6)}, "Controller axis 6 out of range.");
    // With one controller, index 1 is out of the range 0 to 0.
    EXPECT_NATIVE_ERROR(Controller_GetName, {IntegerVal(1)}, "Controller index 1 out of range. (0 - 0)");

    // The three-argument form is index, strength, duration, and strength must lie in 0.0 to 1.0.
    EXPECT_NATIVE_ERROR(Controller_Rumble, {IntegerVal(0), DecimalVal(1.5f), IntegerVal(100)},
                        "Rumble strength 1.500000 out of range. (0.0 - 1.0)");
    // In the four-argument form, the third argument is the small motor frequency, so -0.5 there is
    // reported by that name.
    EXPECT_NATIVE_ERROR(Controller_Rumble, {IntegerVal(0), DecimalVal(0.5f), DecimalVal(-0.5f), IntegerVal(100)},
                        "Small motor frequency -0.500000 out of range. (0.0 - 1.0)");
    EXPECT_NATIVE_ERROR(Controller_Rumble, {IntegerVal(0), DecimalVal(0.5f), IntegerVal(-1)},
                        "Rumble duration -1 out of range.");
    // Rumble takes three or four arguments. Two are reported against 3, and five against 4.
    EXPECT_NATIVE_ERROR(Controller_Rumble, {IntegerVal(0), DecimalVal(0.5f)}, "Expected 3 arguments but got 2.");
    EXPECT_NATIVE_ERROR(Controller_Rumble,
                        {IntegerVal(0), IntegerVal(0), IntegerVal(0), IntegerVal(0), IntegerVal(0)},
                        "Expected 4 arguments but got 5.");
    EXPECT_NATIVE_ERROR(Controller_SetLargeMotorFrequency, {IntegerVal(0), DecimalVal(2.0f)},
                        "Large motor frequency 2.000000 out of range. (0.0 - 1.0)");
    EXPECT_NATIVE(FindNative(ControllerNativeList(), "IsRumbleActive"), {IntegerVal(0)}, "0");

    // A duration of 0 is accepted and leaves the rumble active until StopRumble ends it.
    EXPECT_NATIVE(Controller_Rumble, {IntegerVal(0), DecimalVal(0.5f), IntegerVal(0)}, "null");
    EXPECT_NATIVE(FindNative(ControllerNativeList(), "IsRumbleActive"), {IntegerVal(0)}, "1");
    EXPECT_NATIVE(Controller_StopRumble, {IntegerVal(0)}, "null");
    EXPECT_NATIVE(FindNative(ControllerNativeList(), "IsRumbleActive"), {IntegerVal(0)}, "0");
}

}  // namespace
