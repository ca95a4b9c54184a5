// Games as a player starts them: a game folder whose scene list names one of
// Tiled's example maps, run in this process as the engine runs it, and its
// first frame read back from the GL driver and compared with what Tiled's
// own tmxrasterizer draws of the map's tile layers over the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/io/File.h"
#include "media/Image.h"
#include "render/ImageTexture.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "support/GameRun.h"
#include "support/ImageMagick.h"
#include "support/PackMaker.h"
#include "support/Picture.h"
#include "support/QslcProcess.h"
#include "support/SheetSprite.h"
#include "support/TempDir.h"
#include "support/TmxRasterizer.h"

namespace {

const std::string Fixtures = QUERN_BINARY_DIR "/fixtures/tiled";
const int WindowWidth = 320;
const int WindowHeight = 240;

struct MapGame {
    const char* examples;             // where the example lies among Tiled's, with its slash
    const char* folder;               // its scene folder under Resources/Scenes
    const char* map;                  // file name without ".tmx"
    std::vector<const char*> files;   // beside the map, from the examples
    std::vector<const char*> layers;  // its tile layers
    int tolerance = 0;                // for layers drawn translucent, whose blends round
};

const MapGame Outside{"", "Outside", "orthogonal-outside", {"buch-outdoor.png"}, {"Ground", "Fringe"}};
const MapGame Island{
    "rpg/", "Island", "island", {"beach_tileset.tsx", "beach_tileset.png"}, {"Ground", "Fringe", "Over"}};
const MapGame Desert{"", "Desert", "desert", {"desert.tsx", "tmw_desert_spacing.png"}, {"Ground"}};
// A layer at 49% opacity over another; the tileset names a transparent colour.
const MapGame Sewers{"", "Sewers", "sewers", {"sewer_tileset.png"}, {"Bottom", "Top"}, 2};

class GameFrameTest : public testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        ASSERT_TRUE(File::Exists((Fixtures + "/.complete").c_str()))
            << "the tiled examples are missing: run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
    }

    std::string MapPath(const MapGame& game) {
        return dir.File(std::string("Resources/Scenes/") + game.folder + "/" + game.map + ".tmx");
    }

    // The game folder: the map and its files in the scene's folder, and
    // the game's own files.
    void MakeGame(const MapGame& game, const std::string& engine = "") {
        std::string from = Fixtures + "/" + game.examples;
        std::string to = dir.File(std::string("Resources/Scenes/") + game.folder + "/");
        std::filesystem::create_directories(to);
        std::filesystem::copy_file(from + game.map + ".tmx", to + game.map + ".tmx");
        for (const char* file : game.files)
            std::filesystem::copy_file(from + file, to + file);
        MakeGameFiles(game, engine);
    }

    // A scene list naming the map, and a game configuration with the
    // window's size and the engine's settings (elements of <engine>).
    void MakeGameFiles(const MapGame& game, const std::string& engine) {
        std::filesystem::create_directories(dir.File("Resources/Game"));
        WriteWholeFile(dir.File("Resources/Game/SceneConfig.xml"),
                       std::string("<?xml version=\"1.0\"?>\n<scenes><category name=\"Main\"><scene name=\"Map\" "
                                   "folder=\"") +
                           game.folder + "\" id=\"" + game.map +
                           "\" fileExtension=\"tmx\"/></category></scenes>\n");
        WriteWholeFile(dir.File("Resources/GameConfig.xml"),
                       "<?xml version=\"1.0\"?>\n<game><gameTitle>Maps</gameTitle><engine>" + engine +
                           "</engine><display><width>" + std::to_string(WindowWidth) + "</width><height>" +
                           std::to_string(WindowHeight) + "</height></display></game>\n");
        WriteWholeFile(dir.File("config.ini"), "[dev]\nlogLevel=2\n");
    }

    // Compiles the script classes (name, source) into the game.
    void Compile(const std::vector<std::pair<std::string, std::string>>& classes) {
        std::filesystem::create_directories(dir.File("src/Objects"));
        for (const auto& source : classes)
            WriteWholeFile(dir.File("src/Objects/" + source.first + ".qsl"), source.second);
        QslcResult built = RunQslc(dir.Path(), {"build", "src", "Resources"});
        ASSERT_EQ(built.Status, 0) << built.Stderr;
    }

    Picture Reference(const MapGame& game, int x, int y) {
        return TmxRasterized(MapPath(game), game.layers, dir.Path(), x, y, WindowWidth, WindowHeight);
    }
};

enum RenderPath { ByGL, BySoftwareConfig, BySoftwareView };

