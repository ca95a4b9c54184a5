/*
 * Binds a scene entity to a script instance and runs the instance's script methods as the entity's
 * events. The first Link hashes every event name and registers the engine fields as linked fields
 * by their byte offsets. After that, Link hooks the instance's property access, drops own fields
 * that shadow a linked name, and records EventFields and EventClass. Each event goes through
 * RunEvent, which takes FindEvent's shortcut through EventMethods when the instance's own fields
 * cannot hold the name, and otherwise falls back to the full FindMember search. Every script call
 * made here runs on thread 0 with the instance pushed as receiver, and the stack top is restored
 * afterwards.
 */
#include "Prelude.h"

#include "scene/ScriptEntity.h"

#include "core/hash/Murmur.h"
#include "scene/EventMethods.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "script/LinkedFields.h"
#include "script/ScriptManager.h"
#include "script/VMThread.h"

// Initialize reads this each time it runs, so changing it affects only entities initialized
// afterwards.
bool ScriptEntity::DisableAutoAnimate = false;

namespace {

// One engine field as the script sees it. Exactly one of Integer and Decimal is set, and a
// non-null Decimal is what makes AddLinkedFields register the field as a decimal.
struct LinkedField {
    const char* Name;
    int32_t Entity::*Integer;
    float Entity::*Decimal;
};

// Each macro fills the unused member pointer with nullptr, so every table entry names exactly one
// member of one type.
#define QUERN_INT_FIELD(name, member) {name, &Entity::member, nullptr}
#define QUERN_FLOAT_FIELD(name, member) {name, nullptr, &Entity::member}

// The engine fields that scripts see, by script name, in the order they
// are linked.
const LinkedField s_LinkedFields[] = {
    QUERN_FLOAT_FIELD("X", X),
    QUERN_FLOAT_FIELD("Y", Y),
    QUERN_FLOAT_FIELD("Z", Z),
    QUERN_FLOAT_FIELD("XSpeed", XSpeed),
    QUERN_FLOAT_FIELD("YSpeed", YSpeed),
    QUERN_FLOAT_FIELD("GroundSpeed", GroundSpeed),
    QUERN_FLOAT_FIELD("Gravity", Gravity),
    QUERN_INT_FIELD("AutoPhysics", AutoPhysics),
    QUERN_INT_FIELD("Angle", Angle),
    QUERN_INT_FIELD("AngleMode", AngleMode),
    QUERN_INT_FIELD("Ground", Ground),
    QUERN_FLOAT_FIELD("ScaleX", ScaleX),
    QUERN_FLOAT_FIELD("ScaleY", ScaleY),
    QUERN_FLOAT_FIELD("Rotation", Rotation),
    QUERN_FLOAT_FIELD("Alpha", Alpha),
    QUERN_INT_FIELD("Priority", Priority),
    QUERN_FLOAT_FIELD("Depth", Depth),
    QUERN_INT_FIELD("Sprite", Sprite),
    QUERN_INT_FIELD("CurrentAnimation", CurrentAnimation),
    QUERN_INT_FIELD("CurrentFrame", CurrentFrame),
    QUERN_INT_FIELD("CurrentFrameCount", CurrentFrameCount),
    QUERN_FLOAT_FIELD("AnimationSpeed", AnimationSpeed),
    QUERN_FLOAT_FIELD("AnimationTimer", AnimationTimer),
    QUERN_INT_FIELD("AnimationFrameDuration", AnimationFrameDuration),
    QUERN_INT_FIELD("AnimationLoopIndex", AnimationLoopIndex),
    QUERN_FLOAT_FIELD("AnimationSpeedMult", AnimationSpeedMult),
    QUERN_INT_FIELD("AnimationSpeedAdd", AnimationSpeedAdd),
    QUERN_INT_FIELD("AutoAnimate", AutoAnimate),
    QUERN_INT_FIELD("OnScreen", OnScreen),
    QUERN_INT_FIELD("WasOffScreen", WasOffScreen),
    QUERN_FLOAT_FIELD("OnScreenHitboxW", OnScreenHitboxW),
    QUERN_FLOAT_FIELD("OnScreenHitboxH", OnScreenHitboxH),
    QUERN_INT_FIELD("Visible", Visible),
    QUERN_INT_FIELD("ViewRenderFlag", ViewRenderFlag),
    QUERN_INT_FIELD("ViewOverrideFlag", ViewOverrideFlag),
    QUERN_FLOAT_FIELD("UpdateRegionW", OnScreenHitboxW),
    QUERN_FLOAT_FIELD("UpdateRegionH", OnScreenHitboxH),
    QUERN_FLOAT_FIELD("UpdateRegionTop", UpdateRegionTop),
    QUERN_FLOAT_FIELD("UpdateRegionLeft", UpdateRegionLeft),
    QUERN_FLOAT_FIELD("UpdateRegionRight", UpdateRegionRight),
    QUERN_FLOAT_FIELD("UpdateRegionBottom", UpdateRegionBottom),
    QUERN_FLOAT_FIELD("RenderRegionW", RenderRegionW),
    QUERN_FLOAT_FIELD("RenderRegionH", RenderRegionH),
    QUERN_FLOAT_FIELD("RenderRegionTop", RenderRegionTop),
    QUERN_FLOAT_FIELD("RenderRegionLeft", RenderRegionLeft),
    QUERN_FLOAT_FIELD("RenderRegionRight", RenderRegionRight),
    QUERN_FLOAT_FIELD("RenderRegionBottom", RenderRegionBottom),
    QUERN_FLOAT_FIELD("HitboxW", HitboxW),
    QUERN_FLOAT_FIELD("HitboxH", HitboxH),
    QUERN_FLOAT_FIELD("HitboxOffX", HitboxOffX),
    QUERN_FLOAT_FIELD("HitboxOffY", HitboxOffY),
    QUERN_INT_FIELD("FlipFlag", FlipFlag),
    QUERN_FLOAT_FIELD("VelocityX", VelocityX),
    QUERN_FLOAT_FIELD("VelocityY", VelocityY),
    QUERN_FLOAT_FIELD("GroundVel", GroundVel),
    QUERN_INT_FIELD("Direction", Direction),
    QUERN_INT_FIELD("OnGround", OnGround),
    QUERN_INT_FIELD("SlotID", SlotID),
    QUERN_FLOAT_FIELD("ZDepth", ZDepth),
    QUERN_INT_FIELD("CollisionLayers", CollisionLayers),
    QUERN_INT_FIELD("CollisionPlane", CollisionPlane),
    QUERN_INT_FIELD("CollisionMode", CollisionMode),
    QUERN_INT_FIELD("TileCollisions", TileCollisions),
    QUERN_INT_FIELD("Activity", Activity),
    QUERN_INT_FIELD("InRange", InRange),
    QUERN_FLOAT_FIELD("SensorX", SensorX),
    QUERN_FLOAT_FIELD("SensorY", SensorY),
    QUERN_INT_FIELD("SensorCollided", SensorCollided),
    QUERN_INT_FIELD("SensorAngle", SensorAngle),
    QUERN_INT_FIELD("Active", Active),
    QUERN_INT_FIELD("Pauseable", Pauseable),
    QUERN_INT_FIELD("Persistent", Persistence),
    QUERN_INT_FIELD("Interactable", Interactable),
    QUERN_INT_FIELD("Persistence", Persistence),
};

#undef QUERN_INT_FIELD
#undef QUERN_FLOAT_FIELD

// Bounds how many class links FindInClasses follows. A parent chain that loops back on itself
// stops after 256 steps instead of running forever.
enum {
    CLASS_CHAIN_MAX = 256,
};

// The events that find their member by name, numbered as their bits in
// EventFields.
enum EventNumber {
    // The order must match s_EventTexts, because SaveHashes pairs text i with bit 1 << i. For
    // example, EVENT_UPDATE is 1, so the name "Update" gets bit 2.
    EVENT_POST_CREATE,
    EVENT_UPDATE,
    EVENT_UPDATE_LATE,
    EVENT_UPDATE_EARLY,
    EVENT_RENDER_EARLY,
    EVENT_RENDER,
    EVENT_RENDER_LATE,
    EVENT_ON_ANIMATION_FINISH,
    EVENT_ON_SCENE_LOAD,
    EVENT_ON_SCENE_RESTART,
    EVENT_GAME_START,
    EVENT_DISPOSE,
};

// Script method names, one per EventNumber in the same order, hashed once by SaveHashes.
const char* const s_EventTexts[EventMethods::COUNT] = {
    "PostCreate",
    "Update",
    "UpdateLate",
    "UpdateEarly",
    "RenderEarly",
    "Render",
    "RenderLate",
    "OnAnimationFinish",
    "OnSceneLoad",
    "OnSceneRestart",
    "GameStart",
    "Dispose",
};

// Name hashes, made once for the whole run by the first Link.
struct NameHashes {
    // Hash of "Create". RunCreateFunction looks it up only in the class's own method table.
    uint32_t Create;
    // Indexed by EventNumber. Each entry carries the hash, its mix, the event number and its bit.
    EventName Events[EventMethods::COUNT];
};

// Stays zero until the first SaveHashes. Events on an unlinked entity still read it, but RunEvent
// stops on the null Instance before using the name.
NameHashes s_Hash;
// Set only after both the fields and the hashes are in place, so a later Link skips both and the
// linked fields are registered once.
bool s_SavedHashes = false;

const EventName& Event(EventNumber event) {
    return s_Hash.Events[event];
}

// Name for an arbitrary member lookup. Event number -1 and bit 0 mark it as no event, and the mix
// is computed once here so that every table probe in FindMember reuses it.
EventName MakeName(uint32_t hash) {
    return EventName{hash, HashMap<VMValue>::MixKey(hash), -1, 0};
}

// Every entity's members lie at the same offsets, so any one entity shows
// where they are.
void AddLinkedFields(ScriptEntity* entity) {
    for (const LinkedField& field : s_LinkedFields) {
        // An offset is the member's address minus the entity's address. For example, a float
        // member 16 bytes into the object gets offset 16, which LinkedFields stores under the hash
        // of the script name.
        char* member = field.Decimal ? (char*)&(entity->*field.Decimal) : (char*)&(entity->*field.Integer);
        LinkedFields::Add(Murmur::EncryptString(field.Name), (uint32_t)(member - (char*)entity),
                          field.Decimal ? VAL_LINKED_DECIMAL : VAL_LINKED_INTEGER);
    }
}

// The body runs once per process. The entity passed is used only to measure member offsets.
void SaveHashes(ScriptEntity* entity) {
    if (s_SavedHashes)
        return;
    AddLinkedFields(entity);
    s_Hash.Create = Murmur::EncryptString("Create");
    for (int event = 0; event < EventMethods::COUNT; event++) {
        uint32_t hash = Murmur::EncryptString(s_EventTexts[event]);
        // Event i gets bit 1 << i, so EventFields can hold the bits of up to 32 events.
        s_Hash.Events[event] = EventName{hash, HashMap<VMValue>::MixKey(hash), event, 1u << event};
    }
    s_SavedHashes = true;
}

VMThread* EventThread() {
    // Every entity call in this file uses this thread, and each caller saves and restores its
    // StackTop around the call.
    return &ScriptManager::Threads[0];
}

// The bits of the events whose names the table holds.
uint32_t EventsIn(HashMap<VMValue>* fields) {
    // Probes the table once per event name. For example, a table with fields Update and Render
    // gives bit 2 | bit 32 = 34.
    uint32_t events = 0;
    for (const EventName& name : s_Hash.Events) {
        if (fields->Find(name.Hash, name.Mix))
            events |= name.Bit;
    }
    return events;
}

// The class chain, walked in full; a chain that loops ends.
bool FindInClasses(ObjClass* klass, const EventName& name, VMValue& out) {
    for (int depth = 0; klass && depth < CLASS_CHAIN_MAX; depth++) {
        // The nearest class holding the name decides. A null value there ends the search with
        // false rather than moving on to the parent.
        if (VMValue* method = klass->Methods->Find(name.Hash, name.Mix)) {
            out = *method;
            return !IsNull(out);
        }
        klass = ScriptManager::GetClassParent(klass);
    }
    return false;
}

// Marks every slot free; the values belong to the collector.
void ClearTable(HashMap<VMValue>* table) {
    // Used before each copy so that the destination ends up with exactly the source's keys.
    table->WithAll([table](uint32_t key, VMValue) { table->Remove(key); });
}

}  // namespace

