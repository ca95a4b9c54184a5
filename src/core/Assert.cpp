// The failure path of QUERN_ASSERT, out of line so that each assert costs
// one test and one call.
#include "Prelude.h"

#include <cstdio>
#include <cstdlib>

void QuernAssertFailed(const char* file, int line, const char* condition) {
    fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    fflush(stderr);
    abort();
}
