/*
 * Script natives that query a model resource and manage its armatures. Every native resolves a
 * handle in Scene::ModelList through GetModel. Armature, animation and material indices are then
 * checked with InRange, which reports bad ones through LOCAL::Report. Counts and flags share
 * NumberOf, which gives 0 when the handle yields no model. Armatures are created, posed, reset and
 * deleted through IModel methods, and ToFrame turns a decimal frame into 24.8 fixed point before
 * animating.
 */
#include "Prelude.h"

#include "stdlib/ModelNatives.h"

#include "media/Armature.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelNode.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"

namespace {

// The model of a handle: out of the list's bounds is reported, an empty
// slot yields null silently.
IModel* GetModel(VMValue* args, int index, uint32_t threadID) {
    int handle = LOCAL::GetInteger(args, index, threadID);
    // Both a negative handle and one at or past the list size are reported, so -1 is not treated
    // as "no model".
    if (handle < 0 || (size_t)handle >= Scene::ModelList.size()) {
        LOCAL::Report(threadID, "Model index \"%d\" outside bounds of list.", handle);
        return nullptr;
    }
    ResourceType* entry = Scene::ModelList[(size_t)handle];
    // A slot holding null, or a resource without a model, gives null without any report.
    return entry ? entry->AsModel : nullptr;
}

bool InRange(int index, size_t count, const char* what, uint32_t threadID) {
    if (index >= 0 && (size_t)index < count)
        return true;
    // The report gives the valid range as 0 to count - 1, so an empty list prints (0 - -1).
    LOCAL::Report(threadID, "%s index %d out of range. (%d - %d)", what, index, 0, (int)count - 1);
    return false;
}

// The armature at args[1], or null: out of range is reported, an empty
// slot is not.
Armature* ArmatureOf(IModel* model, VMValue* args, uint32_t threadID) {
    int index = LOCAL::GetInteger(args, 1, threadID);
    if (!InRange(index, model->ArmatureList.size(), "Armature", threadID))
        return nullptr;
    return model->ArmatureList[(size_t)index];
}

// A decimal frame in 24.8: negative frames are frame 0, and frames past
// what 24 bits hold stop at the last.
uint32_t ToFrame(float frame) {
    // Example: frame 2.5 gives 640. Negative frames and NaN fail the fixed > 0 test and give 0.
    float fixed = frame * 256.0f;
    if (!(fixed > 0.0f))
        return 0;
    // As a float, 4294967295.0f rounds to 2^32, so any value below it fits the cast to uint32_t.
    return fixed >= 4294967295.0f ? UINT32_MAX : (uint32_t)fixed;
}

// The animation whose index is args[at], or null after a range report.
ModelAnim* AnimationOf(IModel* model, VMValue* args, int at, uint32_t threadID) {
    int index = LOCAL::GetInteger(args, at, threadID);
    if (!InRange(index, model->Animations.size(), "Animation", threadID))
        return nullptr;
    return model->Animations[(size_t)index];
}

// A native of one argument, the model, that answers with a number of it;
// 0 without a model.
VMValue NumberOf(int argCount, VMValue* args, uint32_t threadID, int (*number)(IModel*)) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    IModel* model = GetModel(args, 0, threadID);
    // A missing model gives 0 rather than null, so a bad handle and a real count of 0 look alike
    // apart from the report for an out-of-bounds handle.
    return IntegerVal(model ? number(model) : 0);
}

VMValue MaterialValue(Material* material) {
    // Returns null when the slot is empty or the material has no script object.
    return material && material->Object ? ObjectVal(material->Object) : NullVal();
}

}  // namespace

// ==== queries ========================================================================================

VMValue Model_GetVertexCount(int argCount, VMValue* args, uint32_t threadID) {
    return NumberOf(argCount, args, threadID, [](IModel* model) { return (int)model->VertexCount; });
}

VMValue Model_GetAnimationCount(int argCount, VMValue* args, uint32_t threadID) {
    return NumberOf(argCount, args, threadID, [](IModel* model) { return (int)model->Animations.size(); });
}

VMValue Model_GetAnimationName(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    IModel* model = GetModel(args, 0, threadID);
    // A model with no animations gives null without a range report; a bad index into a non-empty
    // list is reported by AnimationOf.
    if (!model || model->Animations.empty())
        return NullVal();
    ModelAnim* animation = AnimationOf(model, args, 1, threadID);
    return animation ? LOCAL::ReturnString(animation->Name) : NullVal();
}

VMValue Model_GetAnimationIndex(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    IModel* model = GetModel(args, 0, threadID);
    // Without a model the answer is -1, while a name that is not a string gives null instead.
    if (!model)
        return IntegerVal(-1);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!name)
        return NullVal();
    return IntegerVal(model->GetAnimationIndex(name));
}

VMValue Model_GetFrameCount(int argCount, VMValue* args, uint32_t threadID) {
    // This is the frame count of the first mesh only, or 0 when the model has no meshes.
    return NumberOf(argCount, args, threadID,
                    [](IModel* model) { return model->Meshes.empty() ? 0 : (int)model->Meshes[0]->FrameCount; });
}

