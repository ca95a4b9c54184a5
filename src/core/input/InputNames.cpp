/*
 * Builds the two-way name tables for keyboard keys, controller buttons and axes, plus the
 * modifier-word flags and the key-to-SDL-scancode array, all from the constant tables below.
 * InitStringLookup must run before the Parse and Get functions can answer; until then every table
 * pointer is null, so they return -1 or null. Ids are positions: a key's id is its index in
 * KeyNames, and a button's or axis's id is its index in its name array. The Parse functions map a
 * name to its id, and the Get functions map an id back to its name.
 */
#include "Prelude.h"

#include "core/input/NameMap.h"

#include <SDL2/SDL.h>

#include "core/input/InputManager.h"

// All three tables start null and are created together by InitStringLookup, which tests only Keys
// to decide whether they already exist.
BijectiveMap<const char*, uint16_t>* NameMap::Keys = nullptr;
BijectiveMap<const char*, uint8_t>* NameMap::Buttons = nullptr;
BijectiveMap<const char*, uint8_t>* NameMap::Axes = nullptr;
std::map<std::string, uint16_t> InputManager::KeymodStrToFlags;
// Indexed by engine key id; once InitStringLookup has run, each slot holds the SDL scancode of
// that key.
int InputManager::KeyToSDLScancode[NUM_KEYBOARD_KEYS];

