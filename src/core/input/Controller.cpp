/*
 * Wraps one SDL game controller. Open takes the SDL handle, maps its type, allocates zeroed button
 * and axis arrays, and creates a rumble record only when the device supports rumble. Update, run
 * once per input tick, turns SDL's live readings plus taps noted by NoteButtonDown into held,
 * pressed and scaled axis values. The rumble methods keep motor strengths and timing in
 * RumbleState, so pausing and resuming can restore them. FreeState releases resources and
 * ClearFields returns the object to its closed state.
 */
#include "Prelude.h"

#include "core/input/Controller.h"

#include <cmath>

#include "core/Memory.h"

// The last entry also reads SDL_CONTROLLER_BUTTON_MISC1, so all three engine buttons that map to
// it are held and pressed together.
const SDL_GameControllerButton Controller::ButtonEnums[NUM_CONTROLLER_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    // SDL reports the share and microphone buttons as its one extra button.
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_MISC1,
};

const SDL_GameControllerAxis Controller::AxisEnums[NUM_CONTROLLER_AXES] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

namespace {

// Scales SDL's signed 16-bit reading to about -1..1; the most negative reading, -32768, gives
// about -1.00003.
const float AxisScale = 1.0f / 32767.0f;

float LimitStrength(float strength) {
    // The test is written negated because NaN fails every comparison, so NaN lands here with zero
    // and negatives.
    if (!(strength > 0.0f))  // negative or not a number
        return 0.0f;
    return strength > 1.0f ? 1.0f : strength;
}

// 0.5 gives 32767.5, truncated to 32767; 1.0 gives the full 65535.
Uint16 MotorValue(float strength) {
    return (Uint16)(LimitStrength(strength) * 65535.0f);
}

bool IsButton(int button) {
    return button >= 0 && button < NUM_CONTROLLER_BUTTONS;
}

}  // namespace

// ---- opening and closing ----------------------------------------------------

Controller::Controller(int device) {
    // Fields are cleared first because Open reads Connected, and a failed open then leaves a
    // closed, null-filled object that the destructor can free.
    ClearFields();
    Open(device);
}

Controller::~Controller() {
    FreeState();
}

void Controller::ClearFields() {
    Type = ControllerType_Unknown;
    Connected = false;
    ButtonsPressed = nullptr;
    ButtonsHeld = nullptr;
    AxisValues = nullptr;
    Rumble = nullptr;
    Device = nullptr;
    Joystick = nullptr;
    InstanceID = -1;
    ButtonsWentDown = 0;
}

bool Controller::Open(int device) {
    if (Connected)
        Close();
    // On failure nothing is assigned, so the object stays in the cleared state.
    SDL_GameController* handle = SDL_GameControllerOpen(device);
    if (!handle)
        return false;

    Device = handle;
    Type = TypeFromSDL(SDL_GameControllerGetType(handle));
    Joystick = SDL_GameControllerGetJoystick(handle);
    InstanceID = SDL_JoystickInstanceID(Joystick);
    Connected = true;
    // Without this record every rumble method returns early or gives false.
    if (SDL_GameControllerHasRumble(handle)) {
        Rumble = new RumbleState();
        Rumble->Device = handle;
    }
    // The arrays start zeroed, so a button already down when the controller opens counts as
    // pressed in the first Update.
    ButtonsPressed = (uint8_t*)Memory::Calloc(NUM_CONTROLLER_BUTTONS, sizeof(uint8_t));
    ButtonsHeld = (uint8_t*)Memory::Calloc(NUM_CONTROLLER_BUTTONS, sizeof(uint8_t));
    AxisValues = (float*)Memory::Calloc(NUM_CONTROLLER_AXES, sizeof(float));
    return true;
}

void Controller::FreeState() {
    // The motors are stopped before the handle is closed below, while Device is still open.
    if (Rumble) {
        *Rumble = RumbleState();
        SDL_GameControllerRumble(Device, 0, 0, 0);
        delete Rumble;
    }
    // The pointers are left as they were; Close follows with ClearFields so that a later Open or
    // the destructor does not free them again.
    Memory::Free(ButtonsPressed);
    Memory::Free(ButtonsHeld);
    Memory::Free(AxisValues);
    if (Device)
        SDL_GameControllerClose(Device);
}