VMValue Model_GetAnimationLength(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    IModel* model = GetModel(args, 0, threadID);
    // Without a model the length is 0, but a bad animation index gives null.
    if (!model)
        return IntegerVal(0);
    ModelAnim* animation = AnimationOf(model, args, 1, threadID);
    return animation ? IntegerVal((int32_t)animation->Length) : NullVal();
}

VMValue Model_HasMaterials(int argCount, VMValue* args, uint32_t threadID) {
    return NumberOf(argCount, args, threadID, [](IModel* model) { return model->HasMaterials() ? 1 : 0; });
}

VMValue Model_HasBones(int argCount, VMValue* args, uint32_t threadID) {
    return NumberOf(argCount, args, threadID, [](IModel* model) { return model->HasBones() ? 1 : 0; });
}

VMValue Model_GetMaterialCount(int argCount, VMValue* args, uint32_t threadID) {
    return NumberOf(argCount, args, threadID, [](IModel* model) { return (int)model->Materials.size(); });
}

VMValue Model_GetMaterial(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    IModel* model = GetModel(args, 0, threadID);
    // A model without materials gives the integer 0, not null, before the second argument is even
    // read.
    if (!model || model->Materials.empty())
        return IntegerVal(0);
    // Only the plain integer type selects by index; any other value is read as a material name.
    if (IsInteger(args[1])) {
        int index = AsInteger(args[1]);
        if (!InRange(index, model->Materials.size(), "Material", threadID))
            return NullVal();
        return MaterialValue(model->Materials[(size_t)index]);
    }
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!name)
        return NullVal();
    int index = model->FindMaterial(name);
    // A negative index from FindMaterial means no material has that name; the report quotes the
    // name.
    if (index < 0) {
        LOCAL::Report(threadID, "Model has no material named \"%s\".", name);
        return NullVal();
    }
    return MaterialValue(model->Materials[(size_t)index]);
}

// ==== armatures ======================================================================================

VMValue Model_CreateArmature(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    IModel* model = GetModel(args, 0, threadID);
    // Returns whatever NewArmature gives, or -1 without a model.
    return IntegerVal(model ? model->NewArmature() : -1);
}

// Two arguments skin the armature as it stands; an animation needs its
// frame too, so three arguments are refused like any wrong count.
VMValue Model_PoseArmature(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    // Three arguments get a report of 4 expected, because an animation index without a frame is
    // not enough. More than four arguments pass, and the extras are ignored.
    if (argCount == 3) {
        LOCAL::Report(threadID, "Expected %d arguments but got %d.", 4, argCount);
        return NullVal();
    }
    IModel* model = GetModel(args, 0, threadID);
    if (!model)
        return NullVal();
    Armature* armature = ArmatureOf(model, args, threadID);
    if (!armature)
        return NullVal();
    // With two arguments the armature is skinned in its current pose and no animation is read.
    if (argCount == 2) {
        model->SkinArmature(armature);
        return NullVal();
    }
    ModelAnim* animation = AnimationOf(model, args, 2, threadID);
    if (!animation)
        return NullVal();
    // The frame in args[3] is converted by ToFrame, so frame 1.5 is passed as 384.
    model->Animate(armature, animation, ToFrame(LOCAL::GetDecimal(args, 3, threadID)));
    return NullVal();
}

VMValue Model_ResetArmature(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    IModel* model = GetModel(args, 0, threadID);
    if (!model)
        return NullVal();
    Armature* armature = ArmatureOf(model, args, threadID);
    if (!armature)
        return NullVal();
    // The root node is optional; without one, only the skinning runs.
    if (armature->RootNode)
        armature->RootNode->Reset(nullptr);
    model->SkinArmature(armature);
    return NullVal();
}

VMValue Model_DeleteArmature(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    IModel* model = GetModel(args, 0, threadID);
    if (!model)
        return NullVal();
    int index = LOCAL::GetInteger(args, 1, threadID);
    // An out-of-range index is reported and nothing is deleted. The cast to unsigned happens only
    // after InRange has proved the index non-negative.
    if (InRange(index, model->ArmatureList.size(), "Armature", threadID))
        model->DeleteArmature((uint32_t)index);
    return NullVal();
}

// ==== list ===========================================================================================

NativeList ModelNativeList() {
    static const NativeEntry natives[] = {
        {"GetVertexCount", Model_GetVertexCount},     {"GetAnimationCount", Model_GetAnimationCount},
        {"GetAnimationName", Model_GetAnimationName}, {"GetAnimationIndex", Model_GetAnimationIndex},
        {"GetFrameCount", Model_GetFrameCount},       {"GetAnimationLength", Model_GetAnimationLength},
        {"HasMaterials", Model_HasMaterials},         {"HasBones", Model_HasBones},
        {"GetMaterialCount", Model_GetMaterialCount}, {"GetMaterial", Model_GetMaterial},
        {"CreateArmature", Model_CreateArmature},     {"PoseArmature", Model_PoseArmature},
        {"ResetArmature", Model_ResetArmature},       {"DeleteArmature", Model_DeleteArmature},
    };
    return MakeNativeList(natives);
}