// ==== binding ====================================================================================

ScriptEntity::~ScriptEntity() {
    // Only Properties is freed here; the instance is left alone.
    delete Properties;
}

// The engine fields reach the instance through LinkedFields, which its
// own table must not shadow: any own field of a linked name goes.
void ScriptEntity::Link(ObjInstance* instance) {
    // Must come first, because LinkedFields::Has below relies on the fields that SaveHashes
    // registers on its first call.
    SaveHashes(this);
    Instance = instance;
    instance->LinkedEntity = this;
    // A scene file sizes it with its objects' properties.
    Properties = new HashMap<VMValue>(Murmur::EncryptData, 4, LoadedTableStorage());
    // From here on, reads and writes of instance properties pass through VM_Getter and VM_Setter
    // first. These answer the hitbox edge names and note new fields.
    instance->PropertyGet = VM_Getter;
    instance->PropertySet = VM_Setter;
    HashMap<VMValue>* fields = instance->Fields;
    // An own field with a linked name could never be reached, since FindMember checks linked
    // fields first. Removing it leaves one source for each name.
    fields->WithAll([fields](uint32_t key, VMValue) {
        if (LinkedFields::Has(key))
            fields->Remove(key);
    });
    // Computed after the removal, so the bits reflect only the fields that remain.
    EventFields = EventsIn(fields);
    // Cached for FindEvent, which asserts that it still equals Instance->Class.
    EventClass = instance->Class;
}

