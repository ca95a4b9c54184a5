// Object movement against tiles. A Tiled map written here (with its
// tileset image made by ImageMagick) and an RSDK tile configuration (made
// by Python's zlib) are read as a game reads them; entities then walk its
// lanes frame by frame and must end each frame where an independent model,
// a pixel-by-pixel height-map walker over the same shapes, puts them. The
// edge cases after that use small scenes made in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/math/Math.h"
#include "scene/Entity.h"
#include "scene/Scene.h"
#include "scene/support/HeightMapWalker.h"
#include "scene/support/SceneReaderFixture.h"
#include "scene/support/TileWorld.h"
#include "scene/TiledMapReader.h"
#include "support/ImageMagick.h"
#include "support/PythonTool.h"
#include "support/TileShapes.h"

namespace {

// ==== the world ==================================================================================

const int MapWidth = 64, MapHeight = 48;

// Global tile ids of the tileset (Tiled's first id is 1).
enum {
    FULL = 1,     // solid on both planes
    FALLING = 2,  // 45 degrees falling to the right, plane A only
    FULL_A = 3,   // solid on plane A only
    FIRST_ARC = 4,
};

struct Shape {
    int Rows[2][16];  // per plane, as TileBitmap::Columns takes them
    uint8_t Angles[4];
};

struct Cell {
    int Layer, X, Y, Tile;
    bool FlipX, FlipY;
    uint32_t Solidity;
};

// Layer 1 is moved by an offset; layer 2 is not collidable.
const int LayerOffsetX[3] = {0, 5, 0}, LayerOffsetY[3] = {0, -6, 0};

Shape MakeShape(const int rowsA[16], const int rowsB[16], uint8_t floorAngle) {
    Shape shape;
    for (int c = 0; c < 16; c++) {
        shape.Rows[0][c] = rowsA[c];
        shape.Rows[1][c] = rowsB[c];
    }
    const uint8_t angles[4] = {floorAngle, 0xC0, 0x40, 0x80};
    std::copy(angles, angles + 4, shape.Angles);
    return shape;
}

// A quarter pipe of 4 x 4 tiles: the air is the disc of radius 64 around
// the block's top-left corner, so the floor rises from flat at the left to
// upright at the right. Pixel centres decide.
bool PipeSolid(int x, int y) {
    double cx = x + 0.5, cy = y + 0.5;
    return cx * cx + cy * cy >= 64.0 * 64.0;
}

// The angle of the pipe's surface at pixel column x, in 256ths of a turn.
uint8_t PipeAngle(double x) {
    double y = std::sqrt(64.0 * 64.0 - x * x);
    return (uint8_t)((int)std::lround(std::atan2(-x, y) * 128.0 / Math::Pi) & 255);
}

class MovementWorld {
public:
    std::vector<Shape> Shapes;  // by tile id; 0 unused
    std::vector<Cell> Cells;
    int PipeTiles[4][4];  // tile id of block tile (i, j), 0 for none

    MovementWorld() {
        Shapes.resize(FIRST_ARC);
        Shapes[FULL] = MakeShape(FullRows, FullRows, 0);
        Shapes[FALLING] = MakeShape(FallingRows, EmptyRows, 0x20);
        Shapes[FULL_A] = MakeShape(FullRows, EmptyRows, 0);
        MakePipe();
        LaneFlat(6);
        LaneHill(18);
        LaneLoop(36);
        LaneRaised(46);
    }

