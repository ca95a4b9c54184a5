// Coloured console text. Colours are given as the classic 4-bit console
// attributes (bit 0 blue, 1 green, 2 red, 3 bright) the log uses.
#ifndef QUERN_PLATFORM_CONSOLE_H
#define QUERN_PLATFORM_CONSOLE_H

#include "Prelude.h"

#include <cstdio>

namespace Platform {

// Whether the stream is an interactive terminal.
bool IsTerminal(FILE* stream);
// Sets the foreground colour of the following text, keeping the background.
// Writes nothing unless the stream is a terminal, so redirected output stays
// plain text.
void SetConsoleForeground(FILE* stream, int attribute);

}  // namespace Platform

#endif
