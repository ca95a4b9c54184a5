/*
 * Samples the keyboard, modifiers, mouse buttons and game controllers once per Poll, and keeps all
 * of it in one InputState whose members the public statics refer to. Snapshots alone miss taps, so
 * an SDL event watch notes each key, mouse button or controller button that goes down as SDL
 * queues it, and the next Poll merges those notes into the state. Init must come before Poll: it
 * registers the watch, builds the name tables, opens the controllers and allocates the touch
 * records. Controller slots are reused after an unplug, so a slot's index stays stable.
 */
#include "Prelude.h"

#include "core/input/InputManager.h"

#include <cstring>
#include <vector>

#include <SDL2/SDL.h>

#include "core/Log.h"
#include "core/Memory.h"
#include "core/input/Controller.h"

namespace {

// Everything the input manager keeps but its name tables, in one place: the
// initialisers are a fresh process's values. The public names are
// references into it.
struct InputState {
    uint8_t KeyboardState[NUM_KEYBOARD_STATES] = {};
    uint8_t KeyboardStateLast[NUM_KEYBOARD_STATES] = {};
    uint8_t KeyboardWentDown[NUM_KEYBOARD_STATES] = {};
    uint16_t KeymodState = 0;
    int MouseDown = 0;
    int MousePressed = 0;
    int MouseReleased = 0;
    TouchState* TouchStates = nullptr;
    std::vector<Controller*> Controllers;
    int NumControllers = 0;
    std::vector<InputAction> Actions;
    std::vector<InputPlayer> Players;
    // Keys and mouse buttons that went down since the last poll (see
    // WatchInputEvents).
    uint8_t WentDown[NUM_KEYBOARD_STATES] = {};
    // Mouse button bits SDL reported going down since the last UpdateMouseButtons; that call ORs
    // them into its mask and then clears them.
    int MouseWentDown = 0;
};

// ResetState assigns a fresh InputState here, which restores every initialiser while the public
// references below stay bound to the same members.
InputState s_Input;

}  // namespace

// Defined after s_Input in the same file, so these are bound after it is constructed.
uint8_t (&InputManager::KeyboardState)[NUM_KEYBOARD_STATES] = s_Input.KeyboardState;
uint8_t (&InputManager::KeyboardStateLast)[NUM_KEYBOARD_STATES] = s_Input.KeyboardStateLast;
uint8_t (&InputManager::KeyboardWentDown)[NUM_KEYBOARD_STATES] = s_Input.KeyboardWentDown;
uint16_t& InputManager::KeymodState = s_Input.KeymodState;
int& InputManager::MouseDown = s_Input.MouseDown;
int& InputManager::MousePressed = s_Input.MousePressed;
int& InputManager::MouseReleased = s_Input.MouseReleased;
TouchState*& InputManager::TouchStates = s_Input.TouchStates;
std::vector<Controller*>& InputManager::Controllers = s_Input.Controllers;
int& InputManager::NumControllers = s_Input.NumControllers;
std::vector<InputAction>& InputManager::Actions = s_Input.Actions;
std::vector<InputPlayer>& InputManager::Players = s_Input.Players;

