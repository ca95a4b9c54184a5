// A lexical token: a span of a source text that stays owned by the source.
// The XML parser and the script compiler share it, each with its own types.
#ifndef QUERN_CORE_TEXT_TOKEN_H
#define QUERN_CORE_TEXT_TOKEN_H

#include "Prelude.h"

struct Token {
    int32_t Type;
    char* Start;  // not NUL-terminated; for an error token, the message
    int32_t Length;
    int32_t Line;  // from 1
    int32_t Pos;   // column of the first byte, from 1
};

#endif
