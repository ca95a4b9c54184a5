// The modpack is the one the host's settings (Host::Settings) name in
// [game] "modpacks".
#include "Prelude.h"

#include "core/io/ResourceManager.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <SDL2/SDL.h>

#include "core/hash/CRC32.h"
#include "core/hash/HashMap.h"
#include "core/Host.h"
#include "core/io/File.h"
#include "core/io/PackScrambler.h"
#include "core/io/SDLStream.h"
#include "core/io/ZLibStream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "core/text/INI.h"
#include "platform/PlatformFiles.h"

HashMap<ResourceRegistryItem>* ResourceManager::ResourceRegistry = nullptr;
StreamNode* ResourceManager::StreamNodeHead = nullptr;
bool ResourceManager::UsingDataFolder = true;
bool ResourceManager::UsingModPack = false;

namespace {

const char* const DefaultDataFile = "Data.quern";
const size_t HeaderSize = 10;
const size_t EntrySize = 32;
// A block holds the resource and a 0 byte, and callers take the size as a
// 32-bit unsigned: 4 GiB - 1 bytes and more cannot be handed out.
const uint64_t MaxResourceSize = 0xFFFFFFFEull;
// zlib's densest code spends two bits on a match of 258 bytes, so no stream
// inflates to more than 1032 times its own size: a claim beyond that is
// false, and believing it would allocate up to 4 GiB at every lookup.
const uint64_t InflateRatioMax = 1032;

// The pack streams are shared by every lookup: one seek and read at a time.
std::mutex s_PackLock;

uint32_t ReadLE(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = (value << 8) | p[i];
    return value;
}

uint64_t ReadLE64(const uint8_t* p) {
    return (uint64_t)ReadLE(p, 4) | ((uint64_t)ReadLE(p + 4, 4) << 32);
}

HashFunction RegistryHash() {
    return static_cast<uint32_t (*)(const void*, uint32_t)>(CRC32::EncryptData);
}

uint32_t KeyOf(const char* keyText) {
    return CRC32::EncryptData(keyText, (uint32_t)strlen(keyText));
}

// ---- pack tables ------------------------------------------------------------

void PushStream(Stream* stream) {
    StreamNode* node = new StreamNode{stream, ResourceManager::StreamNodeHead};
    ResourceManager::StreamNodeHead = node;
}

bool EntryFits(const ResourceRegistryItem& item, uint32_t key, const char* packFile, uint64_t packLength) {
    if (item.Size > MaxResourceSize || item.CompressedSize > MaxResourceSize) {
        Log::Print(LOG_ERROR, "Resource %08X of \"%s\" is too large!", key, packFile);
        return false;
    }
    if (item.Offset > packLength || item.CompressedSize > packLength - item.Offset) {
        Log::Print(LOG_ERROR, "Resource %08X of \"%s\" lies outside the file!", key, packFile);
        return false;
    }
    if (item.CompressedSize != item.Size && item.Size > item.CompressedSize * InflateRatioMax) {
        Log::Print(LOG_ERROR, "Resource %08X of \"%s\" claims more than its data can inflate to!", key, packFile);
        return false;
    }
    return true;
}

// Enters every entry of the table that lies within the pack; the count
// entered.
int EnterTable(Stream* stream, const char* packFile, unsigned count) {
    size_t tableSize = (size_t)count * EntrySize;
    uint64_t packLength = stream->Length();
    uint8_t* table = (uint8_t*)Memory::Malloc(tableSize ? tableSize : 1);
    if (!table)
        return 0;
    if (stream->ReadBytes(table, tableSize) != tableSize) {
        Log::Print(LOG_ERROR, "Resource table of \"%s\" is cut short!", packFile);
        Memory::Free(table);
        return 0;
    }

    int entered = 0;
    for (unsigned i = 0; i < count; i++) {
        const uint8_t* entry = table + i * EntrySize;
        uint32_t key = ReadLE(entry, 4);
        ResourceRegistryItem item;
        item.Source = stream;
        item.Offset = ReadLE64(entry + 4);
        item.Size = ReadLE64(entry + 12);
        item.DataFlag = ReadLE(entry + 20, 4);
        item.CompressedSize = ReadLE64(entry + 24);
        if (!EntryFits(item, key, packFile, packLength))
            continue;
        ResourceManager::ResourceRegistry->Put(key, item);
        entered++;
    }
    Memory::Free(table);
    return entered;
}

// ---- reading ------------------------------------------------------------------

// "../" at the front of a normalised path leaves the Resources folder.
bool LeavesResources(const char* keyText) {
    return strcmp(keyText, "..") == 0 || strncmp(keyText, "../", 3) == 0;
}

// The normalised key text, or null (logged) for a path that is refused.
char* KeyTextOf(const char* path) {
    if (!path)
        return nullptr;
    char* keyText = StringUtils::NormalizePath(path);
    if (keyText && LeavesResources(keyText)) {
        Log::Print(LOG_WARN, "Resource path \"%s\" leads outside the Resources folder!", path);
        Memory::Free(keyText);
        return nullptr;
    }
    return keyText;
}

bool UsingPacks() {
    return !ResourceManager::UsingDataFolder || ResourceManager::UsingModPack;
}

bool FindEntry(const char* keyText, ResourceRegistryItem* item) {
    if (!UsingPacks() || !ResourceManager::ResourceRegistry)
        return false;
    uint32_t key = KeyOf(keyText);
    if (!ResourceManager::ResourceRegistry->Exists(key))
        return false;
    *item = ResourceManager::ResourceRegistry->Get(key);
    return true;
}

bool ReadStored(const ResourceRegistryItem& item, uint8_t* out) {
    return item.Source->ReadBytes(out, (size_t)item.Size) == item.Size;
}

// Inflates the stored zlib stream; -1 when the temporary block cannot be
// had (the caller falls back to the loose file), else whether it worked.
int ReadCompressed(const ResourceRegistryItem& item, uint8_t* out, const char* keyText) {
    uint8_t* packed = (uint8_t*)Memory::Malloc(item.CompressedSize ? (size_t)item.CompressedSize : 1);
    if (!packed)
        return -1;
    bool read = item.Source->ReadBytes(packed, (size_t)item.CompressedSize) == item.CompressedSize;
    bool inflated = read && ZLibStream::Decompress(out, (size_t)item.Size, packed, (size_t)item.CompressedSize);
    Memory::Free(packed);
    if (!read)
        Log::Print(LOG_ERROR, "Could not read resource \"%s\"!", keyText);
    else if (!inflated)
        Log::Print(LOG_ERROR, "Could not inflate resource \"%s\"!", keyText);
    return read && inflated;
}

// -1 when memory ran out, else whether the entry was read whole. An entry
// larger than the caller takes is refused by its declared size, before
// anything is allocated or inflated.
int LoadEntry(const ResourceRegistryItem& item, const char* keyText, unsigned char** data, unsigned* size,
              const ReadLimit& limit) {
    if (!WholeRead::Admits(keyText, item.Size, limit) || !WholeRead::Admits(keyText, item.CompressedSize, limit))
        return 0;
    uint8_t* block = (uint8_t*)Memory::Malloc((size_t)item.Size + 1);
    if (!block) {
        WholeRead::ReportOutOfMemory(keyText);
        return -1;
    }
    block[item.Size] = 0;
    item.Source->Seek((int64_t)item.Offset);

    int result;
    if (item.CompressedSize != item.Size) {
        result = ReadCompressed(item, block, keyText);
    }
    else {
        result = ReadStored(item, block);
        if (!result)
            Log::Print(LOG_ERROR, "Could not read resource \"%s\"!", keyText);
    }
    if (result != 1) {
        Memory::Free(block);
        return result;
    }

    if (item.DataFlag == RESOURCE_FLAG_SCRAMBLED)
        PackScrambler::Descramble(block, item.Size, keyText);
    *data = block;
    *size = (unsigned)item.Size;
    return 1;
}

// Only regular files are game data: a pipe or a device under Resources
// would hold the reader until something writes to it.
SDL_RWops* OpenLooseFile(const char* keyText, char* name, size_t size) {
    snprintf(name, size, "Resources/%s", keyText);
    return Platform::IsRegularFile(name) ? SDL_RWFromFile(name, "rb") : nullptr;
}

bool LoadLooseFile(const char* keyText, unsigned char** data, unsigned* size, const ReadLimit& limit) {
    char name[4096];
    SDL_RWops* file = OpenLooseFile(keyText, name, sizeof name);
    if (!file)
        return false;

    Sint64 length = SDL_RWsize(file);
    if (length < 0) {
        Log::Print(LOG_ERROR, "Could not get size of file \"%s\": %s", name, SDL_GetError());
        SDL_RWclose(file);
        return false;
    }
    if (!WholeRead::Admits(name, (uint64_t)length, limit)) {
        SDL_RWclose(file);
        return false;
    }

    uint8_t* block = (uint8_t*)Memory::Malloc((size_t)length + 1);
    if (!block) {
        WholeRead::ReportOutOfMemory(name);
        SDL_RWclose(file);
        return false;
    }
    block[length] = 0;
    bool read = length == 0 || SDL_RWread(file, block, (size_t)length, 1) == 1;
    SDL_RWclose(file);
    if (!read) {
        Log::Print(LOG_ERROR, "Could not read file \"%s\"!", name);
        Memory::Free(block);
        return false;
    }
    *data = block;
    *size = (unsigned)length;
    return true;
}

bool LooseFileExists(const char* keyText) {
    char name[4096];
    SDL_RWops* file = OpenLooseFile(keyText, name, sizeof name);
    if (!file)
        return false;
    SDL_RWclose(file);
    return true;
}

}  // namespace

