/*
 * Keeps settings as an ordered list of sections, each an ordered list of name/value properties,
 * where section 0 is always the unnamed one that holds properties appearing before any header.
 * Load and Reload read a whole regular file into a fresh object and swap its sections in only when
 * parsing succeeds. Write turns them back into "[name]" headers and "name = value" lines. Lookups
 * all go through FindSection, where a null section means the unnamed one. Names, values and the
 * filename are owned copies; Dispose frees them and deletes the object itself.
 */
#include "Prelude.h"

#include "core/text/INI.h"

#include <cstdio>
#include <cstring>

#include "core/io/SDLStream.h"
#include "core/io/WholeRead.h"
#include "core/LoadGuard.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "platform/PlatformFiles.h"

// ---- sections and properties ------------------------------------------------

namespace {

// Frees only the property; the caller removes the pointer from its list.
void FreeProperty(INIProperty* property) {
    Memory::Free(property->Name);
    Memory::Free(property->Value);
    delete property;
}

void FreeSection(INISection* section) {
    for (INIProperty* property : section->Properties)
        FreeProperty(property);
    Memory::Free(section->Name);
    delete section;
}

// Takes ownership of the name (null for the unnamed section).
INISection* AppendSection(INI* ini, char* name) {
    // Sections are appended in file order, so a header repeated in a file gives a second section
    // that FindSection never reaches, because the first match wins.
    INISection* section = new INISection();
    section->Name = name;
    ini->Sections.push_back(section);
    return section;
}

// Takes ownership of both texts; drops the property when memory ran out.
bool AppendProperty(INISection* section, char* name, char* value) {
    // Callers pass results of Duplicate or Create straight in; a null from either means allocation
    // failed, so the other text is freed as well.
    if (!name || !value) {
        Memory::Free(name);
        Memory::Free(value);
        return false;
    }
    section->Properties.push_back(new INIProperty{name, value});
    return true;
}

bool HasLineBreak(const char* text) {
    return text && strpbrk(text, "\r\n") != nullptr;
}

// A name that reads back as itself from a "[name]" header: a ']' would end
// the header early, and a line break would start lines of its own.
bool IsSectionName(const char* name) {
    // An empty name is refused as well as a null one.
    return name && *name && strpbrk(name, "]\r\n") == nullptr;
}

}  // namespace

INI* INI::New(const char* filename) {
    INI* ini = new INI();
    ini->Filename = filename ? StringUtils::Duplicate(filename) : nullptr;
    AppendSection(ini, nullptr);
    return ini;
}

namespace {

// Only a regular file is a settings file: opening a pipe waits until
// something writes to it, and a device has no length to read.
SDLStream* OpenSettingsFile(const char* filename) {
    // Mode 0 opens the stream that Load and Reload read from; Save opens with 1 to write.
    return filename && Platform::IsRegularFile(filename) ? SDLStream::New(filename, 0) : nullptr;
}

}  // namespace

INI* INI::Load(const char* filename) {
    SDLStream* stream = OpenSettingsFile(filename);
    if (!stream)
        return nullptr;
    // New copies the filename, so Reload and Save find it later.
    INI* ini = New(filename);
    bool read = ini->Read(stream);
    stream->Close();
    if (!read) {
        ini->Dispose();
        return nullptr;
    }
    return ini;
}

bool INI::Reload() {
    SDLStream* stream = OpenSettingsFile(Filename);
    if (!stream)
        return false;
    bool read = Read(stream);
    stream->Close();
    return read;
}

void INI::SetFilename(const char* filename) {
    Memory::Free(Filename);
    Filename = filename ? StringUtils::Duplicate(filename) : nullptr;
}

void INI::Clear() {
    for (INISection* section : Sections)
        FreeSection(section);
    Sections.clear();
    AppendSection(this, nullptr);
}

void INI::Dispose() {
    for (INISection* section : Sections)
        FreeSection(section);
    Memory::Free(Filename);
    delete this;
}

