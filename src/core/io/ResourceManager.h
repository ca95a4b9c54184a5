// Game files from the data pack, the modpack and the Resources folder.
//
// Every resource path is normalised (StringUtils::NormalizePath) and looked
// up first in the packs, by the CRC-32 of the normalised text, then as a
// loose file under "Resources/". Entries of a pack loaded later replace
// entries with the same key, so a modpack overrides the data pack.
//
// Data pack file, little-endian: "QUERN", 3 ignored bytes, a 16-bit entry
// count and 32-byte entries {CRC-32 key, 64-bit offset, 64-bit size, 32-bit
// flags, 64-bit stored size}. A stored size that differs from the size marks
// one zlib stream; flag 2 marks a scrambled entry (PackScrambler).
//
// Lookups and loads may come from several threads: they share the packs'
// streams and are serialised by a lock of their own.
#ifndef QUERN_CORE_IO_RESOURCE_MANAGER_H
#define QUERN_CORE_IO_RESOURCE_MANAGER_H

#include "Prelude.h"

#include "core/io/WholeRead.h"

template <typename T>
class HashMap;
class Stream;

struct ResourceRegistryItem {
    Stream* Source;
    uint64_t Offset;  // from the start of the pack file
    uint64_t Size;    // uncompressed
    uint32_t DataFlag;
    uint64_t CompressedSize;  // bytes stored in the pack
};

struct StreamNode {
    Stream* Source;
    StreamNode* Next;
};

enum {
    RESOURCE_FLAG_SCRAMBLED = 2,
};

class ResourceManager {
public:
    static HashMap<ResourceRegistryItem>* ResourceRegistry;
    static StreamNode* StreamNodeHead;
    static bool UsingDataFolder;
    static bool UsingModPack;

    // Opens the data pack (dataFile, or "Data.quern" when null) and the
    // modpack that the settings' game.modpacks names.
    static bool Init(const char* dataFile);
    // Enters one pack's table into the registry; the number of entries
    // entered, 0 when the file is missing or invalid.
    static int Load(const char* packFile);
    // True when a pack holds the path or the loose file opens.
    static bool ResourceExists(const char* path);
    // A new block (Memory::Malloc) of *size bytes and one 0 byte after them;
    // false when the resource exists nowhere or cannot be read whole, which
    // includes one larger than the limit for what the caller reads (logged
    // with its name, before anything is allocated).
    static bool LoadResource(const char* path, unsigned char** data, unsigned* size,
                             const ReadLimit& limit = WholeRead::GameFile);
    static void Dispose();

    static void PrefixResourcePath(char* buffer, unsigned size, const char* path);
    static void PrefixParentPath(char* buffer, unsigned size, const char* path);
};

#endif
