/*
 * Keeps each player's current and default binds per action, with each list owning its binds, and
 * turns device samples into per-action states once per Update. Update first advances a
 * controller-only state for every action from the connected controller's button and axis binds. It
 * then collects each device's held and pressed reports: the keyboard's come from InputManager key
 * state, and the controller's from that controller-only state. These reports merge into per-device
 * states and the combined AllState. Finally it releases actions that no device reported.
 * SetNumActions must size the per-action lists before Update, and the queries return what the
 * latest Update left.
 */
#include "Prelude.h"

#include "core/input/InputPlayer.h"

#include <algorithm>
#include <cmath>

#include "core/input/Controller.h"
#include "core/input/InputManager.h"

namespace {

using BindLists = std::vector<PlayerInputConfig>;

// Both the action list and the bind index must exist; every helper below goes through this check,
// so an out-of-range pair is refused instead of indexed.
bool IsBind(BindLists& lists, unsigned action, unsigned index) {
    return action < lists.size() && index < lists[action].Binds.size();
}

// On success the list takes ownership of bind and the result is its index, the list's last; a bad
// action or a null bind gives -1, and the caller keeps ownership.
int AddTo(BindLists& lists, unsigned action, InputBind* bind) {
    if (action >= lists.size() || !bind)
        return -1;
    auto& binds = lists[action].Binds;
    binds.emplace_back(bind);
    return (int)binds.size() - 1;
}

// On success the list owns bind and the bind it displaced is destroyed; on failure nothing is
// taken.
bool ReplaceIn(BindLists& lists, unsigned action, InputBind* bind, unsigned index) {
    if (!IsBind(lists, action, index) || !bind)
        return false;
    // Putting a bind back into its own place must not destroy it.
    if (lists[action].Binds[index].get() != bind)
        lists[action].Binds[index].reset(bind);
    return true;
}

bool RemoveFrom(BindLists& lists, unsigned action, unsigned index) {
    if (!IsBind(lists, action, index))
        return false;
    auto& binds = lists[action].Binds;
    // erase destroys the bind and shifts later binds down, so removing index 1 of three moves the
    // old index 2 to index 1.
    binds.erase(binds.begin() + index);
    return true;
}

InputBind* GetFrom(BindLists& lists, unsigned action, unsigned index) {
    return IsBind(lists, action, index) ? lists[action].Binds[index].get() : nullptr;
}

int CountIn(BindLists& lists, unsigned action) {
    return action < lists.size() ? (int)lists[action].Binds.size() : 0;
}

void ClearIn(BindLists& lists, unsigned action) {
    // Destroys every bind of the action; an out-of-range action is ignored.
    if (action < lists.size())
        lists[action].Binds.clear();
}

// Released counts as up, so an action is down from the update it is pressed until the update it is
// released.
bool IsDown(uint8_t state) {
    return state == InputState_Pressed || state == InputState_Held;
}

// The connected controller in the player's slot, or null.
Controller* ConnectedController(int index) {
    Controller* controller = InputManager::GetController(index);
    return controller && controller->Connected ? controller : nullptr;
}

// Example: deadzone 0.2 and a reading of -0.6 give -0.3, which passes a negative bind with
// threshold 0.25 because -0.3 < -0.25; equal to the threshold does not pass.
bool AxisPasses(Controller* controller, const ControllerAxisBind& bind) {
    double value = InputPlayer::ApplyDeadzone(controller->GetAxis(bind.Axis), bind.AxisDeadzone);
    double threshold = bind.AxisDigitalThreshold;
    return bind.AxisNegative ? value < -threshold : value > threshold;
}

// Keyboard binds are never active here; ReportKeyboard reads them from key state instead.
bool IsBindActive(Controller* controller, const InputBind& bind) {
    if (!bind.IsDefined())
        return false;
    switch (bind.Type) {
    case InputBind_ControllerButton:
        return controller->IsButtonHeld(static_cast<const ControllerButtonBind&>(bind).Button);
    case InputBind_ControllerAxis:
        return AxisPasses(controller, static_cast<const ControllerAxisBind&>(bind));
    default:
        return false;
    }
}

}  // namespace