// ---- reading ------------------------------------------------------------------

// Blanks are the ASCII controls and the space. Bytes from 0x80 up belong to
// UTF-8 text and are kept.

namespace {

bool IsBlank(char c) {
    // Excluding '\0' lets the skip loops stop at the end of the text, and counting '\n' as blank
    // is how ParseText steps from line to line. A tab (9) is blank, while 0xC3 compares as 195 and
    // is kept.
    return c != '\0' && (uint8_t)c <= ' ';
}

const char* SkipToLineEnd(const char* at) {
    while (*at && *at != '\n')
        at++;
    return at;
}

// A "[name]" header; without its "]" on the line, the line is ignored. A
// file that memory cannot hold fails whole (LoadGuard), rather than losing
// the lines that no longer fit.
const char* ReadHeader(INI* ini, const char* at, INISection** current) {
    // The scan starts after the '['. For "[video" it stops at the line end and returns there. For
    // "[video] x" it returns at " x", which ParseText then tries as a property.
    const char* end = at + 1;
    while (*end && *end != '\n' && *end != ']')
        end++;
    if (*end != ']')
        return end;
    char* name = StringUtils::Create((void*)(at + 1), (size_t)(end - at - 1));
    if (!name)
        LoadGuard::OutOfMemory();
    *current = AppendSection(ini, name);
    return end + 1;
}

// "name = value": the name runs to the first space or "=", the value to the
// end of the line, without its surrounding blanks.
const char* ReadProperty(const char* at, INISection* section) {
    // Only a space, '=' or a line end ends a name. For "volume = 0.8" the name is "volume" and the
    // value "0.8".
    const char* nameEnd = at;
    while (*nameEnd && *nameEnd != ' ' && *nameEnd != '=' && *nameEnd != '\n')
        nameEnd++;
    // A line without '=' or a space, such as "flag", is skipped whole.
    if (nameEnd == at || *nameEnd == '\0' || *nameEnd == '\n')
        return SkipToLineEnd(nameEnd);

    const char* next = nameEnd;
    while (*next == ' ')
        next++;
    // The rest of the line is parsed afresh, so "a b = c" gives the property "b" with the value
    // "c".
    if (*next != '=')
        return next;  // not a property: the name is dropped

    const char* value = next + 1;
    // Stopping at '\n' keeps "name =" followed by a line end an empty value, instead of taking the
    // next line.
    while (IsBlank(*value) && *value != '\n')
        value++;
    const char* lineEnd = SkipToLineEnd(value);
    const char* valueEnd = lineEnd;
    // Trailing blanks include '\r', so a file with CRLF line ends gives values without it.
    while (valueEnd > value && IsBlank(valueEnd[-1]))
        valueEnd--;
    char* name = StringUtils::Create((void*)at, (size_t)(nameEnd - at));
    char* text = StringUtils::Create((void*)value, (size_t)(valueEnd - value));
    if (!name || !text) {
        Memory::Free(name);
        Memory::Free(text);
        LoadGuard::OutOfMemory();
    }
    AppendProperty(section, name, text);
    return lineEnd;
}

void ParseText(INI* ini, const char* text) {
    // Each header moves current to its new section.
    INISection* current = ini->Sections[0];
    const char* at = text;
    for (;;) {
        while (IsBlank(*at))
            at++;
        if (*at == '\0')
            break;
        // Comments are recognised only at the start of a line; a ';' after a value stays part of
        // the value.
        if (*at == ';')
            at = SkipToLineEnd(at);
        else if (*at == '[')
            at = ReadHeader(ini, at, &current);
        else
            at = ReadProperty(at, current);
    }
}

}  // namespace

