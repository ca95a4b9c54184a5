// The drawing natives run against the recording renderer: what they pass
// on to Graphics, call by call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL_pixels.h>

#include "core/Memory.h"
#include "media/Image.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "render/ImageTexture.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "scene/Animator.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/AnimatorNatives.h"
#include "stdlib/DrawNatives.h"
#include "stdlib/DrawStateNatives.h"
#include "stdlib/DrawTextNatives.h"
#include "stdlib/SpriteNatives.h"
#include "support/NativeLookup.h"
#include "support/RecordingRenderer.h"
#include "support/SceneResources.h"

namespace {

typedef std::vector<std::string> Calls;

VMValue I(int value) {
    return IntegerVal(value);
}

VMValue D(float value) {
    return DecimalVal(value);
}

VMValue Text(const char* text) {
    return ObjectVal(CopyString(text));
}

std::string Sprite(int animation, int frame, int x, int y, int flipX = 0, int flipY = 0) {
    return "DrawSprite " + std::to_string(animation) + " " + std::to_string(frame) + " " + std::to_string(x) + " " +
           std::to_string(y) + " " + std::to_string(flipX) + " " + std::to_string(flipY) + " 1 1 0 0";
}

class DrawNativesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        RecordingRenderer::Take();
    }
    void TearDown() override {
        FreeSceneResources();
        Scene::TileSpriteInfos.clear();
        Graphics::Dispose();
        ScriptTest::TearDown();
    }

    static VMValue Call(NativeFn native, std::vector<VMValue> args) {
        return native((int)args.size(), args.data(), 0);
    }
    // Calls the native and returns what reached the renderer.
    static Calls Drawn(NativeFn native, std::vector<VMValue> args) {
        RecordingRenderer::Take();
        Call(native, args);
        return RecordingRenderer::Take();
    }

    static int AddSprite(ISprite* sprite) {
        ResourceType* entry = new ResourceType;
        entry->AsSprite = sprite;
        Scene::SpriteList.push_back(entry);
        return (int)Scene::SpriteList.size() - 1;
    }
    // Animation 0 "Idle" (speed 3, loop 1, flags 2): three 16 x 16 frames of
    // 4 each, the second with the hitbox (-8, -16, 8, 0); animation 1 "Walk"
    // (flags 1): one frame.
    static int AddTestSprite() {
        ISprite* sprite = new ISprite();
        sprite->AddAnimation("Idle", 3, 1, 3);
        for (int i = 0; i < 3; i++)
            sprite->AddFrame(0, 4, i * 16, 0, 16, 16, -8, -16, i);
        sprite->Animations[0].Flags = 2;
        AnimFrame& boxed = sprite->Animations[0].Frames[1];
        boxed.BoxCount = 1;
        boxed.Boxes = (int32_t*)Memory::Malloc(4 * sizeof(int32_t));
        const int32_t box[4] = {-8, -16, 8, 0};
        memcpy(boxed.Boxes, box, sizeof box);
        sprite->AddAnimation("Walk", 1, 0, 1);
        sprite->AddFrame(1, 2, 0, 16, 16, 16, 0, 0, 7);
        sprite->Animations[1].Flags = 1;
        return AddSprite(sprite);
    }
    // A font: every code 0 to 127 advances 8 and is 12 high with offset Y
    // -2; 'A' has offset X 1, '.' advances 2. Baseline 10, line height 16.
    static int AddFont() {
        ISprite* font = new ISprite();
        font->AddAnimation("Font", 10, 16, 128);
        for (int code = 0; code < 128; code++)
            font->AddFrame(0, 0, code * 8, 0, 8, 12, code == 'A' ? 1 : 0, -2, code == '.' ? 2 : 8);
        return AddSprite(font);
    }
    static int AddTexture(uint32_t width, uint32_t height) {
        GameTexture* texture = new GameTexture();
        texture->HeldTexture = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, 2, width, height);
        Scene::TextureList.push_back(texture);
        return (int)Scene::TextureList.size() - 1;
    }
    static std::string ID(Texture* texture) { return std::to_string(texture->ID); }
    static NativeFn State(const char* name) { return FindNative(DrawStateNativeList(), name); }
};

// ==== state ========================================================================================

