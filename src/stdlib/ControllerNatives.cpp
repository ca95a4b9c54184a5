/*
 * Binds the Controller and Touch script classes to the input manager. Each controller native
 * checks its argument count, reads integers or decimals, checks the index against
 * InputManager::NumControllers and any button, axis or strength range, then calls one InputManager
 * function and wraps its answer as an integer, decimal, string or null. Most entries are built
 * from shared families (Query, ButtonQuery, MotorFrequency, TouchDecimal, TouchFlag), which
 * FamilyNative instantiates with the InputManager function to call. The two lists at the end map
 * script names to these entry points. A failed local check reports through LOCAL::Report and
 * answers null.
 */
#include "Prelude.h"

#include "stdlib/ControllerNatives.h"

#include "core/input/InputManager.h"
#include "script/ScriptManager.h"

namespace {

// ==== checks =======================================================================================

bool CheckController(int index, uint32_t threadID) {
    // Read on each call, so the valid range follows the current slot count.
    int count = InputManager::NumControllers;
    // Zero slots get their own message, since the range message would otherwise read "(0 - -1)".
    if (count <= 0) {
        LOCAL::Report(threadID, "No controllers are connected.");
        return false;
    }
    // Both ends are checked: with count 2, indices 0 and 1 pass, while -1 or 2 report "(0 - 1)".
    if (index < 0 || index >= count) {
        LOCAL::Report(threadID, "Controller index %d out of range. (%d - %d)", index, 0, count - 1);
        return false;
    }
    return true;
}

// The range is inclusive, so 0.0 and 1.0 pass; a NaN fails both comparisons and is reported. The
// format receives the strength for its %f and names the motor.
bool CheckStrength(float strength, const char* format, uint32_t threadID) {
    if (strength >= 0.0f && strength <= 1.0f)
        return true;
    LOCAL::Report(threadID, format, strength);
    return false;
}

// ==== families =====================================================================================

// (index): the index tests, then the answer.
bool GetIndex(int argCount, VMValue* args, uint32_t threadID, int* index) {
    // On a count failure *index is never written; callers return at once on false and do not read
    // it.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return false;
    *index = LOCAL::GetInteger(args, 0, threadID);
    // On a range failure *index keeps the bad value, but false tells the caller to ignore it.
    return CheckController(*index, threadID);
}

// The shared body of the yes/no controller queries: the query runs only on a checked index, and
// its bool becomes 1 or 0.
VMValue Query(int argCount, VMValue* args, uint32_t threadID, bool (*query)(int)) {
    int index;
    if (!GetIndex(argCount, args, threadID, &index))
        return NullVal();
    return IntegerVal(query(index) ? 1 : 0);
}

// (index, button): the index tests, then the button's range.
VMValue ButtonQuery(int argCount, VMValue* args, uint32_t threadID, bool (*query)(int, int)) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int index = LOCAL::GetInteger(args, 0, threadID);
    int button = LOCAL::GetInteger(args, 1, threadID);
    // The index is checked before the button, so when both are bad only the index error is
    // reported.
    if (!CheckController(index, threadID))
        return NullVal();
    // The unsigned cast turns a negative button into a huge value, so this one comparison rejects
    // both -1 and NUM_CONTROLLER_BUTTONS or above.
    if ((unsigned)button >= NUM_CONTROLLER_BUTTONS) {
        LOCAL::Report(threadID, "Controller button %d out of range.", button);
        return NullVal();
    }
    return IntegerVal(query(index, button) ? 1 : 0);
}

// The shared body of the two motor setters: format names the motor in the range message, and set
// is the setter called once both checks pass. It answers null either way.
VMValue MotorFrequency(int argCount, VMValue* args, uint32_t threadID, const char* format,
                       bool (*set)(int, float)) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int index = LOCAL::GetInteger(args, 0, threadID);
    float strength = LOCAL::GetDecimal(args, 1, threadID);
    // Short-circuit: the strength is checked, and reported, only after the index has passed.
    if (!CheckController(index, threadID) || !CheckStrength(strength, format, threadID))
        return NullVal();
    set(index, strength);
    return NullVal();
}

// The touch natives read only their first argument and check nothing.
int TouchIndex(int argCount, VMValue* args, uint32_t threadID) {
    // With no arguments the touch index defaults to 0; further arguments are ignored.
    return argCount > 0 ? LOCAL::GetInteger(args, 0, threadID) : 0;
}