namespace {

struct ModifierFlags {
    int Mod;  // SDL_Keymod bit
    uint16_t Flags;
};

// A sided key sets its sided flag and the plain one. GUI, mode and scroll
// lock have no engine flag.
const ModifierFlags ModifierTable[] = {
    {KMOD_LSHIFT, KeyMod_SHIFT | KeyMod_LSHIFT}, {KMOD_RSHIFT, KeyMod_SHIFT | KeyMod_RSHIFT},
    {KMOD_LCTRL, KeyMod_CTRL | KeyMod_LCTRL},    {KMOD_RCTRL, KeyMod_CTRL | KeyMod_RCTRL},
    {KMOD_LALT, KeyMod_ALT | KeyMod_LALT},       {KMOD_RALT, KeyMod_ALT | KeyMod_RALT},
    {KMOD_NUM, KeyMod_NUMLOCK},                  {KMOD_CAPS, KeyMod_CAPSLOCK},
};

// Left shift alone gives SHIFT | LSHIFT; both shifts give SHIFT | LSHIFT | RSHIFT, so a check for
// plain SHIFT passes with either one.
uint16_t TranslateKeymods(SDL_Keymod state) {
    uint16_t flags = 0;
    for (const ModifierFlags& modifier : ModifierTable) {
        if (state & modifier.Mod)
            flags |= modifier.Flags;
    }
    return flags;
}

bool IsKey(int key) {
    return key >= 0 && key < NUM_KEYBOARD_KEYS;
}

// The key must already have passed IsKey, since it indexes KeyToSDLScancode.
bool KeyState(const uint8_t* states, int key) {
    return states[InputManager::KeyToSDLScancode[key]] != 0;
}

// Null before Init and after Dispose, when no records exist.
const TouchState* GetTouch(int i) {
    if (!InputManager::TouchStates || i < 0 || i >= NUM_TOUCH_STATES)
        return nullptr;
    return &InputManager::TouchStates[i];
}

// ---- keys and buttons that went down between polls ----
//
// SDL's key, mouse and controller states are snapshots: a key or button
// pressed and let go again between two polls never shows in them, and a
// quick tap would be lost. The events that SDL queues in between are
// watched as they are queued (on the thread that pumps SDL's events, the
// main thread), and every key or button that went down counts as down, and
// pressed, at the next poll.
void NoteKeyDown(const SDL_KeyboardEvent& key) {
    int scancode = (int)key.keysym.scancode;
    // Auto-repeats are skipped; otherwise a held key would be pressed again at every poll that
    // followed a repeat.
    if (!key.repeat && scancode >= 0 && scancode < NUM_KEYBOARD_STATES)
        s_Input.WentDown[scancode] = 1;
}

// SDL numbers the buttons from 1; its state mask has bit n - 1 for button n,
// and the engine keeps bits 0..7.
void NoteMouseButtonDown(const SDL_MouseButtonEvent& button) {
    // SDL's button 3 sets bit 2 (value 4); buttons above 8 are dropped.
    if (button.button >= 1 && button.button <= 8)
        s_Input.MouseWentDown |= 1 << (button.button - 1);
}

void NoteControllerButtonDown(const SDL_ControllerButtonEvent& button) {
    // Closed slots are skipped, so a stale instance id never matches.
    for (Controller* controller : s_Input.Controllers) {
        if (controller->Connected && controller->InstanceID == button.which)
            controller->NoteButtonDown(button.button);
    }
}

int WatchInputEvents(void*, SDL_Event* event) {
    switch (event->type) {
    case SDL_KEYDOWN:
        NoteKeyDown(event->key);
        break;
    case SDL_MOUSEBUTTONDOWN:
        NoteMouseButtonDown(event->button);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        NoteControllerButtonDown(event->cbutton);
        break;
    }
    return 0;
}

// The order matters: the last state is saved before the new snapshot, and the went-down notes are
// handed over and cleared together, so each note counts at exactly one Poll. A tap between polls
// gives state 1 and last 0 (pressed), then state 0 and last 1 at the next Poll (released).
void ReadKeyboard() {
    memcpy(InputManager::KeyboardStateLast, InputManager::KeyboardState, sizeof InputManager::KeyboardState);
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // SDL may report more scancodes than the engine keeps.
    if (count > NUM_KEYBOARD_STATES)
        count = NUM_KEYBOARD_STATES;
    // Cleared first so scancodes beyond SDL's count read as up.
    memset(InputManager::KeyboardState, 0, sizeof InputManager::KeyboardState);
    if (keys && count > 0)
        memcpy(InputManager::KeyboardState, keys, (size_t)count);
    memcpy(InputManager::KeyboardWentDown, s_Input.WentDown, sizeof s_Input.WentDown);
    memset(s_Input.WentDown, 0, sizeof s_Input.WentDown);
    for (int scancode = 0; scancode < NUM_KEYBOARD_STATES; scancode++)
        InputManager::KeyboardState[scancode] |= InputManager::KeyboardWentDown[scancode];
}

// Deletes every slot, connected or not, and leaves no slots.
void CloseControllers() {
    for (size_t i = 0; i < InputManager::Controllers.size(); i++) {
        Log::Print(LOG_VERBOSE, "Closing controller %d", (int)i);
        delete InputManager::Controllers[i];
    }
    InputManager::Controllers.clear();
    InputManager::NumControllers = 0;
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------

void InputManager::Init() {
    memset(KeyboardState, 0, sizeof KeyboardState);
    memset(KeyboardStateLast, 0, sizeof KeyboardStateLast);
    memset(KeyboardWentDown, 0, sizeof KeyboardWentDown);
    memset(s_Input.WentDown, 0, sizeof s_Input.WentDown);
    s_Input.MouseWentDown = 0;
    // Removed before it is added, so a second Init does not register the watch twice.
    SDL_DelEventWatch(WatchInputEvents, nullptr);
    SDL_AddEventWatch(WatchInputEvents, nullptr);
    KeymodState = 0;
    MouseDown = MousePressed = MouseReleased = 0;

    InitStringLookup();
    InitControllers();

    // Frees any earlier records so a repeated Init does not leak; calloc leaves them all zero.
    Memory::Free(TouchStates);
    TouchStates = (TouchState*)Memory::TrackedCalloc("InputManager::TouchStates", NUM_TOUCH_STATES,
                                                     sizeof(TouchState));
}

void InputManager::Poll() {
    ReadKeyboard();
    KeymodState = TranslateKeymods(SDL_GetModState());
    UpdateMouseButtons(SDL_GetMouseState(nullptr, nullptr));

    // Disconnected slots keep their last samples.
    for (int i = 0; i < NumControllers; i++) {
        if (Controllers[i]->Connected)
            Controllers[i]->Update();
    }
    // Controller binds read the samples just taken.
    for (InputPlayer& player : Players)
        player.Update();
}

// The watch goes first, so no event is noted while the controllers are being deleted. Players and
// actions are cleared, so InitPlayerControls is needed again after the next Init.
void InputManager::Dispose() {
    SDL_DelEventWatch(WatchInputEvents, nullptr);
    CloseControllers();
    Memory::Free(TouchStates);
    TouchStates = nullptr;
    Players.clear();
    Actions.clear();
}

void InputManager::ResetState() {
    Dispose();
    // Also clears the pending went-down notes, which Dispose leaves.
    s_Input = InputState();
}

// ---- keyboard and mouse ------------------------------------------------------------

bool InputManager::IsKeyDown(int key) {
    return IsKey(key) && KeyState(KeyboardState, key);
}

bool InputManager::IsKeyPressed(int key) {
    // The went-down case covers a key held at both polls but let go and pressed again in between:
    // last 1, now 1, went down 1 gives pressed.
    return IsKey(key) && KeyState(KeyboardState, key) &&
           (!KeyState(KeyboardStateLast, key) || KeyState(KeyboardWentDown, key));
}

bool InputManager::IsKeyReleased(int key) {
    // Went-down notes play no part here: a tap between polls reads as pressed at one Poll and
    // released at the next.
    return IsKey(key) && !KeyState(KeyboardState, key) && KeyState(KeyboardStateLast, key);
}

bool InputManager::CheckKeyModifiers(uint16_t flags) {
    // With flags SHIFT | CTRL, both must be held; KeymodState holding LSHIFT | SHIFT | CTRL
    // passes.
    return (KeymodState & flags) == flags;
}

void InputManager::UpdateMouseButtons(uint32_t mask) {
    int wentDown = s_Input.MouseWentDown;
    s_Input.MouseWentDown = 0;
    // Only bits 0..7 of SDL's mask are kept.
    int buttons = (int)(mask & 0xFF) | wentDown;
    int old = MouseDown;
    MouseDown = buttons;
    // A button down at both calls but pressed again in between (old 1, mask 1, went down 1) still
    // counts as pressed.
    MousePressed = buttons & (~old | wentDown);
    MouseReleased = old & ~buttons;
}

// ---- touch --------------------------------------------------------------------------

float InputManager::TouchGetX(int i) {
    const TouchState* touch = GetTouch(i);
    return touch ? touch->X : 0.0f;
}

float InputManager::TouchGetY(int i) {
    const TouchState* touch = GetTouch(i);
    return touch ? touch->Y : 0.0f;
}

bool InputManager::TouchIsDown(int i) {
    const TouchState* touch = GetTouch(i);
    return touch && touch->Down;
}

bool InputManager::TouchIsPressed(int i) {
    const TouchState* touch = GetTouch(i);
    return touch && touch->Pressed;
}

bool InputManager::TouchIsReleased(int i) {
    const TouchState* touch = GetTouch(i);
    return touch && touch->Released;
}

// ---- controller slots -----------------------------------------------------------

Controller* InputManager::GetController(int index) {
    // NumControllers is kept equal to the slot count wherever a slot is added or cleared.
    if (index < 0 || index >= NumControllers)
        return nullptr;
    return Controllers[index];
}

void InputManager::InitControllers() {
    int count = 0;
    // This first pass only counts controllers for the log.
    int joysticks = SDL_NumJoysticks();
    for (int device = 0; device < joysticks; device++) {
        if (SDL_IsGameController(device))
            count++;
    }
    Log::Print(LOG_VERBOSE, "Opening controllers... (%d count)", count);

    // Rebuilds the slots from scratch; a device that fails to open leaves no gap, so slot numbers
    // follow the devices that opened.
    CloseControllers();
    for (int device = 0; device < joysticks; device++) {
        if (!SDL_IsGameController(device))
            continue;
        Controller* controller = OpenController(device);
        if (!controller)
            continue;
        Controllers.push_back(controller);
        NumControllers = (int)Controllers.size();
    }
}

Controller* InputManager::OpenController(int device) {
    Controller* controller = new Controller(device);
    if (!controller->Connected) {
        Log::Print(LOG_ERROR, "Opening controller %d failed: %s", device, SDL_GetError());
        delete controller;
        return nullptr;
    }
    Log::Print(LOG_VERBOSE, "Controller %d opened", device);
    return controller;
}

bool InputManager::AddController(int device) {
    // SDL also announces the controllers that were present at start-up,
    // which already have their slots.
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
    // A negative instance id matches nothing here.
    for (Controller* controller : Controllers) {
        if (instance >= 0 && controller->Connected && controller->InstanceID == instance)
            return true;
    }

    // The first closed slot is reused, so the other slots keep their indices; the result is
    // whatever Open reports. A new slot is appended only when none is closed.
    for (Controller* controller : Controllers) {
        if (!controller->Connected)
            return controller->Open(device);
    }
    Controller* controller = OpenController(device);
    if (!controller)
        return false;
    Controllers.push_back(controller);
    NumControllers = (int)Controllers.size();
    return true;
}

// Only connected controllers match; the slot stays, closed, for the next controller. An unknown id
// does nothing.
void InputManager::RemoveController(int instance) {
    for (Controller* controller : Controllers) {
        if (controller->Connected && controller->InstanceID == instance) {
            controller->Close();
            return;
        }
    }
}
