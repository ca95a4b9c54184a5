// Keyboard, mouse and game-controller state, polled once per update.
#ifndef QUERN_CORE_INPUT_INPUT_MANAGER_H
#define QUERN_CORE_INPUT_INPUT_MANAGER_H

#include "Prelude.h"

class InputManager {
public:
    static void Init();
    static void Poll();
    static void AddController(int index);
    static void RemoveController(int index);
    static void InitPlayerControls();
    static void Dispose();
};

#endif