VMValue TouchDecimal(int argCount, VMValue* args, uint32_t threadID, float (*read)(int)) {
    // The reader's float goes straight into a decimal value.
    return DecimalVal(read(TouchIndex(argCount, args, threadID)));
}

VMValue TouchFlag(int argCount, VMValue* args, uint32_t threadID, bool (*query)(int)) {
    // The bool answer becomes 1 or 0.
    return IntegerVal(query(TouchIndex(argCount, args, threadID)) ? 1 : 0);
}

}  // namespace

// ==== Controller ===================================================================================

VMValue Controller_IsConnected(int argCount, VMValue* args, uint32_t threadID) {
    // Unlike the other index natives, this one does not use CheckController, so neither zero slots
    // nor an index past the slots is reported.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int index = LOCAL::GetInteger(args, 0, threadID);
    if (index < 0) {
        LOCAL::Report(threadID, "Controller index %d out of range.", index);
        return NullVal();
    }
    return IntegerVal(InputManager::ControllerIsConnected(index) ? 1 : 0);
}

VMValue Controller_GetAxis(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int index = LOCAL::GetInteger(args, 0, threadID);
    int axis = LOCAL::GetInteger(args, 1, threadID);
    if (!CheckController(index, threadID))
        return NullVal();
    // The same unsigned-cast test as for buttons, so a negative axis is rejected too.
    if ((unsigned)axis >= NUM_CONTROLLER_AXES) {
        LOCAL::Report(threadID, "Controller axis %d out of range.", axis);
        return NullVal();
    }
    // The input manager's value is returned as a decimal; no scaling happens here.
    return DecimalVal(InputManager::ControllerGetAxis(index, axis));
}

VMValue Controller_GetType(int argCount, VMValue* args, uint32_t threadID) {
    int index;
    if (!GetIndex(argCount, args, threadID, &index))
        return NullVal();
    // The type value is returned as a plain integer.
    return IntegerVal(InputManager::ControllerGetType(index));
}

VMValue Controller_GetName(int argCount, VMValue* args, uint32_t threadID) {
    int index;
    if (!GetIndex(argCount, args, threadID, &index))
        return NullVal();
    return LOCAL::ReturnString(InputManager::ControllerGetName(index));
}

VMValue Controller_SetPlayerIndex(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int index = LOCAL::GetInteger(args, 0, threadID);
    int player = LOCAL::GetInteger(args, 1, threadID);
    // Only the controller index is checked; the player number is passed through as given.
    if (CheckController(index, threadID))
        InputManager::ControllerSetPlayerIndex(index, player);
    return NullVal();
}

VMValue Controller_Rumble(int argCount, VMValue* args, uint32_t threadID) {
    // Three or four arguments; a wrong count names the nearer one.
    if (!LOCAL::CheckArgCount(argCount, argCount > 3 ? 4 : 3, threadID))
        return NullVal();
    // Four arguments give separate large and small motor strengths; three give one strength for
    // both.
    bool twoMotors = argCount == 4;
    int index = LOCAL::GetInteger(args, 0, threadID);
    float large = LOCAL::GetDecimal(args, 1, threadID);
    // With three arguments small copies large: (0, 0.5, 200) gives large = small = 0.5.
    float small = twoMotors ? LOCAL::GetDecimal(args, 2, threadID) : large;
    // The duration is always the last argument: args[2] with three arguments, args[3] with four.
    int duration = LOCAL::GetInteger(args, argCount - 1, threadID);
    if (!CheckController(index, threadID))
        return NullVal();
    // Each form reports with its own wording. In the two-motor form the large motor is checked
    // first, and the small one only if the large one passes.
    if (twoMotors) {
        if (!CheckStrength(large, "Large motor frequency %f out of range. (0.0 - 1.0)", threadID) ||
            !CheckStrength(small, "Small motor frequency %f out of range. (0.0 - 1.0)", threadID))
            return NullVal();
    }
    else if (!CheckStrength(large, "Rumble strength %f out of range. (0.0 - 1.0)", threadID))
        return NullVal();
    // Zero passes; only a negative duration is refused.
    if (duration < 0) {
        LOCAL::Report(threadID, "Rumble duration %d out of range.", duration);
        return NullVal();
    }
    // The two-motor call passes both strengths, while the other overload gets the single strength.
    if (twoMotors)
        InputManager::ControllerRumble(index, large, small, duration);
    else
        InputManager::ControllerRumble(index, large, duration);
    return NullVal();
}

