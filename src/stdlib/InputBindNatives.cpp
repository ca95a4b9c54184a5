/*
 * Converts between the InputBind objects held by InputManager and script values.
 * CreateInputActionMap and BindMapsOf turn binds into maps, while BindFromId and BindFromMap build
 * a new bind from a script description. Each native body takes an isDefault flag and is listed
 * twice, once for the current binds and once for the defaults. Player and action arguments go
 * through the shared InputArguments checks before InputManager is called, and script objects are
 * made or read only while a ScriptLock is held. SetActionBindFromArg hands a built bind to
 * InputManager and deletes it when InputManager reports failure.
 */
#include "Prelude.h"

#include "stdlib/InputBindNatives.h"

#include <cstring>

#include "core/input/InputBind.h"
#include "core/input/InputManager.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"
#include "stdlib/InputNatives.h"

using namespace InputArguments;

namespace {

const char KeyRange[] = "Keyboard key %d out of range. (%d - %d)";
const char ButtonRange[] = "Controller button %d out of range. (%d - %d)";
const char AxisRange[] = "Controller axis %d out of range. (%d - %d)";

// ==== binds to maps ================================================================================

void AddToMap(ObjMap* map, const char* key, VMValue value) {
    // The key length comes from strlen, so key must be NUL-terminated.
    LOCAL::PutMapValue(map, key, strlen(key), value);
}

VMValue IdValue(int id) {
    // -1 marks an unset id and becomes null; any other value passes through as an integer, with no
    // range check.
    return id == -1 ? NullVal() : IntegerVal(id);
}

// The bind map of a bind; null for none. The caller holds the script lock.
VMValue CreateInputActionMap(const InputBind* bind) {
    // A null bind or a type at or past NUM_INPUT_BIND_TYPES gives null instead of a map.
    if (!bind || bind->Type >= NUM_INPUT_BIND_TYPES)
        return NullVal();
    ObjMap* map = NewMap();
    switch (bind->Type) {
    case InputBind_Keyboard: {
        const KeyboardBind* keyboard = (const KeyboardBind*)bind;
        AddToMap(map, "key", IdValue(keyboard->Key));
        AddToMap(map, "modifiers", IntegerVal(keyboard->Modifiers));
        AddToMap(map, "type", ObjectVal(CopyString("key")));
        break;
    }
    case InputBind_ControllerButton:
        AddToMap(map, "button", IdValue(((const ControllerButtonBind*)bind)->Button));
        AddToMap(map, "type", ObjectVal(CopyString("controller_button")));
        break;
    // Every type below NUM_INPUT_BIND_TYPES that is neither keyboard nor controller button is read
    // as a controller axis bind.
    default: {
        const ControllerAxisBind* axis = (const ControllerAxisBind*)bind;
        AddToMap(map, "axis", IdValue(axis->Axis));
        // Both values are stored as double and narrowed to float for the script decimal.
        AddToMap(map, "axis_deadzone", DecimalVal((float)axis->AxisDeadzone));
        AddToMap(map, "axis_digital_threshold", DecimalVal((float)axis->AxisDigitalThreshold));
        AddToMap(map, "axis_negative", IntegerVal(axis->AxisNegative ? 1 : 0));
        AddToMap(map, "type", ObjectVal(CopyString("controller_axis")));
        break;
    }
    }
    return ObjectVal(map);
}

// The bind maps of one action. The caller holds the script lock.
ObjArray* BindMapsOf(int player, int action, bool isDefault) {
    ObjArray* array = NewArray();
    // A null bind from GetPlayerInputBind becomes a null element, so the array length equals the
    // count.
    int count = InputManager::GetPlayerInputBindCount(player, action, isDefault);
    for (int i = 0; i < count; i++)
        array->Values->push_back(
            CreateInputActionMap(InputManager::GetPlayerInputBind(player, action, i, isDefault)));
    return array;
}

// ==== maps to binds ================================================================================

// Reads a map value of the wanted kind; null leaves the field, a wrong type is reported.
bool ReadInteger(VMValue value, const char* key, uint32_t threadID, int* out) {
    // A null value leaves the field untouched and is not reported, so a map can give a key null to
    // keep the field's current value.
    if (IsNull(value))
        return false;
    if (!IsInteger(value)) {
        LOCAL::Report(threadID, "Expected \"%s\" to be of type %s instead of %s.", key, GetTypeString(VAL_INTEGER),
                      GetValueTypeString(value));
        return false;
    }
    *out = AsInteger(value);
    return true;
}

bool ReadDecimal(VMValue value, const char* key, uint32_t threadID, double* out) {
    if (IsNull(value))
        return false;
    // Only a decimal passes: an integer such as 0 for a deadzone is reported as the wrong type,
    // not converted.
    if (!IsDecimal(value)) {
        LOCAL::Report(threadID, "Expected \"%s\" to be of type %s instead of %s.", key, GetTypeString(VAL_DECIMAL),
                      GetValueTypeString(value));
        return false;
    }
    *out = AsDecimal(value);
    return true;
}

// Reads an id and tests it against 0 .. count - 1.
void ReadId(VMValue value, const char* key, int count, const char* format, uint32_t threadID, int* field) {
    int id;
    // The field is written only when the value is an integer within 0 .. count - 1; otherwise it
    // keeps what it had.
    if (ReadInteger(value, key, threadID, &id) && CheckRange(id, count, format, threadID))
        *field = id;
}

void GetKeyboardActionBind(KeyboardBind* bind, const char* key, VMValue value, uint32_t threadID) {
    // Modifiers are cast to 16 bits with no range check, so 65537 is stored as 1.
    int modifiers;
    // Keys this kind does not know, including "type", match none of the tests and are ignored.
    if (strcmp(key, "key") == 0)
        ReadId(value, key, NUM_KEYBOARD_KEYS, KeyRange, threadID, &bind->Key);
    else if (strcmp(key, "modifiers") == 0 && ReadInteger(value, key, threadID, &modifiers))
        bind->Modifiers = (uint16_t)modifiers;
}

void GetControllerButtonActionBind(ControllerButtonBind* bind, const char* key, VMValue value, uint32_t threadID) {
    if (strcmp(key, "button") == 0)
        ReadId(value, key, NUM_CONTROLLER_BUTTONS, ButtonRange, threadID, &bind->Button);
}

void GetControllerAxisActionBind(ControllerAxisBind* bind, const char* key, VMValue value, uint32_t threadID) {
    int negative;
    if (strcmp(key, "axis") == 0)
        ReadId(value, key, NUM_CONTROLLER_AXES, AxisRange, threadID, &bind->Axis);
    else if (strcmp(key, "axis_deadzone") == 0)
        ReadDecimal(value, key, threadID, &bind->AxisDeadzone);
    else if (strcmp(key, "axis_digital_threshold") == 0)
        ReadDecimal(value, key, threadID, &bind->AxisDigitalThreshold);
    else if (strcmp(key, "axis_negative") == 0 && ReadInteger(value, key, threadID, &negative))
        bind->AxisNegative = negative != 0;
}

InputBind* NewBind(int type) {
    switch (type) {
    case InputBind_Keyboard:
        return new KeyboardBind();
    case InputBind_ControllerButton:
        return new ControllerButtonBind();
    default:
        return new ControllerAxisBind();
    }
}

InputBind* BindFromMap(ObjMap* map, int type, uint32_t threadID) {
    // The caller owns the returned bind.
    InputBind* bind = NewBind(type);
    // Visits every key of the map and looks its value up by the key's hash; the handler for the
    // bind's kind writes only the fields it knows. Bad values are reported one by one, and the
    // bind is still returned with those fields as NewBind left them.
    map->Keys->WithAll([&](uint32_t hash, char* key) {
        VMValue value = map->Values->Get(hash);
        if (type == InputBind_Keyboard)
            GetKeyboardActionBind((KeyboardBind*)bind, key, value, threadID);
        else if (type == InputBind_ControllerButton)
            GetControllerButtonActionBind((ControllerButtonBind*)bind, key, value, threadID);
        else
            GetControllerAxisActionBind((ControllerAxisBind*)bind, key, value, threadID);
    });
    return bind;
}

// A bind of the kind with the id given, or null after the range report.
InputBind* BindFromId(int id, int type, uint32_t threadID) {
    // Both tables are indexed by type without a check of their own, so type must already have
    // passed CheckBindType, as the add and set natives ensure.
    static const int counts[] = {NUM_KEYBOARD_KEYS, NUM_CONTROLLER_BUTTONS, NUM_CONTROLLER_AXES};
    static const char* const formats[] = {KeyRange, ButtonRange, AxisRange};
    if (!CheckRange(id, counts[type], formats[type], threadID))
        return nullptr;
    InputBind* bind = NewBind(type);
    if (type == InputBind_Keyboard)
        ((KeyboardBind*)bind)->Key = id;
    else if (type == InputBind_ControllerButton)
        ((ControllerButtonBind*)bind)->Button = id;
    else
        ((ControllerAxisBind*)bind)->Axis = id;
    return bind;
}

// Builds the bind from argument 4 and appends it (index below 0, giving the
// new index) or replaces the one at index (giving null).
VMValue SetActionBindFromArg(int player, int action, int index, int type, bool isDefault, VMValue* args,
                             uint32_t threadID) {
    VMValue description = args[3];
    InputBind* bind = nullptr;
    // An integer description is a bare id for the kind named by the bind-type argument; the bind's
    // other fields keep NewBind's values.
    if (IsInteger(description))
        bind = BindFromId(AsInteger(description), type, threadID);
    else if (IsObjectType(description, OBJ_MAP)) {
        // Reading the map needs the script lock; without it bind stays null and the call gives
        // null with no report.
        ScriptLock lock;
        if (lock.Held())
            bind = BindFromMap(AsMap(description), type, threadID);
    }
    else
        LOCAL::ReportType(args, 3, threadID, GetObjectTypeString(OBJ_MAP));
    if (!bind)
        return NullVal();
    // A negative index appends: AddPlayerInputBind gives the new index, or a negative value on
    // failure, in which case the bind is freed here.
    if (index < 0) {
        int added = InputManager::AddPlayerInputBind(player, action, bind, isDefault);
        if (added < 0) {
            delete bind;
            return NullVal();
        }
        return IntegerVal(added);
    }
    // When the replace returns false the bind is freed here; success or failure, the result is
    // null.
    if (!InputManager::SetPlayerInputBind(player, action, bind, index, isDefault))
        delete bind;
    return NullVal();
}

// ==== the shared forms of each pair ================================================================

// Reads the player and the action and checks both; the action id, or -1.
int GetPlayerAction(VMValue* args, uint32_t threadID, int* player) {
    *player = LOCAL::GetInteger(args, 0, threadID);
    // Both arguments are read before either is checked; a bad player returns -1 before the action
    // is checked.
    char* name = LOCAL::GetString(args, 1, threadID);
    int action = FindAction(name);
    if (!CheckPlayer(*player, threadID))
        return -1;
    // CheckAction passes the id through, so an unknown action gives its negative id after the
    // report.
    return CheckAction(action, name, threadID);
}

bool CheckBindType(int type, uint32_t threadID) {
    return CheckRange(type, NUM_INPUT_BIND_TYPES, "Input bind type %d out of range. (%d - %d)", threadID);
}

VMValue GetActionBind(int argCount, VMValue* args, uint32_t threadID, bool isDefault) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    // The index is not range-checked here; it goes straight to GetPlayerInputBind.
    int index = argCount > 2 ? LOCAL::GetInteger(args, 2, threadID) : 0;
    int action = FindAction(name);
    if (!CheckPlayer(player, threadID) || CheckAction(action, name, threadID) < 0)
        return NullVal();
    // The lock is needed only to build the map; the checks above run without it.
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    return CreateInputActionMap(InputManager::GetPlayerInputBind(player, action, index, isDefault));
}