// The text is read into an object of its own, so that a file that is too
// large, or that memory cannot hold, leaves the content as it was.
bool INI::Read(Stream* stream) {
    // This name is what WholeRead and LoadGuard are given for this text; an object without a
    // filename uses "settings".
    const char* name = Filename ? Filename : "settings";
    size_t length = 0;
    char* text = (char*)WholeRead::FromStream(stream, name, WholeRead::Settings, &length);
    if (!text)
        return false;
    INI* read = nullptr;
    // New(nullptr) gives the parsed object an unnamed section 0 of its own, so the sections
    // swapped in keep that layout.
    bool parsed = LoadGuard::Run(name, [&read, text] {
        read = New(nullptr);
        ParseText(read, text);
        return true;
    });
    Memory::Free(text);
    // After the swap, read holds the old sections, so disposing it frees the old content. On
    // failure it frees whatever was parsed, if anything.
    if (parsed)
        Sections.swap(read->Sections);
    if (read)
        read->Dispose();
    return parsed;
}

// ---- writing ------------------------------------------------------------------

namespace {

void WriteText(Stream* stream, const char* text) {
    stream->WriteBytes(text, strlen(text));
}

}  // namespace

bool INI::Write(Stream* stream) {
    for (size_t i = 0; i < Sections.size(); i++) {
        INISection* section = Sections[i];
        // An unnamed section with nothing in it writes nothing at all.
        if (!section->Name && section->Properties.empty())
            continue;
        if (section->Name) {
            WriteText(stream, "[");
            WriteText(stream, section->Name);
            WriteText(stream, "]\n");
        }
        for (INIProperty* property : section->Properties) {
            WriteText(stream, property->Name);
            // Reading trims the blanks around '=' and at both ends of the value, so a value with
            // blanks at either end reads back without them.
            WriteText(stream, " = ");
            WriteText(stream, property->Value);
            WriteText(stream, "\n");
        }
        // Sections are separated by blank lines; no blank line follows the last one.
        if (i + 1 < Sections.size())
            WriteText(stream, "\n");
    }
    return true;
}

bool INI::Save(const char* filename) {
    // Save returns true once the stream opened.
    SDLStream* stream = SDLStream::New(filename, 1);
    if (!stream) {
        Log::Print(LOG_ERROR, "Couldn't open file '%s'!", filename ? filename : "");
        return false;
    }
    Write(stream);
    stream->Close();
    return true;
}

bool INI::Save() {
    return Save(Filename);
}

// ---- lookups ------------------------------------------------------------------

INISection* INI::FindSection(const char* section) {
    // A null section means the unnamed section at index 0.
    if (!section)
        return Sections.empty() ? nullptr : Sections[0];
    for (INISection* candidate : Sections)
        if (candidate->Name && strcmp(candidate->Name, section) == 0)
            return candidate;
    return nullptr;
}

INIProperty* INI::FindProperty(const char* section, const char* name) {
    INISection* found = FindSection(section);
    if (!found || !name)
        return nullptr;
    for (INIProperty* property : found->Properties)
        if (strcmp(property->Name, name) == 0)
            return property;
    return nullptr;
}

const char* INI::GetProperty(const char* section, const char* name) {
    INIProperty* property = FindProperty(section, name);
    return property ? property->Value : nullptr;
}

bool INI::PropertyExists(const char* section, const char* name) {
    return FindProperty(section, name) != nullptr;
}

int INI::GetPropertyCount(const char* section) {
    INISection* found = FindSection(section);
    return found ? (int)found->Properties.size() : 0;
}

bool INI::SectionExists(const char* section) {
    return FindSection(section) != nullptr;
}

int INI::GetSectionCount() {
    // The unnamed section is not counted, so a freshly made object gives 0.
    return (int)Sections.size() - 1;
}

bool INI::GetString(const char* section, const char* name, char* buffer, size_t size) {
    const char* value = GetProperty(section, name);
    if (!buffer || size == 0 || !value)
        return false;
    StringUtils::Copy(buffer, value, size);
    return true;
}