VMValue Controller_StopRumble(int argCount, VMValue* args, uint32_t threadID) {
    int index;
    // GetIndex does the count and range checks; the stop runs only on a valid index, and the
    // native answers null either way.
    if (GetIndex(argCount, args, threadID, &index))
        InputManager::ControllerStopRumble(index);
    return NullVal();
}

VMValue Controller_SetRumblePaused(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int index = LOCAL::GetInteger(args, 0, threadID);
    // Any nonzero integer means paused.
    bool paused = LOCAL::GetInteger(args, 1, threadID) != 0;
    if (CheckController(index, threadID))
        InputManager::ControllerSetRumblePaused(index, paused);
    return NullVal();
}

// Differs from the small-motor native only in its message and its setter.
VMValue Controller_SetLargeMotorFrequency(int argCount, VMValue* args, uint32_t threadID) {
    return MotorFrequency(argCount, args, threadID, "Large motor frequency %f out of range. (0.0 - 1.0)",
                          InputManager::ControllerSetLargeMotorFrequency);
}

VMValue Controller_SetSmallMotorFrequency(int argCount, VMValue* args, uint32_t threadID) {
    return MotorFrequency(argCount, args, threadID, "Small motor frequency %f out of range. (0.0 - 1.0)",
                          InputManager::ControllerSetSmallMotorFrequency);
}

// ==== lists ========================================================================================

namespace {

// A field of the input manager's state, which a row cannot name directly.
int* ControllerCount() { return &InputManager::NumControllers; }

}  // namespace

NativeList ControllerNativeList() {
    // GetCount reads NumControllers through ControllerCount and takes no index. GetButton maps to
    // the same held test as IsButtonHeld, so the two answer alike.
    static const NativeEntry natives[] = {
        {"GetCount", StateFamilyNative<LOCAL::NoArgumentInteger, ControllerCount>},
        {"IsConnected", Controller_IsConnected},
        {"IsXbox", FamilyNative<Query, InputManager::ControllerIsXbox>},
        {"IsPlayStation", FamilyNative<Query, InputManager::ControllerIsPlayStation>},
        {"IsJoyCon", FamilyNative<Query, InputManager::ControllerIsJoyCon>},
        {"HasShareButton", FamilyNative<Query, InputManager::ControllerHasShareButton>},
        {"HasMicrophoneButton", FamilyNative<Query, InputManager::ControllerHasMicrophoneButton>},
        {"HasPaddles", FamilyNative<Query, InputManager::ControllerHasPaddles>},
        // (index, button).
        {"IsButtonHeld", FamilyNative<ButtonQuery, InputManager::ControllerIsButtonHeld>},
        {"IsButtonPressed", FamilyNative<ButtonQuery, InputManager::ControllerIsButtonPressed>},
        {"GetButton", FamilyNative<ButtonQuery, InputManager::ControllerIsButtonHeld>},
        {"GetAxis", Controller_GetAxis},
        {"GetType", Controller_GetType},
        {"GetName", Controller_GetName},
        {"SetPlayerIndex", Controller_SetPlayerIndex},
        {"HasRumble", FamilyNative<Query, InputManager::ControllerHasRumble>},
        {"IsRumbleActive", FamilyNative<Query, InputManager::ControllerIsRumbleActive>},
        {"IsRumblePaused", FamilyNative<Query, InputManager::ControllerIsRumblePaused>},
        {"Rumble", Controller_Rumble},
        {"StopRumble", Controller_StopRumble},
        {"SetRumblePaused", Controller_SetRumblePaused},
        {"SetLargeMotorFrequency", Controller_SetLargeMotorFrequency},
        {"SetSmallMotorFrequency", Controller_SetSmallMotorFrequency},
    };
    // The table is static, so it outlives this call and the list built from it.
    return MakeNativeList(natives);
}

// Every touch entry uses the unchecked touch families: GetX and GetY answer decimals, and the rest
// answer 1 or 0.
NativeList TouchNativeList() {
    // (optional touch index = 0).
    static const NativeEntry natives[] = {
        {"GetX", FamilyNative<TouchDecimal, InputManager::TouchGetX>},
        {"GetY", FamilyNative<TouchDecimal, InputManager::TouchGetY>},
        {"IsDown", FamilyNative<TouchFlag, InputManager::TouchIsDown>},
        {"IsPressed", FamilyNative<TouchFlag, InputManager::TouchIsPressed>},
        {"IsReleased", FamilyNative<TouchFlag, InputManager::TouchIsReleased>},
    };
    return MakeNativeList(natives);
}
