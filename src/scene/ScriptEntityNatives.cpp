// What a script sees of its entity beyond its own fields: the computed
// hitbox edges and the natives every entity class has.
//
// Every native checks its count (reporting a mismatch and going on), reads
// its arguments, then acts only on a usable entity: one that exists, is
// active and is not removed. An argument the script did not pass reads as
// the native's default.
#include "Prelude.h"

#include <cstdarg>
#include <cstdio>

#include "core/hash/CombinedHash.h"
#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "media/AudioManager.h"
#include "media/ISound.h"
#include "render/ISprite.h"
#include "scene/ObjectRegistry.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"
#include "script/StandardLibrary.h"
#include "script/Values.h"

namespace {

// ==== reports and arguments ====

void Raise(uint32_t threadID, const char* format, ...) QUERN_PRINTF(2, 3);
// Formats into a fixed 256-byte buffer, so longer messages are cut off. An out-of-range thread ID
// reports on thread 0 instead. The caller continues after Raise returns.
void Raise(uint32_t threadID, const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    uint32_t thread = threadID < THREAD_COUNT_MAX ? threadID : 0;
    ScriptManager::Threads[thread].ThrowRuntimeError(false, "%s", message);
}

// Only reports the mismatch. The native keeps going with whatever arguments there are, and missing
// ones read as defaults.
void CheckCount(int argCount, int expected, uint32_t threadID) {
    if (argCount != expected)
        Raise(threadID, "Expected %d arguments but got %d.", expected, argCount);
}

void CheckAtLeast(int argCount, int minimum, uint32_t threadID) {
    if (argCount < minimum)
        Raise(threadID, "Expected at least %d arguments but got %d.", minimum, argCount);
}

// An index past argCount yields fallback without touching args, so a short call never reads beyond
// the arguments given. For example, a three-argument call reads index 4 as its fallback.
int IntegerArg(int argCount, VMValue* args, int index, uint32_t threadID, int fallback = 0) {
    return index < argCount ? StandardLibrary::GetInteger(args, index, threadID) : fallback;
}

float DecimalArg(int argCount, VMValue* args, int index, uint32_t threadID, float fallback = 0.0f) {
    return index < argCount ? StandardLibrary::GetDecimal(args, index, threadID) : fallback;
}

// Null for a missing argument; the natives treat a null name as a reason to do nothing.
char* StringArg(int argCount, VMValue* args, int index, uint32_t threadID) {
    return index < argCount ? StandardLibrary::GetString(args, index, threadID) : nullptr;
}

// The receiver is argument 0. The result is null when there are no arguments, when GetInstance
// gives null, or when the instance has no linked entity, as after Dispose.
ScriptEntity* Receiver(int argCount, VMValue* args, uint32_t threadID) {
    if (argCount < 1)
        return nullptr;
    ObjInstance* instance = StandardLibrary::GetInstance(args, 0, threadID);
    return instance ? instance->LinkedEntity : nullptr;
}

ScriptEntity* EntityArg(int argCount, VMValue* args, int index, uint32_t threadID) {
    return index < argCount ? GetScriptEntity(args, index, threadID) : nullptr;
}

// An integer (or linked integer) resource index; the type error and index 0
// otherwise.
int ResourceIndex(VMValue* args, int index, uint32_t threadID) {
    // Linked integers are accepted too, so an entity field such as Sprite can be passed straight
    // in.
    if (IsIntegerLike(args[index]))
        return AsIntegerLike(args[index]);
    Raise(threadID, "Expected argument %d to be of type %s instead of %s.", index + 1, GetTypeString(VAL_INTEGER),
          GetValueTypeString(args[index]));
    return 0;
}

ResourceType* ResourceEntry(const std::vector<ResourceType*>& list, VMValue* args, int index, uint32_t threadID,
                            const char* message) {
    // A negative or too-large index raises with message, which receives the index for its %d, and
    // yields null. For example, index 5 fails in a list of 5 entries.
    int position = ResourceIndex(args, index, threadID);
    if (position >= 0 && (size_t)position < list.size())
        return list[(size_t)position];
    Raise(threadID, message, position);
    return nullptr;
}

ISprite* SpriteArg(int argCount, VMValue* args, int index, uint32_t threadID) {
    if (index >= argCount)
        return nullptr;
    ResourceType* entry =
        ResourceEntry(Scene::SpriteList, args, index, threadID, "Sprite index \"%d\" outside bounds of list.");
    return entry ? entry->AsSprite : nullptr;
}

ISound* SoundArg(int argCount, VMValue* args, int index, uint32_t threadID) {
    if (index >= argCount)
        return nullptr;
    ResourceType* entry =
        ResourceEntry(Scene::SoundList, args, index, threadID, "Sound index \"%d\" outside bounds of list.");
    return entry ? entry->AsSound : nullptr;
}

// ==== sprites ====

// Checks 2 and 3 of the animation natives; false after raising.
bool CheckAnimationBounds(ISprite* sprite, int animation, int frame, uint32_t threadID) {
    // Negative values are tested before the size_t casts, which would otherwise turn them into
    // huge indexes.
    if (animation < 0 || (size_t)animation >= sprite->Animations.size()) {
        Raise(threadID, "Animation %d is not in bounds of sprite.", animation);
        return false;
    }
    if (frame < 0 || (size_t)frame >= sprite->Animations[(size_t)animation].Frames.size()) {
        Raise(threadID, "Frame %d is not in bounds of animation %d.", frame, animation);
        return false;
    }
    return true;
}

// The box of a frame, or null when the index is outside its boxes.
const int32_t* FrameBox(ISprite* sprite, int animation, int frame, int box) {
    // Expects the animation and frame to have passed CheckAnimationBounds. Boxes holds four ints
    // per box, so box 2 starts at Boxes + 8. The hitbox natives read those four as left, top,
    // right and bottom.
    const AnimFrame& found = sprite->Animations[(size_t)animation].Frames[(size_t)frame];
    if (box < 0 || box >= found.BoxCount || !found.Boxes)
        return nullptr;
    return found.Boxes + box * 4;
}

// The arguments of SetAnimation and ResetAnimation, with the checks of
// the entity's sprite; false when the native is to do nothing.
bool ReadAnimation(int argCount, VMValue* args, uint32_t threadID, const char* noSprite, ScriptEntity*& self,
                   int& animation, int& frame) {
    // The arguments are read before the entity is checked, so type errors are reported even for an
    // unusable entity.
    CheckCount(argCount, 3, threadID);
    self = Receiver(argCount, args, threadID);
    animation = IntegerArg(argCount, args, 1, threadID);
    frame = IntegerArg(argCount, args, 2, threadID);
    if (!IsValidEntity(self))
        return false;
    // The entity's own sprite index decides which sprite is checked. That index is passed to the
    // message, so a message with %d can show it.
    ISprite* sprite = Scene::GetSprite(self->Sprite);
    if (!sprite) {
        Raise(threadID, noSprite, self->Sprite);
        return false;
    }
    return CheckAnimationBounds(sprite, animation, frame, threadID);
}

// The arguments (sprite, animation, frame, box) of the hitbox natives: box
// is null for a box index the frame does not have. False when the native
// is to return at once.
bool ReadSpriteBox(int argCount, VMValue* args, uint32_t threadID, ScriptEntity*& self, const int32_t*& box) {
    CheckCount(argCount, 5, threadID);
    self = Receiver(argCount, args, threadID);
    ISprite* sprite = SpriteArg(argCount, args, 1, threadID);
    int animation = IntegerArg(argCount, args, 2, threadID), frame = IntegerArg(argCount, args, 3, threadID);
    int index = IntegerArg(argCount, args, 4, threadID);
    if (!IsValidEntity(self) || !sprite || !CheckAnimationBounds(sprite, animation, frame, threadID))
        return false;
    // A box index outside the frame is not an error here. box comes back null and each native
    // decides what that means.
    box = FrameBox(sprite, animation, frame, index);
    return true;
}

// ==== registries and draw groups ====

ObjectRegistry* FindRegistry(const char* name) {
    // Exists is asked before Get, so an unknown name gives null, and so does a missing registry
    // table.
    if (!name || !Scene::ObjectRegistries || !Scene::ObjectRegistries->Exists(name))
        return nullptr;
    return Scene::ObjectRegistries->Get(name);
}

bool CheckDrawGroup(int group, uint32_t threadID) {
    // Valid groups run from 0 to PriorityPerLayer - 1, and only while PriorityLists exists. For
    // example, with 8 groups per layer, group 8 raises "(0 - 7)".
    if (group >= 0 && group < Scene::PriorityPerLayer && Scene::PriorityLists)
        return true;
    Raise(threadID, "Draw group %d out of range. (0 - %d)", group, Scene::PriorityPerLayer - 1);
    return false;
}

// Bit view of the mask, for any view number.
void SetViewBit(int32_t& mask, int view, int on) {
    // The view number is masked to 0–31, so view 33 sets the same bit as view 1 and negative views
    // wrap as well. For example, turning view 3 on sets bit 8.
    uint32_t bit = 1u << ((unsigned)view & 31);
    mask = on ? (int32_t)((uint32_t)mask | bit) : (int32_t)((uint32_t)mask & ~bit);
}

VMValue InstanceValue(Entity* entity) {
    // Treats every entity passed in as a ScriptEntity. One with no instance, as after Dispose,
    // gives null.
    ScriptEntity* scripted = static_cast<ScriptEntity*>(entity);
    return scripted->Instance ? ObjectVal((Obj*)scripted->Instance) : NullVal();
}

// The first usable entity of a class list or registry whose hitbox meets
// self's, its successor taken before it is tested.
Entity* FirstCollided(ScriptEntity* self, const char* name) {
    // Class lists are searched first; a registry is used only when no class list has the name.
    if (Scene::ObjectLists->Exists(name)) {
        for (Entity *entity = Scene::ObjectLists->Get(name)->EntityFirst, *next; entity; entity = next) {
            next = entity->NextEntityInList;
            if (IsValidEntity(entity) && self->CollideWithObject(entity))
                return entity;
        }
        return nullptr;
    }
    ObjectRegistry* registry = Scene::ObjectRegistries->Get(name);
    // Registry entries are taken by position, from 0 up to Count, in registry order.
    for (int i = 0; i < registry->Count(); i++) {
        Entity* entity = registry->GetNth(i);
        if (IsValidEntity(entity) && self->CollideWithObject(entity))
            return entity;
    }
    return nullptr;
}

// ==== hitbox properties ====

struct HitboxHashes {
    uint32_t Left, Top, Right, Bottom;
};

const HitboxHashes& Hitbox() {
    // Hashed once on first use. These four names are not stored fields; they are read and written
    // only through the property hooks.
    static const HitboxHashes hashes = {Murmur::EncryptString("HitboxLeft"), Murmur::EncryptString("HitboxTop"),
                                        Murmur::EncryptString("HitboxRight"),
                                        Murmur::EncryptString("HitboxBottom")};
    return hashes;
}

bool IsHitboxName(uint32_t hash) {
    const HitboxHashes& h = Hitbox();
    return hash == h.Left || hash == h.Top || hash == h.Right || hash == h.Bottom;
}

// Moves one edge, keeping the opposite one.
void SetHitboxEdge(Entity* entity, uint32_t hash, float v) {
    const HitboxHashes& h = Hitbox();
    if (hash == h.Left) {
        // Left edge: the right edge (offset plus half width) stays fixed. For example, offset 10
        // and width 20 give a right edge of 20; setting left to 4 makes the width 16 and the
        // offset 12.
        entity->HitboxW = (entity->HitboxOffX + entity->HitboxW / 2.0f) - v;
        entity->HitboxOffX = v + entity->HitboxW / 2.0f;
    }
    else if (hash == h.Top) {
        entity->HitboxH = (entity->HitboxOffY + entity->HitboxH / 2.0f) - v;
        entity->HitboxOffY = v + entity->HitboxH / 2.0f;
    }
    else if (hash == h.Right) {
        // Right edge: the left edge stays fixed. For example, offset 10 and width 20 give a left
        // edge of 0; setting right to 30 makes the width 30 and the offset 15.
        entity->HitboxW = v - (entity->HitboxOffX - entity->HitboxW / 2.0f);
        entity->HitboxOffX = v - entity->HitboxW / 2.0f;
    }
    else {
        // The bottom edge works like the right edge, using the vertical values. Any hash that is
        // none of the first three lands here, so callers check IsHitboxName first.
        entity->HitboxH = v - (entity->HitboxOffY - entity->HitboxH / 2.0f);
        entity->HitboxOffY = v - entity->HitboxH / 2.0f;
    }
}

// The hitbox is centred on (HitboxOffX, HitboxOffY), and each edge is the offset plus or minus
// half the size. Any hash other than the first three gives the bottom edge.
float HitboxEdge(const Entity* entity, uint32_t hash) {
    const HitboxHashes& h = Hitbox();
    if (hash == h.Left)
        return entity->HitboxOffX - entity->HitboxW / 2.0f;
    if (hash == h.Top)
        return entity->HitboxOffY - entity->HitboxH / 2.0f;
    if (hash == h.Right)
        return entity->HitboxOffX + entity->HitboxW / 2.0f;
    return entity->HitboxOffY + entity->HitboxH / 2.0f;
}

// The natives that push another entity out of this one: (other, flag).
template <typename Push>
VMValue PushNative(int argCount, VMValue* args, uint32_t threadID, Push push) {
    // Expects the receiver, the other entity and a flag. Both entities must be usable, or the
    // result is null rather than 0.
    CheckCount(argCount, 3, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    ScriptEntity* other = EntityArg(argCount, args, 1, threadID);
    int flag = IntegerArg(argCount, args, 2, threadID);
    if (!IsValidEntity(self) || !IsValidEntity(other))
        return NullVal();
    return IntegerVal(push(self, other, flag));
}

// ==== sounds ====

VMValue PlayFromEntity(ScriptEntity* entity, ISound* sound, bool loop, int loopPoint, float pan, float speed,
                       float volume) {
    // The mixer cannot start a channel without a loaded sound.
    if (!IsValidEntity(entity) || !sound || sound->LoadFailed)
        return IntegerVal(-1);
    // Any playback of this sound from this entity is stopped before the new one starts. The script
    // gets PlaySound's result as an integer, or -1 from above when nothing is played.
    AudioManager::StopOriginSound(entity, sound);
    return IntegerVal(AudioManager::PlaySound(sound, loop, loopPoint, pan, speed, volume, entity));
}

}  // namespace

// ==== free functions =============================================================================

ScriptEntity* GetScriptEntity(VMValue* args, int index, uint32_t threadID) {
    // Reads the argument at index as an instance. A disposed instance gives null through its
    // cleared LinkedEntity.
    ObjInstance* instance = StandardLibrary::GetInstance(args, index, threadID);
    return instance ? instance->LinkedEntity : nullptr;
}

// ==== property hooks =============================================================================

bool ScriptEntity::VM_Getter(Obj* object, uint32_t hash, VMValue* result, uint32_t) {
    ScriptEntity* entity = GetScriptEntity(object);
    // Returning false hands the read back to the usual lookup. Only the four edge names are
    // answered, and result is written only when it is non-null.
    if (!entity || !IsHitboxName(hash))
        return false;
    if (result)
        *result = DecimalVal(HitboxEdge(entity, hash));
    return true;
}

// A value that is no decimal is reported and changes nothing.
bool ScriptEntity::VM_Setter(Obj* object, uint32_t hash, VMValue value, uint32_t threadID) {
    ScriptEntity* entity = GetScriptEntity(object);
    if (!entity)
        return false;
    if (!IsHitboxName(hash)) {
        // The script machine is about to give the instance a field of
        // that name, which an event of the name must now find.
        entity->NoteNewField(hash);
        // False lets the usual store go ahead for this name.
        return false;
    }
    // Returns true whether or not the conversion succeeded and the edge moved.
    if (ScriptManager::DoDecimalConversion(value, threadID))
        SetHitboxEdge(entity, hash, AsDecimal(value));
    return true;
}

// ==== natives ====================================================================================

VMValue ScriptEntity::VM_ApplyMotion(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 1, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    if (IsValidEntity(self))
        self->ApplyMotion();
    return NullVal();
}

// A view that does not exist overlaps nothing.
VMValue ScriptEntity::VM_InView(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 6, threadID);
    // Tests the given rectangle, not the entity; the receiver argument is counted but never read.
    // Touching the view's left or top edge counts as inside, but touching its right or bottom edge
    // does not. With a view at X 0 and width 320, a box ending at x 0 is in, while one starting at
    // x 320 is out.
    int view = IntegerArg(argCount, args, 1, threadID);
    float x = DecimalArg(argCount, args, 2, threadID), y = DecimalArg(argCount, args, 3, threadID);
    float w = DecimalArg(argCount, args, 4, threadID), h = DecimalArg(argCount, args, 5, threadID);
    if (view < 0 || view >= MAX_SCENE_VIEWS)
        return IntegerVal(0);
    const View& v = Scene::Views[view];
    return IntegerVal(x + w >= v.X && y + h >= v.Y && x < v.X + v.Width && y < v.Y + v.Height);
}