VMValue AddActionBind(int argCount, VMValue* args, uint32_t threadID, bool isDefault) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    int type = LOCAL::GetInteger(args, 2, threadID);
    int action = FindAction(name);
    // The checks run left to right and stop at the first failure, so at most one of them reports.
    if (!CheckPlayer(player, threadID) || CheckAction(action, name, threadID) < 0 || !CheckBindType(type, threadID))
        return NullVal();
    // Index -1 makes SetActionBindFromArg append instead of replace.
    return SetActionBindFromArg(player, action, -1, type, isDefault, args, threadID);
}

VMValue SetActionBind(int argCount, VMValue* args, uint32_t threadID, bool isDefault) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 4, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    int type = LOCAL::GetInteger(args, 2, threadID);
    // The optional index is argument 4, after the description in argument 3; without it the bind
    // at index 0 is replaced.
    int index = argCount > 4 ? LOCAL::GetInteger(args, 4, threadID) : 0;
    int action = FindAction(name);
    if (!CheckPlayer(player, threadID) || CheckAction(action, name, threadID) < 0 || !CheckBindType(type, threadID))
        return NullVal();
    return SetActionBindFromArg(player, action, index, type, isDefault, args, threadID);
}

VMValue RemoveActionBind(int argCount, VMValue* args, uint32_t threadID, bool isDefault) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    int index = argCount > 2 ? LOCAL::GetInteger(args, 2, threadID) : 0;
    int action = FindAction(name);
    if (!CheckPlayer(player, threadID) || CheckAction(action, name, threadID) < 0)
        return NullVal();
    // With exactly two arguments every bind of the action is cleared; a third, even a negative
    // one, is passed on as an unsigned index.
    if (argCount == 2)
        InputManager::ClearPlayerBinds(player, action, isDefault);
    else
        InputManager::RemovePlayerInputBind(player, action, (unsigned)index, isDefault);
    return NullVal();
}