    void Put(int layer, int x, int y, int tile, bool flipX = false, bool flipY = false,
             uint32_t solidity = TileWorld::AllSolid) {
        Cells.push_back({layer, x, y, tile, flipX, flipY, solidity});
    }

private:
    void MakePipe() {
        for (int j = 0; j < 4; j++) {
            for (int i = 0; i < 4; i++) {
                int rows[16], solidColumns = 0, fullColumns = 0, middle = -1;
                for (int c = 0; c < 16; c++) {
                    rows[c] = -1;
                    for (int r = 0; r < 16 && rows[c] < 0; r++)
                        rows[c] = PipeSolid(16 * i + c, 16 * j + r) ? r : -1;
                    solidColumns += rows[c] >= 0;
                    fullColumns += rows[c] == 0;
                    if (rows[c] > 0 && (middle < 0 || c <= 8))
                        middle = c;
                }
                PipeTiles[i][j] = fullColumns == 16 ? FULL_A : solidColumns == 0 ? 0 : (int)Shapes.size();
                if (PipeTiles[i][j] >= FIRST_ARC)
                    Shapes.push_back(
                        MakeShape(rows, EmptyRows, PipeAngle(16 * i + (middle < 0 ? 8 : middle) + 0.5)));
            }
        }
    }
    // Flat floor with a stretch solid only at the sides (no floor to walk
    // on), a ledge at its end, a one-way platform above, and a wall on a
    // layer that does not collide.
    void LaneFlat(int row) {
        for (int x = 0; x <= 44; x++)
            Put(0, x, row, FULL, false, false,
                x >= 30 && x <= 33 ? TileWorld::SidesA | TileWorld::SidesB : TileWorld::AllSolid);
        for (int x = 8; x <= 12; x++)
            Put(0, x, row - 2, FULL, false, false, TileWorld::TopA | TileWorld::TopB);
        for (int y = row - 3; y < row; y++)
            for (int x = 20; x <= 22; x++)
                Put(2, x, y, FULL);
    }
    // Flat, up a 45-degree slope (the falling tile flipped), a plateau, down
    // the falling slope, flat again; the hill is on plane A only.
    void LaneHill(int row) {
        for (int x = 0; x <= 44; x++)
            Put(0, x, row, FULL);
        for (int k = 0; k < 4; k++) {
            Put(0, 10 + k, row - 1 - k, FALLING, true);
            Put(0, 20 + k, row - 4 + k, FALLING);
            for (int y = row - k; y < row; y++)
                Put(0, 10 + k, y, FULL_A);
            for (int y = row - 3 + k; y < row; y++)
                Put(0, 20 + k, y, FULL_A);
        }
        for (int x = 14; x <= 19; x++)
            for (int y = row - 4; y < row; y++)
                Put(0, x, y, FULL_A);
    }
    // A loop of four quarter pipes on the floor: the pipe as drawn at the
    // bottom right, mirrored at the bottom left, upside down above. Its
    // top is flat; plane B sees none of it.
    void LaneLoop(int row) {
        for (int x = 0; x <= 50; x++)
            Put(0, x, row, FULL);
        for (int j = 0; j < 4; j++) {
            for (int i = 0; i < 4; i++) {
                int tile = PipeTiles[i][j];
                if (!tile)
                    continue;
                Put(0, 20 + i, row - 4 + j, tile);
                Put(0, 19 - i, row - 4 + j, tile, true);
                Put(0, 20 + i, row - 5 - j, tile, false, true);
                Put(0, 19 - i, row - 5 - j, tile, true, true);
            }
        }
    }
    // A floor with a step 6 pixels high on the offset layer.
    void LaneRaised(int row) {
        for (int x = 0; x <= 50; x++)
            Put(0, x, row, FULL);
        for (int x = 30; x <= 35; x++)
            Put(1, x, row, FULL);
    }
};

// The angle a surface shows once its tile is mirrored: left to right the
// slope reverses; upside down the underside, measured from a ceiling
// (0x80), is on top.
int SeenFloorAngle(const Shape& shape, bool flipX, bool flipY) {
    int angle = flipY ? 0x80 - shape.Angles[3] : shape.Angles[0];
    return (flipX ? -angle : angle) & 255;
}

// The model's world: the pixels of every cell the body's floor search
// looks at, on its plane and layers.
HeightMapWalker ModelOf(const MovementWorld& world, int plane, int layers) {
    HeightMapWalker walker(MapWidth * 16, MapHeight * 16);
    const uint32_t top = plane ? TileWorld::TopB : TileWorld::TopA;
    for (const Cell& cell : world.Cells) {
        if (cell.Layer == 2 || !(layers >> cell.Layer & 1) || !(cell.Solidity & top))
            continue;
        const Shape& shape = world.Shapes[(size_t)cell.Tile];
        TileBitmap bitmap = TileBitmap::Columns(shape.Rows[plane], false);
        bitmap = cell.FlipX ? bitmap.FlippedX() : bitmap;
        bitmap = cell.FlipY ? bitmap.FlippedY() : bitmap;
        int angle = SeenFloorAngle(shape, cell.FlipX, cell.FlipY);
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++)
                if (bitmap.Solid[r][c])
                    walker.SetSolid(cell.X * 16 + c + LayerOffsetX[cell.Layer],
                                    cell.Y * 16 + r + LayerOffsetY[cell.Layer], angle);
    }
    return walker;
}

