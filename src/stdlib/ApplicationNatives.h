// The Application, Window, Display and Device classes: engine and game
// identity, the frame rate, the application key binds, the cursor,
// quitting, the window, the primary display and the platform.
#ifndef QUERN_STDLIB_APPLICATION_NATIVES_H
#define QUERN_STDLIB_APPLICATION_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList ApplicationNativeList();
NativeList WindowNativeList();
NativeList DisplayNativeList();
NativeList DeviceNativeList();

#endif
