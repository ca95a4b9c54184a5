// The Settings class: the user's settings (Application::Settings) read,
// changed, reloaded and saved by section and key. Changes stay in memory
// until Settings.Save.
//
// A section argument may be null (or fail the string check): that selects
// the unnamed first section, which always exists. The getters give null for
// a missing section or key without a report.
#ifndef QUERN_STDLIB_SETTINGS_NATIVES_H
#define QUERN_STDLIB_SETTINGS_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// File paths may begin with "save://", as File's natives take them.
// (path): reads the file into new settings and applies them; nothing
// changes when it cannot be read.
VMValue Settings_Load(int argCount, VMValue* args, uint32_t threadID);
// (optional path): writes to the settings' own file, or to the path.
VMValue Settings_Save(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_SetFilename(int argCount, VMValue* args, uint32_t threadID);
// (section, key)
VMValue Settings_GetString(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_GetNumber(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_GetInteger(int argCount, VMValue* args, uint32_t threadID);
// 1 exactly for "true" and "1".
VMValue Settings_GetBool(int argCount, VMValue* args, uint32_t threadID);
// (section, key, value)
VMValue Settings_SetString(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_SetNumber(int argCount, VMValue* args, uint32_t threadID);
// The value passes through a 32-bit float.
VMValue Settings_SetInteger(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_SetBool(int argCount, VMValue* args, uint32_t threadID);
// (name): appends a section, also when one of that name exists.
VMValue Settings_AddSection(int argCount, VMValue* args, uint32_t threadID);
// Natives that need an existing section report "Section \"%s\" does not exist.".
VMValue Settings_RemoveSection(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_SectionExists(int argCount, VMValue* args, uint32_t threadID);
// The number of named sections.
VMValue Settings_GetSectionCount(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_PropertyExists(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_RemoveProperty(int argCount, VMValue* args, uint32_t threadID);
VMValue Settings_GetPropertyCount(int argCount, VMValue* args, uint32_t threadID);

NativeList SettingsNativeList();

#endif
