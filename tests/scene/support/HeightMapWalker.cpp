/*
 * Moves a test body across a grid of solid pixels, each carrying a surface angle out of 256, one
 * Frame call per frame. Frame moves an airborne body by its velocity, and hands a grounded one to
 * Walk. Walk steps the body along its angle and calls Stand for three feet on each floor step.
 * Walk works on copies of position, angle and mode, and Frame writes them back only if the final
 * step stayed grounded; otherwise FlyOff launches the body. SetSolid must paint the grid before
 * frames run.
 */
#include "scene/support/HeightMapWalker.h"

#include <cmath>

#include "core/math/Math.h"

namespace {

// Values kept in Body::Mode; ModeOnFloor and ModeOffFloor move the body between them.
enum { FLOOR = 0, LEFT_WALL = 1, ROOF = 2, RIGHT_WALL = 3 };

// True within 7 of angle 0 either way, that is 0..7 or 249..255.
bool Flat(int angle) {
    return angle < 8 || angle > 0xF8;
}

// Angles 32 or less apart, going either way round.
bool Close(int a, int b) {
    // Example: a = 250 and b = 5 give 245, which is at least 224, so the angles count as close
    // across the wrap.
    int apart = std::abs(a - b) % 256;
    return apart <= 32 || apart >= 256 - 32;
}

// Walk calls this only while the mode is the floor, so an angle outside both ranges keeps the
// floor; e.g. 0x40, inside 0x23..0x7F, turns the body onto the right wall.
int ModeOnFloor(int angle, int mode) {
    if (angle >= 0x81 && angle <= 0xDD)
        return LEFT_WALL;
    if (angle >= 0x23 && angle <= 0x7F)
        return RIGHT_WALL;
    return mode;
}

// Each off-floor mode has one threshold per neighbouring mode, and between them the mode holds;
// e.g. on the roof, angle 0xB0 (at least 0xA3) gives the left wall.
int ModeOffFloor(int angle, int mode) {
    if (mode == LEFT_WALL)
        return angle > 0xE2 ? FLOOR : angle < 0x9E ? ROOF : mode;
    if (mode == ROOF)
        return angle >= 0xA3 ? LEFT_WALL : angle <= 0x5D ? RIGHT_WALL : mode;
    if (mode == RIGHT_WALL)
        return angle <= 0x1D ? FLOOR : angle > 0x62 ? ROOF : mode;
    return mode;
}

}  // namespace

// Every pixel starts at -1, air; the size is multiplied in size_t so a large grid does not
// overflow int.
HeightMapWalker::HeightMapWalker(int w, int h) : width(w), height(h), pixels((size_t)w * (size_t)h, -1) {}

// Pixels outside the grid are ignored, and a negative angle would turn the pixel back into air.
void HeightMapWalker::SetSolid(int x, int y, int angle) {
    if (x >= 0 && y >= 0 && x < width && y < height)
        pixels[(size_t)y * (size_t)width + (size_t)x] = angle;
}

// Anything outside the grid reads as air, so Stand treats row 0 as a surface with air above it.
bool HeightMapWalker::Solid(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && pixels[(size_t)y * (size_t)width + (size_t)x] >= 0;
}

// The highest surface (a solid pixel with air above it) in the foot's
// column within reach of the foot line. Positions are cut toward zero, so
// a foot just left of the world (-1 < x < 0) stands in column 0.
HeightMapWalker::Foot HeightMapWalker::Stand(float x, float footY, int angle, float reach) const {
    // Reach is also cut to whole pixels: with 14.0 the scan covers 29 rows, from 14 above the foot
    // line to 14 below it.
    int column = (int)x, line = (int)footY;
    if (column < 0 || line < 0 || column >= width || line >= height)
        return {false, footY, angle};
    // Scanning top-down makes the first accepted row the highest; a surface whose angle is not
    // close is skipped, and the scan goes on below it.
    for (int y = line - (int)reach; y <= line + (int)reach; y++) {
        if (!Solid(column, y) || Solid(column, y - 1))
            continue;
        int surfaceAngle = pixels[(size_t)y * (size_t)width + (size_t)column];
        if (Close(angle, surfaceAngle))
            return {true, (float)y, surfaceAngle};
    }
    return {false, footY, angle};
}

