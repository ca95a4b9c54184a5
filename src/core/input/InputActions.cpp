// The registered input actions and the input players of InputManager.
#include "Prelude.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "core/input/InputManager.h"

namespace {

// Action ids by name, so that registering many actions takes linear time.
// Names are unique among the actions, so an entry is right whenever the
// action it names still carries that name; one left over from before the
// actions were cleared is simply overwritten.
std::unordered_map<std::string, int> s_ActionIndex;

// A player number past the end, including a negative int turned unsigned, gives null, so each
// wrapper below returns its empty result instead of indexing.
InputPlayer* GetPlayer(unsigned player) {
    if (player >= InputManager::Players.size())
        return nullptr;
    return &InputManager::Players[player];
}

}  // namespace

// ---- actions ---------------------------------------------------------------------

int InputManager::RegisterAction(const char* name) {
    // A null name counts as empty. Empty names never enter s_ActionIndex, so each such
    // registration adds a new unnamed action.
    if (!name)
        name = "";
    // Registering a name that is already present returns its id without adding a duplicate.
    int existing = GetActionID(name);
    if (existing != -1)
        return existing;

    // Ids are positions in Actions, so a new id equals the count before the push.
    unsigned id = (unsigned)Actions.size();
    Actions.push_back(InputAction{id, name});
    if (name[0])
        s_ActionIndex[name] = (int)id;
    // Every existing player is resized to the new count, so each one has state for the new id
    // before it is returned.
    for (InputPlayer& player : Players)
        player.SetNumActions((unsigned)Actions.size());
    return (int)id;
}

int InputManager::GetActionID(const char* name) {
    if (!name || !name[0])
        return -1;
    auto found = s_ActionIndex.find(name);
    if (found == s_ActionIndex.end())
        return -1;
    size_t id = (size_t)found->second;
    // The entry is checked against Actions: after the actions are cleared and three are
    // registered, a leftover entry pointing at id 5 gives -1 rather than an index past the end.
    return id < Actions.size() && Actions[id].Name == name ? (int)id : -1;
}

// ---- players ---------------------------------------------------------------------

int InputManager::AddPlayer() {
    int id = (int)Players.size();
    // The new player's id is its index, and it gets slots for every action already registered.
    Players.emplace_back(id);
    Players.back().SetNumActions((unsigned)Actions.size());
    return id;
}

int InputManager::GetPlayerCount() {
    return (int)Players.size();
}

void InputManager::SetPlayerControllerIndex(unsigned player, int index) {
    InputPlayer* found = GetPlayer(player);
    // Any negative index is stored as -1, the value GetPlayerControllerIndex also gives for an
    // unknown player.
    if (found)
        found->ControllerIndex = index < 0 ? -1 : index;
}

int InputManager::GetPlayerControllerIndex(unsigned player) {
    InputPlayer* found = GetPlayer(player);
    return found ? found->ControllerIndex : -1;
}

// ---- action states ---------------------------------------------------------------

bool InputManager::IsActionHeld(unsigned player, unsigned action) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsInputHeld(action);
}

bool InputManager::IsActionPressed(unsigned player, unsigned action) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsInputPressed(action);
}

bool InputManager::IsActionReleased(unsigned player, unsigned action) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsInputReleased(action);
}

bool InputManager::IsActionHeld(unsigned player, unsigned action, unsigned device) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsInputHeld(action, device);
}

bool InputManager::IsActionPressed(unsigned player, unsigned action, unsigned device) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsInputPressed(action, device);
}

bool InputManager::IsActionReleased(unsigned player, unsigned action, unsigned device) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsInputReleased(action, device);
}

bool InputManager::IsAnyActionHeld(unsigned player) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsAnyInputHeld();
}

bool InputManager::IsAnyActionPressed(unsigned player) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsAnyInputPressed();
}

bool InputManager::IsAnyActionReleased(unsigned player) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsAnyInputReleased();
}

bool InputManager::IsAnyActionHeld(unsigned player, unsigned device) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsAnyInputHeld(device);
}

bool InputManager::IsAnyActionPressed(unsigned player, unsigned device) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsAnyInputPressed(device);
}

bool InputManager::IsAnyActionReleased(unsigned player, unsigned device) {
    InputPlayer* found = GetPlayer(player);
    return found && found->IsAnyInputReleased(device);
}

bool InputManager::IsPlayerUsingDevice(unsigned player, unsigned device) {
    InputPlayer* found = GetPlayer(player);
    // device is checked against NUM_INPUT_DEVICE_TYPES before it indexes IsUsingDevice.
    return found && device < NUM_INPUT_DEVICE_TYPES && found->IsUsingDevice[device];
}

float InputManager::GetAnalogActionInput(unsigned player, unsigned action) {
    InputPlayer* found = GetPlayer(player);
    return found ? found->GetAnalogActionInput(action) : 0.0f;
}

// ---- binds -----------------------------------------------------------------------

InputBind* InputManager::GetPlayerInputBind(unsigned player, unsigned action, unsigned index, bool isDefault) {
    InputPlayer* found = GetPlayer(player);
    if (!found)
        return nullptr;
    // isDefault chooses between the player's default binds and its current binds; every bind
    // wrapper here routes the same way.
    return isDefault ? found->GetDefaultBind(action, index) : found->GetBind(action, index);
}

bool InputManager::SetPlayerInputBind(unsigned player, unsigned action, InputBind* bind, unsigned index,
                                      bool isDefault) {
    InputPlayer* found = GetPlayer(player);
    if (!found)
        return false;
    // False for an unknown player; otherwise the player's own result is passed through.
    return isDefault ? found->ReplaceDefaultBind(action, bind, index) : found->ReplaceBind(action, bind, index);
}

int InputManager::AddPlayerInputBind(unsigned player, unsigned action, InputBind* bind, bool isDefault) {
    InputPlayer* found = GetPlayer(player);
    if (!found)
        return -1;
    // -1 for an unknown player; otherwise the player's result is passed through.
    return isDefault ? found->AddDefaultBind(action, bind) : found->AddBind(action, bind);
}

bool InputManager::RemovePlayerInputBind(unsigned player, unsigned action, unsigned index, bool isDefault) {
    InputPlayer* found = GetPlayer(player);
    if (!found)
        return false;
    return isDefault ? found->RemoveDefaultBind(action, index) : found->RemoveBind(action, index);
}

int InputManager::GetPlayerInputBindCount(unsigned player, unsigned action, bool isDefault) {
    InputPlayer* found = GetPlayer(player);
    if (!found)
        return 0;
    // An unknown player reports 0 binds.
    return isDefault ? found->GetDefaultBindCount(action) : found->GetBindCount(action);
}

void InputManager::ClearPlayerBinds(unsigned player, unsigned action, bool isDefault) {
    InputPlayer* found = GetPlayer(player);
    if (!found)
        return;
    if (isDefault)
        found->ClearDefaultBinds(action);
    else
        found->ClearBinds(action);
}

void InputManager::ResetPlayerBinds(unsigned player) {
    InputPlayer* found = GetPlayer(player);
    if (found)
        found->ResetBinds();
}
