// The game's scene list: named categories of scene entries, read once at
// start-up from the scene-list XML. A scene is addressed by (category index,
// entry index); every accessor takes indices and answers false, -1, null or
// an empty text for an invalid one.
#ifndef QUERN_SCENE_SCENE_INFO_H
#define QUERN_SCENE_SCENE_INFO_H

#include "Prelude.h"

#include <string>
#include <vector>

template <typename T>
class HashMap;
struct XMLNode;

// The texts of an entry's fields belong to its Properties map, which frees
// them; a field may be null.
struct SceneListEntry {
    char* Name = nullptr;
    char* Folder = nullptr;
    char* ID = nullptr;
    char* Path = nullptr;
    char* ResourceFolder = nullptr;
    char* Filetype = nullptr;
    HashMap<char*>* Properties = nullptr;
};

struct SceneListCategory {
    char* Name = nullptr;
    std::vector<SceneListEntry> Entries;
    HashMap<char*>* Properties = nullptr;
};

class SceneInfo {
public:
    static std::vector<SceneListCategory>& Categories;
    static int& NumTotalScenes;

    // Reads the categories and scenes below the list's root element; true
    // when at least one category exists afterwards.
    static bool Load(XMLNode* root);
    // One entry from a "scene" or "stage" element; position gives the id of
    // a "bin" entry (position + 1).
    static SceneListEntry ParseEntry(XMLNode* node, size_t position);
    // Adds a copy of each attribute of the element, in attribute order,
    // under its name, skipping names the map already holds; a name the
    // element gives twice keeps its first place and its last value.
    static void FillAttributesHashMap(XMLNode* node, HashMap<char*>* map);
    static SceneListCategory* NewCategory(const char* name);
    // Appends the category "global"; its index.
    static int InitGlobalCategory();

    static bool IsCategoryValid(int category);
    static bool CategoryHasEntries(int category);
    static bool IsEntryValid(int category, int entry);
    static int GetCategoryID(const char* name);
    static int GetEntryID(const char* categoryName, const char* entryName);
    static int GetEntryID(int category, const char* entryName);

    static std::string GetParentPath(int category, int entry);
    static std::string GetFilename(int category, int entry);
    static std::string GetTileConfigFilename(int category, int entry);
    static std::string GetName(int category, int entry);
    static std::string GetFolder(int category, int entry);
    static std::string GetID(int category, int entry);
    static std::string GetResourceFolder(int category, int entry);

    // The text stored under the key, or null (also for a key holding null).
    static char* GetEntryProperty(int category, int entry, const char* key);
    static char* GetCategoryProperty(int category, const char* key);
    static bool HasEntryProperty(int category, int entry, const char* key);
    static bool HasCategoryProperty(int category, const char* key);

    static void Dispose();
    // No list, as in a fresh process. Frees nothing: what an earlier run
    // left belongs to whoever still holds it.
    static void ResetState();
};

#endif
