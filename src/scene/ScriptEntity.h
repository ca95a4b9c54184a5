// A scene entity driven by an instance of a script class. The script sees
// the entity's engine fields as linked fields of its instance, and each
// event runs the script method of the same name on VM thread 0.
#ifndef QUERN_SCENE_SCRIPT_ENTITY_H
#define QUERN_SCENE_SCRIPT_ENTITY_H

#include "Prelude.h"

#include "core/hash/HashMap.h"
#include "scene/Entity.h"
#include "scene/EventMethods.h"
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
    // Null after Dispose.
    ObjInstance* Instance = nullptr;

private:
    // What every event reads besides Instance, on the same cache line.
    // The events whose names the instance's own fields may hold; the
    // others look only up the class chain. New fields come through
    // VM_Setter (NoteNewField), or a copy, which set their bits.
    uint32_t EventFields = 0;
    // The instance's class, so that an event the class lacks costs no look
    // at the instance.
    ObjClass* EventClass = nullptr;

public:
    // Properties from the scene file, by name hash; made by Link.
    HashMap<VMValue>* Properties = nullptr;

    // While set, Initialize leaves AutoAnimate off.
    static bool DisableAutoAnimate;

    ~ScriptEntity() override;

    // ==== binding ====
    // Binds the entity to its instance: the instance points back here, takes
    // the entity's property hooks, and shows the engine fields as linked
    // script fields (see LinkedFields).
    void Link(ObjInstance* instance);

    // ==== events ====
    void Initialize() override;
    // Create with the integer 0 as its argument.
    void Create() override;
    void Create(VMValue argument);
    void PostCreate() override;
    void UpdateEarly() override;
    void Update() override;
    void UpdateLate() override;
    void OnAnimationFinish() override;
    void OnSceneLoad() override;
    void OnSceneRestart() override;
    void GameStart() override;
    void RenderEarly() override;
    void Render(int viewX, int viewY) override;
    void RenderLate() override;
    // Runs the script's "Dispose" once and marks the entity removed.
    void Remove() override;
    // Frees the properties and lets go of the instance.
    void Dispose() override;

    // ==== script members ====
    // The member of that name of the instance, its class or a parent class.
    bool GetCallableValue(uint32_t hash, VMValue& out);
    // The function under that name in the class's own method table, or null.
    ObjFunction* GetCallableFunction(uint32_t hash);
    // Runs the member of that name like an event; false without an instance.
    bool RunFunction(uint32_t hash);
    // Runs the class's own "Create" method, passing argument when it takes
    // one.
    bool RunCreateFunction(VMValue argument);
    // Runs the class's initializer on the instance.
    bool RunInitializer();

    // ==== class and copies ====
    // Moves the entity to another script class; false (nothing changed)
    // when the class cannot be had or the entity is removed.
    bool ChangeClass(const char* name);
    // Engine fields and script fields.
    void CopyFields(ScriptEntity* destination);
    // The instance's own script fields; each entity keeps its own links.
    void CopyVMFields(ScriptEntity* destination);
    // Engine fields, script fields, optionally the class, and the properties.
    void Copy(ScriptEntity* destination, bool changeClass);

    // ==== script side ====
    // Instance property hooks for the computed hitbox edges.
    static bool VM_Getter(Obj* object, uint32_t hash, VMValue* result, uint32_t threadID);
    static bool VM_Setter(Obj* object, uint32_t hash, VMValue value, uint32_t threadID);
    static VMValue VM_ApplyMotion(int argCount, VMValue* args, uint32_t threadID);

    // The entity natives every entity class gets (see
    // ScriptManager::AddNativeObjectFunctions).
#define QUERN_ENTITY_NATIVE(name) static VMValue VM_##name(int argCount, VMValue* args, uint32_t threadID);
    QUERN_ENTITY_NATIVES(QUERN_ENTITY_NATIVE)
#undef QUERN_ENTITY_NATIVE

private:
    // A member of that name of the instance (a linked or own field), its
    // class or a parent class.
    bool FindMember(const EventName& name, VMValue& out);
    bool FindEvent(const EventName& name, VMValue& out);
    void NoteNewField(uint32_t hash);
    // Invokes the member on VM thread 0 with no arguments.
    void Invoke(VMValue callee);
    // Finds the event's member and invokes it.
    void RunEvent(const EventName& name);
};

// The entity an instance drives, or null.
ScriptEntity* GetScriptEntity(Obj* object);
// The entity behind argument index (which must be an instance), or null.
ScriptEntity* GetScriptEntity(VMValue* args, int index, uint32_t threadID);
// Exists, active and not removed.
bool IsValidEntity(const Entity* entity);
// Whether b's hitbox meets valid entity a's.
bool TestEntityCollision(Entity* a, Entity* b);

#endif