void Controller::Close() {
    FreeState();
    ClearFields();
}

// Unknown stays Unknown, but virtual controllers and any unlisted SDL type fall back to Xbox 360,
// so IsXbox reports true for them.
int Controller::TypeFromSDL(SDL_GameControllerType type) {
    switch (type) {
    case SDL_CONTROLLER_TYPE_UNKNOWN: return ControllerType_Unknown;
    case SDL_CONTROLLER_TYPE_XBOX360: return ControllerType_Xbox360;
    case SDL_CONTROLLER_TYPE_XBOXONE: return ControllerType_XboxOne;
    case SDL_CONTROLLER_TYPE_PS3: return ControllerType_PS3;
    case SDL_CONTROLLER_TYPE_PS4: return ControllerType_PS4;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return ControllerType_SwitchPro;
    case SDL_CONTROLLER_TYPE_VIRTUAL: return ControllerType_Xbox360;
    case SDL_CONTROLLER_TYPE_PS5: return ControllerType_PS5;
    case SDL_CONTROLLER_TYPE_AMAZON_LUNA: return ControllerType_AmazonLuna;
    case SDL_CONTROLLER_TYPE_GOOGLE_STADIA: return ControllerType_Stadia;
    case SDL_CONTROLLER_TYPE_NVIDIA_SHIELD: return ControllerType_NvidiaShield;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT: return ControllerType_SwitchJoyConLeft;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT: return ControllerType_SwitchJoyConRight;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return ControllerType_SwitchJoyConPair;
    default: return ControllerType_Xbox360;
    }
}

// ---- sampling -----------------------------------------------------------------

void Controller::Update() {
    // The difference is taken as signed so that wrapping of SDL_GetTicks is handled: an ExpireTime
    // of 5 against ticks of 0xFFFFFFF0 gives +21, not expired. A paused rumble, or one with no
    // end, is never stopped here.
    if (Rumble && Rumble->Active && Rumble->ExpireTime != 0 && !Rumble->Paused &&
        (int32_t)(Rumble->ExpireTime - SDL_GetTicks()) <= 0)
        StopRumble();

    // The tap mask is copied and cleared before sampling, so each tap is counted in exactly one
    // update.
    uint32_t wentDown = ButtonsWentDown;
    ButtonsWentDown = 0;
    for (int button = 0; button < NUM_CONTROLLER_BUTTONS; button++) {
        SDL_GameControllerButton sdlButton = ButtonEnums[button];
        bool tapped = (wentDown >> sdlButton) & 1;
        bool down = tapped || SDL_GameControllerGetButton(Device, sdlButton) != 0;
        // A button is pressed when it goes down after being up, or when a tap arrived even though
        // it was held both times, as when it is released and pushed again between two updates.
        ButtonsPressed[button] = down && (!ButtonsHeld[button] || tapped);
        ButtonsHeld[button] = down;
    }
    for (int axis = 0; axis < NUM_CONTROLLER_AXES; axis++)
        AxisValues[axis] = (float)SDL_GameControllerGetAxis(Device, AxisEnums[axis]) * AxisScale;
}

void Controller::NoteButtonDown(int sdlButton) {
    // SDL buttons numbered 32 or more do not fit the mask, so their taps are seen only if the
    // button is still down at the next update.
    if (sdlButton >= 0 && sdlButton < 32)
        ButtonsWentDown |= 1u << sdlButton;
}

const char* Controller::GetName() {
    return SDL_GameControllerName(Device);
}

void Controller::SetPlayerIndex(int index) {
    SDL_GameControllerSetPlayerIndex(Device, index);
}

bool Controller::IsButtonHeld(int button) {
    return IsButton(button) && ButtonsHeld && ButtonsHeld[button];
}

bool Controller::IsButtonPressed(int button) {
    return IsButton(button) && ButtonsPressed && ButtonsPressed[button];
}

float Controller::GetAxis(int axis) {
    if (axis < 0 || axis >= NUM_CONTROLLER_AXES || !AxisValues)
        return 0.0f;
    return AxisValues[axis];
}

// ---- kinds --------------------------------------------------------------------

