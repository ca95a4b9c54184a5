// An independent model of an entity walking on tiles, for the movement
// tests. It knows no tiles, tables, flips, planes or layers: the test
// paints solid pixels into one grid, each with the angle of the surface it
// belongs to, and the model reads surfaces off the grid as the tops of
// solid runs in a pixel column.
//
// A body on the ground walks its speed in steps of at most 4 pixels along
// its angle, then stands three feet on its foot line (at its centre, just
// left of its inner box and at its inner box's right edge); a foot finds
// the highest surface in its column within reach (8 pixels while slow on
// flat ground, else 14) whose angle is within 32 of the body's, and the
// body stands on the highest foot that found one. A step whose feet find
// nothing is the walk's last; after it the body flies off along its angle.
// Steep angles turn the body onto a wall or the roof, where its feet are
// not used. In the air a body moves by its velocity and nothing stops it.
#ifndef QUERN_TESTS_HEIGHT_MAP_WALKER_H
#define QUERN_TESTS_HEIGHT_MAP_WALKER_H

#include <vector>

class HeightMapWalker {
public:
    struct Body {
        float X = 0.0f;
        float Y = 0.0f;
        float VelocityX = 0.0f;
        float VelocityY = 0.0f;
        float GroundVel = 0.0f;
        int Angle = 0;
        int Mode = 0;  // 0 floor, 1 left wall, 2 roof, 3 right wall
        bool OnGround = false;
    };

    // A world of width x height pixels, all air.
    HeightMapWalker(int width, int height);

    void SetSolid(int x, int y, int angle);

    // The body's boxes: the bottom of its outer box and the sides of its
    // inner box, relative to its position.
    int OuterBottom = 20;
    int InnerLeft = -8;
    int InnerRight = 8;

    // One frame of movement.
    void Frame(Body& body) const;

private:
    struct Foot {
        bool Found;
        float Y;
        int Angle;
    };

    int width, height;
    // Per pixel, row by row: -1 for air, else the surface angle.
    std::vector<int> pixels;

    bool Solid(int x, int y) const;
    Foot Stand(float x, float footY, int angle, float reach) const;
    // Walks the body along the ground; false when it lost the ground.
    bool Walk(Body& body, float reach, float& x, float& y, int& angle, int& mode) const;
    static void FlyOff(Body& body, float x, float y, int angle, int mode);
};

#endif
