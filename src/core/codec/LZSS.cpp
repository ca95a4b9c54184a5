#include "Prelude.h"

#include "core/codec/LZSS.h"

// Reporting success would leave the caller an output that was never written.
bool LZSS::Decompress(uint8_t*, unsigned, uint8_t*, unsigned) {
    return false;
}
