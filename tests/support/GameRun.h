// A game started in the test's own process as the engine executable starts
// it, from the game folder that is the working folder (Resources or a data
// pack, config.ini): its window on the real GL driver (Mesa's llvmpipe when
// headless), the start scene loaded and restarted; frames run as the loop
// runs them, and the window read back as the player would see it.
#ifndef QUERN_TESTS_GAME_RUN_H
#define QUERN_TESTS_GAME_RUN_H

#include <string>

#include "support/Picture.h"

class GameRun {
public:
    // With a map, the game starts on it as on the engine's command line
    // (an absolute path inside the game's Resources folder).
    explicit GameRun(const std::string& map = "");
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Runs one frame of one update and returns the window, opaque.
    Picture Frame();
    // Runs one frame of one update.
    void Step();
};

#endif