VMValue ScriptEntity::VM_Animate(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 1, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    // Needs only a linked entity, not an active, unremoved one as most natives do.
    if (self)
        self->Animate();
    return NullVal();
}

VMValue ScriptEntity::VM_ApplyPhysics(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 1, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    if (IsValidEntity(self))
        self->ApplyPhysics();
    return NullVal();
}

VMValue ScriptEntity::VM_SetAnimation(int argCount, VMValue* args, uint32_t threadID) {
    ScriptEntity* self;
    int animation, frame;
    // Does nothing when the entity is unusable, has no sprite, or has indexes out of bounds; the
    // last two cases also raise.
    if (ReadAnimation(argCount, args, threadID, "Sprite is not set!", self, animation, frame))
        self->SetAnimation(animation, frame);
    return NullVal();
}

VMValue ScriptEntity::VM_ResetAnimation(int argCount, VMValue* args, uint32_t threadID) {
    ScriptEntity* self;
    int animation, frame;
    if (ReadAnimation(argCount, args, threadID, "Sprite %d does not exist!", self, animation, frame))
        self->ResetAnimation(animation, frame);
    return NullVal();
}

VMValue ScriptEntity::VM_GetHitboxFromSprite(int argCount, VMValue* args, uint32_t threadID) {
    ScriptEntity* self;
    const int32_t* found;
    if (!ReadSpriteBox(argCount, args, threadID, self, found))
        return NullVal();
    // A box index that the frame lacks zeroes the whole hitbox.
    if (!found) {
        self->HitboxW = self->HitboxH = self->HitboxOffX = self->HitboxOffY = 0.0f;
        return NullVal();
    }
    // The box's corners become size and centre. For example, corners (-8, -16, 8, 0) give width
    // 16, height 16 and offset (0, -8).
    self->HitboxW = (float)(found[2] - found[0]);
    self->HitboxH = (float)(found[3] - found[1]);
    self->HitboxOffX = (float)found[0] + self->HitboxW / 2.0f;
    self->HitboxOffY = (float)found[1] + self->HitboxH / 2.0f;
    return NullVal();
}

