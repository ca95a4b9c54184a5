// The Controller and Touch classes: game controllers by slot index, apart
// from the action system, and touch points by index.
//
// Every controller native but GetCount and IsConnected reports "No
// controllers are connected." when no slot exists, then checks the index
// against the slots; a slot whose controller went away answers 0. The touch
// natives make no checks and answer 0 outside points 0-7 and on systems
// without touch.
#ifndef QUERN_STDLIB_CONTROLLER_NATIVES_H
#define QUERN_STDLIB_CONTROLLER_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (index): only a negative index is an error; one past the slots answers 0.
VMValue Controller_IsConnected(int argCount, VMValue* args, uint32_t threadID);
// (index, axis): the raw value over 32767.
VMValue Controller_GetAxis(int argCount, VMValue* args, uint32_t threadID);
VMValue Controller_GetType(int argCount, VMValue* args, uint32_t threadID);
VMValue Controller_GetName(int argCount, VMValue* args, uint32_t threadID);
// (index, player number): the controller's own player light.
VMValue Controller_SetPlayerIndex(int argCount, VMValue* args, uint32_t threadID);
// (index, strength, ms) or (index, large, small, ms); 0 ms runs until stopped.
VMValue Controller_Rumble(int argCount, VMValue* args, uint32_t threadID);
VMValue Controller_StopRumble(int argCount, VMValue* args, uint32_t threadID);
VMValue Controller_SetRumblePaused(int argCount, VMValue* args, uint32_t threadID);
// (index, strength 0.0-1.0).
VMValue Controller_SetLargeMotorFrequency(int argCount, VMValue* args, uint32_t threadID);
VMValue Controller_SetSmallMotorFrequency(int argCount, VMValue* args, uint32_t threadID);

NativeList ControllerNativeList();
NativeList TouchNativeList();

#endif