namespace {

struct KeyName {
    const char* Name;
    int Scancode;
};

// A key's engine id is its position here, and its scancode goes to KeyToSDLScancode at the same
// index, so inserting an entry shifts the id of every later key; for example "A" is id 0 and "1"
// is id 26.
const KeyName KeyNames[NUM_KEYBOARD_KEYS] = {
    {"A", SDL_SCANCODE_A},
    {"B", SDL_SCANCODE_B},
    {"C", SDL_SCANCODE_C},
    {"D", SDL_SCANCODE_D},
    {"E", SDL_SCANCODE_E},
    {"F", SDL_SCANCODE_F},
    {"G", SDL_SCANCODE_G},
    {"H", SDL_SCANCODE_H},
    {"I", SDL_SCANCODE_I},
    {"J", SDL_SCANCODE_J},
    {"K", SDL_SCANCODE_K},
    {"L", SDL_SCANCODE_L},
    {"M", SDL_SCANCODE_M},
    {"N", SDL_SCANCODE_N},
    {"O", SDL_SCANCODE_O},
    {"P", SDL_SCANCODE_P},
    {"Q", SDL_SCANCODE_Q},
    {"R", SDL_SCANCODE_R},
    {"S", SDL_SCANCODE_S},
    {"T", SDL_SCANCODE_T},
    {"U", SDL_SCANCODE_U},
    {"V", SDL_SCANCODE_V},
    {"W", SDL_SCANCODE_W},
    {"X", SDL_SCANCODE_X},
    {"Y", SDL_SCANCODE_Y},
    {"Z", SDL_SCANCODE_Z},
    {"1", SDL_SCANCODE_1},
    {"2", SDL_SCANCODE_2},
    {"3", SDL_SCANCODE_3},
    {"4", SDL_SCANCODE_4},
    {"5", SDL_SCANCODE_5},
    {"6", SDL_SCANCODE_6},
    {"7", SDL_SCANCODE_7},
    {"8", SDL_SCANCODE_8},
    {"9", SDL_SCANCODE_9},
    {"0", SDL_SCANCODE_0},
    {"RETURN", SDL_SCANCODE_RETURN},
    {"ESCAPE", SDL_SCANCODE_ESCAPE},
    {"BACKSPACE", SDL_SCANCODE_BACKSPACE},
    {"TAB", SDL_SCANCODE_TAB},
    {"SPACE", SDL_SCANCODE_SPACE},
    {"MINUS", SDL_SCANCODE_MINUS},
    {"EQUALS", SDL_SCANCODE_EQUALS},
    {"LEFTBRACKET", SDL_SCANCODE_LEFTBRACKET},
    {"RIGHTBRACKET", SDL_SCANCODE_RIGHTBRACKET},
    {"BACKSLASH", SDL_SCANCODE_BACKSLASH},
    {"SEMICOLON", SDL_SCANCODE_SEMICOLON},
    {"APOSTROPHE", SDL_SCANCODE_APOSTROPHE},
    {"GRAVE", SDL_SCANCODE_GRAVE},
    {"COMMA", SDL_SCANCODE_COMMA},
    {"PERIOD", SDL_SCANCODE_PERIOD},
    {"SLASH", SDL_SCANCODE_SLASH},
    {"CAPSLOCK", SDL_SCANCODE_CAPSLOCK},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4},
    {"F5", SDL_SCANCODE_F5},
    {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7},
    {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
    {"PRINTSCREEN", SDL_SCANCODE_PRINTSCREEN},
    {"SCROLLLOCK", SDL_SCANCODE_SCROLLLOCK},
    {"PAUSE", SDL_SCANCODE_PAUSE},
    {"INSERT", SDL_SCANCODE_INSERT},
    {"HOME", SDL_SCANCODE_HOME},
    {"PAGEUP", SDL_SCANCODE_PAGEUP},
    {"DELETE", SDL_SCANCODE_DELETE},
    {"END", SDL_SCANCODE_END},
    {"PAGEDOWN", SDL_SCANCODE_PAGEDOWN},
    {"RIGHT", SDL_SCANCODE_RIGHT},
    {"LEFT", SDL_SCANCODE_LEFT},
    {"DOWN", SDL_SCANCODE_DOWN},
    {"UP", SDL_SCANCODE_UP},
    {"NUMLOCKCLEAR", SDL_SCANCODE_NUMLOCKCLEAR},
    {"KP_DIVIDE", SDL_SCANCODE_KP_DIVIDE},
    {"KP_MULTIPLY", SDL_SCANCODE_KP_MULTIPLY},
    {"KP_MINUS", SDL_SCANCODE_KP_MINUS},
    {"KP_PLUS", SDL_SCANCODE_KP_PLUS},
    {"KP_ENTER", SDL_SCANCODE_KP_ENTER},
    {"KP_1", SDL_SCANCODE_KP_1},
    {"KP_2", SDL_SCANCODE_KP_2},
    {"KP_3", SDL_SCANCODE_KP_3},
    {"KP_4", SDL_SCANCODE_KP_4},
    {"KP_5", SDL_SCANCODE_KP_5},
    {"KP_6", SDL_SCANCODE_KP_6},
    {"KP_7", SDL_SCANCODE_KP_7},
    {"KP_8", SDL_SCANCODE_KP_8},
    {"KP_9", SDL_SCANCODE_KP_9},
    {"KP_0", SDL_SCANCODE_KP_0},
    {"KP_PERIOD", SDL_SCANCODE_KP_PERIOD},
    {"LCTRL", SDL_SCANCODE_LCTRL},
    {"LSHIFT", SDL_SCANCODE_LSHIFT},
    {"LALT", SDL_SCANCODE_LALT},
    {"LGUI", SDL_SCANCODE_LGUI},
    {"RCTRL", SDL_SCANCODE_RCTRL},
    {"RSHIFT", SDL_SCANCODE_RSHIFT},
    {"RALT", SDL_SCANCODE_RALT},
    {"RGUI", SDL_SCANCODE_RGUI},
};

// Button and axis ids are positions in these arrays, so "A" is button 0 and "TRIGGERLEFT" is axis
// 4.
const char* const ButtonNames[NUM_CONTROLLER_BUTTONS] = {
    "A", "B", "X", "Y", "BACK", "GUIDE",
    "START", "LEFTSTICK", "RIGHTSTICK", "LEFTSHOULDER", "RIGHTSHOULDER", "DPAD_UP",
    "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT", "SHARE", "MICROPHONE", "TOUCHPAD",
    "PADDLE1", "PADDLE2", "PADDLE3", "PADDLE4", "MISC1",
};

const char* const AxisNames[NUM_CONTROLLER_AXES] = {
    "LEFTX", "LEFTY", "RIGHTX", "RIGHTY", "TRIGGERLEFT", "TRIGGERRIGHT",
};

// Lowercase modifier words and their flag bits, copied into KeymodStrToFlags, whose std::string
// keys compare case-sensitively, so "Shift" would not match "shift".
const struct {
    const char* Word;
    uint16_t Flag;
} ModifierWords[] = {
    {"shift", KeyMod_SHIFT},
    {"ctrl", KeyMod_CTRL},
    {"alt", KeyMod_ALT},
    {"lshift", KeyMod_LSHIFT},
    {"rshift", KeyMod_RSHIFT},
    {"lctrl", KeyMod_LCTRL},
    {"rctrl", KeyMod_RCTRL},
    {"lalt", KeyMod_LALT},
    {"ralt", KeyMod_RALT},
    {"numlock", KeyMod_NUMLOCK},
    {"capslock", KeyMod_CAPSLOCK},
};

}  // namespace
void InputManager::InitStringLookup() {
    // The tables live until the process ends; a second call keeps them.
    if (NameMap::Keys)
        return;
    NameMap::Keys = new BijectiveMap<const char*, uint16_t>();
    NameMap::Buttons = new BijectiveMap<const char*, uint8_t>();
    NameMap::Axes = new BijectiveMap<const char*, uint8_t>();

    for (int key = 0; key < NUM_KEYBOARD_KEYS; key++) {
        NameMap::Keys->Put(KeyNames[key].Name, (uint16_t)key);
        KeyToSDLScancode[key] = KeyNames[key].Scancode;
    }
    // UNKNOWN is added after the loop so that Key_UNKNOWN has a name for GetKeyName to return,
    // even though ParseKeyName refuses it.
    NameMap::Keys->Put("UNKNOWN", (uint16_t)Key_UNKNOWN);

    for (int button = 0; button < NUM_CONTROLLER_BUTTONS; button++)
        NameMap::Buttons->Put(ButtonNames[button], (uint8_t)button);
    for (int axis = 0; axis < NUM_CONTROLLER_AXES; axis++)
        NameMap::Axes->Put(AxisNames[axis], (uint8_t)axis);

    // std::map::emplace keeps the first flag for a word it already holds.
    for (const auto& modifier : ModifierWords)
        KeymodStrToFlags.emplace(modifier.Word, modifier.Flag);
}

