// The names behind the hashes of RSDK scenes: "ObjectList.txt" gives the
// script class of each object name, "PropertyList.txt" the attribute names.
// Both are plain text, one name a line.
#include "Prelude.h"

#include <cstring>

#include "core/hash/CombinedHash.h"
#include "core/hash/HashMap.h"
#include "core/io/ResourceManager.h"
#include "core/LoadGuard.h"
#include "core/Memory.h"
#include "scene/RSDKSceneReader.h"

namespace {

// The name tables, in one place: the initialisers are a fresh process's
// values, and ResetState puts them back by assigning a fresh struct.
struct NameListState {
    bool Initialized = false;
    char* ObjectNames = nullptr;
    char* PropertyNames = nullptr;
    HashMap<const char*>* ObjectHashes = nullptr;
    HashMap<const char*>* PropertyHashes = nullptr;
    uint32_t HACK_PlayerNameHash = 0;
};

NameListState s_NameLists;

}  // namespace

bool& RSDKSceneReader::Initialized = s_NameLists.Initialized;
char*& RSDKSceneReader::ObjectNames = s_NameLists.ObjectNames;
char*& RSDKSceneReader::PropertyNames = s_NameLists.PropertyNames;
HashMap<const char*>*& RSDKSceneReader::ObjectHashes = s_NameLists.ObjectHashes;
HashMap<const char*>*& RSDKSceneReader::PropertyHashes = s_NameLists.PropertyHashes;
uint32_t& RSDKSceneReader::HACK_PlayerNameHash = s_NameLists.HACK_PlayerNameHash;

namespace {

// The whole file, NUL-terminated, and its length; null when it cannot be
// read. The block is the resource's own.
char* ReadWholeText(const char* path, size_t* length) {
    unsigned char* text = nullptr;
    unsigned size = 0;
    if (!ResourceManager::LoadResource(path, &text, &size))
        return nullptr;
    Memory::Track(text, "RSDKSceneReader::Names");
    *length = size;
    return (char*)text;
}

// Cuts the text into its lines in place and hands each to enter: a line
// feed ends a line, a carriage return ends its text, and the text after the
// last line feed is a line too.
template <typename Enter>
void SplitLines(char* text, size_t length, Enter enter) {
    char* line = text;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\r')
            text[i] = '\0';
        else if (text[i] == '\n') {
            text[i] = '\0';
            enter(line);
            line = text + i + 1;
        }
    }
    enter(line);
}

// Two object names are not the names of their script classes.
const char* ClassNameOf(const char* name) {
    if (strcmp(name, "Blank Object") == 0)
        return "Blank_Object";
    if (strcmp(name, "Music") == 0)
        return "MusicObject";
    return name;
}

// A list that memory cannot hold is not read at all, naming its file.
HashMap<const char*>* LoadList(const char* path, char** text, int capacity, const char* (*valueOf)(const char*)) {
    size_t length = 0;
    *text = ReadWholeText(path, &length);
    if (!*text)
        return nullptr;
    HashMap<const char*>* map = nullptr;
    bool read = LoadGuard::Run(path, [&] {
        map = new HashMap<const char*>(CombinedHash::EncryptData, capacity, LoadedTableStorage());
        SplitLines(*text, length, [map, valueOf](const char* line) { map->Put(line, valueOf(line)); });
        return true;
    });
    if (!read) {
        delete map;
        Memory::Free(*text);
        *text = nullptr;
        return nullptr;
    }
    return map;
}

const char* Itself(const char* name) {
    return name;
}

}  // namespace

void RSDKSceneReader::LoadObjectList() {
    ObjectHashes = LoadList("ObjectList.txt", &ObjectNames, 1024, ClassNameOf);
    if (ObjectHashes)
        HACK_PlayerNameHash = CombinedHash::EncryptString("Player");
}

void RSDKSceneReader::LoadPropertyList() {
    PropertyHashes = LoadList("PropertyList.txt", &PropertyNames, 512, Itself);
}

void RSDKSceneReader::Dispose() {
    delete ObjectHashes;
    delete PropertyHashes;
    Memory::Free(ObjectNames);
    Memory::Free(PropertyNames);
    ResetState();
}

void RSDKSceneReader::ResetState() {
    s_NameLists = NameListState();
}
