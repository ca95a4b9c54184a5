#include "Prelude.h"

#include "core/input/InputManager.h"

void InputManager::Init() {
    InitStringLookup();
}
void InputManager::Poll() {}
void InputManager::AddController(int) {}
void InputManager::RemoveController(int) {}
void InputManager::InitPlayerControls() {}
void InputManager::Dispose() {}