// The first frame with view 0 at (x, y), which starts inside a tile, as a
// script would place it before the frame; BySoftwareView switches the view
// to the software renderer the same way.
Picture FirstFrame(RenderPath path, int x, int y) {
    GameRun run;
    Scene::Views[0].X = (float)x;
    Scene::Views[0].Y = (float)y;
    if (path == BySoftwareView)
        Scene::Views[0].Software = true;
    return run.Frame();
}

// The reference is transparent where no tile is; the window shows black there.
Picture OverBlack(Picture picture) {
    for (uint32_t& pixel : picture.Pixels)
        if ((pixel >> 24) == 0)
            pixel = 0xFF000000;
    return picture;
}

struct MapRun {
    const MapGame* game;
    bool pack;
    RenderPath path;
    int viewX, viewY;
};

void PrintTo(const MapRun& run, std::ostream* out) {
    *out << run.game->map << (run.pack ? " from a pack" : " from the folder") << ", path " << run.path;
}

class TiledGameFrame : public GameFrameTest, public testing::WithParamInterface<MapRun> {};

// Animated tiles show their first frame, flipped cells flip, tilesets with a
// margin and spacing are cut between them; from the folder and from a pack,
// by the GL renderer and by the software one.
TEST_P(TiledGameFrame, FirstFrameShowsTheMapAsTiledDrawsIt) {
    const MapRun& run = GetParam();
    MakeGame(*run.game, run.path == BySoftwareConfig ? "<useSoftwareRenderer>true</useSoftwareRenderer>" : "");
    Picture expected = OverBlack(Reference(*run.game, run.viewX, run.viewY));
    int tiles = 0;
    for (uint32_t pixel : expected.Pixels)
        tiles += pixel != 0xFF000000;
    EXPECT_GT(tiles, WindowWidth * WindowHeight / 2) << "the view shows the map";
    if (run.pack)
        PackFolder(dir.File("Resources"), dir.File("Data.quern"));
    EXPECT_TRUE(PicturesMatch(FirstFrame(run.path, run.viewX, run.viewY), expected, run.game->tolerance));
}

const char* const PathNames[] = {"GL", "SoftwareByConfig", "SoftwareView"};

INSTANTIATE_TEST_SUITE_P(Maps, TiledGameFrame,
                         testing::Values(MapRun{&Outside, false, ByGL, 37, 53},
                                         MapRun{&Island, false, ByGL, 211, 9}, MapRun{&Desert, false, ByGL, 45, 70},
                                         MapRun{&Island, true, ByGL, 211, 9}, MapRun{&Desert, true, ByGL, 45, 70},
                                         MapRun{&Outside, false, BySoftwareConfig, 37, 53},
                                         MapRun{&Island, false, BySoftwareConfig, 211, 9},
                                         MapRun{&Desert, true, BySoftwareConfig, 45, 70},
                                         MapRun{&Island, false, BySoftwareView, 211, 9},
                                         MapRun{&Sewers, false, ByGL, 13, 30},
                                         MapRun{&Sewers, false, BySoftwareConfig, 13, 30}),
                         [](const testing::TestParamInfo<MapRun>& each) {
                             return std::string(each.param.game->folder) +
                                    (each.param.pack ? "FromPack" : "FromFolder") + "By" +
                                    PathNames[each.param.path];
                         });

// ---- a script entity's drawing ------------------------------------------------------

