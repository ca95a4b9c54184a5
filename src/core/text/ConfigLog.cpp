#include "Prelude.h"

#include "core/text/ConfigLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/text/XMLParser.h"

ConfigPlace ConfigPlace::Of(const char* file, const XMLNode* node) {
    return {file, node ? (int)node->Name.Line : 0};
}

bool ConfigLog::Print(int level, const ConfigPlace& place, const char* format, ...) {
    // Below the level nothing is formatted: a file of a million faults
    // costs a million calls, not a million messages.
    if (!Log::Initialized || level < Log::LogLevel)
        return false;
    va_list args;
    va_start(args, format);
    std::string message = StringUtils::FormatList(format, args);
    va_end(args);
    if (!place.File)
        return Log::Print(level, "%s", message.c_str());
    return Log::Print(level, "In \"%s\" on line %d: %s", place.File, place.Line, message.c_str());
}
