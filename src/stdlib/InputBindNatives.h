// The bind natives of the Input class: read and change which keys,
// controller buttons and axes trigger each action of each player, in the
// current binds or in the defaults they are reset from.
//
// A bind reaches scripts as a bind map whose keys come in a fixed order:
//   keyboard           "key", "modifiers", "type" ("key")
//   controller button  "button", "type" ("controller_button")
//   controller axis    "axis", "axis_deadzone", "axis_digital_threshold",
//                      "axis_negative", "type" ("controller_axis")
// An id of -1 reads as null. A bind is described to the add and set natives
// by a plain integer id or by such a map; the kind comes from the bind-type
// argument, and keys of other kinds are skipped.
//
// The set natives take (player, action, bind type, description, optional
// bind index = 0): the bind at that index is replaced, or with a negative
// index the bind is appended and its index returned.
#ifndef QUERN_STDLIB_INPUT_BIND_NATIVES_H
#define QUERN_STDLIB_INPUT_BIND_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (player, action, optional bind index = 0): the bind map, or null when there is no such bind.
VMValue Input_GetActionBind(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_GetDefaultActionBind(int argCount, VMValue* args, uint32_t threadID);
// (player, action, bind type, description, optional bind index).
VMValue Input_SetActionBind(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_SetDefaultActionBind(int argCount, VMValue* args, uint32_t threadID);
// (player, action, bind type, description): the new bind's index.
VMValue Input_AddActionBind(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_AddDefaultActionBind(int argCount, VMValue* args, uint32_t threadID);
// (player, action, optional bind index): without an index every bind of the action goes.
VMValue Input_RemoveActionBind(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_RemoveDefaultActionBind(int argCount, VMValue* args, uint32_t threadID);
// (player, action): the bind maps in list order.
VMValue Input_GetBoundActionList(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_GetDefaultBoundActionList(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_GetBoundActionCount(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_GetDefaultBoundActionCount(int argCount, VMValue* args, uint32_t threadID);
// (player): every action name to the array of its bind maps; null without actions.
VMValue Input_GetBoundActionMap(int argCount, VMValue* args, uint32_t threadID);
VMValue Input_GetDefaultBoundActionMap(int argCount, VMValue* args, uint32_t threadID);
// (player): the current binds become copies of the defaults.
VMValue Input_ResetActionBindsToDefaults(int argCount, VMValue* args, uint32_t threadID);

#endif
