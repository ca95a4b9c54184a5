// Named input actions and the players that bind them to keys, controller
// buttons and axes. Each player advances one state machine per action and
// device once per input update.
#ifndef QUERN_CORE_INPUT_INPUT_PLAYER_H
#define QUERN_CORE_INPUT_INPUT_PLAYER_H

#include "Prelude.h"

#include <memory>
#include <string>
#include <vector>

#include "core/input/InputBind.h"
#include "core/input/InputTypes.h"

// Action states, per action and device.
enum {
    InputState_Idle,
    InputState_Pressed,   // the first update in which the action is down
    InputState_Held,
    InputState_Released,  // the first update after it stopped
};

struct InputAction {
    unsigned ID;  // its index in InputManager::Actions
    std::string Name;
};

// The binds of one action; destroying the list destroys its binds.
struct PlayerInputConfig {
    std::vector<std::unique_ptr<InputBind>> Binds;
};

struct InputPlayerStatus {
    std::vector<uint8_t> State;  // one action state per action
    // Actions this device reported held, pressed or released in the latest
    // update. Wider than a byte so that 256 actions cannot count as none.
    unsigned HeldCount;
    unsigned PressedCount;
    unsigned ReleasedCount;
};

class InputPlayer {
public:
    int ID;
    std::vector<PlayerInputConfig> Binds;         // current binds, read by Update
    std::vector<PlayerInputConfig> DefaultBinds;  // what ResetBinds restores
    InputPlayerStatus Status[NUM_INPUT_DEVICE_TYPES];
    std::vector<uint8_t> AllState;  // combined over both devices, rebuilt every update
    std::vector<uint8_t> NumHeld;   // devices that reported the action held (not pressed)
    std::vector<uint8_t> NumPressed;
    bool AnyHeld;
    bool AnyPressed;
    bool AnyReleased;
    std::vector<uint8_t> ControllerBindState;  // the action as its controller binds alone see it
    bool IsUsingDevice[NUM_INPUT_DEVICE_TYPES];
    int ControllerIndex;  // controller slot read by this player; -1 for none

    explicit InputPlayer(int id);

    // Sizes every per-action list; binds of dropped actions are destroyed.
    void SetNumActions(unsigned count);
    // Replaces every current bind by a clone of the defaults.
    void ResetBinds();
    // Appends clones of source's current binds of that kind to the defaults.
    void CopyDefaultBinds(InputPlayer& source, int type);
    // The default binds of every action together.
    size_t CountDefaultBinds() const;

    // ---- binds: the current list, then the defaults. Out-of-range action or
    // index numbers give -1, false or null and take no ownership.
    int AddBind(unsigned action, InputBind* bind);
    bool ReplaceBind(unsigned action, InputBind* bind, unsigned index);
    bool RemoveBind(unsigned action, unsigned index);
    InputBind* GetBind(unsigned action, unsigned index);
    int GetBindCount(unsigned action);
    void ClearBinds(unsigned action);
    int AddDefaultBind(unsigned action, InputBind* bind);
    bool ReplaceDefaultBind(unsigned action, InputBind* bind, unsigned index);
    bool RemoveDefaultBind(unsigned action, unsigned index);
    InputBind* GetDefaultBind(unsigned action, unsigned index);
    int GetDefaultBindCount(unsigned action);
    void ClearDefaultBinds(unsigned action);

    // Advances every action's states from the devices' latest samples.
    void Update();

    bool IsInputHeld(unsigned action);
    bool IsInputPressed(unsigned action);
    bool IsInputReleased(unsigned action);
    bool IsInputHeld(unsigned action, unsigned device);
    bool IsInputPressed(unsigned action, unsigned device);
    bool IsInputReleased(unsigned action, unsigned device);
    bool IsAnyInputHeld();
    bool IsAnyInputPressed();
    bool IsAnyInputReleased();
    bool IsAnyInputHeld(unsigned device);
    bool IsAnyInputPressed(unsigned device);
    bool IsAnyInputReleased(unsigned device);
    // The first controller bind's value, else 1 or 0 from the combined state.
    float GetAnalogActionInput(unsigned action);

    // An axis reading with the deadzone taken out, keeping its sign.
    static double ApplyDeadzone(double value, double deadzone);

private:
    void UpdateControllerBind(unsigned action);
    void ReportKeyboard(unsigned action, bool* held, bool* pressed);
    void ReportController(unsigned action, bool* held, bool* pressed);
    void CollectReports(unsigned device);
    void ReleaseUnreported(unsigned device);
};

#endif
