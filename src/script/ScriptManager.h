// The script runtime's manager: globals, classes, script loading and the
// native-function interface.
#ifndef QUERN_SCRIPT_SCRIPT_MANAGER_H
#define QUERN_SCRIPT_SCRIPT_MANAGER_H

#include "Prelude.h"

class ScriptManager {
public:
    // Load every class of the class map at start instead of on first use
    // (GameConfig.xml engine/loadAllClasses).
    static bool LoadAllClasses;
};

#endif
