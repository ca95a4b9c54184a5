/*
 * Reads a scene list from a parsed XML tree into named categories of entries, then answers lookups
 * by category and entry index. Load walks the root's children: each "category" element makes or
 * joins a category of its name, and each bare "scene" element joins a "global" category made on
 * first need. Each entry gets a property map holding its attributes and fixed keys, and its text
 * fields point at texts in that map, so Dispose frees them only through the maps. Everything lives
 * in one state struct, and CategoryIndex must stay in step with Categories, which only NewCategory
 * extends.
 */
#include "Prelude.h"

#include "scene/SceneInfo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "core/text/XMLParser.h"

namespace {

// Everything the scene list keeps, in one place: ResetState puts it back to
// a fresh process's.
struct SceneListState {
    std::vector<SceneListCategory> Categories;
    int NumTotalScenes = 0;
    // The index of the first category of each name, so that a list of many
    // categories reads in linear time.
    std::unordered_map<std::string, int> CategoryIndex;
};

SceneListState s_SceneList;

}  // namespace

// These references bind once to the struct's members; ResetState and Dispose assign a fresh struct
// into the same object, so the references stay valid.
std::vector<SceneListCategory>& SceneInfo::Categories = s_SceneList.Categories;
int& SceneInfo::NumTotalScenes = s_SceneList.NumTotalScenes;

namespace {

const int PropertyCapacity = 8;

// The list's own tables: their size is the file's.
HashMap<char*>* NewPropertyMap() {
    return new HashMap<char*>(Murmur::EncryptData, PropertyCapacity, LoadedTableStorage());
}

void FreePropertyMap(HashMap<char*>* map) {
    if (!map)
        return;
    // The texts are freed before the map is disposed, since the map holds only their pointers.
    map->ForAll([](uint32_t, char* text) { Memory::Free(text); });
    map->Dispose();
}

char* Copy(const char* text) {
    return text ? StringUtils::Duplicate(text) : nullptr;
}

bool IsElement(XMLNode* node, const char* name) {
    return node->Name.Type == XML_TOKEN_ELEMENT && XMLParser::MatchToken(node->Name, name);
}

// A copy of the attribute's text, or null when the element lacks it.
char* AttributeText(XMLNode* node, const char* name) {
    if (!XMLParser::HasAttribute(node, name))
        return nullptr;
    return XMLParser::TokenToString(XMLParser::GetAttribute(node, name));
}

// A "bin" entry reads from "Stages/" and gets a "Scene" prefix and a numbered ID; every other
// entry reads from "Scenes/".
bool IsBin(const SceneListEntry& entry) {
    return entry.Filetype && strcmp(entry.Filetype, "bin") == 0;
}

const SceneListEntry* EntryAt(int category, int entry) {
    if (!SceneInfo::IsEntryValid(category, entry))
        return nullptr;
    return &SceneInfo::Categories[(size_t)category].Entries[(size_t)entry];
}

// Building a std::string from a null pointer is undefined, so a missing text becomes the empty
// string.
std::string TextOf(const char* text) {
    return text ? text : "";
}

int FindCategory(const char* name) {
    auto found = s_SceneList.CategoryIndex.find(name);
    if (found == s_SceneList.CategoryIndex.end())
        return -1;
    // Checks that the index still names a category of that name.
    QUERN_ASSERT(strcmp(SceneInfo::Categories[(size_t)found->second].Name, name) == 0);
    return found->second;
}

void AddEntry(SceneListCategory& category, XMLNode* node, size_t position) {
    category.Entries.push_back(SceneInfo::ParseEntry(node, position));
    SceneInfo::NumTotalScenes++;
}

void LoadCategory(XMLNode* node, size_t position) {
    char* name = AttributeText(node, "name");
    // An unnamed category is numbered by its 1-based place among all the root's children, so the
    // third child becomes "Category #3".
    if (!name || !*name) {
        Memory::Free(name);
        char numbered[32];
        snprintf(numbered, sizeof numbered, "Category #%d", (int)position + 1);
        name = StringUtils::Duplicate(numbered);
    }
    // A second element of an existing category's name adds its entries to that category;
    // properties the category already has keep their values.
    int index = FindCategory(name);
    if (index < 0) {
        SceneInfo::NewCategory(name);
        // An index is kept rather than NewCategory's pointer, because later push_backs can move
        // the vector's elements.
        index = (int)SceneInfo::Categories.size() - 1;
    }
    Memory::Free(name);

    SceneListCategory& category = SceneInfo::Categories[(size_t)index];
    SceneInfo::FillAttributesHashMap(node, category.Properties);
    for (size_t j = 0; j < node->Children.size(); j++) {
        XMLNode* child = node->Children[j];
        if (IsElement(child, "scene") || IsElement(child, "stage"))
            AddEntry(category, child, j);
    }
}

void LoadGlobalScene(XMLNode* node, size_t position) {
    // Global scenes join any category already named "global", including one the file declares.
    int index = FindCategory("global");
    if (index < 0)
        index = SceneInfo::InitGlobalCategory();
    AddEntry(SceneInfo::Categories[(size_t)index], node, position);
}

}  // namespace