// ==== the map as files ===========================================================================

std::string TiledMap(const MovementWorld& world) {
    std::vector<uint32_t> layers[3];
    for (auto& cells : layers)
        cells.assign((size_t)MapWidth * MapHeight, 0);
    for (const Cell& cell : world.Cells)
        layers[cell.Layer][(size_t)(cell.Y * MapWidth + cell.X)] =
            (uint32_t)cell.Tile | (cell.FlipX ? 0x80000000u : 0) | (cell.FlipY ? 0x40000000u : 0);
    std::ostringstream script;
    script << "import base64, struct, sys, zlib\nlayers = [";
    const char* names[3] = {"Ground", "Raised", "Decor"};
    for (int l = 0; l < 3; l++) {
        script << "('" << names[l] << "', [";
        for (uint32_t gid : layers[l])
            script << gid << ",";
        script << "]),";
    }
    script << "]\n"
              "out = '<?xml version=\"1.0\"?>\\n<map tilewidth=\"16\" tileheight=\"16\" width=\""
           << MapWidth << "\" height=\"" << MapHeight
           << "\">\\n <tileset firstgid=\"1\"><image source=\"tiles.png\"/></tileset>\\n'\n"
              "for name, cells in layers:\n"
              "    data = base64.b64encode(zlib.compress(struct.pack('<%dI' % len(cells), *cells))).decode()\n"
              "    out += ' <layer name=\"%s\" width=\""
           << MapWidth << "\" height=\"" << MapHeight
           << "\"><data encoding=\"base64\" compression=\"zlib\">%s</data></layer>\\n' % (name, data)\n"
              "sys.stdout.write(out + '</map>\\n')\n";
    return RunPython(script.str());
}

std::string TileConfigFile(const MovementWorld& world) {
    std::string planes[2];
    for (int plane = 0; plane < 2; plane++) {
        planes[plane] = Hex(RSDKTileFromRows(EmptyRows, false, FlatAngles));
        for (size_t t = 1; t < world.Shapes.size(); t++)
            planes[plane] += Hex(RSDKTileFromRows(world.Shapes[t].Rows[plane], false, world.Shapes[t].Angles));
    }
    return RSDKFile(77824, planes[0], planes[1]);
}

// ==== the walk ===================================================================================

const CollisionBox TallOuter = {-10, -20, 10, 20}, TallInner = {-8, -20, 8, 20};
const CollisionBox ShortOuter = {-6, -12, 6, 12}, ShortInner = {-4, -12, 4, 12};

struct WalkCase {
    const char* What;
    float X, Y;  // Y of the feet: the body stands at Y - its outer bottom
    float GroundVel;
    int Plane = 0;
    int Layers = 1;
    bool OnGround = true;
    bool Short = false;
};

