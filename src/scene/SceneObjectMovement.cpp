#include "Prelude.h"

#include "scene/Scene.h"

#include <cmath>

#include "core/math/Math.h"
#include "render/TileConfig.h"
#include "scene/Entity.h"

namespace {

// Leaving the ground, the vertical speed is at most 16 pixels a frame.
const float LeaveSpeedLimit = 4096.0f;

enum {
    // A ground walk goes in steps of at most this many pixels, so that no
    // step outruns the floor search's tolerance.
    PATH_STEP_LENGTH = 4,
    // Bounds the steps of one walk, whatever speed a script sets.
    PATH_MAX_FULL_STEPS = 1024,
    LAYER_COLLIDABLE = 1,
    // CollisionLayers has one bit per layer.
    MAX_FLOOR_LAYERS = 32,
};

const uint32_t TopSolidBits[2] = {1u << 28, 1u << 26};

bool IsFlat(int angle) {
    return angle < 0x08 || angle > 0xF8;
}

// The floor mode's turn onto a wall by the surface angle.
int FloorModeForAngle(int angle, int mode) {
    if (angle >= 0x81 && angle <= 0xDD)
        return CMODE_LWALL;
    if (angle >= 0x23 && angle <= 0x7F)
        return CMODE_RWALL;
    return mode;
}

// The turns between wall and roof modes by the angle the probes carry.
int NextModeOffFloor(int mode, int angle) {
    switch (mode) {
    case CMODE_LWALL:
        return angle > 0xE2 ? CMODE_FLOOR : angle < 0x9E ? CMODE_ROOF : mode;
    case CMODE_ROOF:
        return angle >= 0xA3 ? CMODE_LWALL : angle <= 0x5D ? CMODE_RWALL : mode;
    case CMODE_RWALL:
        return angle <= 0x1D ? CMODE_FLOOR : angle > 0x62 ? CMODE_ROOF : mode;
    default:
        return mode;
    }
}

void MoveSensor(CollisionSensor& sensor, float dx, float dy) {
    sensor.X += dx;
    sensor.Y += dy;
}

// ==== floor search ===============================================================================

struct FloorProbe {
    int64_t X;  // inside the layer, in pixels
    int64_t Y;
    int Plane;
};

// Surface angles within the tolerance of the probe's angle, across the
// 0/256 wrap.
bool FloorAngleFits(int probeAngle, int floorAngle) {
    int diff = probeAngle - floorAngle;
    return std::abs(diff) <= 2 * Scene::TileHeight || std::abs(diff + 256) <= Scene::FloorAngleTolerance ||
           std::abs(diff - 256) <= Scene::FloorAngleTolerance;
}

// The tile rows just above, at and below the probe, first fit wins; the
// surface is taken in world pixels so that layers with different offsets
// compare fairly.
void FindFloorInLayer(CollisionSensor* sensor, const SceneLayer& layer, const FloorProbe& probe) {
    int tileW = Scene::TileWidth, tileH = Scene::TileHeight;
    int64_t column = probe.X / tileW, r0 = probe.Y - probe.Y % tileH;
    int inTile = (int)(probe.X % tileW) & 15;
    for (int64_t r = r0 - tileH; r <= r0 + tileH; r += tileH) {
        if (r < 0 || r >= (int64_t)tileH * layer.Height)
            continue;
        uint32_t word = layer.Tiles[column + ((r / tileH) << layer.WidthShift)];
        const TileConfig* record = Scene::GetTileConfig(word, probe.Plane);
        if (!record || !(word & TopSolidBits[probe.Plane]) || record->Floor[inTile] == TILE_CONFIG_EMPTY)
            continue;
        int64_t surface = r + record->Floor[inTile];
        if (sensor->Collided && surface + layer.OffsetY > (int64_t)sensor->Y)
            continue;
        if ((float)std::llabs(probe.Y - surface) > Scene::CollisionTolerance ||
            !FloorAngleFits(sensor->Angle, record->FloorAngle))
            continue;
        sensor->Collided = 1;
        sensor->Angle = record->FloorAngle;
        sensor->Y = (float)(surface + layer.OffsetY);
        return;
    }
}

// ==== ground walk ================================================================================

// Which floor probe the walk stands on: the first that found floor, then
// each later one that found floor too when it is higher, or level to the
// pixel and flat. A probe that found nothing still holds the height it
// was carried to, which says nothing about the floor: down a slope that
// height lies above the floor and would lift the body off it. -1 when no
// probe found floor.
int PickFloorProbe(const CollisionSensor* s) {
    int k = -1;
    for (int i = 0; i <= 2; i++) {
        if (!s[i].Collided)
            continue;
        bool level = k >= 0 && Math::ToInt32(s[i].Y) == Math::ToInt32(s[k].Y);
        if (k < 0 || s[i].Y < s[k].Y || (level && IsFlat(s[i].Angle)))
            k = i;
    }
    return k;
}

// One step in floor mode; whether a floor probe found the floor.
bool StepOnFloor(Entity* e, CollisionSensor* s, float dx, float dy) {
    for (int i : {3, 0, 1, 2})
        MoveSensor(s[i], dx, dy);
    for (int i = 0; i < 3; i++)
        Scene::FindFloorPosition(&s[i]);
    int pick = PickFloorProbe(s);
    if (pick < 0) {
        e->CollisionMode = FloorModeForAngle(s[0].Angle, e->CollisionMode);
        Scene::SetPathGripSensors(s);
        return false;
    }
    const CollisionSensor& taken = s[pick];
    float floor = taken.Y;
    int angle = taken.Angle;
    for (int i = 0; i < 3; i++) {
        s[i].Y = floor;
        s[i].Angle = angle;
    }
    s[4].X = s[1].X;
    s[4].Y = floor - (float)Scene::CollisionOuter.Bottom;
    e->CollisionMode = FloorModeForAngle(angle, e->CollisionMode);
    e->Angle = angle;
    Scene::SetPathGripSensors(s);
    return true;
}

// One step on a wall or the roof: the probes are carried, not tested.
void StepOffFloor(Entity* e, CollisionSensor* s, float dx, float dy) {
    for (int i = 0; i < 4; i++)
        MoveSensor(s[i], dx, dy);
    e->CollisionMode = NextModeOffFloor(e->CollisionMode, s[0].Angle);
    Scene::SetPathGripSensors(s);
}

// Where the walk found no floor in its last step: the entity flies off
// along its angle, placed by the surface it walked on.
void LeaveGround(Entity* e, const CollisionSensor& reference) {
    int modeAtEnd = e->CollisionMode;
    bool down = e->TileCollisions == TILECOLLISION_DOWN;
    float lift = (float)Math::Sin256(e->Angle) * e->GroundVel;
    lift = lift > LeaveSpeedLimit ? LeaveSpeedLimit : lift < -LeaveSpeedLimit ? -LeaveSpeedLimit : lift;
    e->CollisionMode = down ? CMODE_FLOOR : CMODE_ROOF;
    e->OnGround = 0;
    e->VelocityX = (float)Math::Cos256(e->Angle) * e->GroundVel / 256.0f;
    e->VelocityY = lift / 256.0f;
    e->Angle = down ? 0 : 0x80;
    e->GroundVel = e->VelocityX;
    bool onWall = modeAtEnd == CMODE_LWALL || modeAtEnd == CMODE_RWALL;
    e->X = onWall ? reference.X : e->X + e->VelocityX;
    e->Y = modeAtEnd == CMODE_FLOOR ? e->Y + e->VelocityY : reference.Y;
}

}  // namespace