// Spawned from the map's object of its name, at the object's place (16, 24):
// shapes in both colour forms, alpha over other shapes and over nothing, an
// added rectangle, a scaled and rotated one between Save and Restore (the
// software renderer places shapes by the translation alone), and a circle
// clipped; lines and outlines; ellipses, which only the GL path draws.
const char* const PainterSource =
    "class Painter {\n"
    "    Render() {\n"
    "        Draw.Save();\n"
    "        Draw.Translate(this.X, this.Y);\n"
    "        Draw.SetBlendColor(1.0, 0.5, 0.0, 1.0);\n"
    "        Draw.Rectangle(0, 0, 60, 40);\n"
    "        Draw.SetBlendColor(0x3080C0, 1.0);\n"
    "        Draw.Circle(110, 20, 20);\n"
    "        Draw.SetBlendColor(0x0000FF, 0.5);\n"
    "        Draw.Rectangle(30, 20, 60, 40);\n"
    "        Draw.SetBlendMode(BlendMode_ADD);\n"
    "        Draw.SetBlendColor(0x404040, 1.0);\n"
    "        Draw.Rectangle(0, 30, 30, 30);\n"
    "        Draw.SetBlendMode(BlendMode_NORMAL);\n"
    "        Draw.Restore();\n"
    "        Draw.Save();\n"
    "        Draw.Translate(230, 70);\n"
    "        Draw.Rotate(0.5);\n"
    "        Draw.Scale(2.0, 1.0);\n"
    "        Draw.SetBlendColor(0x20C040, 1.0);\n"
    "        Draw.Rectangle(-15, -10, 30, 20);\n"
    "        Draw.Restore();\n"
    "        Draw.SetClip(150, 150, 60, 40);\n"
    "        Draw.SetBlendColor(0xE0E020, 1.0);\n"
    "        Draw.Circle(180, 170, 50);\n"
    "        Draw.ClearClip();\n"
    "        Draw.SetBlendColor(0xFFFFFF, 1.0);\n"
    "        Draw.Triangle(250, 150, 310, 170, 260, 230);\n"
    "        Draw.Line(10, 200.5, 140, 230.5);\n"
    "        Draw.RectangleStroke(20.5, 100.5, 50, 30);\n"
    "        Draw.CircleStroke(110, 115, 15);\n"
    "        Draw.Ellipse(20, 150, 60, 30);\n"
    "        Draw.EllipseStroke(90, 150, 50, 30);\n"
    "    }\n"
    "}\n";

const char* const PainterPillow = R"(
import math
from PIL import ImageChops
draw.rectangle([16, 24, 75, 63], fill=(255, 128, 0))
draw.ellipse([106, 24, 145, 63], fill=(0x30, 0x80, 0xC0))
overlay = Image.new('RGBA', image.size, (0, 0, 0, 0))
ImageDraw.Draw(overlay).rectangle([46, 44, 105, 83], fill=(0, 0, 255, 128))
image = Image.alpha_composite(image.convert('RGBA'), overlay).convert('RGB')
added = Image.new('RGB', image.size, (0, 0, 0))
ImageDraw.Draw(added).rectangle([16, 54, 45, 83], fill=(0x40, 0x40, 0x40))
image = ImageChops.add(image, added)
draw = ImageDraw.Draw(image)
corners = [(-15, -10), (15, -10), (15, 10), (-15, 10)]
if software:
    draw.rectangle([215, 60, 244, 79], fill=(0x20, 0xC0, 0x40))
else:
    a = 0.5
    draw.polygon([(230 + 2 * x * math.cos(a) - y * math.sin(a), 70 + 2 * x * math.sin(a) + y * math.cos(a))
                  for x, y in corners], fill=(0x20, 0xC0, 0x40))
clipped = image.copy()
ImageDraw.Draw(clipped).ellipse([130, 120, 229, 219], fill=(0xE0, 0xE0, 0x20))
mask = Image.new('L', image.size, 0)
ImageDraw.Draw(mask).rectangle([150, 150, 209, 189], fill=255)
image.paste(clipped, mask=mask)
draw.polygon([(250, 150), (310, 170), (260, 230)], fill=(255, 255, 255))
draw.line([(10, 200), (139, 230)], fill=(255, 255, 255))
draw.rectangle([20, 100, 70, 130], outline=(255, 255, 255))
draw.ellipse([95, 100, 124, 129], outline=(255, 255, 255))
if not software:
    draw.ellipse([20, 150, 79, 179], fill=(255, 255, 255))
    draw.ellipse([90, 150, 139, 179], outline=(255, 255, 255))
)";

// A map of nothing but the object the entity comes from.
const char* const CanvasMap =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<map version=\"1.10\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"20\" height=\"15\" "
    "tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"2\">\n"
    " <objectgroup id=\"1\" name=\"Objects\">\n"
    "  <object id=\"1\" name=\"Painter\" x=\"16\" y=\"24\"/>\n"
    " </objectgroup>\n"
    "</map>\n";

const MapGame Canvas{"", "Canvas", "canvas", {}, {}};

class ScriptDrawingFrame : public GameFrameTest, public testing::WithParamInterface<RenderPath> {
protected:
    void MakePainterGame(RenderPath path) {
        std::filesystem::create_directories(dir.File("Resources/Scenes/Canvas"));
        WriteWholeFile(MapPath(Canvas), CanvasMap);
        MakeGameFiles(Canvas, path == BySoftwareConfig ? "<useSoftwareRenderer>true</useSoftwareRenderer>" : "");
        Compile({{"Painter", PainterSource}});
    }
};