VMValue ScriptEntity::VM_ReturnHitboxFromSprite(int argCount, VMValue* args, uint32_t threadID) {
    ScriptEntity* self;
    const int32_t* found;
    // Unlike GetHitboxFromSprite, a missing box returns null and changes nothing.
    if (!ReadSpriteBox(argCount, args, threadID, self, found) || !found)
        return NullVal();
    // The array is made only while the lock is held. If the lock cannot be held, the script gets
    // null.
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ObjArray* array = NewArray();
    // The box's four ints, in stored order, as decimals.
    for (int i = 0; i < 4; i++)
        array->Values->push_back(DecimalVal((float)found[i]));
    return ObjectVal((Obj*)array);
}

VMValue ScriptEntity::VM_AddToRegistry(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    char* name = StringArg(argCount, args, 1, threadID);
    if (!IsValidEntity(self) || !name)
        return NullVal();
    // Makes sure the scene's list and registry tables exist before the lookup, since FindRegistry
    // gives null without them and a new registry is put into them.
    Scene::InitObjectListsAndRegistries();
    ObjectRegistry* registry = FindRegistry(name);
    if (!registry) {
        // A registry is made the first time any entity names it.
        registry = new ObjectRegistry();
        Scene::ObjectRegistries->Put(name, registry);
    }
    registry->Add(self);
    return NullVal();
}