// Per-action lists stay empty until SetNumActions; Status() and IsUsingDevice() start with zeroed
// counts and flags.
InputPlayer::InputPlayer(int id)
    : ID(id),
      Status(),
      AnyHeld(false),
      AnyPressed(false),
      AnyReleased(false),
      IsUsingDevice(),
      ControllerIndex(-1) {}

// Growing fills new actions with Idle and zero counts, and kept actions keep their states; Update
// indexes all these lists by the same action number, so they must share this one length.
void InputPlayer::SetNumActions(unsigned count) {
    Binds.resize(count);
    DefaultBinds.resize(count);
    for (InputPlayerStatus& status : Status)
        status.State.resize(count, InputState_Idle);
    AllState.resize(count, InputState_Idle);
    NumHeld.resize(count, 0);
    NumPressed.resize(count, 0);
    ControllerBindState.resize(count, InputState_Idle);
}

// Clones rather than moves, so DefaultBinds keeps its binds and later edits to the current binds
// never reach them; an action without defaults is left empty.
void InputPlayer::ResetBinds() {
    for (size_t action = 0; action < Binds.size(); action++) {
        auto& binds = Binds[action].Binds;
        binds.clear();
        if (action >= DefaultBinds.size())
            continue;
        for (auto& bind : DefaultBinds[action].Binds)
            binds.emplace_back(bind->Clone());
    }
}

// Appends without clearing, so a second call adds the same clones again; only actions present in
// both players are walked.
void InputPlayer::CopyDefaultBinds(InputPlayer& source, int type) {
    for (size_t action = 0; action < source.Binds.size() && action < DefaultBinds.size(); action++) {
        for (auto& bind : source.Binds[action].Binds) {
            if (bind->Type == type)
                DefaultBinds[action].Binds.emplace_back(bind->Clone());
        }
    }
}

size_t InputPlayer::CountDefaultBinds() const {
    size_t count = 0;
    for (const PlayerInputConfig& action : DefaultBinds)
        count += action.Binds.size();
    return count;
}

// ---- binds ----------------------------------------------------------------------

int InputPlayer::AddBind(unsigned action, InputBind* bind) {
    return AddTo(Binds, action, bind);
}

bool InputPlayer::ReplaceBind(unsigned action, InputBind* bind, unsigned index) {
    return ReplaceIn(Binds, action, bind, index);
}

bool InputPlayer::RemoveBind(unsigned action, unsigned index) {
    return RemoveFrom(Binds, action, index);
}

InputBind* InputPlayer::GetBind(unsigned action, unsigned index) {
    return GetFrom(Binds, action, index);
}

int InputPlayer::GetBindCount(unsigned action) {
    return CountIn(Binds, action);
}

void InputPlayer::ClearBinds(unsigned action) {
    ClearIn(Binds, action);
}

int InputPlayer::AddDefaultBind(unsigned action, InputBind* bind) {
    return AddTo(DefaultBinds, action, bind);
}

bool InputPlayer::ReplaceDefaultBind(unsigned action, InputBind* bind, unsigned index) {
    return ReplaceIn(DefaultBinds, action, bind, index);
}

bool InputPlayer::RemoveDefaultBind(unsigned action, unsigned index) {
    return RemoveFrom(DefaultBinds, action, index);
}

InputBind* InputPlayer::GetDefaultBind(unsigned action, unsigned index) {
    return GetFrom(DefaultBinds, action, index);
}

int InputPlayer::GetDefaultBindCount(unsigned action) {
    return CountIn(DefaultBinds, action);
}

void InputPlayer::ClearDefaultBinds(unsigned action) {
    ClearIn(DefaultBinds, action);
}

// ---- the state machine ------------------------------------------------------------
// Each device reports every action held or pressed; a device's state moves on
// only when it reports the action, or when no device does.

double InputPlayer::ApplyDeadzone(double value, double deadzone) {
    // With no deadzone the value passes unchanged, even beyond ±1.
    if (deadzone == 0.0)
        return value;
    // The negative half of an axis mirrors the positive one, so a bind that
    // reads the negative direction passes its deadzone too.
    double magnitude = std::fabs(value);
    // A deadzone of 1 or more swallows every reading short of full deflection.
    if (deadzone >= 1.0 && magnitude < 1.0)
        return 0.0;
    // Worked: value -0.6 with deadzone 0.2 gives (0.6-0.2)/0.8 = 0.5 and returns -0.3; deadzone 1
    // with magnitude 1 gives 0/0, which the NaN test below turns into 0.
    double ratio = (magnitude - deadzone) / (1.0 - deadzone);
    if (!(ratio >= 0.0))  // below 0 or not a number
        ratio = 0.0;
    else if (ratio > 1.0)
        ratio = 1.0;
    // Scaling the signed value keeps its direction, and a ratio clamped to 1 leaves the value as
    // is, so 1.5 with deadzone 0.2 stays 1.5.
    return value * ratio;
}

