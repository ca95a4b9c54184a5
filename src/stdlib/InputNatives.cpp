/*
 * Provides the Input class natives that read mouse, keyboard and controller state, turn ids into
 * names and back, and query actions for each player. Most table rows are made by FamilyNative or
 * StateFamilyNative from a shared body paired with a constant, such as a mask getter, a test
 * function or a table of tests. The InputArguments checks defined here are shared with the bind
 * natives: they report through the calling thread, and the natives return null when a check fails.
 * GetActionList builds an array and takes the ScriptLock first.
 */
#include "Prelude.h"

#include "stdlib/InputNatives.h"

#include <SDL2/SDL.h>

#include "core/input/InputManager.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"

using namespace InputArguments;

// ==== shared checks ================================================================================

bool InputArguments::CheckPlayer(int player, uint32_t threadID) {
    // Valid players are 0 .. GetPlayerCount() - 1.
    return CheckRange(player, InputManager::GetPlayerCount(), "Player index %d out of range. (%d - %d)", threadID);
}

int InputArguments::FindAction(const char* name) {
    // A null or empty name gives -1 without asking InputManager, so it counts as an unknown
    // action.
    return name && *name ? InputManager::GetActionID(name) : -1;
}

int InputArguments::CheckAction(int action, const char* name, uint32_t threadID) {
    // Reports but still returns action unchanged, so callers can test < 0 in the same expression.
    if (action < 0)
        LOCAL::Report(threadID, "Invalid input action \"%s\"!", name ? name : "");
    return action;
}

bool InputArguments::CheckRange(int value, int count, const char* format, uint32_t threadID) {
    // The unsigned compare rejects negatives as well, as -1 becomes the largest unsigned value.
    // With count 4, values 0 to 3 pass and a failure reports (0 - 3); with count 0 every value
    // fails.
    if ((unsigned)value < (unsigned)count)
        return true;
    LOCAL::Report(threadID, format, value, 0, count - 1);
    return false;
}

namespace {

bool CheckDevice(int device, uint32_t threadID) {
    return CheckRange(device, NUM_INPUT_DEVICE_TYPES, "Input device %d out of range. (%d - %d)", threadID);
}

// ==== families =====================================================================================

VMValue MouseBit(int argCount, VMValue* args, uint32_t threadID, const int& mask) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // Modulo 32 keeps the shift inside the mask: 33 tests bit 1, and -1, as unsigned, tests bit
    // 31.
    unsigned button = (unsigned)LOCAL::GetInteger(args, 0, threadID) % 32;
    return IntegerVal(((unsigned)mask >> button) & 1);
}

// Fields of the input manager's state, which a row cannot name directly.
const int& MouseDownMask() { return InputManager::MouseDown; }
const int& MousePressedMask() { return InputManager::MousePressed; }
const int& MouseReleasedMask() { return InputManager::MouseReleased; }

// The ids of one kind, 0..Count - 1, and the names they have.
struct IdNames {
    // Number of valid ids; CheckRange accepts 0 .. Count - 1.
    int Count;
    // The range report, as CheckRange takes it.
    const char* Format;
    // Called only with an id already checked against Count.
    const char* (*Name)(int);
};

constexpr IdNames KeyNames{NUM_KEYBOARD_KEYS, "Keyboard key %d out of range. (%d - %d)", InputManager::GetKeyName};
constexpr IdNames ButtonNames{NUM_CONTROLLER_BUTTONS, "Controller button %d out of range. (%d - %d)",
                              InputManager::GetButtonName};
constexpr IdNames AxisNames{NUM_CONTROLLER_AXES, "Controller axis %d out of range. (%d - %d)",
                            InputManager::GetAxisName};

VMValue KeyState(int argCount, VMValue* args, uint32_t threadID, bool (*test)(int)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int key = LOCAL::GetInteger(args, 0, threadID);
    // The key is range-checked before the test function sees it.
    if (!CheckRange(key, KeyNames.Count, KeyNames.Format, threadID))
        return NullVal();
    return IntegerVal(test(key) ? 1 : 0);
}

