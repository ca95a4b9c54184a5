#include "Prelude.h"

#include "scene/ScriptEntity.h"

#include "core/hash/Murmur.h"

namespace {

struct LinkedField {
    const char* Name;
    int32_t Entity::*Integer;
    float Entity::*Decimal;
};

#define QUERN_INT_FIELD(name, member) {name, &Entity::member, nullptr}
#define QUERN_FLOAT_FIELD(name, member) {name, nullptr, &Entity::member}

// The engine fields that scripts see, by script name.
const LinkedField LinkedFields[] = {
    QUERN_INT_FIELD("Active", Active),
    QUERN_INT_FIELD("Pauseable", Pauseable),
    QUERN_INT_FIELD("Interactable", Interactable),
    QUERN_INT_FIELD("Persistence", Persistence),
    QUERN_INT_FIELD("Persistent", Persistence),
    QUERN_INT_FIELD("Activity", Activity),
    QUERN_INT_FIELD("InRange", InRange),
    QUERN_FLOAT_FIELD("X", X),
    QUERN_FLOAT_FIELD("Y", Y),
    QUERN_FLOAT_FIELD("Z", Z),
    QUERN_FLOAT_FIELD("XSpeed", XSpeed),
    QUERN_FLOAT_FIELD("YSpeed", YSpeed),
    QUERN_FLOAT_FIELD("GroundSpeed", GroundSpeed),
    QUERN_FLOAT_FIELD("Gravity", Gravity),
    QUERN_INT_FIELD("Ground", Ground),
    QUERN_INT_FIELD("WasOffScreen", WasOffScreen),
    QUERN_INT_FIELD("OnScreen", OnScreen),
    QUERN_FLOAT_FIELD("OnScreenHitboxW", OnScreenHitboxW),
    QUERN_FLOAT_FIELD("OnScreenHitboxH", OnScreenHitboxH),
    QUERN_FLOAT_FIELD("UpdateRegionW", OnScreenHitboxW),
    QUERN_FLOAT_FIELD("UpdateRegionH", OnScreenHitboxH),
    QUERN_FLOAT_FIELD("UpdateRegionTop", UpdateRegionTop),
    QUERN_FLOAT_FIELD("UpdateRegionLeft", UpdateRegionLeft),
    QUERN_FLOAT_FIELD("UpdateRegionRight", UpdateRegionRight),
    QUERN_FLOAT_FIELD("UpdateRegionBottom", UpdateRegionBottom),
    QUERN_INT_FIELD("Visible", Visible),
    QUERN_INT_FIELD("ViewRenderFlag", ViewRenderFlag),
    QUERN_INT_FIELD("ViewOverrideFlag", ViewOverrideFlag),
    QUERN_FLOAT_FIELD("RenderRegionW", RenderRegionW),
    QUERN_FLOAT_FIELD("RenderRegionH", RenderRegionH),
    QUERN_FLOAT_FIELD("RenderRegionTop", RenderRegionTop),
    QUERN_FLOAT_FIELD("RenderRegionLeft", RenderRegionLeft),
    QUERN_FLOAT_FIELD("RenderRegionRight", RenderRegionRight),
    QUERN_FLOAT_FIELD("RenderRegionBottom", RenderRegionBottom),
    QUERN_INT_FIELD("Angle", Angle),
    QUERN_INT_FIELD("AngleMode", AngleMode),
    QUERN_FLOAT_FIELD("ScaleX", ScaleX),
    QUERN_FLOAT_FIELD("ScaleY", ScaleY),
    QUERN_FLOAT_FIELD("Rotation", Rotation),
    QUERN_FLOAT_FIELD("Alpha", Alpha),
    QUERN_INT_FIELD("AutoPhysics", AutoPhysics),
    QUERN_INT_FIELD("Priority", Priority),
    QUERN_FLOAT_FIELD("Depth", Depth),
    QUERN_FLOAT_FIELD("ZDepth", ZDepth),
    QUERN_INT_FIELD("Sprite", Sprite),
    QUERN_INT_FIELD("CurrentAnimation", CurrentAnimation),
    QUERN_INT_FIELD("CurrentFrame", CurrentFrame),
    QUERN_INT_FIELD("CurrentFrameCount", CurrentFrameCount),
    QUERN_FLOAT_FIELD("AnimationSpeedMult", AnimationSpeedMult),
    QUERN_INT_FIELD("AnimationSpeedAdd", AnimationSpeedAdd),
    QUERN_INT_FIELD("AutoAnimate", AutoAnimate),
    QUERN_FLOAT_FIELD("AnimationSpeed", AnimationSpeed),
    QUERN_FLOAT_FIELD("AnimationTimer", AnimationTimer),
    QUERN_INT_FIELD("AnimationFrameDuration", AnimationFrameDuration),
    QUERN_INT_FIELD("AnimationLoopIndex", AnimationLoopIndex),
    QUERN_FLOAT_FIELD("HitboxW", HitboxW),
    QUERN_FLOAT_FIELD("HitboxH", HitboxH),
    QUERN_FLOAT_FIELD("HitboxOffX", HitboxOffX),
    QUERN_FLOAT_FIELD("HitboxOffY", HitboxOffY),
    QUERN_INT_FIELD("FlipFlag", FlipFlag),
    QUERN_FLOAT_FIELD("SensorX", SensorX),
    QUERN_FLOAT_FIELD("SensorY", SensorY),
    QUERN_INT_FIELD("SensorCollided", SensorCollided),
    QUERN_INT_FIELD("SensorAngle", SensorAngle),
    QUERN_FLOAT_FIELD("VelocityX", VelocityX),
    QUERN_FLOAT_FIELD("VelocityY", VelocityY),
    QUERN_FLOAT_FIELD("GroundVel", GroundVel),
    QUERN_INT_FIELD("OnGround", OnGround),
    QUERN_INT_FIELD("Direction", Direction),
    QUERN_INT_FIELD("TileCollisions", TileCollisions),
    QUERN_INT_FIELD("CollisionLayers", CollisionLayers),
    QUERN_INT_FIELD("CollisionPlane", CollisionPlane),
    QUERN_INT_FIELD("CollisionMode", CollisionMode),
    QUERN_INT_FIELD("SlotID", SlotID),
};

#undef QUERN_INT_FIELD
#undef QUERN_FLOAT_FIELD

}  // namespace

ScriptEntity::~ScriptEntity() {
    delete Properties;
}

void ScriptEntity::Remove() {
    Active = 0;
    Removed = true;
}

void ScriptEntity::Link(ObjInstance* instance) {
    Instance = instance;
    instance->LinkedEntity = this;
    Properties = new HashMap<VMValue>(Murmur::EncryptData, 4);
    instance->PropertyGet = VM_Getter;
    instance->PropertySet = VM_Setter;

    for (const LinkedField& field : LinkedFields) {
        VMValue value = field.Decimal ? LinkedDecimalVal(&(this->*field.Decimal))
                                      : LinkedIntegerVal(&(this->*field.Integer));
        instance->Fields->Put(field.Name, value);
    }
}

// Computed properties are added with the scene: nothing is handled yet.
bool ScriptEntity::VM_Getter(Obj*, uint32_t, VMValue*, uint32_t) {
    return false;
}

bool ScriptEntity::VM_Setter(Obj*, uint32_t, VMValue, uint32_t) {
    return false;
}

#define QUERN_ENTITY_NATIVE(name) \
    VMValue ScriptEntity::VM_##name(int, VMValue*, uint32_t) { return NullVal(); }
QUERN_ENTITY_NATIVES(QUERN_ENTITY_NATIVE)
#undef QUERN_ENTITY_NATIVE
