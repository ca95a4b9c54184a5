/*
 * Script natives of the Scene class that ask for a scene load, a list change or a restart, and
 * that read or set the scene-list position, the loaded scene's properties, pause, debug mode, draw
 * groups, the instance list and the per-view drawing masks. The load natives never load anything
 * themselves: they only write Scene::NextScene, Scene::NoPersistency or Scene::DoRestart for the
 * scene to act on. Many table entries share one handler body through FamilyNative or
 * StateFamilyNative, bound to an accessor function or a constant descriptor. Natives that change
 * scene state first check LOCAL::OnMainThread and otherwise return null. SceneNativeList hands the
 * table to the caller.
 */
#include "Prelude.h"

#include "stdlib/SceneControlNatives.h"

#include <string>

#include "core/hash/HashMap.h"
#include "core/StringUtils.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
#include "scene/ScriptEntity.h"

namespace {

// Both values can be set by scripts through SetActiveCategory and SetListPos, so the pair is
// checked before any lookup that uses it.
bool CurrentEntryValid() {
    return SceneInfo::IsEntryValid(Scene::ActiveCategory, Scene::CurrentSceneInList);
}

// The size of NextScene is passed along with the path, so the copy is bounded by that buffer and
// not by the path's length.
void RequestScene(const char* path, bool noPersistency) {
    StringUtils::Copy(Scene::NextScene, path, sizeof Scene::NextScene);
    Scene::NoPersistency = noPersistency;
}

// The current list entry's file; an invalid position asks for nothing.
void RequestCurrentEntry(bool noPersistency) {
    if (!CurrentEntryValid())
        return;
    // The filename is held in a local std::string so that the pointer from c_str() stays valid for
    // the whole RequestScene call.
    std::string path = SceneInfo::GetFilename(Scene::ActiveCategory, Scene::CurrentSceneInList);
    RequestScene(path.c_str(), noPersistency);
}

// With no arguments, or an integer first argument, the current list entry is requested, and that
// integer acts as the no-persistency switch. Otherwise the first argument is a path and an
// optional second integer is the switch. For example, Load(1) asks for the current entry with
// NoPersistency set, and Load("x", 0) asks for path x with it cleared.
VMValue Scene_Load(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::OnMainThread(threadID, "Scene.Load"))
        return NullVal();
    if (argCount == 0 || IsInteger(args[0])) {
        RequestCurrentEntry(argCount > 0 && AsInteger(args[0]) != 0);
        return NullVal();
    }
    // A first argument that is neither an integer nor a string makes GetString return null, and
    // nothing is requested.
    char* path = LOCAL::GetString(args, 0, threadID);
    if (path)
        RequestScene(path, argCount > 1 && LOCAL::GetInteger(args, 1, threadID) != 0);
    return NullVal();
}

VMValue Scene_LoadNoPersistency(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID) || !LOCAL::OnMainThread(threadID, "Scene.LoadNoPersistency"))
        return NullVal();
    char* path = LOCAL::GetString(args, 0, threadID);
    if (path)
        RequestScene(path, true);
    return NullVal();
}

// The first argument selects nothing: the current position is loaded.
VMValue Scene_LoadPosition(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::OnMainThread(threadID, "Scene.LoadPosition"))
        return NullVal();
    bool noPersistency = argCount >= 2 && LOCAL::GetInteger(args, 1, threadID) != 0;
    RequestCurrentEntry(noPersistency);
    return NullVal();
}

VMValue Scene_Change(int argCount, VMValue* args, uint32_t threadID) {
    // Any count other than one or two goes through CheckArgCount with 2, which fails and reports
    // the count. The comma expression then returns null.
    if (argCount != 1 && argCount != 2)
        return LOCAL::CheckArgCount(argCount, 2, threadID), NullVal();
    if (!LOCAL::OnMainThread(threadID, "Scene.Change"))
        return NullVal();
    char* first = LOCAL::GetString(args, 0, threadID);
    if (!first)
        return NullVal();
    // With a single argument, that argument names an entry of the "global" category.
    if (argCount == 1) {
        Scene::SetCurrent("global", first);
        return NullVal();
    }
    char* entry = LOCAL::GetString(args, 1, threadID);
    if (entry)
        Scene::SetCurrent(first, entry);
    return NullVal();
}

