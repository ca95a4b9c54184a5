/*
 * Loads the class map resource into a static hash table, once. Each entry maps a class hash to a
 * heap vector of file hashes that the table owns. CheckForUpdate creates the table on first use,
 * checks the magic and hands the stream to ReadClasses. Initialized is set even when the resource
 * is missing or invalid, so a failed load is not retried until Dispose frees every vector and the
 * table and clears the flag.
 */
#include "Prelude.h"

#include "script/SourceFileMap.h"

#include "core/hash/Murmur.h"
#include "core/io/ResourceManager.h"
#include "core/io/ResourceStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"

HashMap<std::vector<uint32_t>*>* SourceFileMap::ClassMap = nullptr;
bool SourceFileMap::Initialized = false;
// "QMAP" read as a little-endian 32-bit value.
const uint32_t SourceFileMap::Magic = 0x50414D51;

namespace {

const char* ClassMapName = "Objects/Objects.qcm";

// Reads the class records; a count that runs past the data stops the read.
void ReadClasses(Stream* stream) {
    stream->Skip(4);
    uint32_t classCount = stream->ReadUInt32();
    for (uint32_t i = 0; i < classCount; i++) {
        size_t left = stream->Length() - stream->Position();
        // Each record needs 8 bytes for its hash and file count. Stopping here keeps every record
        // read before the damaged one.
        if (left < 8) {
            LoadingFile::Report(LOG_ERROR, "ClassMap ends inside class %u of %u!", i, classCount);
            return;
        }
        uint32_t classHash = stream->ReadUInt32();
        uint32_t fileCount = stream->ReadUInt32();
        // Dividing instead of multiplying cannot overflow. For example, with 20 bytes left, 12
        // remain after the header, so at most 3 file hashes fit.
        if (fileCount > (left - 8) / 4) {
            LoadingFile::Report(LOG_ERROR, "ClassMap ends inside class %u of %u!", i, classCount);
            return;
        }
        std::vector<uint32_t>* files = new std::vector<uint32_t>();
        files->reserve(fileCount);
        for (uint32_t f = 0; f < fileCount; f++)
            files->push_back(stream->ReadUInt32());
        // A repeated class hash replaces the earlier list, which is deleted here so that it is not
        // lost.
        if (SourceFileMap::ClassMap->Exists(classHash))
            delete SourceFileMap::ClassMap->Get(classHash);
        SourceFileMap::ClassMap->Put(classHash, files);
    }
}

}  // namespace

void SourceFileMap::CheckForUpdate() {
    if (Initialized)
        return;
    if (!ClassMap)
        ClassMap = new HashMap<std::vector<uint32_t>*>(Murmur::EncryptData, 16);

    if (!ResourceManager::ResourceExists(ClassMapName)) {
        Log::Print(LOG_ERROR, "Could not find ClassMap!");
    }
    else if (ResourceStream* stream = ResourceStream::New(ClassMapName)) {
        LoadingFile reading(ClassMapName);
        uint32_t magic = stream->ReadUInt32();
        if (magic != Magic)
            LoadingFile::Report(LOG_ERROR, "Invalid ClassMap! (Expected %08X, was %08X)", Magic, magic);
        else
            ReadClasses(stream);
        stream->Close();
    }
    // Set on every path, including a missing or bad file, so later calls return at once.
    Initialized = true;
}

void SourceFileMap::CheckInit() {
    CheckForUpdate();
}

void SourceFileMap::Dispose() {
    if (ClassMap) {
        ClassMap->ForAll([](uint32_t, std::vector<uint32_t>* files) { delete files; });
        delete ClassMap;
        ClassMap = nullptr;
    }
    Initialized = false;
}