// With no connected controller every action counts as inactive, so a down state goes to Released
// and then Idle; holding a button for three updates and letting go gives Pressed, Held, Held,
// Released, Idle.
void InputPlayer::UpdateControllerBind(unsigned action) {
    bool active = false;
    Controller* controller = ConnectedController(ControllerIndex);
    if (controller && action < Binds.size()) {
        for (auto& bind : Binds[action].Binds) {
            if (IsBindActive(controller, *bind)) {
                active = true;
                break;
            }
        }
    }

    uint8_t& state = ControllerBindState[action];
    if (active)
        state = state == InputState_Idle || state == InputState_Released ? InputState_Pressed : InputState_Held;
    else
        state = IsDown(state) ? InputState_Released : InputState_Idle;
}

// ORs into held and pressed without clearing them, so the caller must start both false; a bind
// with modifiers counts only while CheckKeyModifiers accepts them.
void InputPlayer::ReportKeyboard(unsigned action, bool* held, bool* pressed) {
    if (action >= Binds.size())
        return;
    for (auto& bind : Binds[action].Binds) {
        if (bind->Type != InputBind_Keyboard || !bind->IsDefined())
            continue;
        auto& key = static_cast<const KeyboardBind&>(*bind);
        if (key.Modifiers != 0 && !InputManager::CheckKeyModifiers(key.Modifiers))
            continue;
        *held = *held || InputManager::IsKeyDown(key.Key);
        *pressed = *pressed || InputManager::IsKeyPressed(key.Key);
    }
}

// Reads ControllerBindState without a range check, so UpdateControllerBind must already have run
// in this update and action must be below the length set by SetNumActions.
void InputPlayer::ReportController(unsigned action, bool* held, bool* pressed) {
    *held = IsDown(ControllerBindState[action]);
    *pressed = ControllerBindState[action] == InputState_Pressed;
}

void InputPlayer::CollectReports(unsigned device) {
    InputPlayerStatus& status = Status[device];
    // All three counts restart here, and ReleaseUnreported then adds to ReleasedCount, so each
    // device must be collected before it is released.
    status.HeldCount = 0;
    status.PressedCount = 0;
    status.ReleasedCount = 0;
    for (unsigned action = 0; action < AllState.size(); action++) {
        bool held = false, pressed = false;
        if (device == InputDevice_Keyboard)
            ReportKeyboard(action, &held, &pressed);
        else
            ReportController(action, &held, &pressed);
        if (held || pressed)
            IsUsingDevice[device] = true;

        uint8_t& state = status.State[action];
        // For one device pressed outranks held, and a state already Held is not sent back to
        // Pressed, so pressing a second key bound to an action that is already held keeps it Held.
        if (pressed) {
            if (state != InputState_Held)
                state = InputState_Pressed;
            // AllState was reset to Idle in Update, so it becomes Pressed unless an earlier device
            // made it Held in this update; a later device that reports held overwrites it with
            // Held.
            if (AllState[action] != InputState_Held)
                AllState[action] = InputState_Pressed;
            NumPressed[action]++;
            status.PressedCount++;
            AnyPressed = true;
        }
        else if (held) {
            state = InputState_Held;
            AllState[action] = InputState_Held;
            NumHeld[action]++;
            status.HeldCount++;
            AnyHeld = true;
        }
    }
}

void InputPlayer::ReleaseUnreported(unsigned device) {
    InputPlayerStatus& status = Status[device];
    for (unsigned action = 0; action < AllState.size(); action++) {
        uint8_t& state = status.State[action];
        // A device's down state is released only when no device reported the action, so while the
        // controller still holds it the keyboard's own state stays down.
        if (IsDown(state) && NumPressed[action] == 0 && NumHeld[action] == 0) {
            state = InputState_Released;
            AllState[action] = InputState_Released;
            status.ReleasedCount++;
            AnyReleased = true;
        }
        else if (state == InputState_Released) {
            state = InputState_Idle;
        }
    }
}

