// The records of tile sensing, object movement and object collision: boxes,
// probes, collision sides and the debug list of tested boxes.
#ifndef QUERN_SCENE_COLLISION_TYPES_H
#define QUERN_SCENE_COLLISION_TYPES_H

#include "Prelude.h"

class Entity;

// Sides seen from the first entity of a test: C_TOP means the other entity
// is on its top side.
enum CollisionSide {
    C_NONE = 0,
    C_TOP = 1,
    C_LEFT = 2,
    C_RIGHT = 3,
    C_BOTTOM = 4,
};

// Directions of Scene::CollisionInLine.
enum SensorDirection {
    SensorDirection_Down = 0,
    SensorDirection_Right = 1,
    SensorDirection_Up = 2,
    SensorDirection_Left = 3,
};

enum DebugHitboxType {
    DebugHitbox_Touch = 0,
    DebugHitbox_Circle = 1,
    DebugHitbox_Box = 2,
    DebugHitbox_Platform = 3,
};

enum {
    SCENE_SENSOR_COUNT = 6,
    SCENE_DEBUG_HITBOX_COUNT = 1024,
};

// Pixels relative to an entity's position.
struct CollisionBox {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};

// The probe of a line walk through the tiles. Angle is the reference angle
// on entry and the surface angle after a hit.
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

// One box a collision test looked at. Bit (side - 1) of CollisionSides is
// set when the box met something on that side.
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
