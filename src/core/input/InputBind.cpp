/*
 * Implements the three bind kinds. Clear puts a bind into its undefined state, IsDefined tests for
 * the -1 marker that Clear leaves in the key, button or axis field, and Clone copies the whole
 * bind through the private copy constructor.
 */
#include "Prelude.h"

#include "core/input/InputBind.h"

void KeyboardBind::Clear() {
    Key = -1;
    Modifiers = 0;
}

bool KeyboardBind::IsDefined() const {
    return Key != -1;
}

InputBind* KeyboardBind::Clone() const {
    return new KeyboardBind(*this);
}

void ControllerButtonBind::Clear() {
    Button = -1;
}

bool ControllerButtonBind::IsDefined() const {
    return Button != -1;
}

InputBind* ControllerButtonBind::Clone() const {
    return new ControllerButtonBind(*this);
}

void ControllerAxisBind::Clear() {
    Axis = -1;
    AxisDeadzone = 0.0;
    AxisDigitalThreshold = 0.5;
    AxisNegative = false;
}

bool ControllerAxisBind::IsDefined() const {
    return Axis != -1;
}

InputBind* ControllerAxisBind::Clone() const {
    return new ControllerAxisBind(*this);
}
