// The per-slot controller queries and rumble operations of InputManager.
#include "Prelude.h"

#include "core/input/Controller.h"
#include "core/input/InputManager.h"

namespace {

// The controller in a slot when it is connected, else null.
Controller* Connected(int index) {
    // Every query below except ControllerIsConnected goes through this helper. A slot that exists
    // but is disconnected therefore answers like a missing one: false, 0, Unknown or null.
    Controller* controller = InputManager::GetController(index);
    return controller && controller->Connected ? controller : nullptr;
}

}  // namespace

bool InputManager::ControllerIsConnected(int index) {
    Controller* controller = GetController(index);
    return controller && controller->Connected;
}

bool InputManager::ControllerIsXbox(int index) {
    Controller* controller = Connected(index);
    return controller && controller->IsXbox();
}

bool InputManager::ControllerIsPlayStation(int index) {
    Controller* controller = Connected(index);
    return controller && controller->IsPlayStation();
}

bool InputManager::ControllerIsJoyCon(int index) {
    Controller* controller = Connected(index);
    return controller && controller->IsJoyCon();
}

bool InputManager::ControllerHasShareButton(int index) {
    Controller* controller = Connected(index);
    return controller && controller->HasShareButton();
}

bool InputManager::ControllerHasMicrophoneButton(int index) {
    Controller* controller = Connected(index);
    return controller && controller->HasMicrophoneButton();
}

bool InputManager::ControllerHasPaddles(int index) {
    Controller* controller = Connected(index);
    return controller && controller->HasPaddles();
}

bool InputManager::ControllerIsButtonHeld(int index, int button) {
    Controller* controller = Connected(index);
    return controller && controller->IsButtonHeld(button);
}

bool InputManager::ControllerIsButtonPressed(int index, int button) {
    Controller* controller = Connected(index);
    return controller && controller->IsButtonPressed(button);
}

float InputManager::ControllerGetAxis(int index, int axis) {
    Controller* controller = Connected(index);
    return controller ? controller->GetAxis(axis) : 0.0f;
}

int InputManager::ControllerGetType(int index) {
    Controller* controller = Connected(index);
    // A missing or disconnected slot gives the same value as a connected controller that SDL could
    // not classify.
    return controller ? controller->Type : ControllerType_Unknown;
}

const char* InputManager::ControllerGetName(int index) {
    Controller* controller = Connected(index);
    // Null when no controller is connected, so callers must check before using the name.
    return controller ? controller->GetName() : nullptr;
}

void InputManager::ControllerSetPlayerIndex(int index, int player) {
    Controller* controller = Connected(index);
    if (controller)
        controller->SetPlayerIndex(player);
}

// ---- rumble -------------------------------------------------------------------------

bool InputManager::ControllerHasRumble(int index) {
    Controller* controller = Connected(index);
    // True only when SDL reported rumble support at the time the controller was opened.
    return controller && controller->Rumble;
}

bool InputManager::ControllerIsRumbleActive(int index) {
    Controller* controller = Connected(index);
    // Pausing does not clear Active, so a paused rumble reports both active and paused.
    return controller && controller->Rumble && controller->Rumble->Active;
}

bool InputManager::ControllerIsRumblePaused(int index) {
    Controller* controller = Connected(index);
    return controller && controller->Rumble && controller->Rumble->Paused;
}

bool InputManager::ControllerRumble(int index, float large, float small, int duration) {
    Controller* controller = Connected(index);
    // False for a missing slot, for a controller without rumble, or when SDL refuses; StartRumble
    // limits the strengths to 0..1.
    return controller && controller->StartRumble(large, small, duration);
}

bool InputManager::ControllerRumble(int index, float strength, int duration) {
    // Both motors get the same strength and duration.
    return ControllerRumble(index, strength, strength, duration);
}

void InputManager::ControllerStopRumble(int index) {
    Controller* controller = Connected(index);
    if (controller)
        controller->StopRumble();
}

void InputManager::ControllerSetRumblePaused(int index, bool paused) {
    Controller* controller = Connected(index);
    // Does nothing unless a rumble is active; pausing keeps the remaining time for resuming.
    if (controller)
        controller->SetRumblePaused(paused);
}

bool InputManager::ControllerSetLargeMotorFrequency(int index, float value) {
    Controller* controller = Connected(index);
    // The other motor keeps its stored strength, and the rumble becomes active with its end time
    // unchanged.
    return controller && controller->SetLargeMotorFrequency(value);
}

bool InputManager::ControllerSetSmallMotorFrequency(int index, float value) {
    Controller* controller = Connected(index);
    return controller && controller->SetSmallMotorFrequency(value);
}