VMValue Scene_Restart(int argCount, VMValue*, uint32_t threadID) {
    // The restart flag is raised only when the count check and the thread check both pass.
    if (LOCAL::CheckArgCount(argCount, 0, threadID) && LOCAL::OnMainThread(threadID, "Scene.Restart"))
        Scene::DoRestart = true;
    return NullVal();
}

// ---- scene-list position and the current entry ------------------------------------------------

// The scene's state fields the rows below name; fields of a struct cannot
// be template arguments.
const char* SceneName() { return Scene::CurrentScene; }
// GetDrawGroupCount reports PriorityPerLayer, the same value that SetLayerDrawGroup uses as its
// modulus.
int* DrawGroupCount() { return &Scene::PriorityPerLayer; }
int* ListPositionField() { return &Scene::CurrentSceneInList; }
const char* CurrentFolder() { return Scene::CurrentFolder; }
const char* CurrentID() { return Scene::CurrentID; }
const char* CurrentResourceFolder() { return Scene::CurrentResourceFolder; }
const char* CurrentCategory() { return Scene::CurrentCategory; }
int* ActiveCategoryField() { return &Scene::ActiveCategory; }
int* DebugModeField() { return &Scene::DebugMode; }
int* InstanceCount() { return &Scene::ObjectCount; }
int* StaticInstanceCount() { return &Scene::StaticObjectCount; }
int* DynamicInstanceCount() { return &Scene::DynamicObjectCount; }
int* ObjectViewMask() { return &Scene::ObjectViewRenderFlag; }

// A scene integer that only the main thread sets, and the script name it
// reports the other threads under.
struct MainThreadInteger {
    // Target returns the field's address so that SetInt can write through it. Name is the script
    // name that OnMainThread uses when it refuses a call from another thread.
    int* (*Target)();
    const char* Name;
};

// These descriptors are constexpr objects with static storage, so their addresses can be passed as
// template arguments to FamilyNative in the table below.
constexpr MainThreadInteger ListPosition{ListPositionField, "Scene.SetListPos"};
constexpr MainThreadInteger ActiveCategory{ActiveCategoryField, "Scene.SetActiveCategory"};
constexpr MainThreadInteger DebugMode{DebugModeField, "Scene.SetDebugMode"};

// Shared body of SetListPos, SetActiveCategory and SetDebugMode. The integer is stored as given. A
// list position or category that names no entry is later caught by CurrentEntryValid, so a load of
// the current entry then requests nothing.
VMValue SetInt(int argCount, VMValue* args, uint32_t threadID, const MainThreadInteger* integer) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID) || !LOCAL::OnMainThread(threadID, integer->Name))
        return NullVal();
    *integer->Target() = LOCAL::GetInteger(args, 0, threadID);
    return NullVal();
}

VMValue Scene_GetCategoryCount(int argCount, VMValue*, uint32_t threadID) {
    return LOCAL::CheckArgCount(argCount, 0, threadID) ? IntegerVal((int)SceneInfo::Categories.size()) : NullVal();
}

// The count lives in the scene list's state, at no address fixed at
// compile time.
const int* StageCount() {
    return &SceneInfo::NumTotalScenes;
}

// Whether the text is not empty and equals the argument byte for byte.
VMValue MatchesCurrent(int argCount, VMValue* args, uint32_t threadID,
                       std::string (*field)(int category, int entry)) {
    // The text comes from the active category and list position as they stand at the time of the
    // call. After SetListPos, the answer therefore follows the new position even before any load
    // happens.
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    char* wanted = LOCAL::GetString(args, 0, threadID);
    if (!wanted)
        return NullVal();
    std::string text = field(Scene::ActiveCategory, Scene::CurrentSceneInList);
    return IntegerVal(!text.empty() && text == wanted ? 1 : 0);
}

// ---- properties, pause and debug mode -----------------------------------------------------------

// The property's name, or null (reported) when the argument is no string.
char* PropertyName(int argCount, VMValue* args, uint32_t threadID) {
    return LOCAL::CheckArgCount(argCount, 1, threadID) ? LOCAL::GetString(args, 0, threadID) : nullptr;
}

VMValue Scene_PropertyExists(int argCount, VMValue* args, uint32_t threadID) {
    char* name = PropertyName(argCount, args, threadID);
    if (!name)
        return NullVal();
    // Properties can be null, and then every name reports 0.
    return IntegerVal(Scene::Properties && Scene::Properties->Exists(name) ? 1 : 0);
}

