/*
 * Fills a buffer from getrandom, looping until every requested byte is written; an interrupted
 * call is retried, any other failure ends it.
 */
#include "Prelude.h"

#include "platform/PlatformRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace Platform {

bool GetRandomBytes(void* buffer, size_t length) {
    uint8_t* bytes = (uint8_t*)buffer;
    while (length > 0) {
        ssize_t got = getrandom(bytes, length, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += got;
        length -= (size_t)got;
    }
    return true;
}

}  // namespace Platform