bool INI::GetInteger(const char* section, const char* name, int* out) {
    const char* value = GetProperty(section, name);
    return out && value && StringUtils::ToNumber(out, value);
}

bool INI::GetDecimal(const char* section, const char* name, double* out) {
    const char* value = GetProperty(section, name);
    return out && value && StringUtils::ToDecimal(out, value);
}

bool INI::GetBool(const char* section, const char* name, bool* out) {
    const char* value = GetProperty(section, name);
    if (!out || !value)
        return false;
    *out = strcmp(value, "true") == 0 || strcmp(value, "1") == 0;
    return true;
}

// ---- changes ------------------------------------------------------------------

INISection* INI::AddSection(const char* section) {
    // No check for an existing section of that name is made here; SetString calls this only after
    // FindSection found none.
    if (!IsSectionName(section)) {
        Log::Print(LOG_ERROR, "Settings section names cannot be empty or hold \"]\" or line breaks!");
        return nullptr;
    }
    return AppendSection(this, StringUtils::Duplicate(section));
}

bool INI::RemoveSection(const char* section) {
    if (!section) {
        // The unnamed section is emptied but kept, so index 0 stays the unnamed section.
        INISection* unnamed = FindSection(nullptr);
        for (INIProperty* property : unnamed->Properties)
            FreeProperty(property);
        unnamed->Properties.clear();
        return true;
    }
    // Only the first section of that name is removed.
    for (size_t i = 0; i < Sections.size(); i++) {
        if (Sections[i]->Name && strcmp(Sections[i]->Name, section) == 0) {
            FreeSection(Sections[i]);
            Sections.erase(Sections.begin() + (long)i);
            return true;
        }
    }
    return false;
}

bool INI::RemoveProperty(const char* section, const char* name) {
    INISection* found = FindSection(section);
    if (!found || !name)
        return false;
    std::vector<INIProperty*>& properties = found->Properties;
    for (size_t i = 0; i < properties.size(); i++) {
        if (strcmp(properties[i]->Name, name) == 0) {
            FreeProperty(properties[i]);
            properties.erase(properties.begin() + (long)i);
            return true;
        }
    }
    return false;
}

bool INI::SetString(const char* section, const char* name, const char* value) {
    if (!name || !value)
        return false;
    // Text a player typed must not be able to start lines of its own.
    if (HasLineBreak(section) || HasLineBreak(name) || HasLineBreak(value)) {
        Log::Print(LOG_ERROR, "Settings names and values cannot hold line breaks!");
        return false;
    }
    // A null section always finds section 0, so only a named section can be missing here;
    // AddSection then refuses empty names and names holding "]".
    INISection* found = FindSection(section);
    if (!found)
        found = AddSection(section);
    if (!found)
        return false;
    for (INIProperty* property : found->Properties) {
        if (strcmp(property->Name, name) == 0) {
            // The copy is made first, so failing to allocate it leaves the old value in place.
            char* copy = StringUtils::Duplicate(value);
            if (!copy)
                return false;
            Memory::Free(property->Value);
            property->Value = copy;
            return true;
        }
    }
    // A new property goes at the end of its section, and Write puts it there too.
    return AppendProperty(found, StringUtils::Duplicate(name), StringUtils::Duplicate(value));
}

bool INI::SetInteger(const char* section, const char* name, int value) {
    // 16 bytes hold the longest 32-bit int text, "-2147483648", which is 11 characters plus the
    // terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return SetString(section, name, text);
}

bool INI::SetDecimal(const char* section, const char* name, double value) {
    // "%lf" of the largest double runs to over 300 digits.
    char text[512];
    // "%lf" always prints six decimals, so 0.5 is stored as "0.500000".
    snprintf(text, sizeof text, "%lf", value);
    return SetString(section, name, text);
}

bool INI::SetBool(const char* section, const char* name, bool value) {
    return SetString(section, name, value ? "true" : "false");
}
