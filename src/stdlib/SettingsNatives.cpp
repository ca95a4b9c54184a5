/*
 * Script natives for the Settings class, each a thin wrapper that checks its argument count, reads
 * its arguments with the LOCAL helpers and forwards to the shared Application::Settings object or
 * to Application's reload, save and filename calls. The helpers in the anonymous namespace decide
 * how a section argument is read, whether a missing section is reported, and how a file argument
 * is mapped through SavePath before any file call. Every native returns null on a wrong argument
 * count. Only the getters, the existence checks and the counts return a value; the rest always
 * return null. SettingsNativeList binds the natives to the names scripts call.
 */
#include "Prelude.h"

#include "stdlib/SettingsNatives.h"

#include <string>

#include "app/Application.h"
#include "core/io/SavePath.h"
#include "core/text/INI.h"
#include "script/ScriptManager.h"

namespace {

// Null, or a value that is no string (after its report), selects the
// unnamed section.
const char* GetSection(VMValue* args, int index, uint32_t threadID) {
    // A null argument returns nullptr before GetString sees it, so it makes no report, and nullptr
    // is passed on as the section.
    if (IsNull(args[index]))
        return nullptr;
    return LOCAL::GetString(args, index, threadID);
}

// Reports a missing section; true when it exists.
bool CheckSection(const char* section, uint32_t threadID) {
    // Unlike GetterKey, this check reports. RemoveSection, PropertyExists, RemoveProperty and
    // GetPropertyCount use it, so they report a missing section where the getters stay silent.
    if (Application::Settings->SectionExists(section))
        return true;
    LOCAL::Report(threadID, "Section \"%s\" does not exist.", section);
    return false;
}

// The key of a getter, read only once its section is known to exist.
const char* GetterKey(int argCount, VMValue* args, uint32_t threadID, const char** section) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return nullptr;
    *section = GetSection(args, 0, threadID);
    // A missing section returns nullptr without a report and before the key is read, so a
    // non-string key in a missing section is not reported either. Callers get null here just as
    // for a wrong argument count.
    if (!Application::Settings->SectionExists(*section))
        return nullptr;
    return LOCAL::GetString(args, 1, threadID);
}

// The file that the first argument names, as the file system takes it; false
// for an argument that is no string or a save path that is refused.
bool MapPath(VMValue* args, uint32_t threadID, std::string* file) {
    // SavePath::Map is not called when the argument is no string, and file is then left empty.
    const char* path = LOCAL::GetString(args, 0, threadID);
    return path && SavePath::Map(path, file);
}

}  // namespace

// ==== files ==========================================================================================

VMValue Settings_Load(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    std::string file;
    // A refused path leaves the current settings untouched, and no status reaches the script
    // either way.
    if (MapPath(args, threadID, &file))
        Application::ReloadSettings(file.c_str());
    return NullVal();
}

VMValue Settings_Save(int argCount, VMValue* args, uint32_t threadID) {
    // CheckArgCount cannot pass with a count above 1, so it is called here only for its report.
    // Zero and one argument both go on.
    if (argCount > 1) {
        LOCAL::CheckArgCount(argCount, 1, threadID);
        return NullVal();
    }
    std::string file;
    // Zero arguments write to the settings' own file. A single argument that fails MapPath writes
    // nothing; it does not fall back to that file.
    if (argCount == 0)
        Application::SaveSettings();
    else if (MapPath(args, threadID, &file))
        Application::SaveSettings(file.c_str());
    return NullVal();
}

VMValue Settings_SetFilename(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    std::string file;
    // A refused path leaves the current filename in place.
    if (MapPath(args, threadID, &file))
        Application::SetSettingsFilename(file.c_str());
    return NullVal();
}

// ==== getters ========================================================================================

VMValue Settings_GetString(int argCount, VMValue* args, uint32_t threadID) {
    const char* section = nullptr;
    // section stays nullptr unless GetterKey gets as far as reading it, and it is used only when a
    // key came back.
    const char* key = GetterKey(argCount, args, threadID, &section);
    if (!key)
        return NullVal();
    return LOCAL::ReturnString(Application::Settings->GetProperty(section, key));
}

VMValue Settings_GetNumber(int argCount, VMValue* args, uint32_t threadID) {
    const char* section = nullptr;
    const char* key = GetterKey(argCount, args, threadID, &section);
    double value;
    if (!key || !Application::Settings->GetDecimal(section, key, &value))
        return NullVal();
    // The stored double is narrowed to float for the script, so 0.1 comes back as the nearest
    // float, about 0.100000001.
    return DecimalVal((float)value);
}

VMValue Settings_GetInteger(int argCount, VMValue* args, uint32_t threadID) {
    const char* section = nullptr;
    const char* key = GetterKey(argCount, args, threadID, &section);
    int value;
    if (!key || !Application::Settings->GetInteger(section, key, &value))
        return NullVal();
    return IntegerVal(value);
}