VMValue ScriptEntity::VM_IsInRegistry(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    char* name = StringArg(argCount, args, 1, threadID);
    // The registry is looked up before the entity is checked. An unknown name gives null, not 0.
    ObjectRegistry* registry = FindRegistry(name);
    if (!IsValidEntity(self) || !registry)
        return NullVal();
    return IntegerVal(registry->Contains(self));
}

VMValue ScriptEntity::VM_RemoveFromRegistry(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    char* name = StringArg(argCount, args, 1, threadID);
    ObjectRegistry* registry = FindRegistry(name);
    if (IsValidEntity(self) && registry)
        registry->Remove(self);
    return NullVal();
}

VMValue ScriptEntity::VM_CollidedWithObject(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    // Guards the read of args[1] below, since CheckCount only reports.
    if (argCount < 2)
        return NullVal();
    // There are two forms. An instance argument tests that one entity and returns it on a hit.
    // Otherwise the argument is a class or registry name, and the first hit among its entities is
    // returned as its instance.
    if (IsInstance(args[1])) {
        ScriptEntity* other = GetScriptEntity(AsObject(args[1]));
        if (IsValidEntity(self) && IsValidEntity(other) && self->CollideWithObject(other))
            return args[1];
        return NullVal();
    }
    char* name = StandardLibrary::GetString(args, 1, threadID);
    if (!IsValidEntity(self) || !name || !Scene::ObjectLists || !Scene::ObjectRegistries)
        return NullVal();
    if (!Scene::ObjectLists->Exists(name) && !Scene::ObjectRegistries->Exists(name))
        return NullVal();
    // A receiver with zero width or height never collides by name.
    if (self->HitboxW == 0.0f || self->HitboxH == 0.0f)
        return NullVal();
    Entity* hit = FirstCollided(self, name);
    return hit ? InstanceValue(hit) : NullVal();
}