TEST_F(DrawNativesTest, StateNativesConvertAndPassTheirArguments) {
    Call(State("SetBlendColor"), {I(0xFF8000), D(0.5f)});
    EXPECT_FLOAT_EQ(Graphics::BlendColors[0], 1.0f);
    EXPECT_NEAR(Graphics::BlendColors[1], 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(Graphics::BlendColors[2], 0.0f);
    EXPECT_FLOAT_EQ(Graphics::BlendColors[3], 0.5f);
    Call(State("SetTintColor"), {D(2.0f), D(-1.0f), D(0.5f), D(1.0f)});
    EXPECT_FLOAT_EQ(Graphics::TintColors[0], 1.0f);
    EXPECT_FLOAT_EQ(Graphics::TintColors[1], 0.0f);

    EXPECT_EQ(Drawn(State("SetBlendFactor"), {I(4), I(1)}), Calls{"SetBlendMode 4 1 4 1"});
    EXPECT_EQ(Drawn(State("SetBlendFactorExtended"), {I(2), I(3), I(4), I(5)}), Calls{"SetBlendMode 2 3 4 5"});
    EXPECT_EQ(Drawn(State("SetStencilTestFunction"), {I(7)}), Calls{"SetStencilTestFunc 7"});
    EXPECT_EQ(Drawn(State("SetStencilTestFunction"), {I(8)}), Calls{});

    Call(State("SetClip"), {D(10.9f), D(20.2f), D(100.5f), D(50.99f)});
    EXPECT_TRUE(Graphics::CurrentClip.Enabled);
    EXPECT_EQ(Graphics::CurrentClip.X, 10);
    EXPECT_EQ(Graphics::CurrentClip.Y, 20);
    EXPECT_EQ(Graphics::CurrentClip.Width, 100);
    EXPECT_EQ(Graphics::CurrentClip.Height, 50);

    Call(State("SetCompareColor"), {I(0x00FF00)});
    EXPECT_EQ(SoftwareRenderer::CompareColor, 0xFF00FF00u);
    Call(State("SetDotMask"), {I(300)});
    EXPECT_EQ(SoftwareRenderer::DotMaskH, 255);
    EXPECT_EQ(SoftwareRenderer::DotMaskV, 255);
    Call(State("SetVerticalDotMask"), {I(-4)});
    EXPECT_EQ(SoftwareRenderer::DotMaskV, 0);
    Call(State("SetSpriteDeformLine"), {I(4095), D(-3.9f)});
    EXPECT_EQ(SoftwareRenderer::SpriteDeformBuffer[4095], -3);
    Call(State("SetFilter"), {I(2)});
    ASSERT_NE(SoftwareRenderer::GetBlendState().FilterTable, nullptr);
    EXPECT_EQ(SoftwareRenderer::GetBlendState().FilterTable[0x7FFF], 0xFF070707u);
    Call(State("UseDepthTesting"), {I(1)});
    EXPECT_TRUE(Graphics::UseDepthTesting);
}

// The state setters of one form, each a row of the Draw table: a wrong
// count, a wrong type and a value outside a setting's range are reported
// alike by every member.
struct StateSetter {
    const char* Name;
    int Count;
    // The count the report names when given one argument too many (the
    // colours then want their long form).
    int Expected;
    // The dot masks take at least their one argument.
    bool AtLeast;
    // The first value past the setting's range, with its report; none if 0.
    int PastRange;
    const char* RangeReport;
};

const StateSetter StateSetters[] = {
    {"SetBlendColor", 2, 4, false, 0, nullptr},
    {"SetTintColor", 2, 4, false, 0, nullptr},
    {"SetTextureBlend", 1, 1, false, 0, nullptr},
    {"UseTinting", 1, 1, false, 0, nullptr},
    {"UseStencil", 1, 1, false, 0, nullptr},
    {"UseSpriteDeform", 1, 1, false, 0, nullptr},
    {"UseFillSmoothing", 1, 1, false, 0, nullptr},
    {"UseStrokeSmoothing", 1, 1, false, 0, nullptr},
    {"SetBlendMode", 1, 1, false, 6, "Blend mode 6 out of range. (0 - 5)"},
    {"SetTintMode", 1, 1, false, 4, "Tint mode 4 out of range. (0 - 3)"},
    {"SetFilter", 1, 1, false, 3, "Filter 3 out of range. (0 - 2)"},
    {"SetStencilTestFunction", 1, 1, false, 8, "Stencil test function 8 out of range. (0 - 7)"},
    {"SetStencilPassOperation", 1, 1, false, 8, "Stencil operation 8 out of range. (0 - 7)"},
    {"SetStencilFailOperation", 1, 1, false, 8, "Stencil operation 8 out of range. (0 - 7)"},
    {"SetStencilValue", 1, 1, false, 0, nullptr},
    {"SetStencilMask", 1, 1, false, 0, nullptr},
    {"SetDotMask", 1, 1, true, 0, nullptr},
    {"SetHorizontalDotMask", 1, 1, true, 0, nullptr},
    {"SetVerticalDotMask", 1, 1, true, 0, nullptr},
    {"SetHorizontalDotMaskOffset", 1, 1, true, 0, nullptr},
    {"SetVerticalDotMaskOffset", 1, 1, true, 0, nullptr},
    {"ClearStencil", 0, 0, false, 0, nullptr},
    {"ClearClip", 0, 0, false, 0, nullptr},
    {"Restore", 0, 0, false, 0, nullptr},
};

TEST_F(DrawNativesTest, EveryStateSetterReportsCountTypeAndRangeAlike) {
    for (const StateSetter& row : StateSetters) {
        NativeFn native = State(row.Name);
        ASSERT_NE(native, nullptr) << row.Name;
        std::vector<VMValue> wrongCount((size_t)(row.AtLeast ? 0 : row.Count + 1), I(0));
        std::string count = std::to_string(row.Expected);
        std::string given = std::to_string(wrongCount.size());
        Call(native, wrongCount);
        std::string log = NewLog();
        EXPECT_EQ(Count(log, row.AtLeast ? "Expected at least " + count + " arguments but got " + given + "."
                                         : "Expected " + count + " arguments but got " + given + "."),
                  1)
            << row.Name << "\n"
            << log;
        if (row.Count == 0)
            continue;
        std::vector<VMValue> wrongType((size_t)row.Count, D(0.5f));
        wrongType[0] = Text("on");
        Call(native, wrongType);
        log = NewLog();
        EXPECT_EQ(Count(log, "Expected argument 1 to be of type Integer instead of String."), 1) << row.Name << "\n"
                                                                                                 << log;
        if (row.PastRange == 0)
            continue;
        Call(native, {I(row.PastRange)});
        log = NewLog();
        EXPECT_EQ(Count(log, row.RangeReport), 1) << row.Name << "\n" << log;
    }
}

// The matrix stack's last level is refused with a script error, and the
// process goes on.
TEST_F(DrawNativesTest, SavingPastTheStackIsReportedNotFatal) {
    for (int i = 0; i < 300; i++)
        Call(State("Save"), {});
    EXPECT_EQ(Graphics::MatrixStackID, (uint32_t)GRAPHICS_STACK_SIZE);
    // 45 refusals: the first few reported, the rest counted.
    std::string log = NewLog();
    EXPECT_EQ(Count(log, "Draw.Save stack too big!"), 3);
    EXPECT_NE(log.find("The script error above was repeated"), std::string::npos);

    Call(State("Translate"), {D(3.0f), D(4.0f), D(5.0f), D(6.0f)});
    EXPECT_FLOAT_EQ(Graphics::ModelViewMatrix->Values[12], 3.0f);
    EXPECT_FLOAT_EQ(Graphics::ModelViewMatrix->Values[13], 4.0f);
    EXPECT_FLOAT_EQ(Graphics::ModelViewMatrix->Values[14], 0.0f);
    for (int i = 0; i < 300; i++)
        Call(State("Restore"), {});
    EXPECT_EQ(Graphics::MatrixStackID, 1u);
    EXPECT_FLOAT_EQ(Graphics::ModelViewMatrix->Values[12], 0.0f);
}

// ==== sprites ======================================================================================

TEST_F(DrawNativesTest, RotationStylesSnapAngles) {
    const double step = 0.01227184630308513;
    const struct {
        int Flags, Angle;
        double Steps;
    } cases[] = {{0, 100, 0},   {1, 100, 100}, {2, 100, 128}, {3, 100, 128}, {4, 100, 0},
                 {5, 100, 100}, {1, 600, 88},  {4, 200, 256}, {-1, -40, -40}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SnapSpriteRotation(c.Flags, c.Angle), (float)(c.Steps * step)) << c.Flags << " " << c.Angle;
}

TEST_F(DrawNativesTest, SpritesReachTheRendererAsGiven) {
    int sprite = AddTestSprite();
    EXPECT_EQ(Drawn(Draw_Sprite, {I(sprite), I(0), I(1), D(10.9f), D(-3.7f), I(0), I(1)}),
              Calls{Sprite(0, 1, 10, -3, 0, 1)});
    // With the rotation-style switch the angle is snapped by the animation's
    // flags (style 2: steps of 45 degrees); without it, radians.
    Calls snapped = Drawn(Draw_Sprite, {I(sprite), I(0), I(0), D(0), D(0), I(0), I(0), D(2), D(3), D(100), I(1)});
    ASSERT_EQ(snapped.size(), 1u);
    EXPECT_EQ(snapped[0].substr(0, 30), "DrawSprite 0 0 0 0 0 0 2 3 1.5");
    EXPECT_EQ(Drawn(Draw_Sprite, {I(sprite), I(0), I(0), D(0), D(0), I(0), I(0), D(1), D(1), D(100), I(0), I(7)}),
              Calls{"DrawSprite 0 0 0 0 0 0 1 1 100 7"});

    // The part rectangle comes before the position on its way to Graphics.
    EXPECT_EQ(Drawn(Draw_SpritePart, {I(sprite), I(0), I(1), D(5), D(6), D(16), D(0), D(8), D(8), I(1), I(0)}),
              Calls{"DrawSpritePart 0 1 16 0 8 8 5 6 1 0 1 1 0 0"});

    // No sprite, a negative animation or frame: nothing, and no report.
    EXPECT_EQ(Drawn(Draw_Sprite, {I(-1), I(0), I(0), D(0), D(0), I(0), I(0)}), Calls{});
    EXPECT_EQ(Drawn(Draw_Sprite, {I(sprite), I(-1), I(0), D(0), D(0), I(0), I(0)}), Calls{});
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
    // An animation past the sprite's goes on to the renderer, which checks it.
    EXPECT_EQ(Drawn(Draw_Sprite, {I(sprite), I(99), I(0), D(0), D(0), I(0), I(0), D(1), D(1), D(5), I(1)}),
              Calls{"DrawSprite 99 0 0 0 0 0 1 1 0 0"});

    // A tile's frame sits 8 pixels in, whatever the tile size.
    Scene::TileSpriteInfos.push_back({Scene::GetSprite(sprite), 1, 0, 0});
    EXPECT_EQ(Drawn(Draw_Tile, {I(0), D(32.5f), D(16), I(1), I(1)}), Calls{Sprite(1, 0, 40, 24, 1, 1)});
    EXPECT_EQ(Drawn(Draw_Tile, {I(1), D(0), D(0), I(0), I(0)}), Calls{});
}

// ==== animators ====================================================================================

TEST_F(DrawNativesTest, AnimatorsStepThroughTheirFramesAndLoop) {
    int sprite = AddTestSprite();
    int animator = AsInteger(Call(Animator_Create, {}));
    Call(Animator_SetAnimation, {I(animator), I(sprite), I(0), I(0), I(0)});
    Animator* a = Scene::AnimatorList[(size_t)animator];
    ASSERT_EQ(a->FrameCount, 3);
    EXPECT_EQ(a->AnimationSpeed, 3);
    EXPECT_EQ(a->LoopIndex, 1);
    EXPECT_EQ(a->RotationStyle, 2);
    EXPECT_EQ(a->PrevAnimation, -1);

    // Durations 4, 4, 4, speed 3, looping to frame 1.
    const int frames[] = {0, 1, 2, 2, 1}, timers[] = {3, 2, 1, 4, 3};
    for (int step = 0; step < 5; step++) {
        Call(Animator_Animate, {I(animator)});
        EXPECT_EQ(a->CurrentFrame, frames[step]) << step;
        EXPECT_EQ(a->AnimationTimer, timers[step]) << step;
    }
    EXPECT_EQ(PrintedValue(Call(Animator_GetHitbox, {I(animator), I(0)})),
              "[-16.000000,-8.000000,8.000000,0.000000]");
    EXPECT_EQ(PrintedValue(Call(Animator_GetHitbox, {I(animator), I(1)})), "null");

    // The same animation again changes nothing unless forced.
    Call(Animator_SetAnimation, {I(animator), I(sprite), I(0), I(2), I(0)});
    EXPECT_EQ(a->CurrentFrame, 1);
    Call(Animator_SetAnimation, {I(animator), I(sprite), I(0), I(2), I(1)});
    EXPECT_EQ(a->CurrentFrame, 2);
    EXPECT_EQ(a->AnimationTimer, 0);
    // A frame the animation lacks leaves the frame at -1 only.
    Call(Animator_SetAnimation, {I(animator), I(sprite), I(1), I(5), I(1)});
    EXPECT_EQ(a->CurrentFrame, -1);
    EXPECT_EQ(a->CurrentAnimation, 0);

    Call(Animator_SetCurrentFrame, {I(animator), I(0)});
    EXPECT_EQ(Drawn(Draw_Animator, {I(animator), D(5.5f), D(6), I(0), I(1)}), Calls{Sprite(0, 0, 5, 6, 0, 1)});
}

// Frame counts and loop frames that scripts set past the copied frames, or
// durations that never end, keep the animator inside its frames.
TEST_F(DrawNativesTest, AnimateStaysInsideTheFrames) {
    int sprite = AddTestSprite();
    int animator = AsInteger(Call(Animator_Create, {}));
    Animator* a = Scene::AnimatorList[(size_t)animator];
    Call(Animator_SetAnimation, {I(animator), I(sprite), I(0), I(0), I(0)});
    Call(Animator_SetFrameCount, {I(animator), I(50)});
    Call(Animator_SetLoopIndex, {I(animator), I(40)});
    for (int step = 0; step < 20; step++) {
        Call(Animator_Animate, {I(animator)});
        ASSERT_GE(a->CurrentFrame, 0);
        ASSERT_LT(a->CurrentFrame, 3);
    }

    // A negative duration holds its frame instead of growing the timer forever.
    a->Frames[1].Duration = -5;
    a->CurrentFrame = 0;
    a->Duration = 4;
    a->AnimationTimer = 0;
    Call(Animator_SetAnimationSpeed, {I(animator), I(100)});
    for (int step = 0; step < 3; step++)
        Call(Animator_Animate, {I(animator)});
    EXPECT_EQ(a->CurrentFrame, 1);

    // A huge speed passes whole loops at once and lands where stepping would.
    a->Frames = Scene::GetSprite(sprite)->Animations[0].Frames;
    a->Frames[0].Duration = 3;
    a->Frames[1].Duration = 5;
    a->Frames[2].Duration = 7;
    a->FrameCount = 3;
    a->LoopIndex = 1;
    a->CurrentFrame = 0;
    a->Duration = 3;
    a->AnimationTimer = 0;
    a->AnimationSpeed = 2000000001;
    Call(Animator_Animate, {I(animator)});
    // Stepped one frame at a time it would rest at frame 2 with 1 left.
    EXPECT_EQ(a->CurrentFrame, 2);
    EXPECT_EQ(a->AnimationTimer, 1);
}

// ==== images, textures and views ===================================================================

TEST_F(DrawNativesTest, ImagesTexturesAndViewsDrawTheirRectangles) {
    Image* image = new Image("none.png");
    ImageTexture::Load(*image);
    image->LoadedTexture = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, 0, 32, 16);
    ResourceType* entry = new ResourceType;
    entry->AsImage = image;
    Scene::ImageList.push_back(entry);
    std::string id = ID(image->LoadedTexture);
    EXPECT_EQ(Drawn(FindNative(DrawNativeList(), "Image"), {I(0), D(1.5f), D(2)}),
              Calls{"DrawTexture " + id + " 0 0 32 16 1.5 2 32 16"});
    EXPECT_EQ(Drawn(FindNative(DrawNativeList(), "ImagePart"), {I(0), D(16), D(0), D(16), D(16), D(100), D(50)}),
              Calls{"DrawTexture " + id + " 16 0 16 16 100 50 16 16"});
    EXPECT_EQ(Drawn(FindNative(DrawNativeList(), "ImageSized"), {I(0), D(1), D(2), D(64), D(8)}),
              Calls{"DrawTexture " + id + " 0 0 32 16 1 2 64 8"});
    EXPECT_EQ(Drawn(FindNative(DrawNativeList(), "ImagePartSized"),
                    {I(0), D(1), D(2), D(3), D(4), D(5), D(6), D(7), D(8)}),
              Calls{"DrawTexture " + id + " 1 2 3 4 5 6 7 8"});
    EXPECT_EQ(AsInteger(Call(FindNative(ImageNativeList(), "GetWidth"), {I(0)})), 32);

    int texture = AddTexture(8, 4);
    std::string textureID = ID(Scene::TextureList[(size_t)texture]->GetTexture());
    EXPECT_EQ(Drawn(FindNative(DrawNativeList(), "TextureSized"), {I(texture), D(1), D(2), D(3), D(4)}),
              Calls{"DrawTexture " + textureID + " 0 0 8 4 1 2 3 4"});

    // A view is drawn from its target, position first, then the source.
    View& view = Scene::Views[1];
    view.UseDrawTarget = true;
    view.DrawTarget = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, 2, 64, 32);
    view.Width = 64;
    view.Height = 32;
    std::string target = ID(view.DrawTarget);
    Calls drawn = Drawn(FindNative(DrawNativeList(), "ViewPart"), {I(1), D(100), D(50), D(16), D(0), D(16), D(16)});
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "DrawTexture " + target + " 16 0 16 16 100 50 16 16");
    EXPECT_EQ(
        Drawn(FindNative(DrawNativeList(), "ViewPartSized"), {I(1), D(1), D(2), D(3), D(4), D(5), D(6), D(7), D(8)})
            .back(),
        "DrawTexture " + target + " 3 4 5 6 1 2 7 8");
    Graphics::DisposeTexture(view.DrawTarget);
    view.DrawTarget = nullptr;
    view.UseDrawTarget = false;
}

