// The View class: position, angle, size, output rectangle, projection,
// priority and flags of the scene's eight cameras, their draw targets as
// texture handles, and on-screen tests.
#ifndef QUERN_STDLIB_VIEW_NATIVES_H
#define QUERN_STDLIB_VIEW_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList ViewNativeList();

#endif
