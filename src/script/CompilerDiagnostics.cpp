// Syntax errors and warnings. A syntax error is fatal: it is logged, shown
// in the "Syntax Error" dialog (or, for tools, written to standard error),
// and the process ends with status -1. Warnings are logged when enabled.
#include "Prelude.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Host.h"
#include "core/Log.h"
#include "script/Compiler.h"

namespace {

// Bounds each formatted message; longer text is cut off by vsnprintf and snprintf.
const size_t MessageMax = 4096;

// A blocking error box with one "Exit" button, also bound to Escape; the button chosen is not
// used.
void ShowSyntaxErrorDialog(const char* text) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Exit"},
    };
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.window = nullptr;
    data.title = "Syntax Error";
    data.message = text;
    data.numbuttons = 1;
    data.buttons = buttons;
    int choice = 0;
    SDL_ShowMessageBox(&data, &choice);
}

[[noreturn]] void EndWithSyntaxError(const std::string& text) {
    // With console reporting, the log and dialog are skipped and FatalExitNow is used instead of
    // FatalExit.
    if (Compiler::ReportErrorsToConsole) {
        fputs(text.c_str(), stderr);
        fflush(stderr);
        Host::FatalExitNow();
    }
    Log::Print(LOG_ERROR, "%s", text.c_str());
    ShowSyntaxErrorDialog(text.c_str());
    Host::FatalExit();
}

}  // namespace

void Compiler::ReportError(int line, int position, bool isError, const char* format, ...) {
    char message[MessageMax];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    const char* file = scanner.SourceFilename ? scanner.SourceFilename : "";
    std::string text = std::string("In file '") + file + "' on line " + std::to_string(line) + ", position " +
                       std::to_string(position) + ":\n    " + message + "\n\n";
    if (isError)
        EndWithSyntaxError(text);
    if (ShowWarnings)
        Log::Print(LOG_WARN, "%s", text.c_str());
}

void Compiler::ErrorAt(Token* token, const char* message, bool isError) {
    // Panic mode silences every error after the first; warnings skip the check.
    if (isError) {
        if (parser.PanicMode)
            return;
        parser.PanicMode = true;
    }
    char part[MessageMax];
    // Token text is printed with a length bound because a token is a start and a length within the
    // source; an error token prints only the message.
    if (token->Type == TOKEN_EOF)
        snprintf(part, sizeof(part), " at end of file: %s", message);
    else if (token->Type == TOKEN_ERROR)
        snprintf(part, sizeof(part), "%s", message);
    else
        snprintf(part, sizeof(part), " at '%.*s': %s", (int)token->Length, token->Start, message);
    ReportError(token->Line, token->Pos, isError, "%s", part);
    if (isError)
        parser.HadError = true;
}

void Compiler::Error(const char* message) {
    // Points at the token just consumed; ErrorAtCurrent and Warning point at the one about to be
    // read.
    ErrorAt(&parser.Previous, message, true);
}

void Compiler::ErrorAtCurrent(const char* message) {
    ErrorAt(&parser.Current, message, true);
}

void Compiler::Warning(const char* message) {
    ErrorAt(&parser.Current, message, false);
}

void Compiler::WarningInFunction(const char* format, ...) {
    // Returns before formatting when warnings are off. The heading picks top-level code by the
    // name "main", a method when ClassName is set, and a plain function otherwise.
    if (!ShowWarnings)
        return;
    char text[MessageMax];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    const char* file = scanner.SourceFilename ? scanner.SourceFilename : "";
    const char* name = Function && Function->Name ? Function->Name->Chars : "";
    if (strcmp(name, "main") == 0)
        Log::Print(LOG_WARN, "In top level code of file '%s':\n    %s\n", file, text);
    else if (!ClassName.empty())
        Log::Print(LOG_WARN, "In method '%s::%s' of file '%s':\n    %s\n", ClassName.c_str(), name, file, text);
    else
        Log::Print(LOG_WARN, "In function '%s' of file '%s':\n    %s\n", name, file, text);
}