// Drawing a view inside another puts the outer view back as it was: its
// target is not cleared, its projection is restored, and the draw state
// saved around the inner drawing is balanced.
TEST_F(DrawNativesTest, DrawingAViewKeepsTheOuterView) {
    View& outer = Scene::Views[0];
    View& inner = Scene::Views[2];
    outer.UseDrawTarget = inner.UseDrawTarget = true;
    outer.DrawTarget = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, 2, 32, 32);
    inner.DrawTarget = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, 2, 16, 16);
    outer.Width = outer.Height = 32;
    inner.Width = inner.Height = 16;
    Graphics::SetRenderTarget(outer.DrawTarget);
    Graphics::CurrentView = &outer;
    Scene::ViewCurrent = 0;
    Call(State("Save"), {});
    uint32_t depth = Graphics::MatrixStackID;

    Calls drawn = Drawn(FindNative(DrawNativeList(), "View"), {I(2), D(4), D(5)});
    // Only the inner view's own target is cleared.
    std::string target;
    for (const std::string& call : drawn) {
        if (call.rfind("SetRenderTarget ", 0) == 0)
            target = call.substr(16);
        if (call == "Clear") {
            EXPECT_EQ(target, ID(inner.DrawTarget));
        }
    }
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "UpdateProjectionMatrix"), drawn.end());
    EXPECT_EQ(drawn.back(), "DrawTexture " + ID(inner.DrawTarget) + " 0 0 16 16 4 5 16 16");
    EXPECT_EQ(Graphics::CurrentView, &outer);
    EXPECT_EQ(Scene::ViewCurrent, 0);
    EXPECT_EQ(Graphics::CurrentRenderTarget, outer.DrawTarget);
    EXPECT_EQ(Graphics::MatrixStackID, depth);
    EXPECT_TRUE(Graphics::StateStack.empty());

    // The view being drawn cannot be drawn into itself.
    EXPECT_EQ(Drawn(FindNative(DrawNativeList(), "View"), {I(0), D(0), D(0)}), Calls{});
    EXPECT_EQ(Count(NewLog(), "Cannot draw current view!"), 1);

    // With the stacks full the view is refused instead of ending the process.
    while (Graphics::MatrixStackID < GRAPHICS_STACK_SIZE)
        Graphics::Save();
    EXPECT_EQ(Drawn(FindNative(DrawNativeList(), "View"), {I(2), D(0), D(0)}), Calls{});
    EXPECT_EQ(Count(NewLog(), "Draw.Save stack too big!"), 1);

    Graphics::CurrentView = nullptr;
    outer.DrawTarget = inner.DrawTarget = nullptr;
    outer.UseDrawTarget = inner.UseDrawTarget = false;
}