// ---- life cycle -----------------------------------------------------------------

bool ResourceManager::Init(const char* dataFile) {
    Dispose();
    ResourceRegistry = new HashMap<ResourceRegistryItem>(RegistryHash(), 16);

    const char* name = dataFile ? dataFile : DefaultDataFile;
    if (File::Exists(name)) {
        UsingDataFolder = false;
        Log::Print(LOG_INFO, "Using \"%s\"", name);
        Load(name);
    }
    else {
        Log::Print(LOG_WARN, "Cannot find \"%s\".", name);
    }

    char modpack[1024];
    if (Host::Settings && Host::Settings->GetString("game", "modpacks", modpack, sizeof modpack) &&
        File::Exists(modpack)) {
        UsingModPack = true;
        Log::Print(LOG_IMPORTANT, "Using \"%s\"", modpack);
        Load(modpack);
    }
    return true;
}

int ResourceManager::Load(const char* packFile) {
    char name[4096];
    StringUtils::Copy(name, packFile ? packFile : "", sizeof name);
    SDLStream* stream = SDLStream::New(name, 0);
    if (!stream) {
        Log::Print(LOG_ERROR, "Could not open MemoryStream!");
        return 0;
    }

    uint8_t magic[5] = {0, 0, 0, 0, 0};
    stream->ReadBytes(magic, sizeof magic);
    if (memcmp(magic, "QUERN", 5) != 0) {
        Log::Print(LOG_ERROR, "Invalid QUERN data file \"%s\"! (%02X %02X %02X %02X %02X)", name, magic[0],
                   magic[1], magic[2], magic[3], magic[4]);
        stream->Close();
        return 0;
    }

    std::lock_guard<std::mutex> lock(s_PackLock);
    stream->Skip(3);
    PushStream(stream);
    unsigned count = stream->ReadUInt16();
    Log::Print(LOG_VERBOSE, "Loading resource table from \"%s\"...", name);
    if (!ResourceRegistry)
        ResourceRegistry = new HashMap<ResourceRegistryItem>(RegistryHash(), 16);
    return EnterTable(stream, name, count);
}

