// A scene entity driven by an instance of a script class. The script sees
// the entity's engine fields as linked fields of its instance.
#ifndef QUERN_SCENE_SCRIPT_ENTITY_H
#define QUERN_SCENE_SCRIPT_ENTITY_H

#include "Prelude.h"

#include "core/HashMap.h"
#include "scene/Entity.h"
#include "script/Types.h"

class ScriptEntity : public Entity {
public:
    ObjInstance* Instance = nullptr;
    // Properties from the scene file, by name hash; made by Link.
    HashMap<VMValue>* Properties = nullptr;

    ~ScriptEntity() override;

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
    QUERN_ENTITY_NATIVE(InView)
    QUERN_ENTITY_NATIVE(Animate)
    QUERN_ENTITY_NATIVE(ApplyPhysics)
    QUERN_ENTITY_NATIVE(SetAnimation)
    QUERN_ENTITY_NATIVE(ResetAnimation)
    QUERN_ENTITY_NATIVE(GetHitboxFromSprite)
    QUERN_ENTITY_NATIVE(ReturnHitboxFromSprite)
    QUERN_ENTITY_NATIVE(AddToRegistry)
    QUERN_ENTITY_NATIVE(IsInRegistry)
    QUERN_ENTITY_NATIVE(RemoveFromRegistry)
    QUERN_ENTITY_NATIVE(CollidedWithObject)
    QUERN_ENTITY_NATIVE(CollideWithObject)
    QUERN_ENTITY_NATIVE(SolidCollideWithObject)
    QUERN_ENTITY_NATIVE(TopSolidCollideWithObject)
    QUERN_ENTITY_NATIVE(PropertyGet)
    QUERN_ENTITY_NATIVE(PropertyExists)
    QUERN_ENTITY_NATIVE(SetViewVisibility)
    QUERN_ENTITY_NATIVE(SetViewOverride)
    QUERN_ENTITY_NATIVE(AddToDrawGroup)
    QUERN_ENTITY_NATIVE(IsInDrawGroup)
    QUERN_ENTITY_NATIVE(RemoveFromDrawGroup)
    QUERN_ENTITY_NATIVE(GetIDWithinClass)
    QUERN_ENTITY_NATIVE(PlaySound)
    QUERN_ENTITY_NATIVE(LoopSound)
    QUERN_ENTITY_NATIVE(StopSound)
    QUERN_ENTITY_NATIVE(StopAllSounds)
#undef QUERN_ENTITY_NATIVE
};

#endif