TEST_F(DrawNativesTest, CopyScreenReadsTheViewportIntoTheTexture) {
    int texture = AddTexture(4, 4);
    Graphics::CurrentViewport = {0.0f, 0.0f, 8.9f, 6.0f};
    EXPECT_EQ(Drawn(Draw_CopyScreen, {I(texture)}), Calls{"ReadFramebuffer 8x6"});
    // The frame's top-left pixel (0) lands in the texture's top left, scaled.
    EXPECT_EQ(Scene::TextureList[0]->GetTexture()->Pixels[0], 0u);
    EXPECT_EQ(Scene::TextureList[0]->GetTexture()->Pixels[1], 2u);
}

// ==== text =========================================================================================

TEST_F(DrawNativesTest, TextIsLaidOutLineByLine) {
    int font = AddFont();
    EXPECT_EQ(Drawn(Draw_Text, {I(font), Text("AB\nC"), D(100), D(50)}),
              (Calls{Sprite(0, 'A', 99, 50), Sprite(0, 'B', 107, 50), Sprite(0, 'C', 100, 70)}));
    // Centred: each line moves left by half its width; the baseline factor
    // moves glyphs up by the font's baseline height.
    Call(Draw_SetTextAlign, {I(1)});
    Call(Draw_SetTextBaseline, {I(2)});
    EXPECT_EQ(Drawn(Draw_Text, {I(font), Text("AB\nC"), D(100), D(50)}),
              (Calls{Sprite(0, 'A', 91, 40), Sprite(0, 'B', 99, 40), Sprite(0, 'C', 96, 60)}));
    Call(Draw_SetTextAlign, {I(0)});
    Call(Draw_SetTextBaseline, {I(0)});

    // Bytes 128 and up are drawn as spaces; an empty text draws nothing.
    EXPECT_EQ(Drawn(Draw_Text, {I(font), Text("\xC8"), D(0), D(0)}), Calls{Sprite(0, ' ', 0, 0)});
    EXPECT_EQ(Drawn(Draw_Text, {I(font), Text(""), D(0), D(0)}), Calls{});

    VMValue measured = Call(Draw_MeasureText, {ObjectVal(NewArray()), I(font), Text("AB\nC")});
    EXPECT_EQ(PrintedValue(measured), "[16.000000,34.000000]");
    measured = Call(Draw_MeasureText, {ObjectVal(NewArray()), I(font), Text("")});
    EXPECT_EQ(PrintedValue(measured), "[0.000000,0.000000]");
}