// ==== script members =============================================================================

bool ScriptEntity::GetCallableValue(uint32_t hash, VMValue& out) {
    // False on an unlinked or disposed entity. Otherwise this is the full member search, with no
    // event shortcut.
    return Instance && FindMember(MakeName(hash), out);
}

// One probe per table, every table placing the name by the same mix.
bool ScriptEntity::FindMember(const EventName& name, VMValue& out) {
    // Linked names win over everything and always succeed. FindField reads the engine field into
    // link, and out takes the value it points to.
    if (LinkedFields::Has(name.Hash)) {
        VMValue link;
        out = *LinkedFields::FindField(Instance, name.Hash, &link);
        return true;
    }
    // Own fields come before any class method of the same name, so a single instance can override
    // a method with a field.
    if (VMValue* field = Instance->Fields->Find(name.Hash, name.Mix)) {
        out = *field;
        return true;
    }
    return FindInClasses(Instance->Class, name, out);
}

// What FindMember finds for an event's name, without a look at the
// instance: its own fields are searched only when they may hold the name
// (EventFields), and the class chain through EventMethods. No event has a
// linked field's name.
QUERN_ALWAYS_INLINE bool ScriptEntity::FindEvent(const EventName& name, VMValue& out) {
    QUERN_ASSERT(Instance && EventClass == Instance->Class);
    QUERN_ASSERT((EventFields & name.Bit) || !Instance->Fields->Exists(name.Hash));
    VMValue* method;
    // The full FindMember path is taken when the own fields may hold the name, when there is no
    // class, or when EventMethods::Find returns false. Otherwise method is the class chain's
    // answer, and a null method ends the search with false without looking at the instance.
    if (QUERN_UNLIKELY(EventFields & name.Bit) || !EventClass || !EventMethods::Find(EventClass, name, &method))
        return FindMember(name, out);
    if (!method)
        return false;
    out = *method;
    // A member that is found but holds null counts as absent, as in FindInClasses.
    return !IsNull(out);
}

