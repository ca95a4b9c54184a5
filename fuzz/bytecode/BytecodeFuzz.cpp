// libFuzzer target for the compiled-script reader: any input must be read
// or refused without touching memory outside it, and a container that is
// read must be safe to prepare for execution.
#include "Prelude.h"

#include <vector>

#include "script/Bytecode.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX)
        return 0;
    GarbageCollector::Init();
    ScriptManager::Init();
    {
        // An exact-size copy, so that reading one byte too far is caught.
        std::vector<uint8_t> bytes(data, data + size);
        BytecodeContainer container = {bytes.empty() ? nullptr : bytes.data(), (uint32_t)size};
        Bytecode bytecode;
        if (bytecode.Read(container, ScriptManager::Tokens)) {
            for (ObjFunction* function : bytecode.Functions)
                function->Chunk.SetupOpfuncs();
        }
    }
    ScriptManager::Dispose();
    return 0;
}
