// libFuzzer target for the reader of serialized script values: any input
// must be read or refused without touching memory outside it, without
// allocating beyond what its bytes can describe, and whatever it reads must
// be safe to store again and to collect.
#include "Prelude.h"

#include <cstring>
#include <memory>

#include "core/io/MemoryStream.h"
#include "core/Log.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"
#include "script/Serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Damaged input is reported on every run; the lines only slow the search.
    Log::LogLevel = LOG_IMPORTANT + 1;
    GarbageCollector::Init();
    ScriptManager::Init();
    {
        // An exact-size copy, so that reading one byte too far is caught.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
        memcpy(bytes.get(), data, size);
        MemoryStream* input = MemoryStream::New(bytes.get(), size);
        VMValue value = Serializer(input).Retrieve();
        input->Close();

        MemoryStream* output = MemoryStream::New((size_t)size * 2 + 64);
        Serializer(output).Store(value);
        output->Close();
        // What was read is garbage now: a collection walks and frees it.
        GarbageCollector::Collect();
    }
    ScriptManager::Dispose();
    return 0;
}