void ScriptEntity::NoteNewField(uint32_t hash) {
    // Compares the hash with every event hash; a hash that names no event leaves EventFields
    // unchanged. Bits are only ever set here, so a field removed later just sends its event back
    // to the full search.
    for (const EventName& name : s_Hash.Events) {
        if (name.Hash == hash)
            EventFields |= name.Bit;
    }
}

ObjFunction* ScriptEntity::GetCallableFunction(uint32_t hash) {
    // Looks only at the class's own Methods table, not at its parents. Any value that is not a
    // function gives null.
    if (!Instance || !Instance->Class || !Instance->Class->Methods->Exists(hash))
        return nullptr;
    VMValue method = Instance->Class->Methods->Get(hash);
    return IsFunction(method) ? AsFunction(method) : nullptr;
}

void ScriptEntity::Invoke(VMValue callee) {
    VMThread* thread = EventThread();
    // Saving StackTop and restoring it after the call drops the receiver and anything the call
    // left behind, so nested event calls leave the thread's stack as they found it.
    VMValue* stackTop = thread->StackTop;
    thread->Push(ObjectVal((Obj*)Instance));
    thread->InvokeForEntity(callee, 0);
    thread->StackTop = stackTop;
}

// Inline in every event, so that an event the class lacks costs no call.
QUERN_ALWAYS_INLINE void ScriptEntity::RunEvent(const EventName& name) {
    VMValue callee;
    if (Instance && FindEvent(name, callee))
        Invoke(callee);
}

