// A settings file of ordered sections holding ordered name-value texts.
#ifndef QUERN_CORE_INI_H
#define QUERN_CORE_INI_H

#include "Prelude.h"

class INI {
public:
    static INI* New(const char* filename);
    // Returns null here, so callers must handle a missing file. New gives an empty object instead.
    static INI* Load(const char* filename);

    // Each getter returns false and leaves its output untouched here, so callers set defaults
    // first. The setters report success.
    bool GetString(const char* section, const char* name, char* buffer, size_t size);
    bool GetInteger(const char* section, const char* name, int* out);
    bool GetDecimal(const char* section, const char* name, double* out);
    bool GetBool(const char* section, const char* name, bool* out);
    bool SetString(const char* section, const char* name, const char* value);
    bool SetInteger(const char* section, const char* name, int value);
    bool SetDecimal(const char* section, const char* name, double value);
    bool SetBool(const char* section, const char* name, bool value);
    // Deletes the object, so the pointer must not be used afterwards.
    void Dispose();
};

#endif