TEST_F(DrawNativesTest, WrappedTextBreaksAtSpaces) {
    int font = AddFont();
    Calls lines = Drawn(Draw_TextWrapped, {I(font), Text("aaaa bbbb cc"), D(0), D(0), D(70)});
    Calls expected;
    for (int i = 0; i < 4; i++)
        expected.push_back(Sprite(0, 'a', i * 8, 0));
    const char* second = "bbbb cc";
    for (int i = 0; second[i]; i++)
        expected.push_back(Sprite(0, second[i], i * 8, 20));
    EXPECT_EQ(lines, expected);

    // A word wider than the line stays on the first line; newlines end a
    // line and are never drawn; the line count stops the drawing.
    EXPECT_EQ(Drawn(Draw_TextWrapped, {I(font), Text("abcdefghij"), D(0), D(0), D(20)}).size(), 10u);
    EXPECT_EQ(Drawn(Draw_TextWrapped, {I(font), Text("ab\ncd"), D(0), D(0), D(1000)}),
              (Calls{Sprite(0, 'a', 0, 0), Sprite(0, 'b', 8, 0), Sprite(0, 'c', 0, 20), Sprite(0, 'd', 8, 20)}));
    EXPECT_EQ(Drawn(Draw_TextWrapped, {I(font), Text("aaaa bbbb cc"), D(0), D(0), D(70), I(1)}).size(), 4u);

    VMValue measured = Call(Draw_MeasureTextWrapped, {ObjectVal(NewArray()), I(font), Text("aaaa bbbb cc"), D(70)});
    EXPECT_EQ(PrintedValue(measured), "[56.000000,30.000000]");
}

