// The Draw class's state natives: blend and tint colours and modes, blend
// factors, the clip, the model-view matrix stack, stencil, smoothing, depth
// testing, the render target, and the software renderer's compare colour,
// colour filter, dot masks and sprite deform. Each checks its arguments and
// hands them to Graphics or the software renderer; all return null but
// Draw.GetCurrentDrawGroup. They are a line of the Draw class of their own.
#ifndef QUERN_STDLIB_DRAW_STATE_NATIVES_H
#define QUERN_STDLIB_DRAW_STATE_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList DrawStateNativeList();

#endif
