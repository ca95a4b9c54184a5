// A settings file of ordered sections holding ordered name-value texts.
//
// The first section is always the unnamed one, holding the properties that
// come before any header. Names compare exactly; duplicate sections and
// properties may exist, and every lookup takes the first match. A null
// section argument means the unnamed section.
#ifndef QUERN_CORE_TEXT_INI_H
#define QUERN_CORE_TEXT_INI_H

#include "Prelude.h"

#include <vector>

class Stream;

struct INIProperty {
    char* Name;
    char* Value;
};

struct INISection {
    char* Name;  // null for the unnamed section
    std::vector<INIProperty*> Properties;
};

class INI {
public:
    char* Filename = nullptr;
    std::vector<INISection*> Sections;

    // An object for the file holding only the empty unnamed section;
    // nothing is read.
    static INI* New(const char* filename);
    // An object read from the file; null when it cannot be opened or read
    // (larger than a settings file may be, or too large for memory).
    static INI* Load(const char* filename);
    // Reads Filename again; false, with the content kept, when it cannot be
    // opened or read.
    bool Reload();
    // Replaces the content with the stream's text; false, with the content
    // kept, when the text cannot be read (logged, naming Filename).
    bool Read(Stream* stream);
    bool Write(Stream* stream);
    // Writes to the named file (Filename unchanged), or to Filename; logs
    // and returns false when the file cannot be opened.
    bool Save(const char* filename);
    bool Save();
    void SetFilename(const char* filename);

    // Typed getters: false, *out unchanged, when the property is missing or
    // its value does not parse.
    bool GetString(const char* section, const char* name, char* buffer, size_t size);
    bool GetInteger(const char* section, const char* name, int* out);
    bool GetDecimal(const char* section, const char* name, double* out);
    // *out is true exactly for "true" and "1".
    bool GetBool(const char* section, const char* name, bool* out);
    // The value text, owned by the object, or null.
    const char* GetProperty(const char* section, const char* name);
    bool PropertyExists(const char* section, const char* name);
    int GetPropertyCount(const char* section);
    bool SectionExists(const char* section);
    // The number of named sections.
    int GetSectionCount();

    INISection* FindSection(const char* section);
    // Appends a new empty section, even when one of that name exists. A name
    // that is empty or holds ']' or a line break would not read back as
    // itself: it is logged and refused (null).
    INISection* AddSection(const char* section);
    // Removes the first section of that name; null empties the unnamed one.
    bool RemoveSection(const char* section);
    bool RemoveProperty(const char* section, const char* name);

    // Sets the first property of that name, adding the section and the
    // property when missing. Refuses (false) a section, name or value
    // holding a line break, which would break the file apart on saving.
    bool SetString(const char* section, const char* name, const char* value);
    bool SetInteger(const char* section, const char* name, int value);
    bool SetDecimal(const char* section, const char* name, double value);
    bool SetBool(const char* section, const char* name, bool value);

    void Dispose();

private:
    INIProperty* FindProperty(const char* section, const char* name);
    void Clear();
};

#endif
