// One binding of an input action to a key, a controller button or an axis.
#ifndef QUERN_CORE_INPUT_INPUT_BIND_H
#define QUERN_CORE_INPUT_INPUT_BIND_H

#include "Prelude.h"

enum {
    InputBind_Keyboard,
    InputBind_ControllerButton,
    InputBind_ControllerAxis,

    NUM_INPUT_BIND_TYPES
};

class InputBind {
public:
    const uint8_t Type;

    virtual void Clear() = 0;
    virtual bool IsDefined() const = 0;
    // A new bind of the same class and fields, owned by the caller.
    virtual InputBind* Clone() const = 0;
    virtual ~InputBind() = default;

protected:
    explicit InputBind(uint8_t type) : Type(type) {}
    // Binds belong to the list that holds them; Clone makes the copies.
    InputBind(const InputBind&) = default;
    InputBind& operator=(const InputBind&) = delete;
};

class KeyboardBind : public InputBind {
public:
    int Key;
    uint16_t Modifiers;  // required modifier flags; 0 requires none

    KeyboardBind() : InputBind(InputBind_Keyboard) { Clear(); }
    void Clear() override;
    bool IsDefined() const override;
    InputBind* Clone() const override;

private:
    KeyboardBind(const KeyboardBind&) = default;
};

class ControllerButtonBind : public InputBind {
public:
    int Button;

    ControllerButtonBind() : InputBind(InputBind_ControllerButton) { Clear(); }
    void Clear() override;
    bool IsDefined() const override;
    InputBind* Clone() const override;

private:
    ControllerButtonBind(const ControllerButtonBind&) = default;
};

class ControllerAxisBind : public InputBind {
public:
    int Axis;
    double AxisDeadzone;
    double AxisDigitalThreshold;
    bool AxisNegative;  // reads the negative direction of the axis

    ControllerAxisBind() : InputBind(InputBind_ControllerAxis) { Clear(); }
    void Clear() override;
    bool IsDefined() const override;
    InputBind* Clone() const override;

private:
    ControllerAxisBind(const ControllerAxisBind&) = default;
};

#endif
