// The base of every scene object: its engine fields, its links in the scene
// and class lists, and the event operations the scene calls.
#ifndef QUERN_SCENE_ENTITY_H
#define QUERN_SCENE_ENTITY_H

#include "Prelude.h"

class ObjectList;

enum EntityPersistence {
    Persistence_NONE = 0,
    Persistence_SCENE = 1,
    Persistence_GAME = 2,
};

enum EntityActivity {
    ACTIVE_NEVER = 0,
    ACTIVE_ALWAYS = 1,
    ACTIVE_NORMAL = 2,
    ACTIVE_PAUSED = 3,
    ACTIVE_BOUNDS = 4,
    ACTIVE_XBOUNDS = 5,
    ACTIVE_YBOUNDS = 6,
    ACTIVE_RBOUNDS = 7,
};

// Sides of contact, seen from the first entity.
enum CollisionSide {
    C_NONE = 0,
    C_TOP = 1,
    C_LEFT = 2,
    C_RIGHT = 3,
    C_BOTTOM = 4,
};

// Flip values of Entity::Direction.
enum EntityFlip {
    FLIP_NONE = 0,
    FLIP_X = 1,
    FLIP_Y = 2,
    FLIP_XY = 3,
};

// Tile-movement modes of Entity::TileCollisions.
enum TileCollisionMode {
    TILECOLLISION_NONE = 0,
    TILECOLLISION_DOWN = 1,
    TILECOLLISION_UP = 2,
};

// Surfaces of Entity::CollisionMode.
enum CollisionModeKind {
    CMODE_FLOOR = 0,
    CMODE_LWALL = 1,
    CMODE_ROOF = 2,
    CMODE_RWALL = 3,
};

// The defaults below are every new entity's. Flags are 32-bit integers used
// as 0 or 1 so that scripts can link them, except the engine-only bytes.
// Entity owns nothing; the scene links and unlinks it.
class Entity {
public:
    // What every update pass reads comes first, so that a pass over many
    // entities touches few cache lines of each.
    Entity* NextEntity = nullptr;
    ObjectList* List = nullptr;
    int32_t Active = 1;
    int32_t Pauseable = 1;
    int32_t Activity = ACTIVE_BOUNDS;
    int32_t InRange = 0;
    int32_t OnScreen = 1;
    int32_t WasOffScreen = 0;
    float X = 0.0f;
    float Y = 0.0f;
    float XSpeed = 0.0f;
    float YSpeed = 0.0f;
    // Size of the update region centred on the position (scripts also say
    // UpdateRegionW and UpdateRegionH); the explicit extents win when set.
    float OnScreenHitboxW = 0.0f;
    float OnScreenHitboxH = 0.0f;
    float UpdateRegionTop = 0.0f;
    float UpdateRegionLeft = 0.0f;
    float UpdateRegionRight = 0.0f;
    float UpdateRegionBottom = 0.0f;
    int32_t Priority = 0;
    int32_t PriorityListIndex = -1;
    int32_t PriorityOld = -1;
    float Depth = 0.0f;
    float DepthOld = 0.0f;
    int32_t AutoAnimate = 1;
    int32_t AutoPhysics = 0;
    int32_t Sprite = -1;

