// Unpredictable bytes from the operating system, for values a peer must not
// be able to guess (WebSocket masking keys). Independent of every engine
// generator, none of which it reseeds or advances.
#ifndef QUERN_PLATFORM_RANDOM_H
#define QUERN_PLATFORM_RANDOM_H

#include "Prelude.h"

namespace Platform {

// Fills the buffer; false when the system has no random source to offer.
bool GetRandomBytes(void* buffer, size_t length);

}  // namespace Platform

#endif