int InputManager::ParseKeyName(const char* name) {
    uint16_t key;
    // Returns -1 before InitStringLookup, for a name missing from the table, and for "UNKNOWN", so
    // a caller cannot tell these cases apart.
    if (!NameMap::Keys || !NameMap::Keys->GetRight(name, &key) || key == (uint16_t)Key_UNKNOWN)
        return -1;
    return key;
}

int InputManager::ParseButtonName(const char* name) {
    uint8_t button;
    // The uint8_t id widens to int, so a success is 0 or more and -1 can only mean failure.
    if (!NameMap::Buttons || !NameMap::Buttons->GetRight(name, &button))
        return -1;
    return button;
}

int InputManager::ParseAxisName(const char* name) {
    uint8_t axis;
    if (!NameMap::Axes || !NameMap::Axes->GetRight(name, &axis))
        return -1;
    return axis;
}

const char* InputManager::GetKeyName(int key) {
    // Starting at null makes a call before InitStringLookup return null.
    const char* name = nullptr;
    if (NameMap::Keys)
        NameMap::Keys->GetLeft((uint16_t)key, &name);
    return name;
}

const char* InputManager::GetButtonName(int button) {
    const char* name = nullptr;
    if (NameMap::Buttons)
        NameMap::Buttons->GetLeft((uint8_t)button, &name);
    return name;
}

const char* InputManager::GetAxisName(int axis) {
    const char* name = nullptr;
    if (NameMap::Axes)
        NameMap::Axes->GetLeft((uint8_t)axis, &name);
    return name;
}