// ==== settings ===================================================================================

void Scene::SetupCollisionConfig(float minimumDistance, float lowTolerance, float highTolerance,
                                 int floorAngleTolerance, int wallAngleTolerance, int roofAngleTolerance) {
    CollisionMinimumDistance = minimumDistance;
    LowCollisionTolerance = lowTolerance;
    HighCollisionTolerance = highTolerance;
    FloorAngleTolerance = floorAngleTolerance;
    WallAngleTolerance = wallAngleTolerance;
    RoofAngleTolerance = roofAngleTolerance;
}

// ==== movement ===================================================================================

void Scene::ProcessObjectMovement(Entity* entity, const CollisionBox* outerBox, const CollisionBox* innerBox) {
    if (!entity || !outerBox || !innerBox)
        return;
    if (entity->TileCollisions == TILECOLLISION_NONE) {
        entity->X += entity->VelocityX;
        entity->Y += entity->VelocityY;
        return;
    }
    entity->Angle &= 0xFF;
    bool slow = std::fabs(entity->GroundVel) < 6.0f && entity->Angle == 0;
    CollisionTolerance = slow ? LowCollisionTolerance : HighCollisionTolerance;
    CollisionOuter = *outerBox;
    CollisionInner = *innerBox;
    CollisionEntity = entity;
    CollisionMaskAir = outerBox->Bottom > 13 ? 8.0f : 2.0f;

    if (!entity->OnGround) {
        UseCollisionOffset = false;
        if (entity->TileCollisions == TILECOLLISION_DOWN)
            ProcessAirCollision_Down();
        else
            ProcessAirCollision_Up();
        entity->GroundVel = entity->VelocityX;
        return;
    }
    int flatAngle = entity->TileCollisions == TILECOLLISION_DOWN ? 0x00 : 0x80;
    UseCollisionOffset = outerBox->Bottom > 13 && entity->Angle == flatAngle;
    ProcessPathGrip();
    if (entity->OnGround) {
        entity->VelocityX = entity->GroundVel / 256.0f * (float)Math::Cos256(entity->Angle);
        entity->VelocityY = entity->GroundVel / 256.0f * (float)Math::Sin256(entity->Angle);
    }
    else {
        entity->GroundVel = entity->VelocityX;
    }
}

