/*
 * Feeds input to the engine through SDL. VirtualController attaches an SDL virtual joystick as a
 * game controller, adds a mapping naming every button, opens it and keeps its instance id, which
 * DeviceIndex turns back into a device index; Detach closes and detaches it, and the destructor
 * calls Detach. SyntheticKeyboard writes SDL's key-state array directly or queues key events,
 * SyntheticMouse queues button events, and RunInputFrame runs the application's event pump and
 * then InputManager::Poll.
 */
#include "support/SyntheticInput.h"

#include <cstring>
#include <string>

#include "app/Application.h"
#include "core/input/InputManager.h"

namespace {

// SDL's automatic mapping of virtual controllers leaves out the touchpad
// button, so every pad gets a mapping that names all 21 buttons. SDL appends
// to the text, so it ends with a comma.
const char* const FullMapping =
    "a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,leftshoulder:b9,"
    "rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,misc1:b15,paddle1:b16,paddle2:b17,"
    "paddle3:b18,paddle4:b19,touchpad:b20,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,"
    "righttrigger:a5,";

void AddFullMapping(int device) {
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    // The mapping reads "<guid>,Virtual Pad,a:b0,...", the guid tying it to this device.
    std::string mapping = std::string(guid) + ",Virtual Pad," + FullMapping;
    SDL_GameControllerAddMapping(mapping.c_str());
}

}  // namespace

VirtualController::VirtualController(uint16_t vendor, uint16_t product, bool rumble) {
    SDL_VirtualJoystickDesc desc;
    // SDL_zero clears every field, so any callback not set here stays null.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "Virtual Pad";
    // userdata points back at this object so OnRumble can find it; the deleted copy keeps it from
    // being duplicated.
    desc.userdata = this;
    if (rumble)
        desc.Rumble = OnRumble;

    int device = SDL_JoystickAttachVirtualEx(&desc);
    // On failure joystick stays null, so IsAttached is false and Detach does nothing.
    if (device < 0)
        return;
    AddFullMapping(device);
    joystick = SDL_JoystickOpen(device);
    // instance stays -1 when the open fails.
    instance = joystick ? SDL_JoystickInstanceID(joystick) : -1;
}

VirtualController::~VirtualController() {
    Detach();
}

int VirtualController::DeviceIndex() const {
    if (!joystick)
        return -1;
    // Device indexes shift as devices come and go, so the index is searched for by instance id on
    // each call.
    for (int device = 0; device < SDL_NumJoysticks(); device++) {
        if (SDL_JoystickGetDeviceInstanceID(device) == instance)
            return device;
    }
    return -1;
}

void VirtualController::SetButton(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualController::SetAxis(SDL_GameControllerAxis axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick, axis, value);
}

void VirtualController::Tap(SDL_GameControllerButton button) {
    SetButton(button, true);
    // Pumping after each change lets SDL see the button down before it is released, so both events
    // are queued.
    SDL_PumpEvents();
    SetButton(button, false);
    SDL_PumpEvents();
}

void VirtualController::Detach() {
    if (!joystick)
        return;
    // The index is looked up before joystick is cleared, since DeviceIndex answers -1 once it is
    // null.
    int device = DeviceIndex();
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    if (device >= 0)
        SDL_JoystickDetachVirtual(device);
}

int VirtualController::OnRumble(void* userdata, Uint16 low, Uint16 high) {
    auto* pad = static_cast<VirtualController*>(userdata);
    pad->RumbleCalls++;
    // The frequencies are kept only when the answer is 0; a nonzero RumbleResult still counts the
    // call.
    if (pad->RumbleResult == 0) {
        pad->LowFrequency = low;
        pad->HighFrequency = high;
    }
    return pad->RumbleResult;
}

void RunInputFrame() {
    Application::PollEvents();
    InputManager::Poll();
}

void SyntheticKeyboard::SetScancode(int scancode, bool down) {
    // SDL hands out its own key-state array, the one its keyboard events
    // update; writing it is what a key event would do.
    Uint8* keys = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
    keys[scancode] = down ? SDL_PRESSED : SDL_RELEASED;
}

void SyntheticKeyboard::SetKey(int key, bool down) {
    SetScancode(InputManager::KeyToSDLScancode[key], down);
}

void SyntheticKeyboard::Clear() {
    int count = 0;
    Uint8* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    // count is the length SDL reports for its array, so every key is cleared.
    memset(keys, 0, (size_t)count);
    // Modifier state is kept apart from the key array and needs its own reset.
    SDL_SetModState(KMOD_NONE);
}

void SyntheticKeyboard::PushKey(int key, bool down, bool repeat) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = (SDL_Scancode)InputManager::KeyToSDLScancode[key];
    // The key code comes from the scancode through SDL's current keymap.
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    SDL_PushEvent(&event);
}

void SyntheticKeyboard::Tap(int key) {
    PushKey(key, true);
    // The down event is queued before the up event, so they arrive in that order.
    PushKey(key, false);
}

void SyntheticMouse::PushButton(int button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.button = (Uint8)button;
    // clicks of 1 marks a single click.
    event.button.clicks = 1;
    SDL_PushEvent(&event);
}

void SyntheticMouse::Tap(int button) {
    PushButton(button, true);
    // The press is queued before the release.
    PushButton(button, false);
}
