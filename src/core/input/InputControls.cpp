// The controls element of GameConfig.xml: players, actions and default binds.
#include "Prelude.h"

#include "core/Log.h"
#include "core/input/InputManager.h"

void InputManager::InitPlayerControls() {}

uint16_t InputManager::ParseKeyModifiers(std::string& text, std::string& name) {
    uint16_t flags = 0;
    // Every space ends a word, so doubled or leading spaces give empty words
    // (reported like any unknown word); the end of the text adds none.
    size_t start = 0;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        size_t end = space == std::string::npos ? text.size() : space;
        std::string word = text.substr(start, end - start);
        start = end + 1;

        auto found = KeymodStrToFlags.find(word);
        if (found != KeymodStrToFlags.end())
            flags |= found->second;
        else
            Log::Print(LOG_ERROR, "Unknown key modifier \"%s\" for action \"%s\"!", word.c_str(), name.c_str());
    }
    return flags;
}