bool Controller::IsXbox() {
    // These range tests count every ControllerType_* value that lies between the two named ends.
    return Type >= ControllerType_Xbox360 && Type <= ControllerType_XboxElite;
}

bool Controller::IsPlayStation() {
    return Type >= ControllerType_PS3 && Type <= ControllerType_PS5;
}

bool Controller::IsJoyCon() {
    return Type == ControllerType_SwitchJoyConLeft || Type == ControllerType_SwitchJoyConRight;
}

bool Controller::HasShareButton() {
    return Type == ControllerType_XboxSeriesXS || Type == ControllerType_SwitchJoyConLeft ||
           Type == ControllerType_SwitchPro;
}

bool Controller::HasMicrophoneButton() {
    return Type == ControllerType_PS5 || Type == ControllerType_AmazonLuna;
}

bool Controller::HasPaddles() {
    return Type == ControllerType_XboxElite;
}

// ---- rumble -------------------------------------------------------------------
// SDL is always asked to run the motors without end; the engine ends timed
// rumbles in Update, which lets a pause keep the time that was left.

bool Controller::SendRumble(float large, float small) {
    // A duration of 0 asks SDL to rumble without end; a return of -1 from SDL means failure.
    return SDL_GameControllerRumble(Device, MotorValue(large), MotorValue(small), 0) != -1;
}

bool Controller::StartRumble(float large, float small, int duration) {
    if (!Rumble)
        return false;
    large = LimitStrength(large);
    small = LimitStrength(small);
    if (!SendRumble(large, small))
        return false;
    Rumble->Active = true;
    Rumble->LargeMotorFrequency = large;
    Rumble->SmallMotorFrequency = small;
    // The sum may wrap, which the signed test in Update allows for; a negative duration such as
    // -100 adds to ticks - 100, so the rumble ends at the next Update.
    Rumble->ExpireTime = duration != 0 ? SDL_GetTicks() + (uint32_t)duration : 0;
    return true;
}

void Controller::StopRumble() {
    if (!Rumble)
        return;
    Rumble->Active = false;
    Rumble->LargeMotorFrequency = 0.0f;
    Rumble->SmallMotorFrequency = 0.0f;
    Rumble->ExpireTime = 0;
    Rumble->RemainingTime = 0;
    SDL_GameControllerRumble(Device, 0, 0, 0);
}

void Controller::SetRumblePaused(bool paused) {
    // Repeating the current state, or pausing with no active rumble, does nothing.
    if (!Rumble || !Rumble->Active || Rumble->Paused == paused)
        return;
    Rumble->Paused = paused;
    if (paused) {
        SDL_GameControllerRumble(Device, 0, 0, 0);
        if (Rumble->ExpireTime != 0) {
            // A rumble paused after its end but before the update that ends
            // it keeps a moment, not the 49 days of a wrapped difference.
            int32_t left = (int32_t)(Rumble->ExpireTime - SDL_GetTicks());
            Rumble->RemainingTime = left > 0 ? (uint32_t)left : 1;
            Rumble->ExpireTime = 0;
        }
    }
    else {
        // Resuming resends the stored strengths and restarts the clock from the kept time; an
        // untimed rumble has RemainingTime 0 and stays untimed.
        SendRumble(Rumble->LargeMotorFrequency, Rumble->SmallMotorFrequency);
        if (Rumble->RemainingTime != 0)
            Rumble->ExpireTime = SDL_GetTicks() + Rumble->RemainingTime;
    }
}

bool Controller::SetLargeMotorFrequency(float value) {
    if (!Rumble)
        return false;
    value = LimitStrength(value);
    // Changing one motor resends both, keeping the other's stored strength; the end time is left
    // as it was.
    if (!SendRumble(value, Rumble->SmallMotorFrequency))
        return false;
    Rumble->Active = true;
    Rumble->LargeMotorFrequency = value;
    return true;
}

bool Controller::SetSmallMotorFrequency(float value) {
    if (!Rumble)
        return false;
    value = LimitStrength(value);
    if (!SendRumble(Rumble->LargeMotorFrequency, value))
        return false;
    Rumble->Active = true;
    Rumble->SmallMotorFrequency = value;
    return true;
}
