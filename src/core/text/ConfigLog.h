// Messages about what a configuration file holds (GameConfig.xml,
// SceneConfig.xml, config.ini) name the file and the line of the fault, so
// that a developer finds it among a game's thousands of lines:
//
//     ERROR: In "GameConfig.xml" on line 12: Unknown key "z" for action "jump"!
#ifndef QUERN_CORE_TEXT_CONFIG_LOG_H
#define QUERN_CORE_TEXT_CONFIG_LOG_H

#include "Prelude.h"

struct XMLNode;

// Where in a configuration file a message points: a file of none gives the
// message alone.
struct ConfigPlace {
    const char* File;
    int Line;

    // Where the element (or text) starts in the file.
    static ConfigPlace Of(const char* file, const XMLNode* node);
};

class ConfigLog {
public:
    // Log::Print of the message after the place. True when it was written.
    static bool Print(int level, const ConfigPlace& place, const char* format, ...) QUERN_PRINTF(3, 4);
};

#endif
