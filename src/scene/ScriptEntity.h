// A scene entity driven by an instance of a script class. The script sees
// the entity's engine fields as linked fields of its instance.
#ifndef QUERN_SCENE_SCRIPT_ENTITY_H
#define QUERN_SCENE_SCRIPT_ENTITY_H

#include "Prelude.h"

#include "core/hash/HashMap.h"
#include "scene/Entity.h"
#include "script/Types.h"

// The entity natives every entity class gets, named once for their
// declarations and definitions.
#define QUERN_ENTITY_NATIVES(X) \
    X(InView) \
    X(Animate) \
    X(ApplyPhysics) \
    X(SetAnimation) \
    X(ResetAnimation) \
    X(GetHitboxFromSprite) \
    X(ReturnHitboxFromSprite) \
    X(AddToRegistry) \
    X(IsInRegistry) \
    X(RemoveFromRegistry) \
    X(CollidedWithObject) \
    X(CollideWithObject) \
    X(SolidCollideWithObject) \
    X(TopSolidCollideWithObject) \
    X(PropertyGet) \
    X(PropertyExists) \
    X(SetViewVisibility) \
    X(SetViewOverride) \
    X(AddToDrawGroup) \
    X(IsInDrawGroup) \
    X(RemoveFromDrawGroup) \
    X(GetIDWithinClass) \
    X(PlaySound) \
    X(LoopSound) \
    X(StopSound) \
    X(StopAllSounds)

class ScriptEntity : public Entity {
public:
    ObjInstance* Instance = nullptr;
    // Properties from the scene file, by name hash; made by Link.
    HashMap<VMValue>* Properties = nullptr;

    ~ScriptEntity() override;

    // Marks the entity inactive and removed; the collector frees it with its
    // instance. Running the script's "Dispose" method first comes with the
    // forwarding of events to script methods.
    void Remove() override;

    // Binds the entity to its instance: the instance points back here, takes
    // the entity's property hooks, and gets the engine fields as linked
    // script fields.
    void Link(ObjInstance* instance);

    // Instance property hooks for names the instance has no field of.
    static bool VM_Getter(Obj* object, uint32_t hash, VMValue* result, uint32_t threadID);
    static bool VM_Setter(Obj* object, uint32_t hash, VMValue value, uint32_t threadID);

    // The entity natives every entity class gets (see
    // ScriptManager::AddNativeObjectFunctions); the scene fills them in.
#define QUERN_ENTITY_NATIVE(name) static VMValue VM_##name(int argCount, VMValue* args, uint32_t threadID);
    QUERN_ENTITY_NATIVES(QUERN_ENTITY_NATIVE)
#undef QUERN_ENTITY_NATIVE
};

#endif
