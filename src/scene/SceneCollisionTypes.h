// The working records of tile sensing, object movement and the debug
// hitbox display, kept in Scene statics.
#ifndef QUERN_SCENE_SCENE_COLLISION_TYPES_H
#define QUERN_SCENE_SCENE_COLLISION_TYPES_H

#include "Prelude.h"

class Entity;

// A box in pixels relative to an entity's position.
struct CollisionBox {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};

// One probe of a tile line test: the hit position, whether it hit, and the
// reference angle on entry or the surface angle on a hit.
struct Sensor {
    int32_t X;
    int32_t Y;
    int32_t Collided;
    int32_t Angle;
};

// One probe of object movement.
struct CollisionSensor {
    float X;
    float Y;
    int32_t Collided;
    int32_t Angle;
};

// Directions of Scene::CollisionInLine.
enum SensorDirection {
    SensorDirection_Down = 0,
    SensorDirection_Right = 1,
    SensorDirection_Up = 2,
    SensorDirection_Left = 3,
};

enum {
    SCENE_COLLISION_SENSORS = 6,
    DEBUG_HITBOX_MAX = 1024,
};

enum DebugHitboxType {
    H_TYPE_TOUCH = 0,
    H_TYPE_CIRCLE = 1,
    H_TYPE_BOX = 2,
    H_TYPE_PLAT = 3,
};

// A hitbox recorded for debug drawing: bit s - 1 of CollisionSides is set
// when the box met something on side s.
struct DebugHitbox {
    int32_t Type;
    int32_t CollisionSides;
    Entity* Owner;
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
    int32_t X;
    int32_t Y;
};

#endif