VMValue ScriptEntity::VM_CollideWithObject(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    ScriptEntity* other = EntityArg(argCount, args, 1, threadID);
    if (!IsValidEntity(self) || !IsValidEntity(other))
        return NullVal();
    // Integer result of the plain overlap test; it moves neither entity.
    return IntegerVal(self->CollideWithObject(other));
}

VMValue ScriptEntity::VM_SolidCollideWithObject(int argCount, VMValue* args, uint32_t threadID) {
    return PushNative(argCount, args, threadID, [](ScriptEntity* self, ScriptEntity* other, int flag) {
        return self->SolidCollideWithObject(other, flag);
    });
}

VMValue ScriptEntity::VM_TopSolidCollideWithObject(int argCount, VMValue* args, uint32_t threadID) {
    return PushNative(argCount, args, threadID, [](ScriptEntity* self, ScriptEntity* other, int flag) {
        // The result is cast to int for the integer return.
        return (int)self->TopSolidCollideWithObject(other, flag);
    });
}

VMValue ScriptEntity::VM_PropertyGet(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    char* name = StringArg(argCount, args, 1, threadID);
    // Needs only a linked entity, so removed or inactive entities can still read their properties.
    // A name that is not there gives null.
    if (!self || !name || !self->Properties || !self->Properties->Exists(name))
        return NullVal();
    return self->Properties->Get(name);
}