VMValue Settings_GetBool(int argCount, VMValue* args, uint32_t threadID) {
    const char* section = nullptr;
    const char* key = GetterKey(argCount, args, threadID, &section);
    bool value;
    if (!key || !Application::Settings->GetBool(section, key, &value))
        return NullVal();
    // Scripts get the bool as the integer 1 or 0.
    return IntegerVal(value ? 1 : 0);
}

// ==== setters ========================================================================================
// Each reads the section, then the value, then the key.

VMValue Settings_SetString(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    const char* section = GetSection(args, 0, threadID);
    const char* value = LOCAL::GetString(args, 2, threadID);
    const char* key = LOCAL::GetString(args, 1, threadID);
    // Nothing is written unless both key and value are strings.
    if (key && value)
        Application::Settings->SetString(section, key, value);
    return NullVal();
}

VMValue Settings_SetNumber(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    const char* section = GetSection(args, 0, threadID);
    float value = LOCAL::GetDecimal(args, 2, threadID);
    // Only the key is checked; the value read above is written whatever GetDecimal returned for
    // it.
    if (const char* key = LOCAL::GetString(args, 1, threadID))
        Application::Settings->SetDecimal(section, key, value);
    return NullVal();
}

VMValue Settings_SetInteger(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    const char* section = GetSection(args, 0, threadID);
    // The value is read as a decimal and then converted, so a large integer such as 16777217 can
    // be stored as 16777216.
    int value = ScriptManager::DecimalToInteger(LOCAL::GetDecimal(args, 2, threadID));
    if (const char* key = LOCAL::GetString(args, 1, threadID))
        Application::Settings->SetInteger(section, key, value);
    return NullVal();
}

VMValue Settings_SetBool(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    const char* section = GetSection(args, 0, threadID);
    int value = LOCAL::GetInteger(args, 2, threadID);
    // Any nonzero integer is passed as true, e.g. 2 or -1.
    if (const char* key = LOCAL::GetString(args, 1, threadID))
        Application::Settings->SetBool(section, key, value != 0);
    return NullVal();
}

// ==== sections and properties ========================================================================

VMValue Settings_AddSection(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // The name is read with GetString rather than GetSection, so a null argument does not select
    // the unnamed section here.
    if (const char* name = LOCAL::GetString(args, 0, threadID))
        Application::Settings->AddSection(name);
    return NullVal();
}

VMValue Settings_RemoveSection(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    const char* section = GetSection(args, 0, threadID);
    // RemoveSection is reached only after CheckSection has confirmed the section, or reported that
    // it is missing.
    if (CheckSection(section, threadID))
        Application::Settings->RemoveSection(section);
    return NullVal();
}

VMValue Settings_SectionExists(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    // GetString is used rather than GetSection, so null or a non-string gives null back instead of
    // testing the unnamed section.
    const char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NullVal();
    return IntegerVal(Application::Settings->SectionExists(name) ? 1 : 0);
}

VMValue Settings_GetSectionCount(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return IntegerVal(Application::Settings->GetSectionCount());
}

VMValue Settings_PropertyExists(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    const char* section = GetSection(args, 0, threadID);
    // The section is checked, with a report, before the key is read. This is the reverse of the
    // silent getters.
    if (!CheckSection(section, threadID))
        return NullVal();
    const char* key = LOCAL::GetString(args, 1, threadID);
    if (!key)
        return NullVal();
    return IntegerVal(Application::Settings->PropertyExists(section, key) ? 1 : 0);
}

VMValue Settings_RemoveProperty(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    const char* section = GetSection(args, 0, threadID);
    if (!CheckSection(section, threadID))
        return NullVal();
    if (const char* key = LOCAL::GetString(args, 1, threadID))
        Application::Settings->RemoveProperty(section, key);
    return NullVal();
}

VMValue Settings_GetPropertyCount(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    const char* section = GetSection(args, 0, threadID);
    if (!CheckSection(section, threadID))
        return NullVal();
    return IntegerVal(Application::Settings->GetPropertyCount(section));
}

NativeList SettingsNativeList() {
    // A static table built once. Each string is the name scripts call, mapped to its native.
    static const NativeEntry natives[] = {
        {"Load", Settings_Load},
        {"Save", Settings_Save},
        {"SetFilename", Settings_SetFilename},
        {"GetString", Settings_GetString},
        {"GetNumber", Settings_GetNumber},
        {"GetInteger", Settings_GetInteger},
        {"GetBool", Settings_GetBool},
        {"SetString", Settings_SetString},
        {"SetNumber", Settings_SetNumber},
        {"SetInteger", Settings_SetInteger},
        {"SetBool", Settings_SetBool},
        {"AddSection", Settings_AddSection},
        {"RemoveSection", Settings_RemoveSection},
        {"SectionExists", Settings_SectionExists},
        {"GetSectionCount", Settings_GetSectionCount},
        {"PropertyExists", Settings_PropertyExists},
        {"RemoveProperty", Settings_RemoveProperty},
        {"GetPropertyCount", Settings_GetPropertyCount},
    };
    return MakeNativeList(natives);
}
