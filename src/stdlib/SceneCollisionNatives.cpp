/*
 * Natives for entity collision and tile collision data. Box arguments are arrays of four numbers,
 * read under a ScriptLock by ReadBoxValues into a CollisionBox. Entity arguments must be instances
 * with a LinkedEntity. Both helpers report bad arguments, except a failed lock, which returns
 * false silently. GetBoxPair reads a, boxA, b and boxB in order and stops at the first failure.
 * The box natives then pass the results to Scene's tests and return 1 or 0 through Truth.
 */
#include "Prelude.h"

#include "stdlib/SceneCollisionNatives.h"

#include "core/math/Math.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/ScriptLock.h"

namespace {

// BOX_UNREADABLE leads to a report in GetBox. BOX_NO_LOCK fails the call with no report.
enum BoxRead { BOX_READ, BOX_UNREADABLE, BOX_NO_LOCK };

// The four box numbers of an array, taken under the script lock; integers
// as they are, decimals truncated toward zero.
BoxRead ReadBoxValues(ObjArray* array, CollisionBox* box) {
    // The lock lives for the whole read, so the array cannot change between the size check and the
    // element reads.
    ScriptLock lock;
    if (!lock.Held())
        return BOX_NO_LOCK;
    const ArrayValues& values = *array->Values;
    // Fewer than four values is unreadable. Values after the fourth are ignored.
    if (values.size() < 4)
        return BOX_UNREADABLE;
    int32_t sides[4];
    for (size_t i = 0; i < 4; i++) {
        // Example: [1, 2.9, -2.9, 4] reads as 1, 2, -2, 4. Any non-number element makes the whole
        // box unreadable and leaves *box unchanged.
        if (IsIntegerLike(values[i]))
            sides[i] = AsIntegerLike(values[i]);
        else if (IsDecimalLike(values[i]))
            sides[i] = Math::ToInt32(AsDecimalLike(values[i]));
        else
            return BOX_UNREADABLE;
    }
    *box = {sides[0], sides[1], sides[2], sides[3]};
    return BOX_READ;
}

// The box in argument index; false (reported) when it is not an array of
// at least four numbers. Nothing past the array's end is read.
bool GetBox(VMValue* args, int index, uint32_t threadID, CollisionBox* box) {
    // Null here ends the call, with any report left to GetArray.
    ObjArray* array = StandardLibrary::GetArray(args, index, threadID);
    if (!array)
        return false;
    BoxRead read = ReadBoxValues(array, box);
    if (read == BOX_UNREADABLE)
        LOCAL::Report(threadID, "Expected argument %d to be an array of 4 numbers.", index + 1);
    return read == BOX_READ;
}

// The entity an instance argument drives; null (reported) for another
// value or an instance without an entity.
Entity* GetEntity(VMValue* args, int index, uint32_t threadID) {
    ObjInstance* instance = StandardLibrary::GetInstance(args, index, threadID);
    // Null here ends the call, with any report left to GetInstance.
    if (!instance)
        return nullptr;
    if (!instance->LinkedEntity) {
        LOCAL::Report(threadID, "Expected argument %d to be an instance of an entity class.", index + 1);
        return nullptr;
    }
    return instance->LinkedEntity;
}

// The arguments every box test takes: a, boxA, b, boxB.
struct BoxPair {
    Entity* A;
    CollisionBox BoxA;
    Entity* B;
    CollisionBox BoxB;
};

bool GetBoxPair(VMValue* args, uint32_t threadID, BoxPair& pair) {
    // b and its box are read only after a and boxA succeed, so at most one argument is reported
    // per call.
    pair.A = GetEntity(args, 0, threadID);
    if (!pair.A || !GetBox(args, 1, threadID, &pair.BoxA))
        return false;
    pair.B = GetEntity(args, 2, threadID);
    return pair.B && GetBox(args, 3, threadID, &pair.BoxB);
}

VMValue Truth(bool value) {
    return IntegerVal(value ? 1 : 0);
}

using BoxTest = bool (*)(Entity*, const CollisionBox*, Entity*, const CollisionBox*, bool);

VMValue CheckBoxPair(int argCount, VMValue* args, uint32_t threadID, BoxTest test) {
    if (!LOCAL::CheckArgCount(argCount, 5, threadID))
        return NullVal();
    BoxPair pair;
    if (!GetBoxPair(args, threadID, pair))
        return NullVal();
    // The flag is read only after both entities and boxes are valid.
    bool setValues = LOCAL::GetInteger(args, 4, threadID) != 0;
    // The test gets the two boxes by address and the flag, and its answer becomes 1 or 0.
    return Truth(test(pair.A, &pair.BoxA, pair.B, &pair.BoxB, setValues));
}

// Registration order of the scene collision natives. FamilyNative rows bind CheckBoxPair to one of
// Scene's box tests.
const NativeEntry SceneCollisionNatives[] = {
    {"ProcessObjectMovement", Scene_ProcessObjectMovement},
    {"ObjectTileCollision", Scene_ObjectTileCollision},
    {"ObjectTileGrip", Scene_ObjectTileGrip},
    {"CheckObjectCollisionTouch", Scene_CheckObjectCollisionTouch},
    {"CheckObjectCollisionCircle", Scene_CheckObjectCollisionCircle},
    // (a, boxA, b, boxB, setValues): 1 when b meets a's box; b is pushed out.
    {"CheckObjectCollisionBox", FamilyNative<CheckBoxPair, Scene::CheckObjectCollisionBox>},
    // (a, boxA, b, boxB, setValues): 1 when b lands on top of a's box.
    {"CheckObjectCollisionPlatform", FamilyNative<CheckBoxPair, Scene::CheckObjectCollisionPlatform>},
    {"LoadTileCollisions", Scene_LoadTileCollisions},
    {"AreTileCollisionsLoaded", Scene_AreTileCollisionsLoaded},
};

}  // namespace