TEST_F(DrawNativesTest, EllipsisCutsTheLineWithThreeDots) {
    int font = AddFont();
    Calls drawn = Drawn(Draw_TextEllipsis, {I(font), Text("abcde"), D(0), D(0), D(30)});
    EXPECT_EQ(drawn, (Calls{Sprite(0, 'a', 0, 0), Sprite(0, 'b', 8, 0), Sprite(0, 'c', 16, 0),
                            Sprite(0, '.', 24, 0), Sprite(0, '.', 26, 0), Sprite(0, '.', 28, 0)}));
    EXPECT_EQ(Drawn(Draw_TextEllipsis, {I(font), Text("abcde"), D(0), D(0), D(40)}).size(), 5u);
}

// A font must hold animation 0: one without it is reported, and nothing is
// read from frames it lacks.
TEST_F(DrawNativesTest, AFontWithoutAnimationZeroIsReported) {
    int font = AddSprite(new ISprite());
    NewLog();
    EXPECT_EQ(Drawn(Draw_Text, {I(font), Text("abc"), D(0), D(0)}), Calls{});
    EXPECT_EQ(Drawn(Draw_TextWrapped, {I(font), Text("abc"), D(0), D(0), D(10)}), Calls{});
    EXPECT_EQ(PrintedValue(Call(Draw_MeasureText, {ObjectVal(NewArray()), I(font), Text("abc")})), "null");
    EXPECT_EQ(Count(NewLog(), "Animation 0 does not exist in sprite"), 3);

    // Codes the font has no frame for measure as empty glyphs.
    ISprite* small = new ISprite();
    small->AddAnimation("Font", 0, 0, 1);
    small->AddFrame(0, 0, 0, 0, 8, 8, 0, 0, 8);
    int partial = AddSprite(small);
    EXPECT_EQ(PrintedValue(Call(Draw_MeasureText, {ObjectVal(NewArray()), I(partial), Text("zz")})),
              "[0.000000,0.000000]");
}