class SceneObjectMovement : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        Math::CalculateTrigAngles();
        Magick("-size " + std::to_string(16 * (world.Shapes.size() - 1)) + "x16 xc:gray Resources/tiles.png");
        WriteWholeFile(dir.File("Resources/map.tmx"), TiledMap(world));
        WriteWholeFile(dir.File("Resources/TileConfig.bin"), TileConfigFile(world));
        OpenData();
        ASSERT_TRUE(TiledMapReader::Read("map.tmx", ""));
        Scene::InitTileCollisions();
        Scene::LoadTileCollisions("TileConfig.bin", 0);
        ASSERT_TRUE(Scene::TileCfgLoaded);
        ASSERT_EQ(Scene::Layers.size(), 3u);
        for (size_t l = 0; l < 3; l++) {
            Scene::Layers[l].OffsetX = LayerOffsetX[l];
            Scene::Layers[l].OffsetY = LayerOffsetY[l];
        }
        Scene::Layers[2].Flags = 0;
        // Tiled makes every cell solid all round; the lanes want some cells
        // solid on fewer sides.
        for (const Cell& cell : world.Cells) {
            SceneLayer& layer = Scene::Layers[(size_t)cell.Layer];
            uint32_t& word = layer.Tiles[cell.X + (cell.Y << layer.WidthShift)];
            word = (word & ~TileWorld::AllSolid) | cell.Solidity;
        }
    }
    void TearDown() override {
        Scene::UnloadTileCollisions();
        SceneReaderTest::TearDown();
    }

    // Runs a case for a number of frames and compares the entity with the
    // model after each; gravity pulls whatever is in the air, as a script's
    // would. Returns the angles and modes the entity went through.
    std::set<int> Walk(const WalkCase& c, int frames) {
        const CollisionBox& outer = c.Short ? ShortOuter : TallOuter;
        const CollisionBox& inner = c.Short ? ShortInner : TallInner;
        HeightMapWalker model = ModelOf(world, c.Plane, c.Layers);
        model.OuterBottom = outer.Bottom;
        model.InnerLeft = inner.Left;
        model.InnerRight = inner.Right;

        Entity entity;
        HeightMapWalker::Body body;
        entity.X = body.X = c.X;
        entity.Y = body.Y = c.Y - (float)outer.Bottom;
        entity.GroundVel = body.GroundVel = c.GroundVel;
        entity.VelocityX = body.VelocityX = c.OnGround ? 0.0f : c.GroundVel;
        entity.OnGround = c.OnGround;
        body.OnGround = c.OnGround;
        entity.TileCollisions = TILECOLLISION_DOWN;
        entity.CollisionPlane = c.Plane;
        entity.CollisionLayers = c.Layers;
        std::set<int> seen;
        for (int frame = 0; frame < frames; frame++) {
            if (!entity.OnGround)
                entity.VelocityY += 0.5f;
            if (!body.OnGround)
                body.VelocityY += 0.5f;
            Scene::ProcessObjectMovement(&entity, &outer, &inner);
            model.Frame(body);
            seen.insert(entity.OnGround ? entity.Angle | entity.CollisionMode << 8 : -1);
            if (!Same(entity, body)) {
                ADD_FAILURE() << c.What << " from " << c.X << "," << c.Y << " at " << c.GroundVel << " (plane "
                              << c.Plane << ", layers " << c.Layers << "), frame " << frame << ":\n  engine "
                              << Describe(entity) << "\n  model  " << Describe(body);
                break;
            }
        }
        return seen;
    }

    static bool Same(const Entity& e, const HeightMapWalker::Body& b) {
        return e.X == b.X && e.Y == b.Y && e.VelocityX == b.VelocityX && e.VelocityY == b.VelocityY &&
               e.GroundVel == b.GroundVel && e.Angle == b.Angle && e.CollisionMode == b.Mode &&
               (e.OnGround != 0) == b.OnGround;
    }
    static std::string Describe(const Entity& e) {
        std::ostringstream out;
        out << "at " << e.X << "," << e.Y << " v " << e.VelocityX << "," << e.VelocityY << " g " << e.GroundVel
            << " angle " << e.Angle << " mode " << e.CollisionMode << (e.OnGround ? " on ground" : " in air");
        return out.str();
    }
    static std::string Describe(const HeightMapWalker::Body& b) {
        std::ostringstream out;
        out << "at " << b.X << "," << b.Y << " v " << b.VelocityX << "," << b.VelocityY << " g " << b.GroundVel
            << " angle " << b.Angle << " mode " << b.Mode << (b.OnGround ? " on ground" : " in air");
        return out.str();
    }

    MovementWorld world;
};

bool Saw(const std::set<int>& seen, int angle, int mode = CMODE_FLOOR) {
    return seen.count(angle | mode << 8) > 0;
}

const float Speeds[] = {0.0f, 1.0f, 2.5f, 4.0f, 5.75f, 7.5f, 9.0f, 12.25f, -1.0f, -3.5f, -6.0f, -10.75f};

TEST_F(SceneObjectMovement, AFlatFloorALedgeAndAOneWayPlatform) {
    bool leftTheGround = false;
    for (float speed : Speeds) {
        for (float x : {40.0f, 300.0f, 700.0f}) {
            std::set<int> seen = Walk({"flat floor", x, 96, speed}, 60);
            leftTheGround |= seen.count(-1) > 0;
        }
        Walk({"flat floor, plane B", 300, 96, speed, 1}, 60);
        Walk({"one-way platform", 160, 64, speed, 0, 1, true, true}, 40);
    }
    EXPECT_TRUE(leftTheGround);
    // Dropped a little above or below the floor: within reach it snaps,
    // beyond it falls, and from the air it passes through the tiles.
    for (float above : {-16.0f, -9.0f, -8.0f, -3.0f, 0.5f, 5.0f, 8.0f, 9.0f, 14.0f, 15.0f})
        for (float speed : {0.0f, 3.0f, 6.0f})
            Walk({"dropped", 200, 96 + above, speed}, 30);
    Walk({"falling", 200, 60, 0, 0, 1, false}, 30);
    Walk({"thrown", 200, 60, 3.5f, 0, 1, false}, 30);
}