TEST_P(ScriptDrawingFrame, WhatTheEntityDrawsIsWhatPillowDraws) {
    MakePainterGame(GetParam());
    std::string software = GetParam() == ByGL ? "software = False\n" : "software = True\n";
    Picture expected = PillowPicture(WindowWidth, WindowHeight, 0, software + PainterPillow);
    Picture frame = FirstFrame(GetParam(), 0, 0);
    EXPECT_TRUE(PicturesMatchAwayFromEdges(frame, expected, 0xFF000000));
}

INSTANTIATE_TEST_SUITE_P(Paths, ScriptDrawingFrame, testing::Values(ByGL, BySoftwareConfig, BySoftwareView),
                         [](const testing::TestParamInfo<RenderPath>& each) { return PathNames[each.param]; });

// One game, one frame on the GL path and the next with the view switched
// to software: the same pixels wherever neither path smooths an edge, but
// for the rotated rectangle, which the software renderer only moves, and
// the ellipses, which it does not draw; and within two steps, as the
// software renderer truncates colours and opacity to bytes where GL rounds
// them, and blends in 8-bit fixed point.
TEST_F(ScriptDrawingFrame, ASoftwareViewDrawsWhatTheGLPathDraws) {
    MakePainterGame(ByGL);
    GameRun run;
    Picture gl = run.Frame();
    Scene::Views[0].Software = true;
    Picture software = run.Frame();
    const int unlike[][4] = {{190, 40, 86, 66}, {20, 150, 120, 30}};
    for (const auto& r : unlike)
        for (int y = r[1]; y < r[1] + r[3]; y++)
            for (int x = r[0]; x < r[0] + r[2]; x++)
                gl.At(x, y) = software.At(x, y) = 0xFF000000;
    EXPECT_TRUE(PicturesMatchAwayFromEdges(software, gl, 0xFF000000, 2));
}

// A half-transparent rectangle drawn over nothing, frame after frame: each
// frame starts from a cleared view, so the fourth shows what the first
// does, on every path.
const char* const VeilSource =
    "class Veil {\n"
    "    Render() {\n"
    "        Draw.SetBlendColor(0xFFFFFF, 0.5);\n"
    "        Draw.Rectangle(20, 10, 100, 80);\n"
    "    }\n"
    "}\n";

const char* const VeilPillow = R"(
overlay = Image.new('RGBA', image.size, (0, 0, 0, 0))
ImageDraw.Draw(overlay).rectangle([20, 10, 119, 89], fill=(255, 255, 255, 128))
image = Image.alpha_composite(image.convert('RGBA'), overlay).convert('RGB')
)";

TEST_P(ScriptDrawingFrame, EachFrameStartsFromAClearedView) {
    std::filesystem::create_directories(dir.File("Resources/Scenes/Canvas"));
    std::string map = CanvasMap;
    map.replace(map.find("Painter"), 7, "Veil");
    WriteWholeFile(MapPath(Canvas), map);
    MakeGameFiles(Canvas, GetParam() == BySoftwareConfig ? "<useSoftwareRenderer>true</useSoftwareRenderer>" : "");
    Compile({{"Veil", VeilSource}});
    GameRun run;
    if (GetParam() == BySoftwareView)
        Scene::Views[0].Software = true;
    for (int frame = 0; frame < 3; frame++)
        run.Frame();
    // The software renderer blends in 8-bit fixed point: within two steps.
    EXPECT_TRUE(PicturesMatch(run.Frame(), PillowPicture(WindowWidth, WindowHeight, 0, VeilPillow), 2));
}

// Draws what the test puts in the scene's resource lists (image 0, sprite
// 0, font sprite 1), as a game would load them: the image whole, in part
// and moved by a translation; sprite frames, one mirrored; an animator on
// the sprite's second frame; text in the sprite font.
const char* const GallerySource =
    "class Gallery {\n"
    "    Create() { this.animator = Animator.Create(); }\n"
    "    Render() {\n"
    "        Animator.SetAnimation(this.animator, 0, 0, 1, false);\n"
    "        Draw.Image(0, 10, 8);\n"
    "        Draw.ImagePart(0, 4, 2, 8, 6, 40, 8);\n"
    "        Draw.Save();\n"
    "        Draw.Translate(200, 100);\n"
    "        Draw.Image(0, 0, 0);\n"
    "        Draw.Restore();\n"
    "        Draw.Sprite(0, 0, 0, 80, 40, false, false);\n"
    "        Draw.Sprite(0, 0, 1, 110, 30, true, false);\n"
    "        Draw.Animator(this.animator, 140, 30, false, false);\n"
    "        Draw.Text(1, \"ABBA\", 10, 60);\n"
    "    }\n"
    "}\n";