// ==== sprite, texture and shader natives ===========================================================

TEST_F(DrawNativesTest, SpriteNativesReadAnimationsFramesAndHitboxes) {
    int sprite = AddTestSprite();
    EXPECT_EQ(AsInteger(Call(Sprite_GetAnimationCount, {I(sprite)})), 2);
    EXPECT_EQ(AsInteger(Call(Sprite_GetAnimationIndexByName, {I(sprite), Text("Walk")})), 1);
    EXPECT_EQ(AsInteger(Call(Sprite_GetAnimationIndexByName, {I(sprite), Text("walk")})), -1);
    EXPECT_EQ(PrintedValue(Call(Sprite_GetAnimationName, {I(sprite), I(1)})), "\"Walk\"");
    EXPECT_EQ(AsInteger(Call(Sprite_GetFrameCount, {I(sprite), I(0)})), 3);
    EXPECT_EQ(AsInteger(Call(FindNative(SpriteNativeList(), "GetFrameLoopIndex"), {I(sprite), I(0)})), 1);
    EXPECT_EQ(AsInteger(Call(FindNative(SpriteNativeList(), "GetFrameSpeed"), {I(sprite), I(0)})), 3);
    EXPECT_EQ(AsInteger(Call(FindNative(SpriteNativeList(), "GetFrameID"), {I(sprite), I(1), I(0)})), 7);
    EXPECT_EQ(AsInteger(Call(FindNative(SpriteNativeList(), "GetFrameOffsetY"), {I(sprite), I(0), I(2)})), -16);
    EXPECT_EQ(PrintedValue(Call(Sprite_GetFrameHitbox, {I(sprite), I(0), I(1), I(0)})),
              "[-16.000000,-8.000000,8.000000,0.000000]");
    EXPECT_EQ(PrintedValue(Call(Sprite_GetFrameHitbox, {I(sprite), I(0), I(1), I(1)})),
              "[0.000000,0.000000,0.000000,0.000000]");
    EXPECT_EQ(PrintedValue(Call(Sprite_GetFrameHitbox, {I(sprite), I(5), I(9), I(0)})),
              "[0.000000,0.000000,0.000000,0.000000]");
    NewLog();
    EXPECT_EQ(PrintedValue(Call(FindNative(SpriteNativeList(), "GetFrameWidth"), {I(sprite), I(2), I(0)})), "null");
    EXPECT_EQ(Count(NewLog(), "Animation index 2 out of range. (0 - 1)"), 1);
    EXPECT_EQ(PrintedValue(Call(FindNative(SpriteNativeList(), "GetFrameWidth"), {I(sprite), I(1), I(1)})), "null");
    EXPECT_EQ(Count(NewLog(), "Frame index 1 out of range. (0 - 0)"), 1);
    // An empty slot answers quietly.
    Scene::SpriteList.push_back(nullptr);
    EXPECT_EQ(AsInteger(Call(Sprite_GetAnimationCount, {I(sprite + 1)})), 0);
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

TEST_F(DrawNativesTest, TexturesCopyOnlyTheirOverlap) {
    int wide = AsInteger(Call(Texture_Create, {I(16), I(2), I(0)}));
    int narrow = AsInteger(Call(Texture_Create, {I(8), I(4), I(0)}));
    Texture* from = Scene::TextureList[(size_t)wide]->GetTexture();
    Texture* to = Scene::TextureList[(size_t)narrow]->GetTexture();
    for (uint32_t i = 0; i < 32; i++)
        from->Pixels[i] = i + 1;
    Call(Texture_Copy, {I(narrow), I(wide)});
    EXPECT_EQ(to->Pixels[0], 1u);
    EXPECT_EQ(to->Pixels[7], 8u);
    EXPECT_EQ(to->Pixels[8], 17u);
    // Rows past the source's last stay as they were.
    EXPECT_EQ(to->Pixels[16], 0u);
    EXPECT_EQ(to->Pixels[31], 0u);
    // Freed slots are filled first.
    delete Scene::TextureList[(size_t)wide];
    Scene::TextureList[(size_t)wide] = nullptr;
    EXPECT_EQ(AsInteger(Call(Texture_Create, {I(1), I(1), I(1)})), wide);
}

// A script array reaches Graphics as the current shader and fills the
// software filter; entries past it keep theirs.
TEST_F(DrawNativesTest, ShaderArraysFillTheSoftwareFilter) {
    SoftwareRenderer::FilterCurrent[3] = 0x12345678;
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    ObjArray* array = NewArray();
    for (int value : {0x102030, 0x405060, 0x708090})
        array->Values->push_back(IntegerVal(value));
    EXPECT_EQ(Drawn(Shader_Set, {ObjectVal(array)}), Calls{"UseShader given"});
    EXPECT_EQ(Graphics::CurrentShader, (void*)array);
    EXPECT_EQ(SoftwareRenderer::GetBlendState().FilterTable, SoftwareRenderer::FilterCurrent);
    EXPECT_EQ(SoftwareRenderer::FilterCurrent[1], 0xFF405060u);
    EXPECT_EQ(SoftwareRenderer::FilterCurrent[3], 0x12345678u);

    // In ABGR order an entry moves to the index with red and blue swapped.
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    Call(Shader_Set, {ObjectVal(array)});
    EXPECT_EQ(SoftwareRenderer::FilterCurrent[1 << 10], 0xFF605040u);

    EXPECT_EQ(Drawn(Shader_Unset, {}), Calls{"UseShader none"});
    EXPECT_EQ(SoftwareRenderer::GetBlendState().FilterTable, nullptr);
}

}  // namespace
