// Input for tests through SDL's own state: game controllers attached as SDL
// virtual joysticks with made-up vendor and product ids, keys written into
// the key-state array that SDL's keyboard events update, and key and mouse
// button events queued as SDL queues them.
#ifndef QUERN_TESTS_SYNTHETIC_INPUT_H
#define QUERN_TESTS_SYNTHETIC_INPUT_H

#include <cstdint>

#include <SDL2/SDL.h>

class VirtualController {
public:
    // Attaches a game controller with all 21 SDL buttons and 6 axes; without
    // rumble, SDL reports no rumble support for it.
    explicit VirtualController(uint16_t vendor = 0x1209, uint16_t product = 0x0a01, bool rumble = true);
    ~VirtualController();
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    bool IsAttached() const { return joystick != nullptr; }
    // Its current SDL device index, -1 once detached.
    int DeviceIndex() const;
    SDL_JoystickID InstanceID() const { return instance; }

    // Values reach SDL's controller state at the next event pump.
    void SetButton(SDL_GameControllerButton button, bool down);
    void SetAxis(SDL_GameControllerAxis axis, int16_t value);
    // A button pressed and let go between two polls: its down and up events
    // are queued (an event pump each), and it ends up as it was, up.
    void Tap(SDL_GameControllerButton button);
    void Detach();

    // What SDL last asked the motors for, and what the device answers.
    int RumbleCalls = 0;
    uint16_t LowFrequency = 0;
    uint16_t HighFrequency = 0;
    int RumbleResult = 0;

private:
    static int OnRumble(void* userdata, Uint16 low, Uint16 high);

    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instance = -1;
};

// One pass of the engine's input path: the application's event pump (which
// updates SDL's joysticks and forwards controllers added and removed), then
// InputManager::Poll.
void RunInputFrame();

namespace SyntheticKeyboard {
// Sets a key of SDL's keyboard state by SDL scancode.
void SetScancode(int scancode, bool down);
// Sets a key by engine key id.
void SetKey(int key, bool down);
// Releases every key and modifier.
void Clear();
// Queues the SDL key event that a key going down or up sends (a repeat is
// the event of a key held long enough), leaving the key state as it is;
// SetKey and PushKey together are what the video driver does.
void PushKey(int key, bool down, bool repeat = false);
// A key pressed and let go between two polls: its two events, and no
// change of the key state.
void Tap(int key);
}  // namespace SyntheticKeyboard

namespace SyntheticMouse {
// Queues the SDL event of a mouse button (SDL's number: 1 left, 2 middle,
// 3 right, ...) going down or up; SDL's button state stays as it is.
void PushButton(int button, bool down);
// A button pressed and let go between two polls: its two events.
void Tap(int button);
}  // namespace SyntheticMouse

#endif