    float InitialX = 0.0f;
    float InitialY = 0.0f;
    int32_t Interactable = 1;
    int32_t Persistence = Persistence_NONE;
    bool Created = false;
    bool PostCreated = false;
    float Z = 0.0f;
    float GroundSpeed = 0.0f;
    float Gravity = 0.0f;
    int32_t Ground = 0;
    int32_t Visible = 1;
    int32_t ViewRenderFlag = -1;
    int32_t ViewOverrideFlag = 0;
    float RenderRegionW = 0.0f;
    float RenderRegionH = 0.0f;
    float RenderRegionTop = 0.0f;
    float RenderRegionLeft = 0.0f;
    float RenderRegionRight = 0.0f;
    float RenderRegionBottom = 0.0f;
    int32_t Angle = 0;
    int32_t AngleMode = 0;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    float Rotation = 0.0f;
    float Alpha = 1.0f;
    float ZDepth = 0.0f;
    int32_t CurrentAnimation = -1;
    int32_t CurrentFrame = -1;
    int32_t CurrentFrameCount = 0;
    float AnimationSpeedMult = 1.0f;
    int32_t AnimationSpeedAdd = 0;
    float AnimationSpeed = 0.0f;
    float AnimationTimer = 0.0f;
    int32_t AnimationFrameDuration = 0;
    int32_t AnimationLoopIndex = 0;
    float HitboxW = 0.0f;
    float HitboxH = 0.0f;
    float HitboxOffX = 0.0f;
    float HitboxOffY = 0.0f;
    int32_t FlipFlag = 0;
    float SensorX = 0.0f;
    float SensorY = 0.0f;
    int32_t SensorCollided = 0;
    int32_t SensorAngle = 0;
    float VelocityX = 0.0f;
    float VelocityY = 0.0f;
    float GroundVel = 0.0f;
    int32_t OnGround = 0;
    int32_t Direction = FLIP_NONE;
    int32_t TileCollisions = TILECOLLISION_NONE;
    int32_t CollisionLayers = 0;
    int32_t CollisionPlane = 0;
    int32_t CollisionMode = CMODE_FLOOR;
    int32_t SlotID = -1;
    bool Removed = false;
    Entity* PrevEntity = nullptr;
    Entity* PrevEntityInList = nullptr;
    Entity* NextEntityInList = nullptr;
    Entity* PrevSceneEntity = nullptr;
    Entity* NextSceneEntity = nullptr;

    Entity() = default;

    // ==== events, in the order scenes rely on ====
    virtual ~Entity() {}
    // Back to the spawn state.
    virtual void Initialize() {}
    virtual void Create() {}
    virtual void PostCreate() {}
    virtual void UpdateEarly() {}
    virtual void Update() {}
    virtual void UpdateLate() {}
    // Called by Animate once the last frame of an animation has passed.
    virtual void OnAnimationFinish() {}
    virtual void OnSceneLoad() {}
    virtual void OnSceneRestart() {}
    virtual void GameStart() {}
    virtual void RenderEarly() {}
    // The drawing view's position, truncated to integers.
    virtual void Render(int viewX, int viewY) {
        (void)viewX;
        (void)viewY;
    }
    virtual void RenderLate() {}
    virtual void Remove() {}
    // Releases what the entity holds, before it is deleted.
    virtual void Dispose() {}

    // ==== motion and animation ====
    void ApplyPhysics() {}
    // Gravity into YSpeed, then the speeds into the position.
    void ApplyMotion();
    // One step of the sprite animation.
    void Animate();
    // Starts an animation unless it is the current one.
    void SetAnimation(int animation, int frame);
    // Starts an animation even when it is the current one.
    void ResetAnimation(int animation, int frame);

    // ==== entity-to-entity collision ====
    // Whether the two hitboxes overlap, touching edges included.
    bool CollideWithObject(Entity* other);
    // Pushes other out of this hitbox along the shorter way; the side of
    // contact (C_NONE when none). setValues 1 also updates other's speeds
    // and ground state.
    int SolidCollideWithObject(Entity* other, int setValues);
    // Lands other on top of this hitbox when it comes from above; a
    // non-zero setValues also stops its fall and grounds it.
    bool TopSolidCollideWithObject(Entity* other, int setValues);
    // Whether other's hitbox lies inside this one (EntityCollision.cpp).
    bool BasicCollideWithObject(Entity* other);

    // ==== copying ====
    // Copies the engine state (InitialX through SlotID, except Created,
    // PostCreated, Direction, TileCollisions and the draw-group bookkeeping)
    // into another entity; Removed, the links and the class list are left
    // alone.
    void CopyFields(Entity* destination);
    // Makes another entity a copy of this one, class list and draw groups
    // included.
    void Copy(Entity* destination);

private:
    // Only CopyFields copies, and it puts the links back: any other copy
    // would share this entity's places in the scene's lists.
    Entity(const Entity&) = default;
    Entity& operator=(const Entity&) = default;
};

#endif