// In the air the tiles do not stop an entity; scripts land it.
void Scene::ProcessAirCollision_Down() {
    CollisionEntity->X += CollisionEntity->VelocityX;
    CollisionEntity->Y += CollisionEntity->VelocityY;
}

void Scene::ProcessAirCollision_Up() {
    ProcessAirCollision_Down();
}

void Scene::SetPathGripSensors(CollisionSensor* sensors) {
    if (!CollisionEntity)
        return;
    float px = sensors[4].X, py = sensors[4].Y;
    float o = UseCollisionOffset ? 4.0f : 0.0f;
    const CollisionBox& outer = CollisionOuter;
    const CollisionBox& inner = CollisionInner;
    bool back = CollisionEntity->GroundVel <= 0.0f;
    CollisionSensor* s = sensors;
    switch (CollisionEntity->CollisionMode) {
    case CMODE_FLOOR:
        s[0].X = px + inner.Left - 1, s[1].X = px, s[2].X = px + inner.Right;
        s[0].Y = s[1].Y = s[2].Y = py + outer.Bottom;
        s[3].X = back ? px + outer.Left - 1 : px + outer.Right, s[3].Y = py + o;
        break;
    case CMODE_LWALL:
        s[0].X = s[1].X = s[2].X = px + outer.Bottom;
        s[0].Y = py + inner.Left - 1, s[1].Y = py, s[2].Y = py + inner.Right;
        s[3].X = px, s[3].Y = back ? py - outer.Left : py - outer.Right - 1;
        break;
    case CMODE_ROOF:
        s[0].X = px + inner.Left - 1, s[1].X = px, s[2].X = px + inner.Right;
        s[0].Y = s[1].Y = s[2].Y = py - outer.Bottom - 1;
        s[3].X = back ? px - outer.Left : px - outer.Right - 1, s[3].Y = py - o;
        break;
    case CMODE_RWALL:
        s[0].X = s[1].X = s[2].X = px - outer.Bottom - 1;
        s[0].Y = py + inner.Left - 1, s[1].Y = py, s[2].Y = py + inner.Right;
        s[3].X = px, s[3].Y = back ? py + outer.Left - 1 : py + outer.Right;
        break;
    default:
        break;
    }
}

