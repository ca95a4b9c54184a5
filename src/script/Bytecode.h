// A compiled script file ("Objects/%08X.ibc", magic "QTVM"): the functions of
// one source file with their code, line words and constants, the debug names
// of the hashes they use, and the source file name.
#ifndef QUERN_SCRIPT_BYTECODE_H
#define QUERN_SCRIPT_BYTECODE_H

#include "Prelude.h"

#include <vector>

#include "core/hash/HashMap.h"
#include "core/text/Token.h"

struct ObjFunction;
class Stream;

// The bytes of one whole container. Functions read from it point into these
// bytes, so they must outlive those functions.
struct BytecodeContainer {
    uint8_t* Data;
    uint32_t Size;
};

class Bytecode {
public:
    static const uint8_t Magic[4];
    static const uint32_t LatestVersion;
    static std::vector<const char*> FunctionNames;

    std::vector<ObjFunction*> Functions;
    uint8_t Version;
    bool HasDebugInfo;
    // Owned; null when the container names no source file.
    char* SourceFilename;

    Bytecode();
    ~Bytecode();
    Bytecode(const Bytecode&) = delete;
    Bytecode& operator=(const Bytecode&) = delete;

    // Reads the container into Functions. Every length, count and index is
    // checked against the data: a damaged container is refused with a log
    // line and false, and the functions made so far stay with the collector.
    // Debug names go into tokens (when given) and name the functions.
    bool Read(BytecodeContainer bytecode, HashMap<char*>* tokens);
    // Writes Functions as a container; the token map must be given when
    // HasDebugInfo is set.
    void Write(Stream* stream, const char* sourceFilename, HashMap<Token>* tokenMap);
};

#endif