// ---- loading ------------------------------------------------------------------------

bool SceneInfo::Load(XMLNode* root) {
    // A null root reports whether earlier loads left categories; a repeated Load appends to the
    // list rather than replacing it.
    if (!root)
        return !Categories.empty();
    size_t globalScenes = 0;
    for (size_t i = 0; i < root->Children.size(); i++) {
        XMLNode* child = root->Children[i];
        if (IsElement(child, "category"))
            LoadCategory(child, i);
        else if (IsElement(child, "scene"))
            LoadGlobalScene(child, globalScenes++);
    }
    return !Categories.empty();
}

SceneListEntry SceneInfo::ParseEntry(XMLNode* node, size_t position) {
    SceneListEntry entry;
    entry.Name = AttributeText(node, "name");
    if (!entry.Name)
        entry.Name = StringUtils::Duplicate("Unknown");
    entry.Folder = AttributeText(node, "folder");
    entry.Path = AttributeText(node, "path");
    entry.ResourceFolder = AttributeText(node, "spriteFolder");
    // The resource folder falls back from spriteFolder to resourceFolder, and then to a copy of
    // folder.
    if (!entry.ResourceFolder)
        entry.ResourceFolder = AttributeText(node, "resourceFolder");
    if (!entry.ResourceFolder)
        entry.ResourceFolder = Copy(entry.Folder);
    entry.Filetype = AttributeText(node, "fileExtension");
    if (!entry.Filetype)
        entry.Filetype = AttributeText(node, "type");
    entry.ID = AttributeText(node, "id");
    if (!entry.ID) {
        // A "bin" entry that is the third child of its parent gets ID "3"; any other entry without
        // an id uses its name.
        if (IsBin(entry))
            entry.ID = StringUtils::Create(std::to_string(position + 1));
        else
            entry.ID = Copy(entry.Name);
    }

    HashMap<char*>* map = NewPropertyMap();
    map->Put("name", entry.Name);
    map->Put("folder", entry.Folder);
    map->Put("id", entry.ID);
    map->Put("resourceFolder", entry.ResourceFolder);
    // spriteFolder gets its own copy so that no two keys share one text, which Dispose would
    // otherwise free twice.
    map->Put("spriteFolder", Copy(entry.ResourceFolder));
    map->Put("fileExtension", entry.Filetype);
    FillAttributesHashMap(node, map);
    // The path is no fixed key; its attribute copy in the map is the one the
    // field shares, so that the map owns every text.
    if (entry.Path) {
        Memory::Free(entry.Path);
        entry.Path = map->Get("path");
    }
    entry.Properties = map;
    return entry;
}

void SceneInfo::FillAttributesHashMap(XMLNode* node, HashMap<char*>* map) {
    // Holds the keys that this call has put, so that a repeated attribute can be told apart from a
    // key the map had before.
    std::unordered_set<uint32_t> own;
    for (const XMLAttribute& attribute : node->Attributes) {
        uint32_t hash = Murmur::EncryptData(attribute.NameStart, attribute.NameLength);
        bool repeated = own.count(hash) != 0;
        // A key already in the map before this call, such as a fixed entry key or an earlier
        // category property, keeps its value.
        if (!repeated && map->Exists(hash))
            continue;
        char* value = XMLParser::TokenToString(attribute.Value());
        // When an element repeats an attribute, the last occurrence wins and the earlier copy is
        // freed.
        if (repeated)
            Memory::Free(map->Get(hash));
        map->Put(hash, value);
        own.insert(hash);
    }
}

SceneListCategory* SceneInfo::NewCategory(const char* name) {
    SceneListCategory category;
    category.Name = StringUtils::Duplicate(name);
    category.Properties = NewPropertyMap();
    category.Properties->Put("name", StringUtils::Duplicate(name));
    Categories.push_back(category);
    // emplace leaves an existing key alone, so the index keeps the first category of a name.
    s_SceneList.CategoryIndex.emplace(name, (int)Categories.size() - 1);
    // The pointer is only good until the next category is added.
    return &Categories.back();
}

int SceneInfo::InitGlobalCategory() {
    NewCategory("global");
    return (int)Categories.size() - 1;
}