// Layers from 32 on have no bit in CollisionLayers and never take part.
// Tile positions come from the scene's tile size, and so do the bounds.
void Scene::FindFloorPosition(CollisionSensor* sensor) {
    Entity* e = CollisionEntity;
    if (!e)
        return;
    int plane = e->CollisionPlane;
    if (plane < 0 || (size_t)plane >= TileCfg.size() || plane > 1 || Layers.empty())
        return;
    if (TileWidth <= 0 || TileHeight <= 0)
        return;
    int64_t sx = Math::ToInt32(sensor->X), sy = Math::ToInt32(sensor->Y);
    size_t layerCount = Layers.size() < MAX_FLOOR_LAYERS ? Layers.size() : (size_t)MAX_FLOOR_LAYERS;
    for (size_t n = 0; n < layerCount; n++) {
        const SceneLayer& layer = Layers[n];
        if (!(layer.Flags & LAYER_COLLIDABLE) || !((uint32_t)e->CollisionLayers >> n & 1))
            continue;
        FloorProbe probe = {sx - layer.OffsetX, sy - layer.OffsetY, plane};
        if (probe.X < 0 || probe.Y < 0 || probe.X >= (int64_t)TileWidth * layer.Width ||
            probe.Y >= (int64_t)TileHeight * layer.Height)
            continue;
        FindFloorInLayer(sensor, layer, probe);
    }
}

// Full steps of 4 pixels along the angle, then a last step of what is left
// of the speed, so that the walk covers |GroundVel| pixels. A step that
// finds no floor makes the next one the last.
void Scene::ProcessPathGrip() {
    Entity* e = CollisionEntity;
    CollisionSensor* s = Sensors;
    for (int i = 0; i < SCENE_COLLISION_SENSORS; i++) {
        s[i].Collided = 0;
        s[i].Angle = e->Angle;
    }
    s[4].X = e->X;
    s[4].Y = e->Y;
    SetPathGripSensors(s);

    float speed = std::fabs(e->GroundVel);
    int fullSteps =
        speed < PATH_STEP_LENGTH * PATH_MAX_FULL_STEPS ? (int)(speed / PATH_STEP_LENGTH) : (int)PATH_MAX_FULL_STEPS;
    float rest = speed - (float)(fullSteps * PATH_STEP_LENGTH);
    float sign = e->GroundVel < 0.0f ? -1.0f : 1.0f;
    bool last = false;
    while (!last) {
        float length = rest;
        if (fullSteps >= 1) {
            length = PATH_STEP_LENGTH;
            fullSteps--;
        }
        else {
            last = true;
        }
        float dx = sign * (float)Math::Cos256(e->Angle) * length / 256.0f;
        float dy = sign * (float)Math::Sin256(e->Angle) * length / 256.0f;
        s[0].Collided = s[1].Collided = s[2].Collided = 0;
        MoveSensor(s[4], dx, dy);
        bool grip = false;
        if (e->CollisionMode == CMODE_FLOOR)
            grip = StepOnFloor(e, s, dx, dy);
        else
            StepOffFloor(e, s, dx, dy);
        if (!grip)
            fullSteps = 0;
    }

    if (!s[0].Collided && !s[1].Collided && !s[2].Collided) {
        LeaveGround(e, s[4]);
        return;
    }
    e->Angle = s[0].Angle;
    e->X = s[4].X;
    e->Y = s[4].Y;
}

bool Scene::ObjectTileCollision(Entity*, int, int, int, int, int, bool) {
    return false;
}

bool Scene::ObjectTileGrip(Entity*, int, int, int, float, float, float) {
    return false;
}