// Example: GroundVel -10 gives two 4-pixel steps and then a 2-pixel remainder step, all leftward;
// GroundVel 8 gives two 4-pixel steps and a final step of length 0, which still re-stands the
// feet, so at least one step is always taken.
bool HeightMapWalker::Walk(Body& body, float reach, float& x, float& y, int& angle, int& mode) const {
    float speed = std::fabs(body.GroundVel);
    int fullSteps = (int)(speed / 4.0f);
    float rest = speed - 4.0f * (float)fullSteps;
    float direction = body.GroundVel < 0.0f ? -1.0f : 1.0f;
    bool grounded = false, last = false;
    while (!last) {
        float length = fullSteps > 0 ? 4.0f : rest;
        // last is read from the count before the decrement, so the remainder step is the one that
        // ends the loop.
        last = fullSteps-- <= 0;
        x += direction * (float)Math::Cos256(angle) * length / 256.0f;
        y += direction * (float)Math::Sin256(angle) * length / 256.0f;
        grounded = false;
        // Off the floor the feet are not used, so grounded stays false and the walk reports the
        // ground lost.
        if (mode != FLOOR) {
            mode = ModeOffFloor(angle, mode);
        }
        else {
            float footY = y + (float)OuterBottom;
            // With the default boxes the feet stand at x - 9, x and x + 8.
            Foot feet[3] = {Stand(x + (float)(InnerLeft - 1), footY, angle, reach), Stand(x, footY, angle, reach),
                            Stand(x + (float)InnerRight, footY, angle, reach)};
            // The first foot on the ground stands; a later foot on the
            // ground takes over when it is higher, or level to the pixel and
            // on flat ground. A foot in the air does not count.
            int k = -1;
            for (int i = 0; i < 3; i++) {
                if (!feet[i].Found)
                    continue;
                // A smaller Y is higher. Example: feet at 40.0 and 38.0, and the one at 38 wins
                // whatever its angle; two feet both at row 40, and the second wins only if its
                // angle is flat.
                if (k < 0 || feet[i].Y < feet[k].Y || ((int)feet[i].Y == (int)feet[k].Y && Flat(feet[i].Angle)))
                    k = i;
            }
            if (k >= 0) {
                // The chosen surface row becomes the foot line, so the body's position is that row
                // minus OuterBottom.
                y = feet[k].Y - (float)OuterBottom;
                angle = feet[k].Angle;
                grounded = true;
            }
            mode = ModeOnFloor(angle, mode);
        }
        // A miss on a full step drops the remaining full steps, leaving one remainder step whose
        // result is returned; a miss on the remainder step ends the walk.
        if (!grounded)
            fullSteps = 0;
    }
    return grounded;
}

// x, y, angle and mode are the walked values. The lift is clamped to ±4096 before the divide,
// keeping VelocityY within ±16: GroundVel 20 with a Sin256 value of 256 gives 5120, which is cut
// to 4096 and becomes 16.
void HeightMapWalker::FlyOff(Body& body, float x, float y, int angle, int mode) {
    body.OnGround = false;
    body.Mode = FLOOR;
    body.VelocityX = (float)Math::Cos256(angle) * body.GroundVel / 256.0f;
    float lift = (float)Math::Sin256(angle) * body.GroundVel;
    body.VelocityY = std::fmax(-4096.0f, std::fmin(4096.0f, lift)) / 256.0f;
    body.GroundVel = body.VelocityX;
    body.Angle = 0;
    // From a wall the body takes the walked position; otherwise X moves on from where the frame
    // began, and so does Y unless the body left the roof, where the walked Y is kept.
    if (mode == LEFT_WALL || mode == RIGHT_WALL) {
        body.X = x;
        body.Y = y;
    }
    else {
        body.X += body.VelocityX;
        body.Y = mode == ROOF ? y : body.Y + body.VelocityY;
    }
}

void HeightMapWalker::Frame(Body& body) const {
    // Masking keeps the angle in 0..255 even when a test stores a negative or larger value.
    body.Angle &= 255;
    if (!body.OnGround) {
        body.X += body.VelocityX;
        body.Y += body.VelocityY;
        body.GroundVel = body.VelocityX;
        return;
    }
    // Reach is 8 only below speed 6 at angle exactly 0; any slope or higher speed uses 14.
    float reach = std::fabs(body.GroundVel) < 6.0f && body.Angle == 0 ? 8.0f : 14.0f;
    float x = body.X, y = body.Y;
    int angle = body.Angle, mode = body.Mode;
    if (!Walk(body, reach, x, y, angle, mode)) {
        FlyOff(body, x, y, angle, mode);
        return;
    }
    body.X = x;
    body.Y = y;
    body.Angle = angle;
    body.Mode = mode;
    // Ground speed is split along the final angle into the two velocity parts.
    body.VelocityX = body.GroundVel / 256.0f * (float)Math::Cos256(angle);
    body.VelocityY = body.GroundVel / 256.0f * (float)Math::Sin256(angle);
}
