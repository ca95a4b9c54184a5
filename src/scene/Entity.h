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

class Entity {
public:
    float InitialX = 0.0f;
    float InitialY = 0.0f;
    int32_t Active = 0;
    int32_t Pauseable = 0;
    int32_t Interactable = 0;
    int32_t Persistence = Persistence_NONE;
    int32_t Activity = ACTIVE_NEVER;
    int32_t InRange = 0;
    bool Created = false;
    bool PostCreated = false;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float XSpeed = 0.0f;
    float YSpeed = 0.0f;
    float GroundSpeed = 0.0f;
    float Gravity = 0.0f;
    int32_t Ground = 0;
    int32_t WasOffScreen = 0;
    int32_t OnScreen = 0;
    float UpdateRegionW = 0.0f;
    float UpdateRegionH = 0.0f;
    float UpdateRegionTop = 0.0f;
    float UpdateRegionLeft = 0.0f;
    float UpdateRegionRight = 0.0f;
    float UpdateRegionBottom = 0.0f;
    int32_t Visible = 0;
    int32_t ViewRenderFlag = 0;
    int32_t ViewOverrideFlag = 0;
    float RenderRegionW = 0.0f;
    float RenderRegionH = 0.0f;
    float RenderRegionTop = 0.0f;
    float RenderRegionLeft = 0.0f;
    float RenderRegionRight = 0.0f;
    float RenderRegionBottom = 0.0f;
    int32_t Angle = 0;
    int32_t AngleMode = 0;
    float ScaleX = 0.0f;
    float ScaleY = 0.0f;
    float Rotation = 0.0f;
    float Alpha = 0.0f;
    int32_t AutoPhysics = 0;
    int32_t Priority = 0;
    int32_t PriorityListIndex = 0;
    int32_t PriorityOld = 0;
    float Depth = 0.0f;
    float DepthOld = 0.0f;
    float ZDepth = 0.0f;
    int32_t Sprite = 0;
    int32_t CurrentAnimation = 0;
    int32_t CurrentFrame = 0;
    int32_t CurrentFrameCount = 0;
    float AnimationSpeedMult = 0.0f;
    int32_t AnimationSpeedAdd = 0;
    int32_t AutoAnimate = 0;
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
    float SpeedReserved = 0.0f;
    int32_t OnGround = 0;
    int32_t Direction = 0;
    int32_t TileCollisions = 0;
    int32_t CollisionLayers = 0;
    int32_t CollisionPlane = 0;
    int32_t CollisionMode = 0;
    int32_t SlotID = 0;
    bool Removed = false;
    Entity* PrevEntity = nullptr;
    Entity* NextEntity = nullptr;
    ObjectList* List = nullptr;
    Entity* PrevEntityInList = nullptr;
    Entity* NextEntityInList = nullptr;
    Entity* PrevSceneEntity = nullptr;
    Entity* NextSceneEntity = nullptr;

    virtual ~Entity() {}
    virtual void Initialize() {}
    virtual void Create() {}
    virtual void PostCreate() {}
    virtual void UpdateEarly() {}
    virtual void Update() {}
    virtual void UpdateLate() {}
    virtual void OnAnimationFinish() {}
    virtual void OnSceneLoad() {}
    virtual void OnSceneRestart() {}
    virtual void GameStart() {}
    virtual void RenderEarly() {}
    virtual void Render(int, int) {}
    virtual void RenderLate() {}
    virtual void Remove() {}
    virtual void Dispose() {}
};

#endif