VMValue IdName(int argCount, VMValue* args, uint32_t threadID, const IdNames* names) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int id = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckRange(id, names->Count, names->Format, threadID))
        return NullVal();
    return LOCAL::ReturnString(names->Name(id));
}

VMValue ParseName(int argCount, VMValue* args, uint32_t threadID, int (*parse)(const char*)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NullVal();
    // A negative id from parse means no match and gives null; 0 is a valid id.
    int id = parse(name);
    return id < 0 ? NullVal() : IntegerVal(id);
}

// One state of an action, on any device and on one.
struct ActionTests {
    bool (*Test)(unsigned player, unsigned action);
    bool (*DeviceTest)(unsigned player, unsigned action, unsigned device);
};

// Each member names the same overloaded function; the member's pointer type picks the two-argument
// overload for Test and the three-argument one for DeviceTest.
constexpr ActionTests Held{InputManager::IsActionHeld, InputManager::IsActionHeld};
constexpr ActionTests Pressed{InputManager::IsActionPressed, InputManager::IsActionPressed};
constexpr ActionTests Released{InputManager::IsActionReleased, InputManager::IsActionReleased};

VMValue ActionState(int argCount, VMValue* args, uint32_t threadID, const ActionTests* tests) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    int action = FindAction(name);
    if (!CheckPlayer(player, threadID) || CheckAction(action, name, threadID) < 0)
        return NullVal();
    // Exactly two arguments asks across all devices; a third is a device index, checked before the
    // device test, and further arguments are ignored.
    if (argCount == 2)
        return IntegerVal(tests->Test(player, action) ? 1 : 0);
    int device = LOCAL::GetInteger(args, 2, threadID);
    if (!CheckDevice(device, threadID))
        return NullVal();
    return IntegerVal(tests->DeviceTest(player, action, device) ? 1 : 0);
}

// One state of any action, on any device and on one.
struct AnyActionTests {
    bool (*Test)(unsigned player);
    bool (*DeviceTest)(unsigned player, unsigned device);
};

// As with ActionTests, the pointer types pick the one- and two-argument overloads.
constexpr AnyActionTests AnyHeld{InputManager::IsAnyActionHeld, InputManager::IsAnyActionHeld};
constexpr AnyActionTests AnyPressed{InputManager::IsAnyActionPressed, InputManager::IsAnyActionPressed};
constexpr AnyActionTests AnyReleased{InputManager::IsAnyActionReleased, InputManager::IsAnyActionReleased};

VMValue AnyActionState(int argCount, VMValue* args, uint32_t threadID, const AnyActionTests* tests) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckPlayer(player, threadID))
        return NullVal();
    // Exactly one argument asks across all devices; a second is a checked device index.
    if (argCount == 1)
        return IntegerVal(tests->Test(player) ? 1 : 0);
    int device = LOCAL::GetInteger(args, 1, threadID);
    if (!CheckDevice(device, threadID))
        return NullVal();
    return IntegerVal(tests->DeviceTest(player, device) ? 1 : 0);
}

VMValue MousePosition(int argCount, VMValue*, uint32_t threadID, bool vertical) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    int x = 0, y = 0;
    // SDL gives the cursor position in the focused window as integers; the chosen one is converted
    // to a decimal.
    SDL_GetMouseState(&x, &y);
    return DecimalVal((float)(vertical ? y : x));
}

}  // namespace

// ==== players and actions ==========================================================================

VMValue Input_GetActionList(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    // No actions gives null, not an empty array, and no lock is taken.
    if (InputManager::Actions.empty())
        return NullVal();
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ObjArray* array = NewArray();
    // Names are copied with their explicit length.
    for (const InputAction& action : InputManager::Actions)
        array->Values->push_back(ObjectVal(CopyString(action.Name.c_str(), (uint32_t)action.Name.size())));
    return ObjectVal(array);
}

