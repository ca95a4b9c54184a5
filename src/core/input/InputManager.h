// Keyboard, mouse and game-controller state, polled once per update.
#ifndef QUERN_CORE_INPUT_INPUT_MANAGER_H
#define QUERN_CORE_INPUT_INPUT_MANAGER_H

#include "Prelude.h"

#include <map>
#include <string>

#include "core/input/InputTypes.h"

class InputManager {
public:
    static void Init();
    static void Poll();
    static void AddController(int index);
    static void RemoveController(int index);
    static void InitPlayerControls();
    static void Dispose();

    // ---- names -----------------------------------------------------------------
    // SDL scancode of each engine key; key state is always read through it.
    static int KeyToSDLScancode[NUM_KEYBOARD_KEYS];
    static std::map<std::string, uint16_t> KeymodStrToFlags;

    // Fills the name tables once.
    static void InitStringLookup();
    // Engine id of a name (exact, case-sensitive), or -1.
    static int ParseKeyName(const char* name);
    static int ParseButtonName(const char* name);
    static int ParseAxisName(const char* name);
    // Name of an id, or null. Ids are taken modulo the tables' id width.
    static const char* GetKeyName(int key);
    static const char* GetButtonName(int button);
    static const char* GetAxisName(int axis);
};

#endif
