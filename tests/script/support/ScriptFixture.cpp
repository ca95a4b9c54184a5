/*
 * Sets up and checks the script runtime around each test and offers helpers to run and inspect
 * code. SetUp clears the display variables, then starts the log, collector and script manager in
 * that order. TearDown disposes the manager and expects the collector to hold no objects. Run and
 * LoadSource execute on thread 0. CompileToContainer turns source into a compiled image. NewLog
 * reads the log incrementally from the logRead offset.
 */
#include "script/support/ScriptFixture.h"

#include <cstdlib>
#include <cstring>

#include "core/io/MemoryStream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "script/Compiler.h"
#include "script/GarbageCollector.h"
#include "script/Values.h"

void ScriptTest::SetUp() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    LogFixture::SetUp();
    GarbageCollector::Init();
    ScriptManager::Init();
}

void ScriptTest::TearDown() {
    ScriptManager::Dispose();
    // Every object record the runtime made has been released.
    EXPECT_EQ(GarbageCollector::GarbageSize, 0u);
    EXPECT_EQ(GarbageCollector::RootObject, nullptr);
    LogFixture::TearDown();
}

VMValue ScriptTest::Run(ObjFunction* function) {
    // Each run reports its own errors in full, even those of the run before.
    VMThread::ForgetReports();
    Log::ForgetRepeats();
    // The pushed function is popped after the call, leaving the stack as it was.
    Thread()->Push(ObjectVal(function));
    VMValue result = Thread()->RunEntityFunction(function, 0);
    Thread()->Pop();
    return result;
}

BytecodeContainer CompileToContainer(const std::string& name, const std::string& source) {
    Compiler::PrepareCompiling();
    {
        Compiler compiler;
        EXPECT_TRUE(compiler.CompileSource(name.c_str(), source.c_str()));
    }
    MemoryStream* stream = MemoryStream::New((size_t)4096);
    Compiler::WriteBytecode(stream, name.c_str());
    // The stream position is the number of bytes written, which sizes the copy.
    size_t size = stream->Position();
    uint8_t* data = (uint8_t*)Memory::Malloc(size);
    // The image is copied out before the stream is closed, and the caller owns the copy.
    memcpy(data, stream->Start, size);
    stream->Close();
    Compiler::FreeFunctionChunks();
    Compiler::FinishCompiling();
    return {data, (uint32_t)size};
}

void ScriptTest::LoadSource(const std::string& name, const std::string& source) {
    BytecodeContainer container = CompileToContainer(name, source);
    // The same key is used for the Sources entry and for the run.
    ScriptManager::Sources->Put(0x6C, container);
    ASSERT_TRUE(ScriptManager::RunBytecode(container, 0x6C));
}

std::string ScriptTest::NewLog() {
    std::string fresh = LogFileText(logRead);
    // Advancing logRead by the text returned makes the next call see only later output.
    logRead += fresh.size();
    // What comes next is read as a log of its own, its repeats counted anew.
    Log::ForgetRepeats();
    return fresh;
}

int ScriptTest::Count(const std::string& haystack, const std::string& text) {
    int count = 0;
    // Each search resumes past the whole match, so "aa" counts 2 in "aaaa", not 3.
    for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + text.size()))
        count++;
    return count;
}

std::string PrintedValue(VMValue value, bool pretty) {
    char* text = (char*)malloc(16);
    text[0] = '\0';
    // The buffer gets the address of text, so the printer can replace the block; whatever block
    // text points to afterwards is freed.
    PrintBuffer buffer = {&text, 0, 16};
    Values::PrintValue(&buffer, value, pretty);
    std::string result = text;
    free(text);
    return result;
}

VMValue SharedArrays(int levels, VMValue leaf) {
    // With levels 0 the leaf itself is returned.
    VMValue below = leaf;
    for (int level = 0; level < levels; level++) {
        ObjArray* array = NewArray();
        array->Values->push_back(below);
        array->Values->push_back(below);
        below = ObjectVal(array);
    }
    return below;
}
