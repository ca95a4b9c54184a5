// A file stream that is always opened for writing.
#ifndef QUERN_CORE_NET_NETWORK_STREAM_H
#define QUERN_CORE_NET_NETWORK_STREAM_H

#include "Prelude.h"

#include "core/io/FileStream.h"

class NetworkStream : public FileStream {
public:
    // Opens the path with "wb" whatever the mode; null on failure.
    static NetworkStream* New(const char* path, uint32_t mode);

protected:
    ~NetworkStream() override {}
};

#endif