VMValue Scene_GetProperty(int argCount, VMValue* args, uint32_t threadID) {
    char* name = PropertyName(argCount, args, threadID);
    // A missing property, or no property table at all, gives null without any report.
    if (!name || !Scene::Properties || !Scene::Properties->Exists(name))
        return NullVal();
    return Scene::Properties->Get(name);
}

// Takes no count check, so any arguments are ignored.
VMValue Scene_IsPaused(int, VMValue*, uint32_t) {
    return IntegerVal(Scene::Paused ? 1 : 0);
}

VMValue Scene_SetPaused(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID) && LOCAL::OnMainThread(threadID, "Scene.SetPaused"))
        Scene::Paused = LOCAL::GetInteger(args, 0, threadID) != 0;
    return NullVal();
}

// ---- draw groups ----------------------------------------------------------------------------------

VMValue Scene_SetDrawGroupCount(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID) || !LOCAL::OnMainThread(threadID, "Scene.SetDrawGroupCount"))
        return NullVal();
    int count = LOCAL::GetInteger(args, 0, threadID);
    // Zero and negative counts are refused here. SetLayerDrawGroup only takes its modulo when this
    // count is positive.
    if (count < 1) {
        LOCAL::Report(threadID, "Draw group count cannot be lower than 1.");
        return NullVal();
    }
    Scene::SetPriorityPerLayer(count);
    return NullVal();
}

// The group a script's number names, taken modulo the group count. A
// negative number is refused; before the first scene there are no groups
// and the natives do nothing.
DrawGroupList* DrawGroupArgument(VMValue* args, uint32_t threadID) {
    int group = LOCAL::GetInteger(args, 0, threadID);
    if (group < 0) {
        LOCAL::Report(threadID, "Draw group %d cannot be negative.", group);
        return nullptr;
    }
    // GetDrawGroup can return null, and each caller then returns null too.
    return Scene::GetDrawGroup(group);
}

VMValue Scene_GetDrawGroupEntityDepthSorting(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    DrawGroupList* list = DrawGroupArgument(args, threadID);
    return list ? IntegerVal(list->EntityDepthSortingEnabled ? 1 : 0) : NullVal();
}

VMValue Scene_SetDrawGroupEntityDepthSorting(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID) ||
        !LOCAL::OnMainThread(threadID, "Scene.SetDrawGroupEntityDepthSorting"))
        return NullVal();
    DrawGroupList* list = DrawGroupArgument(args, threadID);
    bool enabled = LOCAL::GetInteger(args, 1, threadID) != 0;
    if (!list)
        return NullVal();
    // Sorting switched on sorts the group before it is next drawn.
    if (enabled && !list->EntityDepthSortingEnabled)
        list->NeedsSorting = true;
    // Switching sorting off does not clear a pending NeedsSorting.
    list->EntityDepthSortingEnabled = enabled;
    return NullVal();
}

// ---- entities and per-view masks ----------------------------------------------------------------

VMValue Scene_GetFirstInstance(int argCount, VMValue*, uint32_t threadID) {
    return LOCAL::CheckArgCount(argCount, 0, threadID) ? LOCAL::EntityValue(Scene::ObjectFirst) : NullVal();
}

VMValue Scene_GetLastInstance(int argCount, VMValue*, uint32_t threadID) {
    return LOCAL::CheckArgCount(argCount, 0, threadID) ? LOCAL::EntityValue(Scene::ObjectLast) : NullVal();
}

// Shared by the object and tile masks, so both report under "Scene.SetViewRender". The view must
// lie in 0..MAX_SCENE_VIEWS-1. The second argument is read as a decimal, so 0.5 counts as on.
VMValue SetViewMask(int argCount, VMValue* args, uint32_t threadID, int* mask) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID) || !LOCAL::OnMainThread(threadID, "Scene.SetViewRender"))
        return NullVal();
    int view = LOCAL::GetInteger(args, 0, threadID);
    if (!LOCAL::CheckRange(view, 0, MAX_SCENE_VIEWS - 1, "View index", threadID))
        return NullVal();
    // For example, view 2 with a non-zero value sets bit 4 (1 << 2), and with 0 clears that bit
    // only.
    if (LOCAL::GetDecimal(args, 1, threadID) != 0.0f)
        *mask |= 1 << view;
    else
        *mask &= ~(1 << view);
    return NullVal();
}