class ResourceDrawingFrame : public ScriptDrawingFrame {
protected:
    Picture image, sheet, font;

    void MakeGalleryGame(RenderPath path) {
        std::filesystem::create_directories(dir.File("Resources/Scenes/Canvas"));
        std::string map = CanvasMap;
        map.replace(map.find("Painter"), 7, "Gallery");
        WriteWholeFile(MapPath(Canvas), map);
        MakeGameFiles(Canvas, path == BySoftwareConfig ? "<useSoftwareRenderer>true</useSoftwareRenderer>" : "");
        Compile({{"Gallery", GallerySource}});
        Magick(
            "-size 20x12 gradient:'#ff2000-#0040ff' \\( -size 20x12 xc:white -fill black -draw 'rectangle 2,3 "
            "6,6' \\) -alpha off -compose CopyOpacity -composite PNG32:Resources/Image.png");
        Magick(
            "-size 32x16 xc:'#204060' -fill '#ff0000' -draw 'rectangle 0,0 5,3' -fill '#00ff00' "
            "-draw 'rectangle 26,10 31,15' -fill '#ffff00' -draw 'rectangle 16,0 17,15' "
            "\\( -size 32x16 xc:white -fill black -draw 'rectangle 7,7 9,9' \\) "
            "-alpha off -compose CopyOpacity -composite PNG32:Resources/Sheet.png");
        Magick(
            "-size 12x8 xc:none -fill white -draw 'rectangle 0,2 5,3' -draw 'rectangle 0,0 1,7' "
            "-draw 'rectangle 4,0 5,7' -fill '#ff8080' -draw 'rectangle 6,0 7,7' -draw 'rectangle 6,0 10,1' "
            "-draw 'rectangle 6,6 10,7' PNG32:Resources/Font.png");
        image = FilePicture("Resources/Image.png");
        sheet = FilePicture("Resources/Sheet.png");
        font = FilePicture("Resources/Font.png");
    }

    // What a game's loads would have put in the lists; the scene frees them.
    static void LoadResources() {
        ASSERT_TRUE(Scene::ImageList.empty() && Scene::SpriteList.empty());
        Image* loaded = new Image("Image.png");
        ImageTexture::Load(*loaded);
        Scene::ImageList.push_back(Entry("Image.png", loaded));
        Scene::SpriteList.push_back(
            Entry("Sheet.png", SheetSprite("Sheet.png", {{0, 0, 16, 16, -8, -8}, {16, 0, 16, 16, 0, 0}})));
        // Glyphs by character code, each advancing by its width.
        std::vector<std::vector<int>> glyphs('A', {0, 0, 1, 1, 0, 0, 0});
        glyphs.push_back({0, 0, 6, 8, 0, 0, 6});
        glyphs.push_back({6, 0, 6, 8, 0, 0, 6});
        Scene::SpriteList.push_back(Entry("Font.png", SheetSprite("Font.png", glyphs)));
    }

    template <typename T>
    static ResourceType* Entry(const char* name, T* resource) {
        ResourceType* entry = new ResourceType();
        entry->AsPointer = resource;
        entry->UnloadPolicy = SCOPE_GAME;
        entry->Filename = name;
        return entry;
    }

    Picture Expected() {
        Picture picture(WindowWidth, WindowHeight, 0xFF000000);
        picture.Paste(image, 10, 8);
        picture.Paste(image.Crop(4, 2, 8, 6), 40, 8);
        picture.Paste(image, 200, 100);
        Picture left = sheet.Crop(0, 0, 16, 16), right = sheet.Crop(16, 0, 16, 16);
        picture.Paste(left, 72, 32);
        picture.Paste(right.FlippedX(), 94, 30);
        picture.Paste(right, 140, 30);
        const char* text = "ABBA";
        for (int i = 0; text[i]; i++)
            picture.Paste(font.Crop((text[i] - 'A') * 6, 0, 6, 8), 10 + i * 6, 60);
        return picture;
    }
};

TEST_P(ResourceDrawingFrame, ImagesSpritesAndTextShowTheFilesPixels) {
    MakeGalleryGame(GetParam());
    GameRun run;
    LoadResources();
    if (GetParam() == BySoftwareView)
        Scene::Views[0].Software = true;
    EXPECT_TRUE(PicturesMatch(run.Frame(), Expected()));
}

INSTANTIATE_TEST_SUITE_P(Paths, ResourceDrawingFrame, testing::Values(ByGL, BySoftwareConfig, BySoftwareView),
                         [](const testing::TestParamInfo<RenderPath>& each) { return PathNames[each.param]; });

}  // namespace
