/*
 * GET reports failure without writing to its outputs.
 */
#include "Prelude.h"

#include "core/HTTP.h"

bool HTTP::GET(const char*, unsigned char**, unsigned*, ObjBoundMethod*) {
    return false;
}
