// The Input class: keyboard, mouse, the names of keys, controller buttons
// and axes, the input players with their controllers, and the state of the
// named input actions. The natives that read and change action binds are
// in InputBindNatives.
//
// Answers come from the state InputManager::Poll took for this update;
// only the mouse position is asked of the system at the call. Key, button
// and axis ids are compared unsigned, so negative ids are out of range.
#ifndef QUERN_STDLIB_INPUT_NATIVES_H
#define QUERN_STDLIB_INPUT_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// ---- shared with the bind natives ------------------------------------------------------------
namespace InputArguments {
// Whether the player exists; reports "Player index %d out of range. (%d - %d)" if not.
bool CheckPlayer(int player, uint32_t threadID);
// The id of the action named, or -1 after reporting "Invalid input action \"%s\"!".
int CheckAction(int action, const char* name, uint32_t threadID);
// The id of the action named; -1 for a missing or unknown name.
int FindAction(const char* name);
// Whether the id is below count; reports the family's range message with 0 and count - 1 if not.
bool CheckRange(int value, int count, const char* format, uint32_t threadID);
}  // namespace InputArguments

// ---- players and actions ------------------------------------------------------------------------
// (): the action names in id order; null when there are none.
VMValue Input_GetActionList(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_ActionExists(int argCount, VMValue* args, uint32_t threadID);
// (player, action): the first answering controller bind's value, else 1.0 or 0.0.
VMValue Input_GetAnalogActionInput(int argCount, VMValue* args, uint32_t threadID);
// (player, device).
VMValue Input_IsPlayerUsingDevice(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_GetPlayerControllerIndex(int argCount, VMValue* args, uint32_t threadID);
// (player, controller index or null): null and negative indexes store -1.
VMValue Input_SetPlayerControllerIndex(int argCount, VMValue* args, uint32_t threadID);

// The natives of the class but the binds, in registration order.
NativeList InputNativeList();

#endif