TEST_F(SceneObjectMovement, UpAndDownAHillOfFlippedSlopes) {
    std::set<int> angles;
    for (float speed : Speeds) {
        for (bool tall : {true, false}) {
            for (float x : {40.0f, 130.0f, 420.0f}) {
                std::set<int> seen = Walk({"hill", x, 288, speed, 0, 1, true, !tall}, 70);
                angles.insert(seen.begin(), seen.end());
            }
            Walk({"from the plateau", 260, 224, speed, 0, 1, true, !tall}, 70);
            Walk({"under the hill on plane B", 180, 288, speed, 1, 1, true, !tall}, 70);
        }
    }
    EXPECT_TRUE(Saw(angles, 0xE0)) << "up the slope";
    EXPECT_TRUE(Saw(angles, 0x20)) << "down the slope";
}

// Off the plateau and down either slope to the flat floor, at walking
// speeds: the body keeps its feet on the slope all the way.
TEST_F(SceneObjectMovement, DownBothSlopesWithoutLeavingTheGround) {
    for (float speed : {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}) {
        for (bool tall : {true, false}) {
            struct {
                const char* What;
                float X, GroundVel;
            } walks[] = {{"down the slope on the right", 290, speed}, {"down the slope on the left", 250, -speed}};
            for (const auto& walk : walks) {
                int frames = (int)std::ceil(150.0f / speed);
                std::set<int> seen = Walk({walk.What, walk.X, 224, walk.GroundVel, 0, 1, true, !tall}, frames);
                EXPECT_EQ(seen.count(-1), 0u) << walk.What << " at " << speed << (tall ? ", tall" : ", short");
                EXPECT_TRUE(Saw(seen, walk.GroundVel > 0 ? 0x20 : 0xE0)) << walk.What << " at " << speed;
            }
        }
    }
}

TEST_F(SceneObjectMovement, IntoALoopOfCurvedTiles) {
    std::set<int> seen;
    for (float speed : Speeds) {
        for (bool tall : {true, false}) {
            for (float x : {300.0f, 320.0f, 340.0f}) {
                std::set<int> walked = Walk({"in the loop", x, 576, speed, 0, 1, true, !tall}, 50);
                seen.insert(walked.begin(), walked.end());
            }
            Walk({"on top of the loop", 320, 448, speed, 0, 1, true, !tall}, 50);
            Walk({"through the loop on plane B", 200, 576, speed, 1, 1, true, !tall}, 50);
        }
    }
    bool leftWall = false, rightWall = false;
    for (int state : seen) {
        leftWall |= state >= 0 && state >> 8 == CMODE_LWALL;
        rightWall |= state >= 0 && state >> 8 == CMODE_RWALL;
    }
    EXPECT_TRUE(leftWall) << "up the right-hand side";
    EXPECT_TRUE(rightWall) << "up the left-hand side";
}

TEST_F(SceneObjectMovement, AStepOnAnOffsetLayerAndLayersLeftOut) {
    for (float speed : Speeds) {
        for (int layers : {1, 3, 7, -1})
            Walk({"raised step", 400, 736, speed, 0, layers}, 60);
        Walk({"on the step", 530, 730, speed, 0, 3}, 60);
    }
}

// ==== edge cases =================================================================================

class ObjectMovementEdges : public testing::Test {
protected:
    void SetUp() override {
        TileWorld::MakePlanes(4);
        TileWorld::SetShape(1, FullRows, false, FlatAngles);
        int layer = TileWorld::AddLayer(16, 8);
        for (int x = 0; x < 16; x++)
            TileWorld::Put(layer, x, 6, 1 | TileWorld::AllSolid);
        entity.X = 100, entity.Y = 96 - 20;
        entity.OnGround = 1;
        entity.TileCollisions = TILECOLLISION_DOWN;
        entity.CollisionLayers = 1;
    }
    void TearDown() override { TileWorld::Clear(); }
    void Move() { Scene::ProcessObjectMovement(&entity, &TallOuter, &TallInner); }
    Entity entity;
};

