// The Video class. The engine decodes no video, so the media list stays
// empty: the natives test their indexes and do nothing more.
#ifndef QUERN_STDLIB_VIDEO_NATIVES_H
#define QUERN_STDLIB_VIDEO_NATIVES_H

#include "Prelude.h"

#include "stdlib/NativeArguments.h"

NativeList VideoNativeList();

#endif