void SceneInfo::ResetState() {
    s_SceneList = SceneListState();
}

void SceneInfo::Dispose() {
    for (SceneListCategory& category : Categories) {
        for (SceneListEntry& entry : category.Entries)
            FreePropertyMap(entry.Properties);
        FreePropertyMap(category.Properties);
        Memory::Free(category.Name);
    }
    s_SceneList = SceneListState();
}

// ---- lookups ------------------------------------------------------------------------

bool SceneInfo::IsCategoryValid(int category) {
    return category >= 0 && (size_t)category < Categories.size();
}

bool SceneInfo::CategoryHasEntries(int category) {
    return IsCategoryValid(category) && !Categories[(size_t)category].Entries.empty();
}

bool SceneInfo::IsEntryValid(int category, int entry) {
    return IsCategoryValid(category) && entry >= 0 &&
           (size_t)entry < Categories[(size_t)category].Entries.size();
}

int SceneInfo::GetCategoryID(const char* name) {
    // A null name would make an invalid std::string key.
    return name ? FindCategory(name) : -1;
}

int SceneInfo::GetEntryID(const char* categoryName, const char* entryName) {
    return GetEntryID(GetCategoryID(categoryName), entryName);
}

int SceneInfo::GetEntryID(int category, const char* entryName) {
    if (!IsCategoryValid(category) || !entryName)
        return -1;
    const std::vector<SceneListEntry>& entries = Categories[(size_t)category].Entries;
    // Entry names always exist (ParseEntry defaults them), so the linear scan can compare
    // directly; the first match wins.
    for (size_t i = 0; i < entries.size(); i++)
        if (strcmp(entries[i].Name, entryName) == 0)
            return (int)i;
    return -1;
}

// ---- file names ---------------------------------------------------------------------

std::string SceneInfo::GetParentPath(int category, int entry) {
    const SceneListEntry* found = EntryAt(category, entry);
    if (!found)
        return "";
    std::string path = IsBin(*found) ? "Stages/" : "Scenes/";
    if (found->Folder) {
        path += found->Folder;
        path += "/";
    }
    return path;
}

std::string SceneInfo::GetFilename(int category, int entry) {
    const SceneListEntry* found = EntryAt(category, entry);
    if (!found)
        return "";
    // An explicit path attribute overrides the built name. Otherwise a bin entry in folder "Zone1"
    // with ID "3" gives "Stages/Zone1/Scene3.bin".
    if (found->Path)
        return found->Path;
    std::string path = GetParentPath(category, entry);
    if (IsBin(*found))
        path += "Scene";
    path += found->ID ? found->ID : found->Name;
    if (found->Filetype) {
        path += ".";
        path += found->Filetype;
    }
    return path;
}

std::string SceneInfo::GetTileConfigFilename(int category, int entry) {
    if (!EntryAt(category, entry))
        return "";
    // The tile collision file sits beside the scene, for example "Scenes/Zone1/TileConfig.bin".
    return GetParentPath(category, entry) + "TileConfig.bin";
}

std::string SceneInfo::GetName(int category, int entry) {
    const SceneListEntry* found = EntryAt(category, entry);
    return found ? TextOf(found->Name) : "";
}

std::string SceneInfo::GetFolder(int category, int entry) {
    const SceneListEntry* found = EntryAt(category, entry);
    return found ? TextOf(found->Folder) : "";
}

std::string SceneInfo::GetID(int category, int entry) {
    const SceneListEntry* found = EntryAt(category, entry);
    return found ? TextOf(found->ID) : "";
}

std::string SceneInfo::GetResourceFolder(int category, int entry) {
    const SceneListEntry* found = EntryAt(category, entry);
    return found ? TextOf(found->ResourceFolder) : "";
}

// ---- properties ---------------------------------------------------------------------

char* SceneInfo::GetEntryProperty(int category, int entry, const char* key) {
    const SceneListEntry* found = EntryAt(category, entry);
    if (!found || !key)
        return nullptr;
    // The returned text stays owned by the entry's map, and Dispose frees it.
    return found->Properties->Get(key);
}

char* SceneInfo::GetCategoryProperty(int category, const char* key) {
    if (!IsCategoryValid(category) || !key)
        return nullptr;
    return Categories[(size_t)category].Properties->Get(key);
}

bool SceneInfo::HasEntryProperty(int category, int entry, const char* key) {
    const SceneListEntry* found = EntryAt(category, entry);
    return found && key && found->Properties->Exists(key);
}

bool SceneInfo::HasCategoryProperty(int category, const char* key) {
    return IsCategoryValid(category) && key && Categories[(size_t)category].Properties->Exists(key);
}
