/*
 * Tests the sprite-sheet registry, the forwarding of drawing calls and the sprite range check in
 * Graphics, against a recording renderer that turns each renderer call into one string. Each test
 * starts from SetUp, which fills Graphics::Internal with the recording slots, runs Init and then
 * drains the record, so a test compares only the calls it makes itself. RecordingRenderer::Take
 * returns what was recorded since the last Take. The sheet tests follow reference counts through
 * add, get and dispose calls and then read the texture list. The range-check test reads the log
 * captured by LogFixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/StringUtils.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/TextureReference.h"
#include "support/LogFixture.h"
#include "support/RecordingRenderer.h"

namespace {

// The recorded renderer calls in the order they were made, as Take returns them.
typedef std::vector<std::string> Calls;

// Graphics started on the recording renderer, without a window.
class GraphicsSpriteTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        // Filled before Init so that Init's own calls reach the recorder; the Take that follows
        // throws them away.
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        RecordingRenderer::Take();
    }
    void TearDown() override {
        Graphics::Dispose();
        LogFixture::TearDown();
    }
    // A small texture made without pixel data, enough for a sheet whose pixels are never read.
    static Texture* NewSheet() {
        return Graphics::CreateTextureFromPixels(2, 2, nullptr, 8);
    }
};

// Each AddSpriteSheet or GetSpriteSheet of a known name adds a reference: one add, a second add of
// the same name and one get give 3.
TEST_F(GraphicsSpriteTest, SheetsLiveUntilTheirLastReference) {
    Texture* first = NewSheet();
    Texture* second = NewSheet();
    EXPECT_EQ(Graphics::GetSpriteSheet("a.png"), nullptr);
    TextureReference* held = Graphics::AddSpriteSheet("a.png", first);
    EXPECT_EQ(held->HeldTexture, first);
    // A second texture for a known name is not adopted: it stays the caller's.
    EXPECT_EQ(Graphics::AddSpriteSheet("a.png", second), held);
    EXPECT_EQ(held->HeldTexture, first);
    EXPECT_EQ(Graphics::GetSpriteSheet("a.png"), held);
    EXPECT_EQ(held->References, 3u);
    RecordingRenderer::Take();

    // Trace: 3 goes to 2, "A.png" matches nothing because names compare case-sensitively, and then
    // 1, so nothing is disposed yet.
    Graphics::DisposeSpriteSheet("a.png");
    Graphics::DisposeSpriteSheet("A.png");
    Graphics::DisposeSpriteSheet("a.png");
    EXPECT_TRUE(RecordingRenderer::Take().empty());
    // Built before the last dispose, because first is freed by it.
    std::string disposed = "DisposeTexture " + std::to_string(first->ID);
    Graphics::DisposeSpriteSheet("a.png");
    EXPECT_EQ(RecordingRenderer::Take(), Calls{disposed});
    EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());
    // The refused second texture is still in the texture list, so the test frees it itself.
    EXPECT_EQ(Graphics::TextureHead, second);
    Graphics::DisposeTexture(second);
}

// DeleteSpriteSheetMap frees every sheet even though "a.gif" holds two references. "b.gif" was
// added first but is freed second.
TEST_F(GraphicsSpriteTest, DeletingTheMapReleasesSheetsStillHeld) {
    Texture* a = NewSheet();
    Texture* b = NewSheet();
    Graphics::AddSpriteSheet("b.gif", b);
    Graphics::AddSpriteSheet("a.gif", a);
    Graphics::GetSpriteSheet("a.gif");
    RecordingRenderer::Take();
    Calls expected = {"DisposeTexture " + std::to_string(a->ID), "DisposeTexture " + std::to_string(b->ID)};
    Graphics::DeleteSpriteSheetMap();
    // In map order, whatever the counts.
    EXPECT_EQ(RecordingRenderer::Take(), expected);
    // Both sheets were the only textures, so the list is empty afterwards.
    EXPECT_EQ(Graphics::TextureHead, nullptr);
    // Disposing a name after the map is gone records nothing.
    Graphics::DisposeSpriteSheet("a.gif");
    EXPECT_TRUE(RecordingRenderer::Take().empty());
}

// Each call is recorded with its arguments as given, bools written as 1 or 0. StrokeTriangle
// becomes three StrokeLine calls that close the outline back to (1, 2). An omitted last argument
// of DrawSprite or DrawSpritePart is recorded as 0.
TEST_F(GraphicsSpriteTest, DrawingCallsReachTheRendererUnchanged) {
    Texture* texture = NewSheet();
    ISprite sprite;
    RecordingRenderer::Take();
    Graphics::StrokeLine(1, 2, 3, 4);
    Graphics::StrokeCircle(1, 2, 3, 4.5f);
    Graphics::StrokeEllipse(1, 2, 3, 4);
    Graphics::StrokeRectangle(1, 2, 3, 4);
    Graphics::FillCircle(1, 2, 3.5f);
    Graphics::FillEllipse(1, 2, 3, 4);
    Graphics::FillTriangle(1, 2, 3, 4, 5, 6);
    Graphics::FillRectangle(1, 2, 3, 4);
    Graphics::DrawTexture(texture, 1, 2, 3, 4, 5, 6, 7, 8);
    Graphics::StrokeTriangle(1, 2, 3, 4, 5, 6);
    Graphics::DrawSprite(&sprite, 1, 2, 3, 4, true, false, 0.5f, 2, 90, 7);
    Graphics::DrawSprite(&sprite, 1, 2, 3, 4, false, true, 1, 1, 0);
    Graphics::DrawSpritePart(&sprite, 1, 2, 3, 4, 5, 6, 7, 8, true, true, 1, 2, 3, 9);
    Graphics::DrawSpritePart(&sprite, 1, 2, 3, 4, 5, 6, 7, 8, false, false, 1, 2, 3);
    Graphics::MakeFrameBufferID(&sprite);
    Graphics::DeleteFrameBufferID(&sprite);
    std::string id = std::to_string(texture->ID);
    EXPECT_EQ(RecordingRenderer::Take(), (Calls{
                                             "StrokeLine 1 2 3 4",
                                             "StrokeCircle 1 2 3 4.5",
                                             "StrokeEllipse 1 2 3 4",
                                             "StrokeRectangle 1 2 3 4",
                                             "FillCircle 1 2 3.5",
                                             "FillEllipse 1 2 3 4",
                                             "FillTriangle 1 2 3 4 5 6",
                                             "FillRectangle 1 2 3 4",
                                             "DrawTexture " + id + " 1 2 3 4 5 6 7 8",
                                             "StrokeLine 1 2 3 4",
                                             "StrokeLine 3 4 5 6",
                                             "StrokeLine 5 6 1 2",
                                             "DrawSprite 1 2 3 4 1 0 0.5 2 90 7",
                                             "DrawSprite 1 2 3 4 0 1 1 1 0 0",
                                             "DrawSpritePart 1 2 3 4 5 6 7 8 1 1 1 2 3 9",
                                             "DrawSpritePart 1 2 3 4 5 6 7 8 0 0 1 2 3 0",
                                             "MakeFrameBufferID",
                                             "DeleteFrameBufferID",
                                         }));

    // A renderer without these slots is skipped quietly.
    Graphics::Internal = GraphicsFunctions{};
    // These would record calls, StrokeTriangle among them through StrokeLine, had the slots not
    // been emptied above.
    Graphics::StrokeTriangle(1, 2, 3, 4, 5, 6);
    Graphics::FillRectangle(1, 2, 3, 4);
    Graphics::DrawSprite(&sprite, 0, 0, 0, 0, false, false, 1, 1, 0);
    Graphics::MakeFrameBufferID(&sprite);
    EXPECT_TRUE(RecordingRenderer::Take().empty());
    // Refilled so that TearDown's Dispose runs against the recording slots, as in the other tests.
    RecordingRenderer::Fill(&Graphics::Internal);
}

// SpriteRangeCheck returns true when the draw must be skipped and logs which index was missing.
// Here animation 0 has no frames and animation 1 has three, so only frames 0 to 2 of animation 1
// pass.
TEST_F(GraphicsSpriteTest, RangeCheckReportsMissingAnimationsAndFrames) {
    ISprite sprite;
    // The filename is the sprite name quoted in every message.
    sprite.Filename = StringUtils::Duplicate("Sprites/Player.bin");
    sprite.AddAnimation("Idle", 1, 0);
    sprite.AddAnimation("Walk", 1, 0);
    sprite.AddFrame(1, 4);
    // Frames whose sheet never loaded are in range: the renderers skip them.
    sprite.AddFrame(1, 4, 0, 0, 8, 8, 0, 0, 0, 1);
    sprite.AddFrame(1, 4, 0, 0, 8, 8, 0, 0, 0, -1);
    sprite.Spritesheets.push_back(NewSheet());
    struct Case {
        int animation, frame;
        bool skip;
        const char* message;
    } cases[] = {
        {0, 0, true, "Frame 0 in animation \"Idle\" does not exist in sprite Sprites/Player.bin!"},
        {1, 0, false, nullptr},
        {1, 1, false, nullptr},
        {1, 2, false, nullptr},
        {1, 3, true, "Frame 3 in animation \"Walk\" does not exist in sprite Sprites/Player.bin!"},
        {1, -1, true, "Frame -1 in animation \"Walk\" does not exist in sprite Sprites/Player.bin!"},
        {2, 0, true, "Animation 2 does not exist in sprite Sprites/Player.bin!"},
        {-1, 0, true, "Animation -1 does not exist in sprite Sprites/Player.bin!"},
    };
    for (auto& c : cases) {
        // Captured around each call on its own, so one case's message cannot satisfy the next.
        CaptureOutput();
        bool skip = Graphics::SpriteRangeCheck(&sprite, c.animation, c.frame);
        std::string log = CapturedOutput();
        EXPECT_EQ(skip, c.skip) << c.animation << " " << c.frame;
        if (c.message && *c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        else {
            EXPECT_EQ(log, "");
        }
    }
    sprite.Spritesheets.clear();
    CaptureOutput();
    // A null sprite is skipped without any log line.
    EXPECT_TRUE(Graphics::SpriteRangeCheck(nullptr, 0, 0));
    EXPECT_EQ(CapturedOutput(), "");
}

}  // namespace
