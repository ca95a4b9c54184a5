// Holds the global script lock for one scope, for code that changes shared
// script objects or builds new ones; check Held before touching them. A lock
// that could not be taken is never released, so a failed take cannot free a
// lock that another scope holds.
#ifndef QUERN_SCRIPT_SCRIPT_LOCK_H
#define QUERN_SCRIPT_SCRIPT_LOCK_H

#include "Prelude.h"

#include "script/ScriptManager.h"

class ScriptLock {
public:
    ScriptLock() : held(ScriptManager::Lock()) {}
    ~ScriptLock() {
        if (held)
            ScriptManager::Unlock();
    }
    ScriptLock(const ScriptLock&) = delete;
    ScriptLock& operator=(const ScriptLock&) = delete;
    bool Held() const { return held; }

private:
    bool held;
};

#endif