NativeList SceneCollisionNativeList() {
    return MakeNativeList(SceneCollisionNatives);
}

// ==== movement ===================================================================================

VMValue Scene_ProcessObjectMovement(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    Entity* entity = GetEntity(args, 0, threadID);
    CollisionBox outer, inner;
    // Evaluation stops at the first failure, so the outer box is read before the inner one and no
    // movement happens when either fails.
    if (entity && GetBox(args, 1, threadID, &outer) && GetBox(args, 2, threadID, &inner))
        Scene::ProcessObjectMovement(entity, &outer, &inner);
    return NullVal();
}

VMValue Scene_ObjectTileCollision(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 7, threadID))
        return NullVal();
    // Only the instance is checked here; its LinkedEntity goes to the scene as it is.
    ObjInstance* instance = StandardLibrary::GetInstance(args, 0, threadID);
    if (!instance)
        return NullVal();
    int layers = LOCAL::GetInteger(args, 1, threadID);
    int mode = LOCAL::GetInteger(args, 2, threadID);
    int plane = LOCAL::GetInteger(args, 3, threadID);
    // Positions arrive as decimals and are converted to integers, unlike ObjectTileGrip, which
    // passes them on as decimals.
    int x = Math::ToInt32(LOCAL::GetDecimal(args, 4, threadID));
    int y = Math::ToInt32(LOCAL::GetDecimal(args, 5, threadID));
    bool setPosition = LOCAL::GetInteger(args, 6, threadID) != 0;
    return Truth(Scene::ObjectTileCollision(instance->LinkedEntity, layers, mode, plane, x, y, setPosition));
}

VMValue Scene_ObjectTileGrip(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 7, threadID))
        return NullVal();
    ObjInstance* instance = StandardLibrary::GetInstance(args, 0, threadID);
    if (!instance)
        return NullVal();
    int layers = LOCAL::GetInteger(args, 1, threadID);
    int mode = LOCAL::GetInteger(args, 2, threadID);
    int plane = LOCAL::GetInteger(args, 3, threadID);
    float x = LOCAL::GetDecimal(args, 4, threadID);
    float y = LOCAL::GetDecimal(args, 5, threadID);
    float tolerance = LOCAL::GetDecimal(args, 6, threadID);
    return Truth(Scene::ObjectTileGrip(instance->LinkedEntity, layers, mode, plane, x, y, tolerance));
}

// ==== entity against entity ======================================================================

VMValue Scene_CheckObjectCollisionTouch(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    BoxPair pair;
    if (!GetBoxPair(args, threadID, pair))
        return NullVal();
    return Truth(Scene::CheckObjectCollisionTouch(pair.A, &pair.BoxA, pair.B, &pair.BoxB));
}

VMValue Scene_CheckObjectCollisionCircle(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    // Radii are passed on unchecked; only the two entities are validated.
    Entity* a = GetEntity(args, 0, threadID);
    if (!a)
        return NullVal();
    float radiusA = LOCAL::GetDecimal(args, 1, threadID);
    Entity* b = GetEntity(args, 2, threadID);
    if (!b)
        return NullVal();
    float radiusB = LOCAL::GetDecimal(args, 3, threadID);
    return Truth(Scene::CheckObjectCollisionCircle(a, radiusA, b, radiusB));
}

// ==== tile collision files =======================================================================

VMValue Scene_LoadTileCollisions(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NullVal();
    // The tileset defaults to 0. A negative integer is cast to a large unsigned value.
    uint32_t tileset = argCount > 1 ? (uint32_t)LOCAL::GetInteger(args, 1, threadID) : 0;
    Scene::LoadTileCollisions(path, tileset);
    return NullVal();
}

VMValue Scene_AreTileCollisionsLoaded(int argCount, VMValue* args, uint32_t threadID) {
    (void)args;
    // Takes no arguments and returns 1 or 0 from Scene::TileCfgLoaded.
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return Truth(Scene::TileCfgLoaded);
}