VMValue GetBoundActionList(int argCount, VMValue* args, uint32_t threadID, bool isDefault) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int player;
    int action = GetPlayerAction(args, threadID, &player);
    if (action < 0)
        return NullVal();
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    return ObjectVal(BindMapsOf(player, action, isDefault));
}

VMValue GetBoundActionCount(int argCount, VMValue* args, uint32_t threadID, bool isDefault) {
    // Arguments past the second are ignored; the result is a plain integer, so no lock is taken.
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    int player;
    int action = GetPlayerAction(args, threadID, &player);
    if (action < 0)
        return NullVal();
    return IntegerVal(InputManager::GetPlayerInputBindCount(player, action, isDefault));
}

// A player that does not exist maps every action to an empty array.
VMValue GetBoundActionMap(int argCount, VMValue* args, uint32_t threadID, bool isDefault) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    // With no actions the result is null, not an empty map.
    if (InputManager::Actions.empty())
        return NullVal();
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ObjMap* map = NewMap();
    // One entry per action, keyed by its name with the length given, each holding a new array of
    // bind maps.
    for (const InputAction& action : InputManager::Actions)
        LOCAL::PutMapValue(map, action.Name.c_str(), action.Name.size(),
                           ObjectVal(BindMapsOf(player, (int)action.ID, isDefault)));
    return ObjectVal(map);
}