TEST_F(ObjectMovementEdges, WithoutTileCollisionsOnlyTheVelocityMoves) {
    entity.TileCollisions = TILECOLLISION_NONE;
    entity.VelocityX = 3, entity.VelocityY = -2, entity.GroundVel = 7, entity.Angle = 0x1FF;
    Move();
    EXPECT_EQ(entity.X, 103);
    EXPECT_EQ(entity.Y, 74);
    EXPECT_EQ(entity.GroundVel, 7);
    EXPECT_EQ(entity.Angle, 0x1FF);
    EXPECT_EQ(entity.OnGround, 1);
    Scene::ProcessObjectMovement(nullptr, &TallOuter, &TallInner);
    Scene::ProcessObjectMovement(&entity, nullptr, &TallInner);
    Scene::ProcessObjectMovement(&entity, &TallOuter, nullptr);
    EXPECT_EQ(entity.X, 103);
}

TEST_F(ObjectMovementEdges, TheAirDoesNotStopAnything) {
    for (int mode : {TILECOLLISION_DOWN, TILECOLLISION_UP}) {
        entity.TileCollisions = mode;
        entity.OnGround = 0;
        entity.X = 100, entity.Y = 80, entity.VelocityX = 1.5f, entity.VelocityY = 30;
        Move();
        EXPECT_EQ(entity.X, 101.5f);
        EXPECT_EQ(entity.Y, 110) << "inside the floor";
        EXPECT_EQ(entity.GroundVel, 1.5f);
        EXPECT_EQ(entity.OnGround, 0);
    }
}

TEST_F(ObjectMovementEdges, SlowFlatWalksReachLessFar) {
    const struct {
        float GroundVel;
        int Angle;
        float Tolerance;
    } cases[] = {{5.5f, 0, 8}, {-5.5f, 0, 8}, {6.0f, 0, 14}, {5.5f, 0x10, 14}, {0, 0x100, 8}};
    for (const auto& c : cases) {
        entity.GroundVel = c.GroundVel, entity.Angle = c.Angle;
        entity.X = 100, entity.Y = 96 - 20 - 10, entity.OnGround = 1;
        Move();
        EXPECT_EQ(Scene::CollisionTolerance, c.Tolerance) << c.GroundVel;
        // 10 pixels above the floor is out of reach at 8.
        EXPECT_EQ(entity.OnGround, c.Tolerance == 14 ? 1 : 0) << c.GroundVel;
    }
    Scene::SetupCollisionConfig(10, 4, 12, 16, 20, 24);
    EXPECT_EQ(Scene::CollisionMinimumDistance, 10);
    EXPECT_EQ(Scene::FloorAngleTolerance, 16);
    EXPECT_EQ(Scene::WallAngleTolerance, 20);
    EXPECT_EQ(Scene::RoofAngleTolerance, 24);
    entity.GroundVel = 1, entity.Angle = 0, entity.X = 100, entity.Y = 96 - 20 - 5, entity.OnGround = 1;
    Move();
    EXPECT_EQ(Scene::CollisionTolerance, 4);
    EXPECT_EQ(entity.OnGround, 0);
    entity.GroundVel = 9, entity.X = 100, entity.Y = 96 - 20 - 12, entity.OnGround = 1;
    Move();
    EXPECT_EQ(Scene::CollisionTolerance, 12);
    EXPECT_EQ(entity.OnGround, 1);
    EXPECT_EQ(entity.Y, 76);
}

TEST_F(ObjectMovementEdges, LeavingTheGroundFallsAtMost16PixelsAFrame) {
    entity.Y = 40, entity.Angle = 0x40, entity.GroundVel = 100;
    Move();
    EXPECT_EQ(entity.OnGround, 0);
    EXPECT_EQ(entity.VelocityY, 16);
    EXPECT_EQ(entity.VelocityX, 0);
    EXPECT_EQ(entity.GroundVel, 0);
    EXPECT_EQ(entity.Angle, 0);
    // The first step found no floor and turned it onto the right wall
    // (angle 0x40), where it leaves from the end of its walk.
    EXPECT_EQ(entity.X, 100);
    EXPECT_EQ(entity.Y, 44);

    // Upside-down walkers come off onto the roof.
    entity.TileCollisions = TILECOLLISION_UP;
    entity.OnGround = 1, entity.Angle = 0xC0, entity.GroundVel = -100, entity.Y = 40;
    Move();
    EXPECT_EQ(entity.VelocityY, 16);
    EXPECT_EQ(entity.Angle, 0x80);
    EXPECT_EQ(entity.CollisionMode, CMODE_ROOF);
}