// Returns true whenever there is an instance, whether or not a member of that name was found and
// run.
bool ScriptEntity::RunFunction(uint32_t hash) {
    if (!Instance)
        return false;
    VMValue callee;
    if (FindMember(MakeName(hash), callee))
        Invoke(callee);
    return true;
}

bool ScriptEntity::RunCreateFunction(VMValue argument) {
    // Null when the class's own table has no function named Create; parent classes are not asked.
    ObjFunction* create = GetCallableFunction(s_Hash.Create);
    if (!create)
        return false;
    VMThread* thread = EventThread();
    VMValue* stackTop = thread->StackTop;
    thread->Push(ObjectVal((Obj*)Instance));
    // The argument is passed only when Create declares at least one parameter. With arity 0 it is
    // dropped.
    if (create->Arity > 0) {
        thread->Push(argument);
        thread->RunEntityFunction(create, 1);
    }
    else {
        thread->RunEntityFunction(create, 0);
    }
    thread->StackTop = stackTop;
    return true;
}

bool ScriptEntity::RunInitializer() {
    // A missing initializer counts as success; the method returns true in every case.
    if (!Instance || !Instance->Class || IsNull(Instance->Class->Initializer))
        return true;
    VMThread* thread = EventThread();
    VMValue* stackTop = thread->StackTop;
    thread->Push(ObjectVal((Obj*)Instance));
    thread->CallInitializer(Instance->Class->Initializer);
    thread->StackTop = stackTop;
    return true;
}

// ==== events =====================================================================================