void ResourceManager::Dispose() {
    std::lock_guard<std::mutex> lock(s_PackLock);
    while (StreamNodeHead) {
        StreamNode* node = StreamNodeHead;
        StreamNodeHead = node->Next;
        node->Source->Close();
        delete node;
    }
    if (ResourceRegistry) {
        ResourceRegistry->Dispose();
        ResourceRegistry = nullptr;
    }
    UsingDataFolder = true;
    UsingModPack = false;
}

// ---- lookups ----------------------------------------------------------------------

bool ResourceManager::LoadResource(const char* path, unsigned char** data, unsigned* size, const ReadLimit& limit) {
    if (!data || !size)
        return false;
    char* keyText = KeyTextOf(path);
    if (!keyText)
        return false;

    bool loaded = false;
    bool fromPack = false;
    {
        std::lock_guard<std::mutex> lock(s_PackLock);
        ResourceRegistryItem item;
        if (FindEntry(keyText, &item)) {
            int result = LoadEntry(item, keyText, data, size, limit);
            // Only running out of memory falls through to the loose file: a
            // damaged entry is not silently replaced by another file.
            fromPack = result >= 0;
            loaded = result == 1;
        }
    }
    if (!fromPack)
        loaded = LoadLooseFile(keyText, data, size, limit);
    Memory::Free(keyText);
    return loaded;
}

bool ResourceManager::ResourceExists(const char* path) {
    char* keyText = KeyTextOf(path);
    if (!keyText)
        return false;
    bool found;
    {
        std::lock_guard<std::mutex> lock(s_PackLock);
        ResourceRegistryItem item;
        found = FindEntry(keyText, &item);
    }
    if (!found)
        found = LooseFileExists(keyText);
    Memory::Free(keyText);
    return found;
}

void ResourceManager::PrefixResourcePath(char* buffer, unsigned size, const char* path) {
    snprintf(buffer, size, "Resources/%s", path);
}

void ResourceManager::PrefixParentPath(char* buffer, unsigned size, const char* path) {
    snprintf(buffer, size, "%s", path);
}