void InputPlayer::Update() {
    IsUsingDevice[InputDevice_Keyboard] = false;
    IsUsingDevice[InputDevice_Controller] = false;
    AnyHeld = false;
    AnyPressed = false;
    AnyReleased = false;
    // AllState is rebuilt from scratch in each update; only the per-device states and
    // ControllerBindState carry over.
    std::fill(AllState.begin(), AllState.end(), InputState_Idle);

    for (unsigned action = 0; action < AllState.size(); action++) {
        NumHeld[action] = 0;
        NumPressed[action] = 0;
        UpdateControllerBind(action);
    }
    // Order matters: every controller state is updated before any report, because ReportController
    // reads them, and every device reports before any release, because ReleaseUnreported needs
    // NumHeld and NumPressed counted over all devices.
    for (unsigned device = 0; device < NUM_INPUT_DEVICE_TYPES; device++)
        CollectReports(device);
    for (unsigned device = 0; device < NUM_INPUT_DEVICE_TYPES; device++)
        ReleaseUnreported(device);
}

// ---- queries ------------------------------------------------------------------------

bool InputPlayer::IsInputHeld(unsigned action) {
    // The action range is checked against AllState, which SetNumActions sizes together with the
    // per-device states.
    return action < AllState.size() && IsDown(AllState[action]);
}

bool InputPlayer::IsInputPressed(unsigned action) {
    return action < AllState.size() && AllState[action] == InputState_Pressed;
}

bool InputPlayer::IsInputReleased(unsigned action) {
    return action < AllState.size() && AllState[action] == InputState_Released;
}

bool InputPlayer::IsInputHeld(unsigned action, unsigned device) {
    return device < NUM_INPUT_DEVICE_TYPES && action < AllState.size() &&
           IsDown(Status[device].State[action]);
}

bool InputPlayer::IsInputPressed(unsigned action, unsigned device) {
    return device < NUM_INPUT_DEVICE_TYPES && action < AllState.size() &&
           Status[device].State[action] == InputState_Pressed;
}

bool InputPlayer::IsInputReleased(unsigned action, unsigned device) {
    return device < NUM_INPUT_DEVICE_TYPES && action < AllState.size() &&
           Status[device].State[action] == InputState_Released;
}

bool InputPlayer::IsAnyInputHeld() {
    return AnyHeld;
}

bool InputPlayer::IsAnyInputPressed() {
    return AnyPressed;
}

bool InputPlayer::IsAnyInputReleased() {
    return AnyReleased;
}

bool InputPlayer::IsAnyInputHeld(unsigned device) {
    // The counts come from the latest Update, so these answer for that update only.
    return device < NUM_INPUT_DEVICE_TYPES && Status[device].HeldCount != 0;
}

bool InputPlayer::IsAnyInputPressed(unsigned device) {
    return device < NUM_INPUT_DEVICE_TYPES && Status[device].PressedCount != 0;
}

bool InputPlayer::IsAnyInputReleased(unsigned device) {
    return device < NUM_INPUT_DEVICE_TYPES && Status[device].ReleasedCount != 0;
}

// The first defined axis bind, or held button bind, in list order decides the result; an axis bind
// returns its value even at 0, so with binds [axis, button] and a centered stick the held button
// is never consulted. Without a controller or such a bind, the combined state of all devices gives
// 1 or 0.
float InputPlayer::GetAnalogActionInput(unsigned action) {
    if (action >= AllState.size())
        return 0.0f;
    Controller* controller = ConnectedController(ControllerIndex);
    if (controller && action < Binds.size()) {
        for (auto& bind : Binds[action].Binds) {
            if (!bind->IsDefined())
                continue;
            if (bind->Type == InputBind_ControllerAxis) {
                auto& axis = static_cast<const ControllerAxisBind&>(*bind);
                return (float)ApplyDeadzone(controller->GetAxis(axis.Axis), axis.AxisDeadzone);
            }
            if (bind->Type == InputBind_ControllerButton &&
                controller->IsButtonHeld(static_cast<const ControllerButtonBind&>(*bind).Button))
                return 1.0f;
        }
    }
    return IsDown(AllState[action]) ? 1.0f : 0.0f;
}