// Position, scale, alpha, depth, the sensor and collision fields, the slot
// and the life-cycle flags keep their values.
void ScriptEntity::Initialize() {
    if (!Instance)
        return;
    // Motion, region, hitbox and animation timing are reset to zero, and the animation indexes to
    // -1, so the script starts from a blank state.
    XSpeed = YSpeed = GroundSpeed = Gravity = 0.0f;
    OnScreenHitboxW = OnScreenHitboxH = 0.0f;
    UpdateRegionTop = UpdateRegionLeft = UpdateRegionRight = UpdateRegionBottom = 0.0f;
    RenderRegionW = RenderRegionH = 0.0f;
    RenderRegionTop = RenderRegionLeft = RenderRegionRight = RenderRegionBottom = 0.0f;
    Rotation = AnimationSpeed = AnimationTimer = 0.0f;
    HitboxW = HitboxH = HitboxOffX = HitboxOffY = 0.0f;
    VelocityX = VelocityY = GroundVel = 0.0f;

    Active = Pauseable = Interactable = 1;
    Persistence = Persistence_NONE;
    Activity = ACTIVE_BOUNDS;
    InRange = Ground = WasOffScreen = 0;
    OnScreen = Visible = 1;
    ViewRenderFlag = -1;
    ViewOverrideFlag = 0;
    Angle = AngleMode = AutoPhysics = Priority = 0;
    // Minus one in the priority bookkeeping marks the entity as not yet placed in a priority list.
    PriorityListIndex = PriorityOld = -1;
    Sprite = CurrentAnimation = CurrentFrame = -1;
    CurrentFrameCount = 0;
    AnimationSpeedMult = 1.0f;
    AnimationSpeedAdd = AnimationFrameDuration = AnimationLoopIndex = 0;
    FlipFlag = OnGround = Direction = 0;
    AutoAnimate = DisableAutoAnimate ? 0 : 1;
    // Runs after the resets, so the initializer's own assignments to linked fields are the values
    // that remain.
    RunInitializer();
}

void ScriptEntity::Create() {
    Create(IntegerVal(0));
}

// Only the class's own "Create" runs, not a parent's.
void ScriptEntity::Create(VMValue argument) {
    if (!Instance)
        return;
    // Created is set even when the class has no Create method.
    Created = true;
    RunCreateFunction(argument);
    // After Create, an entity that has a sprite but no animation starts on animation 0, frame 0.
    // One whose Create chose an animation keeps it.
    if (Sprite >= 0 && CurrentAnimation < 0)
        SetAnimation(0, 0);
}

void ScriptEntity::PostCreate() {
    if (!Instance)
        return;
    // Set before the script runs, whether or not the class has a PostCreate method.
    PostCreated = true;
    RunEvent(Event(EVENT_POST_CREATE));
}

void ScriptEntity::UpdateEarly() {
    if (Active)
        RunEvent(Event(EVENT_UPDATE_EARLY));
}

void ScriptEntity::Update() {
    if (Active)
        RunEvent(Event(EVENT_UPDATE));
}

// Animation and motion follow the method even when it cleared Active.
void ScriptEntity::UpdateLate() {
    if (!Active)
        return;
    RunEvent(Event(EVENT_UPDATE_LATE));
    // AutoAnimate and AutoPhysics are read after the script has run, so the method can turn either
    // one off for this frame.
    if (AutoAnimate)
        Animate();
    if (AutoPhysics)
        ApplyMotion();
}

void ScriptEntity::OnAnimationFinish() {
    // Runs whatever the value of Active, unlike the update and render events.
    RunEvent(Event(EVENT_ON_ANIMATION_FINISH));
}

void ScriptEntity::OnSceneLoad() {
    if (Active)
        RunEvent(Event(EVENT_ON_SCENE_LOAD));
}

void ScriptEntity::OnSceneRestart() {
    if (Active)
        RunEvent(Event(EVENT_ON_SCENE_RESTART));
}

void ScriptEntity::GameStart() {
    // Runs whatever the value of Active.
    RunEvent(Event(EVENT_GAME_START));
}

void ScriptEntity::RenderEarly() {
    if (Active)
        RunEvent(Event(EVENT_RENDER_EARLY));
}

// The view position is not passed to the script.
void ScriptEntity::Render(int, int) {
    if (Active)
        RunEvent(Event(EVENT_RENDER));
}

void ScriptEntity::RenderLate() {
    if (Active)
        RunEvent(Event(EVENT_RENDER_LATE));
}