// On a wall or the roof the feet are not used: the walk ends and the
// entity leaves from where it walked to.
TEST_F(ObjectMovementEdges, WallsAndTheRoofDoNotHold) {
    entity.CollisionMode = CMODE_LWALL, entity.Angle = 0xC0, entity.GroundVel = 6;
    Move();
    EXPECT_EQ(entity.OnGround, 0);
    EXPECT_EQ(entity.X, 100);
    EXPECT_EQ(entity.Y, 76 - 6) << "one full step and what was left of the speed, straight up";
    EXPECT_EQ(entity.CollisionMode, CMODE_FLOOR);
    EXPECT_EQ(entity.VelocityY, -6);

    entity.CollisionMode = CMODE_ROOF, entity.OnGround = 1, entity.Angle = 0x80, entity.GroundVel = 2;
    entity.X = 100, entity.Y = 76;
    Move();
    EXPECT_EQ(entity.X, 98);
    EXPECT_EQ(entity.Y, 76);
}

TEST_F(ObjectMovementEdges, AnySpeedEndsTheWalk) {
    entity.GroundVel = 1e9f;
    Move();
    EXPECT_EQ(entity.OnGround, 0) << "it ran off the layer";
    entity.X = 100, entity.Y = 76, entity.OnGround = 1, entity.GroundVel = NAN;
    Move();
    EXPECT_EQ(entity.OnGround, 0);
    entity.X = 100, entity.Y = 76, entity.OnGround = 1, entity.GroundVel = -INFINITY;
    Move();
    EXPECT_EQ(entity.OnGround, 0);
}

TEST_F(ObjectMovementEdges, CellsWithoutARecordHoldNothingUp) {
    for (int x = 0; x < 16; x++)
        TileWorld::Put(0, x, 6, 600 | TileWorld::AllSolid);
    entity.GroundVel = 1;
    Move();
    EXPECT_EQ(entity.OnGround, 0);
}

// CollisionLayers has 32 bits: a 33rd layer never takes part.
TEST_F(ObjectMovementEdges, OnlyTheFirst32LayersCanBeChosen) {
    for (int x = 0; x < 16; x++)
        TileWorld::Put(0, x, 6, 0);
    for (int l = 1; l <= 32; l++)
        TileWorld::AddLayer(16, 8);
    TileWorld::Put(32, 6, 6, 1 | TileWorld::AllSolid);
    entity.CollisionLayers = -1;
    entity.GroundVel = 1;
    Move();
    EXPECT_EQ(entity.OnGround, 0);
    TileWorld::Put(31, 6, 6, 1 | TileWorld::AllSolid);
    entity.X = 100, entity.Y = 76, entity.OnGround = 1;
    Move();
    EXPECT_EQ(entity.OnGround, 1);
    entity.CollisionLayers = 0x7FFFFFFF;
    entity.X = 100, entity.Y = 76;
    Move();
    EXPECT_EQ(entity.OnGround, 0);
}

// With 8-pixel tiles a layer of 4 x 1 cells is 32 pixels wide: the floor
// search reads its own columns and nothing past the layer.
TEST(ObjectMovementNarrowTiles, EightPixelTilesAreBoundedByTheirOwnSize) {
    Scene::TileWidth = Scene::TileHeight = 8;
    TileWorld::MakePlanes(4);
    TileWorld::SetShape(1, FullRows, false, FlatAngles);
    int layer = TileWorld::AddLayer(4, 2);
    TileWorld::Put(layer, 1, 1, 1 | TileWorld::AllSolid);
    Entity entity;
    entity.X = 12, entity.Y = 8 - 6;
    entity.OnGround = 1, entity.TileCollisions = TILECOLLISION_DOWN, entity.CollisionLayers = 1;
    const CollisionBox outer = {-2, -6, 2, 6}, inner = {-1, -6, 1, 6};
    Scene::ProcessObjectMovement(&entity, &outer, &inner);
    EXPECT_EQ(entity.OnGround, 1);
    EXPECT_EQ(entity.Y, 2);
    entity.X = 40;
    Scene::ProcessObjectMovement(&entity, &outer, &inner);
    EXPECT_EQ(entity.OnGround, 0);
    TileWorld::Clear();
}

}  // namespace
