/*
 * Script natives that ask the scene's tile collision about a single pixel or a line probe,
 * flooring decimal positions to whole pixels first. Line also copies the probe's outcome into the
 * instance's entity, and TileCollisionNativeList registers the three under their script names.
 */
#include "Prelude.h"

#include "stdlib/TileCollisionNatives.h"

#include <cmath>

#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "stdlib/SceneLayerNatives.h"

namespace {

// The sides mask that Point hands to CollisionAt in place of one given by the script.
enum { ALL_SIDES = 15 };

// A decimal argument floored to a whole pixel; beyond 32 bits it lies far
// outside every layer.
int GetPixel(VMValue* args, int index, uint32_t threadID) {
    double value = std::floor((double)LOCAL::GetDecimal(args, index, threadID));
    // The test is negated so that NaN, which fails both comparisons, also lands on INT32_MIN; 3.7
    // floors to 3 and -0.5 to -1.
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        return INT32_MIN;
    return (int)value;
}

}  // namespace

VMValue TileCollision_Point(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    int x = GetPixel(args, 0, threadID), y = GetPixel(args, 1, threadID);
    return IntegerVal(Scene::CollisionAt(x, y, 0, ALL_SIDES, nullptr) >= 0);
}

VMValue TileCollision_PointExtended(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    int x = GetPixel(args, 0, threadID), y = GetPixel(args, 1, threadID);
    int plane = LOCAL::GetInteger(args, 2, threadID);
    // Only the low byte reaches the scene, so -1 becomes 255.
    int sides = LOCAL::GetInteger(args, 3, threadID) & 0xFF;
    return IntegerVal(Scene::CollisionAt(x, y, plane, sides, nullptr));
}

VMValue TileCollision_Line(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 7, threadID))
        return NullVal();
    int x = GetPixel(args, 0, threadID), y = GetPixel(args, 1, threadID);
    int direction = LOCAL::GetInteger(args, 2, threadID);
    int length = LOCAL::GetTruncated(args, 3, threadID);
    int plane = LOCAL::GetInteger(args, 4, threadID);
    int angle = LOCAL::GetInteger(args, 5, threadID);
    // A negative angle turns off the angle comparison and seeds 0; other angles keep their low
    // byte, so 300 becomes 44.
    Sensor sensor = {x, y, 0, angle >= 0 ? angle & 0xFF : 0};
    Scene::CollisionInLine(x, y, direction, length, plane, angle >= 0, &sensor);
    // The instance is read only after the probe has run, so a bad instance argument still costs
    // the probe and yields null; an instance with no entity yields 0 whatever was found.
    ObjInstance* instance = LOCAL::GetInstance(args, 6, threadID);
    if (!instance)
        return NullVal();
    ScriptEntity* entity = instance->LinkedEntity;
    if (!entity)
        return IntegerVal(0);
    entity->SensorX = (float)sensor.X;
    entity->SensorY = (float)sensor.Y;
    entity->SensorCollided = sensor.Collided;
    entity->SensorAngle = sensor.Angle;
    return IntegerVal(sensor.Collided);
}

NativeList TileCollisionNativeList() {
    static const NativeEntry natives[] = {
        {"Point", TileCollision_Point},
        {"PointExtended", TileCollision_PointExtended},
        {"Line", TileCollision_Line},
    };
    return MakeNativeList(natives);
}