// Removed is set before the script's "Dispose" runs: a Dispose that removes
// its own entity again must find it removed rather than re-enter.
void ScriptEntity::Remove() {
    if (Removed)
        return;
    Removed = true;
    RunEvent(Event(EVENT_DISPOSE));
    // Cleared only after the Dispose method has run, so the script still sees Active as it was.
    Active = 0;
}

void ScriptEntity::Dispose() {
    Entity::Dispose();
    // Properties is disposed rather than deleted. Nulling it also makes the destructor's delete do
    // nothing.
    if (Properties)
        Properties->Dispose();
    Properties = nullptr;
    // Breaks the instance's back link, so GetScriptEntity on that instance returns null from now
    // on.
    if (Instance)
        Instance->LinkedEntity = nullptr;
    Instance = nullptr;
}

// ==== class and copies ===========================================================================

bool ScriptEntity::ChangeClass(const char* name) {
    // ClassExists decides whether the class can be had at all. The next line loads it only when it
    // is not already in Classes.
    if (Removed || !Instance || !name || !ScriptManager::ClassExists(name))
        return false;
    if (!ScriptManager::Classes->Exists(name) && !ScriptManager::LoadObjectClass(name, true))
        return false;
    ObjClass* klass = ScriptManager::GetObjectClass(name);
    if (!klass)
        return false;
    // Every check comes before anything changes, so a false return leaves the list, the class and
    // the event cache as they were.
    ObjectList* list = Scene::GetObjectList(name);
    if (!list)
        return false;
    // The entity leaves its old list before joining the new one, so it is never counted in both.
    if (List)
        List->Remove(this);
    List = list;
    list->Add(this);
    Instance->Class = klass;
    // EventClass follows the class, so FindEvent's assertion holds and events resolve against the
    // new class. EventFields stays as it is, since the own fields did not change.
    EventClass = klass;
    return true;
}

void ScriptEntity::CopyVMFields(ScriptEntity* destination) {
    if (!Instance || !destination->Instance)
        return;
    HashMap<VMValue>* fields = destination->Instance->Fields;
    // The destination loses all its own fields first, so it ends with exactly the source's keys
    // and values.
    ClearTable(fields);
    Instance->Fields->ForAll([fields](uint32_t key, VMValue value) { fields->Put(key, value); });
    // Recomputed from the copied table, because the destination's table now decides which events
    // its fields may hold.
    destination->EventFields = EventsIn(fields);
}

void ScriptEntity::CopyFields(ScriptEntity* destination) {
    Entity::CopyFields(destination);
    CopyVMFields(destination);
}

void ScriptEntity::Copy(ScriptEntity* destination, bool changeClass) {
    Entity::CopyFields(destination);
    CopyVMFields(destination);
    // ChangeClass runs after the fields are copied and is skipped when this entity has no list. If
    // it fails, the destination keeps its class.
    if (changeClass && List)
        destination->ChangeClass(List->ObjectName);
    // Properties are copied only when both entities were linked.
    if (!Properties || !destination->Properties)
        return;
    HashMap<VMValue>* properties = destination->Properties;
    ClearTable(properties);
    Properties->WithAll([properties](uint32_t key, VMValue value) { properties->Put(key, value); });
}

// ==== free functions =============================================================================

ScriptEntity* GetScriptEntity(Obj* object) {
    if (!object || object->Type != OBJ_INSTANCE)
        return nullptr;
    return ((ObjInstance*)object)->LinkedEntity;
}

bool IsValidEntity(const Entity* entity) {
    // A null entity counts as invalid, so callers may pass the result of a failed lookup straight
    // in.
    return entity && entity->Active && !entity->Removed;
}

bool TestEntityCollision(Entity* a, Entity* b) {
    // Only a is checked for validity; b just has to exist, and the test runs from b's side.
    return IsValidEntity(a) && b && b->CollideWithObject(a);
}