// Several names share one handler: GetCurrentSpriteFolder with GetCurrentResourceFolder,
// CheckValidScene with IsCurrentEntryValid, CheckSceneFolder and CheckSceneID with IsUsing*, and
// SetScene with Change. StateFamilyNative entries take an accessor, while SetTileViewRender passes
// the field's address directly.
const NativeEntry SceneNatives[] = {
    {"Load", Scene_Load},
    {"LoadNoPersistency", Scene_LoadNoPersistency},
    {"Change", Scene_Change},
    {"LoadPosition", Scene_LoadPosition},
    {"Restart", Scene_Restart},
    {"PropertyExists", Scene_PropertyExists},
    {"GetProperty", Scene_GetProperty},
    {"GetName", StateFamilyNative<LOCAL::NoArgumentText, SceneName>},
    {"GetDrawGroupCount", StateFamilyNative<LOCAL::NoArgumentInteger, DrawGroupCount>},
    {"GetDrawGroupEntityDepthSorting", Scene_GetDrawGroupEntityDepthSorting},
    {"GetListPos", StateFamilyNative<LOCAL::NoArgumentInteger, ListPositionField>},
    {"GetCurrentFolder", StateFamilyNative<LOCAL::NoArgumentText, CurrentFolder>},
    {"GetCurrentID", StateFamilyNative<LOCAL::NoArgumentText, CurrentID>},
    {"GetCurrentResourceFolder", StateFamilyNative<LOCAL::NoArgumentText, CurrentResourceFolder>},
    {"GetCurrentSpriteFolder", StateFamilyNative<LOCAL::NoArgumentText, CurrentResourceFolder>},
    {"GetCurrentCategory", StateFamilyNative<LOCAL::NoArgumentText, CurrentCategory>},
    {"GetActiveCategory", StateFamilyNative<LOCAL::NoArgumentInteger, ActiveCategoryField>},
    {"GetCategoryCount", Scene_GetCategoryCount},
    {"GetStageCount", StateFamilyNative<LOCAL::NoArgumentInteger, StageCount>},
    {"GetDebugMode", StateFamilyNative<LOCAL::NoArgumentInteger, DebugModeField>},
    {"GetFirstInstance", Scene_GetFirstInstance},
    {"GetLastInstance", Scene_GetLastInstance},
    {"GetInstanceCount", StateFamilyNative<LOCAL::NoArgumentInteger, InstanceCount>},
    {"GetStaticInstanceCount", StateFamilyNative<LOCAL::NoArgumentInteger, StaticInstanceCount>},
    {"GetDynamicInstanceCount", StateFamilyNative<LOCAL::NoArgumentInteger, DynamicInstanceCount>},
    {"IsCurrentEntryValid", FamilyNative<LOCAL::NoArgumentFlag, CurrentEntryValid>},
    {"IsUsingFolder", FamilyNative<MatchesCurrent, SceneInfo::GetFolder>},
    {"IsUsingID", FamilyNative<MatchesCurrent, SceneInfo::GetID>},
    {"CheckValidScene", FamilyNative<LOCAL::NoArgumentFlag, CurrentEntryValid>},
    {"CheckSceneFolder", FamilyNative<MatchesCurrent, SceneInfo::GetFolder>},
    {"CheckSceneID", FamilyNative<MatchesCurrent, SceneInfo::GetID>},
    {"IsPaused", Scene_IsPaused},
    {"SetListPos", FamilyNative<SetInt, &ListPosition>},
    {"SetActiveCategory", FamilyNative<SetInt, &ActiveCategory>},
    {"SetDebugMode", FamilyNative<SetInt, &DebugMode>},
    {"SetScene", Scene_Change},
    {"SetPaused", Scene_SetPaused},
    {"SetDrawGroupCount", Scene_SetDrawGroupCount},
    {"SetDrawGroupEntityDepthSorting", Scene_SetDrawGroupEntityDepthSorting},
    {"SetObjectViewRender", StateFamilyNative<SetViewMask, ObjectViewMask>},
    {"SetTileViewRender", FamilyNative<SetViewMask, &Scene::TileViewRenderFlag>},
};

}  // namespace

// Builds the list from the file-local table; the table has static storage, so the list may refer
// to it for the program's life.
NativeList SceneNativeList() {
    return MakeNativeList(SceneNatives);
}
