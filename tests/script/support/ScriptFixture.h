// A fresh script runtime per test, in a working folder of its own, with the
// log on so that runtime errors can be read back. No display is reachable,
// so the error dialog cannot be shown and counts as "Ignore All".
#ifndef QUERN_TESTS_SCRIPT_FIXTURE_H
#define QUERN_TESTS_SCRIPT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "script/ScriptManager.h"
#include "support/LogFixture.h"

class ScriptTest : public LogFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    VMThread* Thread() { return &ScriptManager::Threads[0]; }
    // Runs a finished function with no arguments on thread 0; its result.
    VMValue Run(ObjFunction* function);
    // Compiles a source that holds no syntax error (Compiler::Init must have
    // run) and runs its top level the way the engine loads a compiled file.
    void LoadSource(const std::string& name, const std::string& source);
    // Log text written since the last call.
    std::string NewLog();
    // How often text occurs in haystack.
    static int Count(const std::string& haystack, const std::string& text);

private:
    size_t logRead = 0;
};

std::string PrintedValue(VMValue value, bool pretty = false);

// Arrays that share their children: each of the levels holds the one below
// twice, so the text doubles with every level (2^levels copies of the leaf)
// while the heap holds only levels + 1 arrays.
VMValue SharedArrays(int levels, VMValue leaf);

// Compiles a source (Compiler::Init must have run; a syntax error ends the
// process) into the bytes of a compiled file, in a block of Memory::Malloc.
BytecodeContainer CompileToContainer(const std::string& name, const std::string& source);

// A string that claims a length it does not hold (its text is two bytes):
// how a string of gigabytes looks to code that goes by lengths, without the
// gigabytes. Any read of its text past those two bytes is a fault. The true
// length is put back when it goes out of scope.
class ClaimedLengthString {
public:
    explicit ClaimedLengthString(uint32_t length) : string(CopyString("ab")) { string->Length = length; }
    ~ClaimedLengthString() { string->Length = 2; }
    ClaimedLengthString(const ClaimedLengthString&) = delete;
    ClaimedLengthString& operator=(const ClaimedLengthString&) = delete;
    VMValue Value() const { return ObjectVal(string); }

private:
    ObjString* string;
};

#endif
