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
//
// They are a line of the Input class of their own.
#ifndef QUERN_STDLIB_INPUT_BIND_NATIVES_H
#define QUERN_STDLIB_INPUT_BIND_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList InputBindNativeList();

#endif
