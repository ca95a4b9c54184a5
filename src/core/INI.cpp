#include "Prelude.h"

#include "core/INI.h"

// Placeholder until the settings file reader lands: an object that holds
// nothing, so every key keeps its default.

INI* INI::New(const char*) {
    return new INI();
}

INI* INI::Load(const char*) {
    return nullptr;
}

bool INI::GetString(const char*, const char*, char*, size_t) { return false; }
bool INI::GetInteger(const char*, const char*, int*) { return false; }
bool INI::GetDecimal(const char*, const char*, double*) { return false; }
bool INI::GetBool(const char*, const char*, bool*) { return false; }
bool INI::SetString(const char*, const char*, const char*) { return true; }
bool INI::SetInteger(const char*, const char*, int) { return true; }
bool INI::SetDecimal(const char*, const char*, double) { return true; }
bool INI::SetBool(const char*, const char*, bool) { return true; }

void INI::Dispose() {
    delete this;
}
