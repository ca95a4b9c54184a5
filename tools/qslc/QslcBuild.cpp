// qslc build: every .qsl file under a folder becomes Objects/%08X.ibc, named
// by the CombinedHash of its path relative to the folder without the
// extension (the name the engine asks for), and Objects/Objects.qcm lists
// the files that declare each class.
#include "Prelude.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/hash/CombinedHash.h"
#include "core/io/FileStream.h"
#include "core/Memory.h"
#include "Qslc.h"
#include "script/Bytecode.h"
#include "script/Compiler.h"
#include "script/Opcodes.h"
#include "script/SourceFileMap.h"
#include "script/Types.h"

namespace fs = std::filesystem;

namespace {

// One class hash and the hashes of the files whose code declares it. Each file is listed at most
// once, and entries keep the order in which classes were first met.
struct ClassFiles {
    uint32_t ClassHash;
    std::vector<uint32_t> FileHashes;
};

// Returns the .qsl files under root as paths relative to root, with forward slashes. An iteration
// error ends the walk quietly, keeping what was found so far.
std::vector<std::string> FindSources(const fs::path& root) {
    std::vector<std::string> sources;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".qsl")
            sources.push_back(fs::relative(it->path(), root).generic_string());
    }
    // Sorting fixes the compile order, and so the class map's order, whatever order the folder
    // listing gives.
    std::sort(sources.begin(), sources.end());
    return sources;
}

// Drops everything from the last dot, so "Enemies/Bat.qsl" is hashed as "Enemies/Bat". Every path
// from FindSources ends in .qsl, so that dot is always the extension's.
uint32_t FileHash(const std::string& relativePath) {
    size_t dot = relativePath.rfind('.');
    std::string name = relativePath.substr(0, dot);
    return CombinedHash::EncryptData(name.data(), (uint32_t)name.size());
}

// Reads the compiled file back (which also checks it the way the engine
// will) and gathers the classes its code declares.
bool ReadDeclaredClasses(const std::string& path, uint32_t fileHash, std::vector<ClassFiles>* classes) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The decoded functions point into this block, so it must outlive the loop below. An empty
    // file still gets a 1-byte block, so there is always something to free.
    uint8_t* data = (uint8_t*)Memory::Malloc(bytes.size() ? bytes.size() : 1);
    std::copy(bytes.begin(), bytes.end(), data);

    Bytecode bytecode;
    bool read = bytecode.Read(BytecodeContainer{data, (uint32_t)bytes.size()}, nullptr);
    for (ObjFunction* function : bytecode.Functions) {
        Chunk& chunk = function->Chunk;
        // Stepping by each instruction's full size keeps operand bytes from being taken for
        // opcodes.
        for (int offset = 0; offset < chunk.Count; offset += Compiler::GetTotalOpcodeSize(chunk.Code + offset)) {
            if (chunk.Code[offset] != OP_CLASS)
                continue;
            uint32_t hash;
            // The 4 bytes after OP_CLASS are read as the class hash. memcpy is used because they
            // need not be aligned.
            memcpy(&hash, chunk.Code + offset + 1, 4);
            auto entry = std::find_if(classes->begin(), classes->end(),
                                      [hash](const ClassFiles& c) { return c.ClassHash == hash; });
            // A class seen for the first time gets a new entry at the end. A file that declares it
            // again is not added twice.
            if (entry == classes->end())
                entry = classes->insert(classes->end(), ClassFiles{hash, {}});
            if (std::find(entry->FileHashes.begin(), entry->FileHashes.end(), fileHash) == entry->FileHashes.end())
                entry->FileHashes.push_back(fileHash);
        }
        // The functions point into the bytes, which are released next.
        function->Chunk.Code = nullptr;
        function->Chunk.Lines = nullptr;
        function->Chunk.Count = 0;
    }
    Memory::Free(data);
    // The functions are still walked and detached when reading failed, so the freed block is never
    // referenced afterwards.
    if (!read)
        fprintf(stderr, "qslc: %s cannot be read back\n", path.c_str());
    return read;
}

// Layout: the magic, a zero word, the class count, then for each class its hash, its file count
// and the file hashes, all written with WriteUInt32.
bool WriteClassMap(const std::string& path, const std::vector<ClassFiles>& classes) {
    FileStream* stream = FileStream::New(path.c_str(), FileStream::WRITE_ACCESS);
    if (!stream) {
        fprintf(stderr, "qslc: cannot write %s\n", path.c_str());
        return false;
    }
    stream->WriteUInt32(SourceFileMap::Magic);
    stream->WriteUInt32(0);
    stream->WriteUInt32((uint32_t)classes.size());
    for (const ClassFiles& entry : classes) {
        stream->WriteUInt32(entry.ClassHash);
        stream->WriteUInt32((uint32_t)entry.FileHashes.size());
        for (uint32_t hash : entry.FileHashes)
            stream->WriteUInt32(hash);
    }
    stream->Close();
    return true;
}

bool CompileFile(const fs::path& sourceDir, const std::string& relative, const std::string& objects,
                 std::vector<ClassFiles>* classes) {
    std::string source;
    if (!Qslc::ReadSource((sourceDir / relative).string(), &source))
        return false;
    uint32_t hash = FileHash(relative);
    // "%08X.ibc" is 12 characters plus the terminator, which fits in 16.
    char name[16];
    snprintf(name, sizeof(name), "%08X.ibc", hash);
    std::string output = objects + "/" + name;

    // Each file gets its own compiler, bracketed by PrepareCompiling and FinishCompiling.
    Compiler::PrepareCompiling();
    Compiler* compiler = new Compiler();
    bool compiled = compiler->Compile(relative.c_str(), source.c_str(), output.c_str());
    delete compiler;
    Compiler::FinishCompiling();
    // Classes are gathered only from files that compiled.
    return compiled && ReadDeclaredClasses(output, hash, classes);
}

}  // namespace

int Qslc::Build(const std::string& sourceDir, const std::string& outputDir, bool release) {
    if (!fs::is_directory(sourceDir)) {
        fprintf(stderr, "qslc: %s is not a folder\n", sourceDir.c_str());
        return 1;
    }
    std::string objects = (fs::path(outputDir) / "Objects").string();
    std::error_code error;
    // The error is ignored here; the is_directory check below catches both a failed create and a
    // path that is not a folder.
    fs::create_directories(objects, error);
    if (!fs::is_directory(objects)) {
        fprintf(stderr, "qslc: cannot create %s\n", objects.c_str());
        return 1;
    }

    // Start must come before any compile, and Stop only after the class map is written.
    Start(release);
    std::vector<ClassFiles> classes;
    std::vector<std::string> sources = FindSources(sourceDir);
    bool ok = true;
    for (const std::string& relative : sources)
        ok = CompileFile(sourceDir, relative, objects, &classes) && ok;
    // The class map is written only when every file compiled and read back.
    ok = ok && WriteClassMap(objects + "/Objects.qcm", classes);
    Stop();
    if (ok)
        printf("Compiled %d script files and %d classes into %s\n", (int)sources.size(), (int)classes.size(),
               objects.c_str());
    return ok ? 0 : 1;
}
