#include "Prelude.h"

#include "platform/PlatformConsole.h"

#include <unistd.h>

namespace Platform {

bool IsTerminal(FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

void SetConsoleForeground(FILE* stream, int attribute) {
    if (!IsTerminal(stream))
        return;
    // Console attributes order their bits blue-green-red, ANSI red-green-blue.
    int ansi = ((attribute & 1) << 2) | (attribute & 2) | ((attribute & 4) >> 2);
    int base = (attribute & 8) ? 90 : 30;
    fprintf(stream, "\x1b[%dm", base + ansi);
}

}  // namespace Platform
