// qslc run: compiles one file in memory, loads it the way the engine loads a
// compiled script file, and runs it on interpreter thread 0.
#include "Prelude.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/io/MemoryStream.h"
#include "core/Memory.h"
#include "Qslc.h"
#include "script/Compiler.h"
#include "script/ScriptManager.h"

namespace {

// The compiled file's bytes, or {null, 0}.
BytecodeContainer CompileInMemory(const std::string& path, const std::string& source) {
    Compiler::PrepareCompiling();
    Compiler* compiler = new Compiler();
    compiler->CompileSource(path.c_str(), source.c_str());
    delete compiler;

    BytecodeContainer container = {nullptr, 0};
    MemoryStream* stream = MemoryStream::New((size_t)4096);
    if (stream) {
        Compiler::WriteBytecode(stream, path.c_str());
        size_t size = stream->Position();
        container.Data = (uint8_t*)Memory::Malloc(size);
        if (container.Data) {
            memcpy(container.Data, stream->Start, size);
            container.Size = (uint32_t)size;
        }
        stream->Close();
    }
    Compiler::FreeFunctionChunks();
    Compiler::FinishCompiling();
    return container;
}

// Calls Update once per frame, with the engine's between-frame steps.
bool RunFrames(int frames) {
    for (int frame = 0; frame < frames; frame++) {
        if (!ScriptManager::CallFunction("Update"))
            return false;
        ScriptManager::ResetStack();
        ScriptManager::RequestGarbageCollection();
    }
    return true;
}

}  // namespace

int Qslc::Run(const std::string& path, int frames, bool release) {
    std::string source;
    if (!ReadSource(path, &source))
        return 1;
    Start(release);
    BytecodeContainer container = CompileInMemory(path, source);
    uint32_t hash = ScriptManager::MakeFilenameHash(path.c_str());
    int status = 0;
    if (!container.Data) {
        fprintf(stderr, "qslc: out of memory\n");
        status = 1;
    }
    else {
        // The script manager keeps the bytes until it is disposed.
        ScriptManager::Sources->Put(hash, container);
        if (!ScriptManager::RunBytecode(container, hash)) {
            fprintf(stderr, "qslc: %s did not compile to a loadable file\n", path.c_str());
            status = 1;
        }
        else if (!RunFrames(frames)) {
            fprintf(stderr, "qslc: %s has no Update function\n", path.c_str());
            status = 1;
        }
    }
    Stop();
    return status;
}