VMValue Input_ActionExists(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NullVal();
    // An empty name gives 0, since FindAction never looks it up.
    return IntegerVal(FindAction(name) >= 0 ? 1 : 0);
}

// Reports an unknown action before it looks at the player.
VMValue Input_GetAnalogActionInput(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    int action = FindAction(name);
    if (CheckAction(action, name, threadID) < 0 || !CheckPlayer(player, threadID))
        return NullVal();
    return DecimalVal(InputManager::GetAnalogActionInput(player, action));
}

VMValue Input_IsPlayerUsingDevice(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    int device = LOCAL::GetInteger(args, 1, threadID);
    if (!CheckPlayer(player, threadID) || !CheckDevice(device, threadID))
        return NullVal();
    return IntegerVal(InputManager::IsPlayerUsingDevice(player, device) ? 1 : 0);
}

VMValue Input_GetPlayerControllerIndex(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckPlayer(player, threadID))
        return NullVal();
    return IntegerVal(InputManager::GetPlayerControllerIndex(player));
}

VMValue Input_SetPlayerControllerIndex(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    // A null index becomes -1 with no type report; the index itself is passed on without a range
    // check, only the player is checked.
    int index = IsNull(args[1]) ? -1 : LOCAL::GetInteger(args, 1, threadID);
    if (!CheckPlayer(player, threadID))
        return NullVal();
    InputManager::SetPlayerControllerIndex(player, index);
    return NullVal();
}

// ==== list =========================================================================================

NativeList InputNativeList() {
    static const NativeEntry natives[] = {
        {"GetMouseX", FamilyNative<MousePosition, false>},
        {"GetMouseY", FamilyNative<MousePosition, true>},
        // (button): bit (button modulo 32) of the polled mouse masks.
        {"IsMouseButtonDown", StateFamilyNative<MouseBit, MouseDownMask>},
        {"IsMouseButtonPressed", StateFamilyNative<MouseBit, MousePressedMask>},
        {"IsMouseButtonReleased", StateFamilyNative<MouseBit, MouseReleasedMask>},
        {"IsKeyDown", FamilyNative<KeyState, InputManager::IsKeyDown>},
        {"IsKeyPressed", FamilyNative<KeyState, InputManager::IsKeyPressed>},
        {"IsKeyReleased", FamilyNative<KeyState, InputManager::IsKeyReleased>},
        // (id): its name.
        {"GetKeyName", FamilyNative<IdName, &KeyNames>},
        {"GetButtonName", FamilyNative<IdName, &ButtonNames>},
        {"GetAxisName", FamilyNative<IdName, &AxisNames>},
        // (name): the id whose name matches exactly, or null.
        {"ParseKeyName", FamilyNative<ParseName, InputManager::ParseKeyName>},
        {"ParseButtonName", FamilyNative<ParseName, InputManager::ParseButtonName>},
        {"ParseAxisName", FamilyNative<ParseName, InputManager::ParseAxisName>},
        {"GetActionList", Input_GetActionList},
        {"ActionExists", Input_ActionExists},
        // (player, action, optional device).
        {"IsActionHeld", FamilyNative<ActionState, &Held>},
        {"IsActionPressed", FamilyNative<ActionState, &Pressed>},
        {"IsActionReleased", FamilyNative<ActionState, &Released>},
        // (player, optional device).
        {"IsAnyActionHeld", FamilyNative<AnyActionState, &AnyHeld>},
        {"IsAnyActionPressed", FamilyNative<AnyActionState, &AnyPressed>},
        {"IsAnyActionReleased", FamilyNative<AnyActionState, &AnyReleased>},
        {"GetAnalogActionInput", Input_GetAnalogActionInput},
        {"IsPlayerUsingDevice", Input_IsPlayerUsingDevice},
        {"GetPlayerControllerIndex", Input_GetPlayerControllerIndex},
        {"SetPlayerControllerIndex", Input_SetPlayerControllerIndex},
    };
    return MakeNativeList(natives);
}