// (player): the current binds become copies of the defaults.
VMValue Input_ResetActionBindsToDefaults(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int player = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckPlayer(player, threadID))
        return NullVal();
    // Called only after the player check; the copying itself is InputManager's.
    InputManager::ResetPlayerBinds(player);
    return NullVal();
}

// Each pair: the current binds, then the defaults.
const NativeEntry InputBindNatives[] = {
    // (player, action, optional bind index = 0): the bind map, or null when there is no such bind.
    {"GetActionBind", FamilyNative<GetActionBind, false>},
    {"GetDefaultActionBind", FamilyNative<GetActionBind, true>},
    // (player, action, bind type, description, optional bind index).
    {"SetActionBind", FamilyNative<SetActionBind, false>},
    {"SetDefaultActionBind", FamilyNative<SetActionBind, true>},
    // (player, action, bind type, description): the new bind's index.
    {"AddActionBind", FamilyNative<AddActionBind, false>},
    {"AddDefaultActionBind", FamilyNative<AddActionBind, true>},
    // (player, action, optional bind index): without an index every bind of the action goes.
    {"RemoveActionBind", FamilyNative<RemoveActionBind, false>},
    {"RemoveDefaultActionBind", FamilyNative<RemoveActionBind, true>},
    // (player, action): the bind maps in list order.
    {"GetBoundActionList", FamilyNative<GetBoundActionList, false>},
    {"GetDefaultBoundActionList", FamilyNative<GetBoundActionList, true>},
    {"GetBoundActionCount", FamilyNative<GetBoundActionCount, false>},
    {"GetDefaultBoundActionCount", FamilyNative<GetBoundActionCount, true>},
    // (player): every action name to the array of its bind maps; null without actions.
    {"GetBoundActionMap", FamilyNative<GetBoundActionMap, false>},
    {"GetDefaultBoundActionMap", FamilyNative<GetBoundActionMap, true>},
    {"ResetActionBindsToDefaults", Input_ResetActionBindsToDefaults},
};

}  // namespace

NativeList InputBindNativeList() {
    return MakeNativeList(InputBindNatives);
}
