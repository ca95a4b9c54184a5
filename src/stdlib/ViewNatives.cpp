/*
 * Implements the View natives. Each takes a view index first, checked against MAX_SCENE_VIEWS, and
 * reads or writes an entry of Scene::Views. Generic getters and setters take a pointer to a View
 * member through FamilyNative, so one function serves many table rows. Setters go through
 * ViewToChange, which checks the count, then the main thread, then the index. Getters check only
 * the count and the index. Enabling and priority go through Scene by view index. Draw targets
 * become texture-list slots, created on first request.
 */
#include "Prelude.h"

#include "stdlib/ViewNatives.h"

#include "render/GameTexture.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"

namespace {

// The view of argument 0, or null after the range report.
View* GetView(VMValue* args, uint32_t threadID) {
    int view = LOCAL::GetInteger(args, 0, threadID);
    // The range is 0..MAX_SCENE_VIEWS-1 over the fixed view array, whether or not the view is
    // enabled.
    if (!LOCAL::CheckRange(view, 0, MAX_SCENE_VIEWS - 1, "View index", threadID))
        return nullptr;
    return &Scene::Views[view];
}

// The view of a native taking count arguments, the view first.
View* ViewOf(int argCount, VMValue* args, uint32_t threadID, int count) {
    return LOCAL::CheckArgCount(argCount, count, threadID) ? GetView(args, threadID) : nullptr;
}

// The view of a setter, which the main thread alone may change.
View* ViewToChange(int argCount, VMValue* args, uint32_t threadID, int count, bool atLeast = false) {
    // The count is checked first, then the thread, then the index. A call from another thread is
    // refused before its index is read.
    bool counted = atLeast ? LOCAL::CheckAtLeastArgCount(argCount, count, threadID)
                           : LOCAL::CheckArgCount(argCount, count, threadID);
    if (!counted || !LOCAL::OnMainThread(threadID, "View setters"))
        return nullptr;
    return GetView(args, threadID);
}

VMValue DecimalField(int argCount, VMValue* args, uint32_t threadID, float View::*field) {
    View* view = ViewOf(argCount, args, threadID, 1);
    return view ? DecimalVal(view->*field) : NullVal();
}

// The centre along the size the field holds.
VMValue HalfField(int argCount, VMValue* args, uint32_t threadID, float View::*field) {
    View* view = ViewOf(argCount, args, threadID, 1);
    // Gives half the size, not an offset from X: a Width of 320 gives 160.
    return view ? DecimalVal(view->*field * 0.5f) : NullVal();
}

VMValue FlagField(int argCount, VMValue* args, uint32_t threadID, bool View::*field) {
    View* view = ViewOf(argCount, args, threadID, 1);
    return view ? IntegerVal(view->*field ? 1 : 0) : NullVal();
}

VMValue SetDecimal(int argCount, VMValue* args, uint32_t threadID, float View::*field) {
    View* view = ViewToChange(argCount, args, threadID, 2);
    if (view)
        view->*field = LOCAL::GetDecimal(args, 1, threadID);
    return NullVal();
}

VMValue SetFlag(int argCount, VMValue* args, uint32_t threadID, bool View::*field) {
    View* view = ViewToChange(argCount, args, threadID, 2);
    if (view)
        view->*field = LOCAL::GetInteger(args, 1, threadID) != 0;
    return NullVal();
}

// ---- counts and current view ------------------------------------------------------------------

// ---- getters -----------------------------------------------------------------------------------

VMValue View_GetPriority(int argCount, VMValue* args, uint32_t threadID) {
    View* view = ViewOf(argCount, args, threadID, 1);
    return view ? IntegerVal(view->Priority) : NullVal();
}

// ---- setters -----------------------------------------------------------------------------------

// Z only with exactly four arguments.
VMValue View_SetPosition(int argCount, VMValue* args, uint32_t threadID) {
    // Needs at least three arguments, with X and Y always set. With five or more, Z stays
    // unchanged because only a count of exactly four writes it.
    View* view = ViewToChange(argCount, args, threadID, 3, true);
    if (!view)
        return NullVal();
    view->X = LOCAL::GetDecimal(args, 1, threadID);
    view->Y = LOCAL::GetDecimal(args, 2, threadID);
    if (argCount == 4)
        view->Z = LOCAL::GetDecimal(args, 3, threadID);
    return NullVal();
}

VMValue View_SetAngle(int argCount, VMValue* args, uint32_t threadID) {
    View* view = ViewToChange(argCount, args, threadID, 4);
    if (!view)
        return NullVal();
    view->RotateX = LOCAL::GetDecimal(args, 1, threadID);
    view->RotateY = LOCAL::GetDecimal(args, 2, threadID);
    view->RotateZ = LOCAL::GetDecimal(args, 3, threadID);
    return NullVal();
}

VMValue View_SetSize(int argCount, VMValue* args, uint32_t threadID) {
    View* view = ViewToChange(argCount, args, threadID, 3);
    if (!view)
        return NullVal();
    float width = LOCAL::GetDecimal(args, 1, threadID);
    float height = LOCAL::GetDecimal(args, 2, threadID);
    view->SetSize(width, height);
    return NullVal();
}

VMValue View_SetOutputPosition(int argCount, VMValue* args, uint32_t threadID) {
    // Extra arguments after the first three are accepted and ignored.
    View* view = ViewToChange(argCount, args, threadID, 3, true);
    if (!view)
        return NullVal();
    view->OutputX = LOCAL::GetDecimal(args, 1, threadID);
    view->OutputY = LOCAL::GetDecimal(args, 2, threadID);
    return NullVal();
}

VMValue View_SetOutputSize(int argCount, VMValue* args, uint32_t threadID) {
    View* view = ViewToChange(argCount, args, threadID, 3);
    if (!view)
        return NullVal();
    view->OutputWidth = LOCAL::GetDecimal(args, 1, threadID);
    view->OutputHeight = LOCAL::GetDecimal(args, 2, threadID);
    return NullVal();
}

VMValue View_SetUsePerspective(int argCount, VMValue* args, uint32_t threadID) {
    View* view = ViewToChange(argCount, args, threadID, 4);
    if (!view)
        return NullVal();
    view->UsePerspective = LOCAL::GetInteger(args, 1, threadID) != 0;
    view->NearPlane = LOCAL::GetDecimal(args, 2, threadID);
    view->FarPlane = LOCAL::GetDecimal(args, 3, threadID);
    return NullVal();
}

VMValue View_SetEnabled(int argCount, VMValue* args, uint32_t threadID) {
    View* view = ViewToChange(argCount, args, threadID, 2);
    // The index is recovered by pointer difference from the view array. Scene is called with it
    // instead of writing the Active field directly.
    if (view)
        Scene::SetViewActive((int)(view - Scene::Views), LOCAL::GetInteger(args, 1, threadID) != 0);
    return NullVal();
}

VMValue View_SetPriority(int argCount, VMValue* args, uint32_t threadID) {
    View* view = ViewToChange(argCount, args, threadID, 2);
    if (view)
        Scene::SetViewPriority((int)(view - Scene::Views), LOCAL::GetInteger(args, 1, threadID));
    return NullVal();
}

// ---- draw target and on-screen tests ------------------------------------------------------------

// One handle per view: the texture list slot naming its draw target.
VMValue View_GetDrawTarget(int argCount, VMValue* args, uint32_t threadID) {
    View* view = ViewOf(argCount, args, threadID, 1);
    if (!view)
        return NullVal();
    // The view's position in the array, used both in the report and for the texture ID.
    int index = (int)(view - Scene::Views);
    if (!view->UseDrawTarget) {
        LOCAL::Report(threadID, "View %d lacks a draw target!", index);
        return NullVal();
    }
    unsigned slot;
    // Looks up an existing texture under the ID ~index, so view 2 is looked up as -3. Only when
    // none is found is a ViewTexture made, and making one is limited to the main thread; other
    // threads get a handle only if it already exists.
    if (Scene::FindGameTextureByID(~index, slot))
        return IntegerVal((int)slot);
    if (!LOCAL::OnMainThread(threadID, "View.GetDrawTarget"))
        return NullVal();
    return IntegerVal(Scene::AddGameTexture(new ViewTexture(index)));
}

VMValue View_CheckPosOnScreen(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    float width = LOCAL::GetDecimal(args, 2, threadID);
    float height = LOCAL::GetDecimal(args, 3, threadID);
    return IntegerVal(Scene::CheckPosOnScreen(x, y, width, height) ? 1 : 0);
}

// A size given, not null and not 0, or the entity's own.
float SizeArgument(int argCount, VMValue* args, int index, uint32_t threadID, float fallback) {
    // A missing argument, null or 0 keeps the entity's on-screen hitbox size.
    if (argCount <= index || IsNull(args[index]))
        return fallback;
    float size = LOCAL::GetDecimal(args, index, threadID);
    return size != 0.0f ? size : fallback;
}

VMValue View_CheckOnScreen(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    ObjInstance* instance = LOCAL::GetInstance(args, 0, threadID);
    if (!instance)
        return NullVal();
    Entity* entity = instance->LinkedEntity;
    // An instance with no linked entity answers 0 (not on screen), not null.
    if (!entity)
        return IntegerVal(0);
    float width = SizeArgument(argCount, args, 1, threadID, entity->OnScreenHitboxW);
    float height = SizeArgument(argCount, args, 2, threadID, entity->OnScreenHitboxH);
    // The rectangle is centred on the entity: X 100 with width 32 tests from 84 to 116.
    bool on = Scene::CheckPosOnScreen(entity->X - width / 2, entity->Y - height / 2, width, height);
    return IntegerVal(on ? 1 : 0);
}

// Fields of the scene's and the views' state, which a row cannot name
// directly.
int* ActiveViewCount() { return &Scene::ViewsActive; }
int* CurrentView() { return &ViewTable::Current; }

// GetCount returns the constant MAX_SCENE_VIEWS, not the active count. GetCurrent and
// GetActiveCount read their state through the pointer functions each time they are called.
const NativeEntry ViewNatives[] = {
    {"SetX", FamilyNative<SetDecimal, &View::X>},
    {"SetY", FamilyNative<SetDecimal, &View::Y>},
    {"SetZ", FamilyNative<SetDecimal, &View::Z>},
    {"SetPosition", View_SetPosition},
    {"SetAngle", View_SetAngle},
    {"SetSize", View_SetSize},
    {"SetOutputX", FamilyNative<SetDecimal, &View::OutputX>},
    {"SetOutputY", FamilyNative<SetDecimal, &View::OutputY>},
    {"SetOutputPosition", View_SetOutputPosition},
    {"SetOutputSize", View_SetOutputSize},
    {"GetX", FamilyNative<DecimalField, &View::X>},
    {"GetY", FamilyNative<DecimalField, &View::Y>},
    {"GetZ", FamilyNative<DecimalField, &View::Z>},
    {"GetWidth", FamilyNative<DecimalField, &View::Width>},
    {"GetHeight", FamilyNative<DecimalField, &View::Height>},
    {"GetCenterX", FamilyNative<HalfField, &View::Width>},
    {"GetCenterY", FamilyNative<HalfField, &View::Height>},
    {"IsUsingDrawTarget", FamilyNative<FlagField, &View::UseDrawTarget>},
    {"SetUseDrawTarget", FamilyNative<SetFlag, &View::UseDrawTarget>},
    {"GetDrawTarget", View_GetDrawTarget},
    {"IsUsingSoftwareRenderer", FamilyNative<FlagField, &View::Software>},
    {"SetUseSoftwareRenderer", FamilyNative<SetFlag, &View::Software>},
    {"SetUsePerspective", View_SetUsePerspective},
    {"IsEnabled", FamilyNative<FlagField, &View::Active>},
    {"SetEnabled", View_SetEnabled},
    {"IsVisible", FamilyNative<FlagField, &View::Visible>},
    {"SetVisible", FamilyNative<SetFlag, &View::Visible>},
    {"SetFieldOfView", FamilyNative<SetDecimal, &View::FOV>},
    {"SetPriority", View_SetPriority},
    {"GetPriority", View_GetPriority},
    {"GetCurrent", StateFamilyNative<LOCAL::NoArgumentInteger, CurrentView>},
    {"GetCount", FamilyNative<LOCAL::NoArgumentConstant, MAX_SCENE_VIEWS>},
    {"GetActiveCount", StateFamilyNative<LOCAL::NoArgumentInteger, ActiveViewCount>},
    {"CheckOnScreen", View_CheckOnScreen},
    {"CheckPosOnScreen", View_CheckPosOnScreen},
};

}  // namespace

NativeList ViewNativeList() {
    return MakeNativeList(ViewNatives);
}
