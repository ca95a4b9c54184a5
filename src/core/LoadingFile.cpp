/*
 * Keeps a per-thread stack of LoadingFile scopes linked through Outer: construction pushes,
 * destruction restores the outer one, so scopes must end in reverse order of their start. Name
 * reads the top of the stack, and Report formats the message once and appends that name.
 */
#include "Prelude.h"

#include "core/LoadingFile.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/Log.h"
#include "core/StringUtils.h"

namespace {

// Loaders run on the thread that asked for the file; each thread names its
// own.
thread_local LoadingFile* t_Innermost = nullptr;

}  // namespace

LoadingFile::LoadingFile(const char* name) : Named(name), Outer(t_Innermost) {
    t_Innermost = this;
}

LoadingFile::~LoadingFile() {
    t_Innermost = Outer;
}

const char* LoadingFile::Name() {
    return t_Innermost ? t_Innermost->Named : nullptr;
}

bool LoadingFile::Report(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = StringUtils::FormatList(format, args);
    va_end(args);
    const char* name = Name();
    // With no scope open, the message goes out unchanged.
    if (!name)
        return Log::Print(level, "%s", message.c_str());
    return Log::Print(level, "%s (%s)", message.c_str(), name);
}