VMValue ScriptEntity::VM_PropertyExists(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    char* name = StringArg(argCount, args, 1, threadID);
    // Returns 0, never null, when the name or the table is missing.
    if (!self || !name || !self->Properties)
        return IntegerVal(0);
    return IntegerVal(self->Properties->Exists(name));
}

VMValue ScriptEntity::VM_SetViewVisibility(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 3, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    // Any nonzero visible sets the view's bit; zero clears it.
    int view = IntegerArg(argCount, args, 1, threadID), visible = IntegerArg(argCount, args, 2, threadID);
    if (IsValidEntity(self))
        SetViewBit(self->ViewRenderFlag, view, visible);
    return NullVal();
}

VMValue ScriptEntity::VM_SetViewOverride(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 3, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    // Any nonzero override sets the view's bit; zero clears it.
    int view = IntegerArg(argCount, args, 1, threadID), override = IntegerArg(argCount, args, 2, threadID);
    if (IsValidEntity(self))
        SetViewBit(self->ViewOverrideFlag, view, override);
    return NullVal();
}

VMValue ScriptEntity::VM_AddToDrawGroup(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    if (!IsValidEntity(self))
        return NullVal();
    int group = IntegerArg(argCount, args, 1, threadID);
    if (!CheckDrawGroup(group, threadID))
        return NullVal();
    DrawGroupList& list = Scene::PriorityLists[group];
    // Adds the entity only when it is not already there, so repeated calls leave one entry.
    if (!list.Contains(self))
        list.Add(self);
    return NullVal();
}

