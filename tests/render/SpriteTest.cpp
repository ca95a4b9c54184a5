/*
 * Checks that sprite animation files load every field, save back unchanged, share sheet textures
 * and are refused when damaged. Sprite files come from the embedded Python writer through
 * RunPython and are written under Resources, then opened by the fixture's Load, which keeps the
 * captured log for searching. The fixture routes Graphics::Internal to the recording renderer,
 * whose Take returns and clears the calls logged so far, so tests drain it before the step they
 * check. Sheet textures are shared through Graphics::SpriteSheetTextureMap, which tests expect
 * empty once their sprites are deleted; the last test instead drives SDL's 2D renderer through a
 * test window.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/TextureReference.h"
#include "support/EngineProcess.h"
#include "support/GLTestWindow.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"
#include "support/PythonTool.h"
#include "support/RecordingRenderer.h"

namespace {

// Writes a sprite animation file with Python's struct module. The
// description is a Python literal: (sheets, boxNames, [(name, speed, loop,
// flags, [(sheet, duration, id, x, y, w, h, ox, oy, [boxes...])])]).
const char* SpriteWriter = R"(
import struct, sys
def s(t):
    b = t.encode() + b'\0'
    return struct.pack('<B', len(b)) + b
def sprite(sheets, boxes, anims, total=None, animCount=None, frameCounts=None):
    frames = sum(len(a[4]) for a in anims)
    out = b'SPR\0' + struct.pack('<IB', frames if total is None else total, len(sheets))
    out += b''.join(s(n) for n in sheets)
    out += struct.pack('<B', len(boxes)) + b''.join(s(n) for n in boxes)
    out += struct.pack('<H', len(anims) if animCount is None else animCount)
    for i, (name, speed, loop, flags, fr) in enumerate(anims):
        count = len(fr) if frameCounts is None else frameCounts[i]
        out += s(name) + struct.pack('<HHBB', count, speed, loop, flags)
        for (sheet, dur, id, x, y, w, h, ox, oy, bx) in fr:
            out += struct.pack('<BhHHHHHhh', sheet, dur, id, x, y, w, h, ox, oy)
            out += b''.join(struct.pack('<h', v) for v in bx)
    return out
)";

// Runs each test with renderer calls recorded and the resource system started, and offers helpers
// that write sprite files and load them with their log captured.
class SpriteTest : public LogFixture {
protected:
    // Output of the latest Load, searched by tests for the messages they expect and streamed on
    // failure so the cause shows.
    std::string log;

    // The recorder fills Graphics::Internal before Graphics::Init so Init's calls go to it;
    // Sprites/Player is made because tests write sprite and sheet files there; ResourceManager's
    // start-up output is captured and dropped, and the final Take clears the calls made so far so
    // a test sees only its own.
    void SetUp() override {
        LogFixture::SetUp();
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 256;
        Graphics::Init();
        std::filesystem::create_directories("Resources/Sprites/Player");
        CaptureOutput();
        ResourceManager::Init(nullptr);
        CapturedOutput();
        RecordingRenderer::Take();
    }
    void TearDown() override {
        Graphics::Dispose();
        ResourceManager::Dispose();
        LogFixture::TearDown();
    }
    // Writes Resources/<path> from a call of sprite(...).
    void WriteSprite(const std::string& path, const std::string& call) {
        // The call's result goes to stdout as raw bytes; an empty result means the script produced
        // nothing, and the ASSERT then returns before any file is written.
        std::string bytes = RunPython(std::string(SpriteWriter) + "sys.stdout.buffer.write(" + call + ")\n");
        ASSERT_FALSE(bytes.empty());
        WriteWholeFile("Resources/" + path, bytes);
    }
    // Paths are relative to Resources, as the loader takes them. The sprite comes back even when
    // loading fails, with LoadFailed set; the caller deletes it.
    ISprite* Load(const char* path) {
        CaptureOutput();
        ISprite* sprite = new ISprite(path);
        log = CapturedOutput();
        return sprite;
    }
};

// Box values come four per box, so a frame with BoxCount 2 yields eight values, matching the eight
// int16s each frame carries when two box names are given.
std::vector<int32_t> Boxes(const AnimFrame& frame) {
    return std::vector<int32_t>(frame.Boxes, frame.Boxes + frame.BoxCount * 4);
}

// Extreme values check field widths: 65535 survives as unsigned speed and ID, -1 and -32768 as
// signed values, and Walk's FrameListOffset is 2 because Idle holds two frames before it.
TEST_F(SpriteTest, ReadsEveryFieldAndWritesTheFileBackByteIdentical) {
    Magick("-size 32x16 xc:red Resources/Sprites/Player/Player.gif");
    Magick("-size 8x8 xc:blue PNG32:Resources/Sprites/Shared.png");
    WriteSprite("Sprites/Player/Player.bin",
                "sprite(['Sprites/Player/Player.gif', 'Sprites/Shared.png'], ['Dummy', 'Dummy'], ["
                "('Idle', 65535, 3, 200, [(0, -1, 65535, 1, 2, 30, 14, -15, -7, [-1, -2, 3, 4, 5, 6, 7, 8]),"
                "                         (0, 600, 7, 0, 0, 4, 4, 0, 0, [0, 0, 0, 0, -32768, 32767, 1, 1])]),"
                "('Walk', 12, 0, 0, [(1, 9, 1, 2, 3, 4, 5, 6, 7, [9, 9, 9, 9, 9, 9, 9, 9])])])");
    ISprite* sprite = Load("Sprites/Player/Player.bin");
    ASSERT_FALSE(sprite->LoadFailed) << log;
    EXPECT_STREQ(sprite->Filename, "Sprites/Player/Player.bin");
    // GIF sheets log their load time, so this message shows the GIF path was taken.
    EXPECT_NE(log.find("GIF load took "), std::string::npos) << log;
    EXPECT_EQ(sprite->SpritesheetFilenames,
              (std::vector<std::string>{"Sprites/Player/Player.gif", "Sprites/Shared.png"}));
    ASSERT_EQ(sprite->Spritesheets.size(), 2u);
    EXPECT_EQ(sprite->Spritesheets[0]->Width, 32u);
    EXPECT_EQ(sprite->Spritesheets[1]->Height, 8u);
    EXPECT_EQ(sprite->CollisionBoxCount, 2);
    // FrameCount sums the frames of all animations: two in Idle and one in Walk.
    EXPECT_EQ(sprite->FrameCount, 3);
    // Loading ends by making the frame buffer ID, after the sheet textures.
    EXPECT_EQ(RecordingRenderer::Take().back(), "MakeFrameBufferID");

    ASSERT_EQ(sprite->Animations.size(), 2u);
    const Animation& idle = sprite->Animations[0];
    EXPECT_STREQ(idle.Name, "Idle");
    EXPECT_EQ(idle.AnimationSpeed, 65535);
    EXPECT_EQ(idle.FrameToLoop, 3);
    EXPECT_EQ(idle.Flags, 200);
    EXPECT_EQ(idle.FrameListOffset, 0);
    EXPECT_EQ(idle.FrameCount, 2);
    const AnimFrame& first = idle.Frames[0];
    EXPECT_EQ(first.SheetNumber, 0);
    EXPECT_EQ(first.Duration, -1);
    EXPECT_EQ(first.ID, 65535);
    EXPECT_EQ(first.X, 1);
    EXPECT_EQ(first.Y, 2);
    EXPECT_EQ(first.Width, 30);
    EXPECT_EQ(first.Height, 14);
    EXPECT_EQ(first.OffsetX, -15);
    EXPECT_EQ(first.OffsetY, -7);
    EXPECT_EQ(first.BufferOffset, 0);
    EXPECT_EQ(Boxes(first), (std::vector<int32_t>{-1, -2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Boxes(idle.Frames[1]), (std::vector<int32_t>{0, 0, 0, 0, -32768, 32767, 1, 1}));
    const Animation& walk = sprite->Animations[1];
    EXPECT_STREQ(walk.Name, "Walk");
    EXPECT_EQ(walk.FrameListOffset, 2);
    EXPECT_EQ(walk.Frames[0].SheetNumber, 1);

    // Saving must reproduce every byte, including sheet names as stored and all counts, so a field
    // read into a narrower or differently signed member would show here.
    ASSERT_TRUE(sprite->SaveAnimation(dir.File("Saved.bin").c_str()));
    EXPECT_EQ(ReadWholeFile(dir.File("Saved.bin")), ReadWholeFile("Resources/Sprites/Player/Player.bin"));

    delete sprite;
    // The renderer numbered the two sheet textures 100 and 101 when they were made; deleting the
    // sprite releases both in sheet order, then its frame buffer, and empties the shared sheet
    // map.
    EXPECT_EQ(RecordingRenderer::Take(),
              (std::vector<std::string>{"DisposeTexture 100", "DisposeTexture 101", "DeleteFrameBufferID"}));
    EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());
}

// Names starting with ./ resolve against the sprite file's folder, bare names and backslash paths
// against Sprites, and names already under Sprites stay as they are. Sheets that fail, the
// unsupported BMP and the missing PNG, are left out of both lists, so the frame's sheet 3 still
// finds Back.gif.
TEST_F(SpriteTest, SheetNamesResolveUnderTheSpritesFolder) {
    Magick("-size 4x4 xc:red Resources/Sprites/Player/Player.gif");
    Magick("-size 4x4 xc:red Resources/Sprites/Player.gif");
    Magick("-size 4x4 xc:red Resources/Sprites/Player/Back.gif");
    WriteWholeFile("Resources/Sprites/tiles.bmp", "BM");
    WriteSprite("Sprites/Player/Player.bin",
                "sprite(['./Player.gif', 'Player.gif', 'Sprites/Player.gif', 'Player\\\\Back.gif', 'tiles.bmp',"
                " 'Missing.png'], [], [('Idle', 1, 0, 0, [(3, 1, 0, 0, 0, 4, 4, 0, 0, [])])])");
    ISprite* sprite = Load("Sprites/Player/Player.bin");
    EXPECT_FALSE(sprite->LoadFailed) << log;
    // The sheet named twice is shared, not loaded twice.
    EXPECT_EQ(sprite->SpritesheetFilenames,
              (std::vector<std::string>{"Sprites/Player/Player.gif", "Sprites/Player.gif", "Sprites/Player.gif",
                                        "Sprites/Player/Back.gif"}));
    EXPECT_EQ(sprite->Spritesheets[1], sprite->Spritesheets[2]);
    // Three distinct files are mapped; the Player.gif named twice counts once.
    EXPECT_EQ(Graphics::SpriteSheetTextureMap.size(), 3u);
    EXPECT_NE(log.find("Unsupported image format for sprite! (Sprites/tiles.bmp)"), std::string::npos) << log;
    EXPECT_NE(log.find("PNG could not be loaded!"), std::string::npos) << log;
    // Sheet 3 exists; a frame naming a sheet past the list is still kept.
    EXPECT_EQ(log.find("outside of range"), std::string::npos) << log;
    delete sprite;
    EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());

    // With no sheets at all every frame is out of range; the load still succeeds and reports each
    // frame with its animation and frame number.
    WriteSprite("Sprites/Bad.bin", "sprite([], [], [('A', 1, 0, 0, [(0, 1, 0, 0, 0, 1, 1, 0, 0, []),"
                                   " (7, 1, 0, 0, 0, 1, 1, 0, 0, [])])])");
    sprite = Load("Sprites/Bad.bin");
    EXPECT_FALSE(sprite->LoadFailed);
    EXPECT_NE(
        log.find("Sheet number 0 outside of range of sheet count 0! (Animation 0, Frame 0) (Sprites/Bad.bin)"),
        std::string::npos);
    EXPECT_NE(
        log.find("Sheet number 7 outside of range of sheet count 0! (Animation 0, Frame 1) (Sprites/Bad.bin)"),
        std::string::npos);
    EXPECT_EQ(sprite->Animations[0].Frames[1].SheetNumber, 7);
    delete sprite;
}

// Cuts the valid file at every length short of its full size and expects refusal with nothing
// kept, no animations and a frame count of 0, even when earlier parts were read whole.
TEST_F(SpriteTest, DamagedFilesAreRefusedWithoutReadingPastTheEnd) {
    Magick("-size 4x4 xc:red Resources/Sprites/Sheet.gif");
    std::string good = "sprite(['Sheet.gif'], ['Dummy'], [('A', 1, 0, 0, [(0, 1, 0, 0, 0, 4, 4, 0, 0, [1, 2, 3, 4])]),"
                       " ('B', 1, 0, 0, [(0, 1, 0, 0, 0, 4, 4, 0, 0, [5, 6, 7, 8])])])";
    WriteSprite("Sprites/Good.bin", good);
    std::string bytes = ReadWholeFile("Resources/Sprites/Good.bin");
    // Every cut of the file is missing something.
    for (size_t length = 0; length < bytes.size(); length++) {
        WriteWholeFile("Resources/Sprites/Cut.bin", bytes.substr(0, length));
        ISprite* sprite = Load("Sprites/Cut.bin");
        EXPECT_TRUE(sprite->LoadFailed) << length;
        EXPECT_TRUE(sprite->Animations.empty()) << length;
        EXPECT_EQ(sprite->FrameCount, 0);
        // Below four bytes the SPR magic is incomplete, so only longer cuts are required to report
        // damage.
        if (length >= 4) {
            EXPECT_NE(log.find("Sprite file 'Sprites/Cut.bin' is damaged!"), std::string::npos) << length << log;
        }
        delete sprite;
    }
    // Counts that claim more than the file holds: 65535 animations with one written, 65535 frames
    // for an animation with none while 255 box names make each frame large, and a header whose
    // counts and string lengths are all 0xFF bytes.
    struct Case {
        const char* call;
    } cases[] = {
        {"sprite([], [], [('A', 1, 0, 0, [])], animCount=65535)"},
        {"sprite([], ['Dummy'] * 255, [('A', 1, 0, 0, [])], frameCounts=[65535])"},
        {"b'SPR\\0' + b'\\xff' * 64"},
    };
    for (auto& c : cases) {
        WriteSprite("Sprites/Counts.bin", c.call);
        ISprite* sprite = Load("Sprites/Counts.bin");
        EXPECT_TRUE(sprite->LoadFailed) << c.call;
        EXPECT_NE(log.find("is damaged!"), std::string::npos) << c.call << log;
        delete sprite;
    }

    // A wrong magic is refused without logging an error, unlike a damaged file.
    WriteWholeFile("Resources/Sprites/Other.bin", "SPX" + bytes.substr(3));
    ISprite* sprite = Load("Sprites/Other.bin");
    EXPECT_TRUE(sprite->LoadFailed);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    delete sprite;
    // A missing file fails with its own message.
    sprite = Load("Sprites/None.bin");
    EXPECT_TRUE(sprite->LoadFailed);
    EXPECT_NE(log.find("Couldn't open file 'Sprites/None.bin'!"), std::string::npos) << log;
    delete sprite;
    // No sheet loaded while reading any of the failed files outlives the sprite that loaded it.
    EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());
}

// One.bin and Two.bin spell the sheet differently, but both resolve to Sprites/Sheet.gif, so they
// hold one texture with two references.
TEST_F(SpriteTest, TwoSpritesShareOneSheetUntilBothAreGone) {
    Magick("-size 4x4 xc:red Resources/Sprites/Sheet.gif");
    WriteSprite("Sprites/One.bin", "sprite(['Sheet.gif'], [], [('A', 1, 0, 0, [])])");
    WriteSprite("Sprites/Two.bin", "sprite(['./Sheet.gif'], [], [('B', 1, 0, 0, [])])");
    ISprite* one = Load("Sprites/One.bin");
    ISprite* two = Load("Sprites/Two.bin");
    ASSERT_EQ(two->Spritesheets.size(), 1u);
    EXPECT_EQ(one->Spritesheets[0], two->Spritesheets[0]);
    EXPECT_EQ(Graphics::SpriteSheetTextureMap.at("Sprites/Sheet.gif")->References, 2u);
    // Drops the load calls so only the deletions are checked.
    RecordingRenderer::Take();
    delete one;
    // The first delete only drops a reference: the texture stays and just that sprite's frame
    // buffer goes.
    EXPECT_EQ(RecordingRenderer::Take(), (std::vector<std::string>{"DeleteFrameBufferID"}));
    EXPECT_EQ(Graphics::SpriteSheetTextureMap.at("Sprites/Sheet.gif")->References, 1u);
    uint32_t id = two->Spritesheets[0]->ID;
    // The last holder's delete disposes the texture by its ID before the frame buffer and removes
    // the map entry.
    delete two;
    EXPECT_EQ(RecordingRenderer::Take(),
              (std::vector<std::string>{"DisposeTexture " + std::to_string(id), "DeleteFrameBufferID"}));
    EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());
}

// With forceSoftwareTextures set, AddSpriteSheet makes the sheet without any renderer call, while
// the global NoInternalTextures flag stays off, so only sheets are affected.
TEST_F(SpriteTest, ForcedSoftwareTexturesKeepSheetsInMemory) {
    Magick("-size 4x2 xc:red Resources/Sprites/Sheet.gif");
    Application::Settings = INI::New("config.ini");
    Application::Settings->SetBool("display", "forceSoftwareTextures", true);
    ISprite sprite;
    Texture* sheet = sprite.AddSpriteSheet("Sprites/Sheet.gif");
    ASSERT_NE(sheet, nullptr);
    // Made in memory only: the renderer never sees the texture.
    EXPECT_TRUE(RecordingRenderer::Take().empty());
    EXPECT_FALSE(Graphics::NoInternalTextures);
    // All eight pixels of the 4x2 red sheet decode to one value, so the first and last match.
    EXPECT_EQ(sheet->Pixels[0], sheet->Pixels[7]);
    // Settings are disposed and cleared so no later test reads this setting.
    Application::Settings->Dispose();
    Application::Settings = nullptr;
}

// AddFrame takes an optional animation index, the duration, four rectangle values, two offsets,
// then an optional ID and sheet. Without an index the frame goes to the latest animation; a
// missing ID or sheet is 0, as the expected table shows for the second and fourth frames.
TEST_F(SpriteTest, BuildsAnimationsAndFramesByCode) {
    Magick("-size 4x4 xc:red Resources/Sprites/Tiles.gif");
    ISprite sprite;
    sprite.ReserveAnimationCount(2);
    // The last argument reserves room for four frames, which the capacity check below confirms.
    sprite.AddAnimation("walk", 5, 1, 4);
    sprite.AddFrame(0, 10, 1, 2, 3, 4, 5, 6, 7, 8);
    sprite.AddFrame(0, 11, 1, 2, 3, 4, 5, 6, 7);
    sprite.AddAnimation("idle", 2, 0);
    sprite.AddFrame(12, 1, 2, 3, 4, -5, -6, 9);
    sprite.AddFrame(13, 1, 2, 3, 4, -5, -6);
    EXPECT_EQ(sprite.Animations.size(), 2u);
    EXPECT_EQ(sprite.FrameCount, 4);
    const Animation& walk = sprite.Animations[0];
    EXPECT_EQ(walk.AnimationSpeed, 5);
    EXPECT_EQ(walk.FrameToLoop, 1);
    EXPECT_GE(walk.Frames.capacity(), 4u);
    // AddFrame leaves the animation's own FrameCount at 0, while the sprite's total counts all
    // four frames.
    EXPECT_EQ(walk.FrameCount, 0);
    struct Expected {
        int animation, frame, duration, offsetY, id, sheet;
    } expected[] = {{0, 0, 10, 6, 7, 8}, {0, 1, 11, 6, 7, 0}, {1, 0, 12, -6, 9, 0}, {1, 1, 13, -6, 0, 0}};
    for (auto& e : expected) {
        const AnimFrame& frame = sprite.Animations[(size_t)e.animation].Frames[(size_t)e.frame];
        EXPECT_EQ(frame.Duration, e.duration);
        EXPECT_EQ(frame.OffsetY, e.offsetY);
        EXPECT_EQ(frame.ID, e.id);
        EXPECT_EQ(frame.SheetNumber, e.sheet);
        EXPECT_EQ(frame.BoxCount, 0);
        EXPECT_EQ(frame.Boxes, nullptr);
    }
    EXPECT_EQ(sprite.FindAnimation("idle"), 1);
    // Lookup matches names exactly, so a different case is not found.
    EXPECT_EQ(sprite.FindAnimation("Walk"), -1);
    // Clearing an animation's frames takes them off the sprite's total: 4 - 2 = 2.
    sprite.RemoveFrames(0);
    EXPECT_EQ(sprite.FrameCount, 2);
    EXPECT_TRUE(sprite.Animations[0].Frames.empty());

    // A bare name is not looked up under Sprites here, while the ./ segment is dropped, so both
    // Sprites spellings give index 0 and one sheet is held.
    EXPECT_EQ(sprite.FindOrAddSpriteSheet("Tiles.gif"), -1);
    EXPECT_EQ(sprite.FindOrAddSpriteSheet("Sprites/./Tiles.gif"), 0);
    EXPECT_EQ(sprite.FindOrAddSpriteSheet("Sprites/Tiles.gif"), 0);
    EXPECT_EQ(sprite.Spritesheets.size(), 1u);
    // A sheet that cannot be added has no index, whatever sheets exist.
    CaptureOutput();
    EXPECT_EQ(sprite.FindOrAddSpriteSheet("Sprites/Missing.gif"), -1);
    CapturedOutput();
    EXPECT_EQ(sprite.FindOrAddSpriteSheet(nullptr), -1);
    // Indices outside 0 to count - 1, on either side, give null.
    EXPECT_EQ(sprite.GetSpritesheet(0), sprite.Spritesheets[0]);
    EXPECT_EQ(sprite.GetSpritesheet(1), nullptr);
    EXPECT_EQ(sprite.GetSpritesheet(-1), nullptr);
    RecordingRenderer::Take();
    // Remaking the graphics ID issues just a new frame buffer ID.
    sprite.RefreshGraphicsID();
    EXPECT_EQ(RecordingRenderer::Take(), (std::vector<std::string>{"MakeFrameBufferID"}));
}

// FrameCount tracks the current animation set: LoadAnimation adds Two.bin's two frames to the
// three already loaded, LinkAnimation replaces the set and recounts from the linked frames, and
// Dispose returns it to 0.
TEST_F(SpriteTest, TheFrameCountFollowsEverySecondLoadAndLink) {
    Magick("-size 4x4 xc:red Resources/Sprites/Sheet.gif");
    WriteSprite("Sprites/One.bin",
                "sprite(['Sheet.gif'], [], [('A', 1, 0, 0, [(0, 1, 0, 0, 0, 4, 4, 0, 0, [])] * 3)])");
    WriteSprite("Sprites/Two.bin",
                "sprite(['Sheet.gif'], [], [('B', 1, 0, 0, [(0, 1, 0, 0, 0, 2, 2, 0, 0, [])] * 2)])");
    ISprite* sprite = Load("Sprites/One.bin");
    EXPECT_EQ(sprite->FrameCount, 3);
    ASSERT_TRUE(sprite->LoadAnimation("Sprites/Two.bin"));
    EXPECT_EQ(sprite->Animations.size(), 2u);
    EXPECT_EQ(sprite->FrameCount, 5);

    std::vector<Animation> linked(1);
    linked[0].Name = (char*)"Linked";
    linked[0].Frames.resize(4);
    sprite->LinkAnimation(linked);
    EXPECT_EQ(sprite->FrameCount, 4);
    sprite->Dispose();
    EXPECT_EQ(sprite->FrameCount, 0);
    delete sprite;
}

// A sheet whose texture the renderer cannot make, here one a pixel wider
// than SDL's 2D renderer takes, fails as a sheet that does not decode: the
// sprite goes without it, a tileset cut from it is not made, and the game
// goes on.
class SpriteSheetTextureTest : public GLTestWindow {
protected:
    // Selects SDL's 2D renderer for the test window, whose texture width limit the wide sheet
    // exceeds.
    const char* RendererName() const override { return "sdl2"; }
};

// The sprite keeps only Small.png, and a second attempt through AddSpriteSheet fails and logs
// again, so a sheet whose texture failed is not cached.
TEST_F(SpriteSheetTextureTest, ASheetWhoseTextureCannotBeMadeFailsOnlyThatSheet) {
    TempDir dir;
    ResetLog();
    std::filesystem::create_directories("Resources/Sprites");
    ResourceManager::Init(nullptr);
    // Wider than ImageMagick's own limit lets it write: Python's zlib packs it.
    RunPython("import struct, zlib\nwidth = " + std::to_string(Graphics::MaxTextureWidth + 1) + R"(
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, 1, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b'\0' + b'\xff\0\0' * width)) + chunk(b'IEND', b'')
open('Resources/Sprites/Wide.png', 'wb').write(png)
)");
    Magick("-size 4x4 xc:blue Resources/Sprites/Small.png");
    WriteWholeFile("Resources/Sprites/Player.bin",
                   RunPython(std::string(SpriteWriter) +
                             "sys.stdout.buffer.write(sprite(['Wide.png', 'Small.png'], [],"
                             " [('Idle', 1, 0, 0, [(1, 1, 0, 0, 0, 4, 4, 0, 0, [])])]))\n"));

    // Captures what both sheet attempts log.
    OutputCapture output;
    ISprite* sprite = new ISprite("Sprites/Player.bin");
    ISprite* tiles = new ISprite();
    EXPECT_EQ(tiles->AddSpriteSheet("Sprites/Wide.png"), nullptr);
    std::string log = output.Take();
    EXPECT_FALSE(sprite->LoadFailed);
    EXPECT_EQ(sprite->SpritesheetFilenames, std::vector<std::string>{"Sprites/Small.png"});
    EXPECT_TRUE(tiles->Spritesheets.empty());
    // Only Small.png is mapped; the failed sheet leaves no entry.
    EXPECT_EQ(Graphics::SpriteSheetTextureMap.size(), 1u);
    EXPECT_EQ(CountText(log, "Couldn't create sprite sheet texture! (Sprites/Wide.png)"), 2) << log;
    delete sprite;
    delete tiles;
    // Pairs with the ResetLog and ResourceManager::Init this test made itself.
    ResourceManager::Dispose();
    Log::Close();
}

}  // namespace