VMValue ScriptEntity::VM_IsInDrawGroup(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    // An unusable entity gives 0, but an out-of-range group gives null after raising.
    if (!IsValidEntity(self))
        return IntegerVal(0);
    int group = IntegerArg(argCount, args, 1, threadID);
    if (!CheckDrawGroup(group, threadID))
        return NullVal();
    return IntegerVal(Scene::PriorityLists[group].Contains(self));
}

VMValue ScriptEntity::VM_RemoveFromDrawGroup(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    if (!IsValidEntity(self))
        return NullVal();
    int group = IntegerArg(argCount, args, 1, threadID);
    // An out-of-range group raises and removes nothing.
    if (CheckDrawGroup(group, threadID))
        Scene::PriorityLists[group].Remove(self);
    return NullVal();
}

VMValue ScriptEntity::VM_GetIDWithinClass(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 1, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    // Also works for removed or inactive entities. The ID is the number of entities ahead of this
    // one in its class list; for example, the third entity gets 2.
    if (!self || !self->List)
        return NullVal();
    int id = 0;
    for (Entity* entity = self->List->EntityFirst; entity && entity != self; entity = entity->NextEntityInList)
        id++;
    return IntegerVal(id);
}

VMValue ScriptEntity::VM_PlaySound(int argCount, VMValue* args, uint32_t threadID) {
    // Needs at least the receiver and the sound. Pan, speed and volume default to 0, 1 and 1 when
    // left off.
    CheckAtLeast(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    ISound* sound = SoundArg(argCount, args, 1, threadID);
    float pan = DecimalArg(argCount, args, 2, threadID, 0.0f);
    float speed = DecimalArg(argCount, args, 3, threadID, 1.0f);
    float volume = DecimalArg(argCount, args, 4, threadID, 1.0f);
    return PlayFromEntity(self, sound, false, 0, pan, speed, volume);
}

VMValue ScriptEntity::VM_LoopSound(int argCount, VMValue* args, uint32_t threadID) {
    CheckAtLeast(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    ISound* sound = SoundArg(argCount, args, 1, threadID);
    // The loop point shifts the later arguments by one: pan is argument 3 here but argument 2 in
    // PlaySound.
    int loopPoint = IntegerArg(argCount, args, 2, threadID, 0);
    float pan = DecimalArg(argCount, args, 3, threadID, 0.0f);
    float speed = DecimalArg(argCount, args, 4, threadID, 1.0f);
    float volume = DecimalArg(argCount, args, 5, threadID, 1.0f);
    return PlayFromEntity(self, sound, true, loopPoint, pan, speed, volume);
}

VMValue ScriptEntity::VM_StopSound(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 2, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    ISound* sound = SoundArg(argCount, args, 1, threadID);
    // Stops only this entity's playback of that one sound.
    if (IsValidEntity(self) && sound)
        AudioManager::StopOriginSound(self, sound);
    return NullVal();
}

VMValue ScriptEntity::VM_StopAllSounds(int argCount, VMValue* args, uint32_t threadID) {
    CheckCount(argCount, 1, threadID);
    ScriptEntity* self = Receiver(argCount, args, threadID);
    // Stops every sound this entity started, leaving sounds from other origins playing.
    if (IsValidEntity(self))
        AudioManager::StopAllOriginSounds(self);
    return NullVal();
}
