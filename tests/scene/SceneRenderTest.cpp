// Drawing the scene's views through the recording renderer: the three
// entity passes over the draw groups with the tile layers between them,
// culling, the order of the views, their draw targets and how each view's
// picture is put on the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Application.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "scene/Entity.h"
#include "scene/Scene.h"
#include "scene/SceneScriptFixture.h"
#include "support/LogFixture.h"
#include "support/RecordingRenderer.h"

namespace {

typedef std::vector<std::string> Lines;

// Writes its events into the renderer's record, so that they interleave
// with what the scene itself draws.
class Drawn : public Entity {
public:
    // Name is the label that appears in every recorded line.
    std::string Name;
    // Called after the Render line is recorded, so a test can change the priority lists partway
    // through a pass.
    void (*OnRender)(Drawn* self) = nullptr;

    explicit Drawn(const std::string& name = "") : Name(name) {}
    void RenderEarly() override { RecordingRenderer::Calls.push_back("RenderEarly " + Name); }
    void Render(int x, int y) override {
        RecordingRenderer::Calls.push_back("Render " + Name + " " + std::to_string(x) + " " + std::to_string(y));
        if (OnRender)
            OnRender(this);
    }
    void RenderLate() override { RecordingRenderer::Calls.push_back("RenderLate " + Name); }
};

class SceneRender : public LogFixture {
protected:
    // SetPriorityPerLayer(2) gives two priority lists, one for draw group 0 and one for draw group
    // 1. The final Take() empties the record, so the first Passes() call sees only what the test
    // draws.
    void SetUp() override {
        LogFixture::SetUp();
        UseRecordedViews(320, 240, true);
        Scene::SetPriorityPerLayer(2);
        Scene::Tilesets.push_back(Tileset());
        RecordingRenderer::Take();
    }
    void TearDown() override {
        // Layers, priority lists, each view's draw target, its matrices and its stencil are all
        // released here, so the next test starts with none of them.
        for (SceneLayer& layer : Scene::Layers)
            layer.Dispose();
        Scene::Layers.clear();
        Scene::Tilesets.clear();
        Scene::FreePriorityLists();
        for (View& view : Scene::Views) {
            if (view.DrawTarget)
                Graphics::DisposeTexture(view.DrawTarget);
            delete view.ProjectionMatrix;
            delete view.BaseProjectionMatrix;
            view.DeleteStencil();
        }
        LogFixture::TearDown();
    }

    // A layer of the group whose drawing shows as its opacity.
    void AddLayer(int group, float opacity, bool visible = true) {
        Scene::Layers.push_back(SceneLayer(4, 4));
        SceneLayer& layer = Scene::Layers.back();
        layer.DrawGroup = group;
        // Blending on makes the layer record a SetBlendColor line that carries its opacity, so
        // each layer in a pass can be told apart by its opacity.
        layer.Blending = true;
        layer.Opacity = opacity;
        layer.Visible = visible;
    }

    // The recorded lines that tell the passes apart: entity events, layer
    // blend colours, targets and presentations.
    static Lines Passes() {
        Lines kept;
        // Take() empties the record, so each call returns only the lines drawn since the last
        // call. The rfind(prefix, 0) == 0 checks are prefix tests.
        for (const std::string& line : RecordingRenderer::Take()) {
            if (line.rfind("Render", 0) == 0 || line.rfind("SetBlendColor 1 1 1 ", 0) == 0 ||
                line.rfind("SetRenderTarget", 0) == 0 || line.rfind("DrawTexture", 0) == 0 ||
                line.rfind("CreateTexture", 0) == 0 || line.rfind("FillRectangle", 0) == 0)
                kept.push_back(line);
        }
        return kept;
    }
    static std::string Target(int view) {
        // The line expected when the view's own draw target is bound.
        return "SetRenderTarget " + std::to_string(Scene::Views[view].DrawTarget->ID);
    }
};

// The expected order is: bind the target, run the early pass over group 0 and then group 1, then
// for each group draw its entities followed by its layers, then run the late pass, unbind, and
// draw the target to the window. The inactive entity and the hidden layer appear nowhere. The
// view's 10.7 and -3.2 reach Render as 10 and -3, which is truncation toward zero.
TEST_F(SceneRender, EarlyPassThenEntitiesAndLayersByGroupThenLatePass) {
    Drawn a("A"), b("B"), idle("Idle");
    idle.Active = 0;
    Scene::PriorityLists[1].Add(&a);
    Scene::PriorityLists[0].Add(&b);
    Scene::PriorityLists[0].Add(&idle);
    AddLayer(1, 0.25f);
    AddLayer(0, 0.5f);
    AddLayer(0, 0.75f, false);
    AddLayer(7, 0.125f);  // no such group: never drawn
    Scene::Views[0].X = 10.7f;
    Scene::Views[0].Y = -3.2f;
    Scene::Render();
    EXPECT_EQ(
        Passes(),
        (Lines{Target(0), "RenderEarly B", "RenderEarly A", "Render B 10 -3", "SetBlendColor 1 1 1 0.5",
               "Render A 10 -3", "SetBlendColor 1 1 1 0.25", "RenderLate B", "RenderLate A", "SetRenderTarget 0",
               "DrawTexture " + std::to_string(Scene::Views[0].DrawTarget->ID) + " 0 0 320 240 0 0 320 240"}));
    // After a full render, no draw group and no view are left current.
    EXPECT_EQ(Scene::CurrentDrawGroup, -1);
    EXPECT_EQ(Graphics::CurrentView, nullptr);

    // Without entity drawing the layers still draw; without tiles the
    // entities still do.
    Scene::DEV_NoObjectRender = true;
    Scene::Render();
    EXPECT_EQ(
        Passes(),
        (Lines{Target(0), "SetBlendColor 1 1 1 0.5", "SetBlendColor 1 1 1 0.25", "SetRenderTarget 0",
               "DrawTexture " + std::to_string(Scene::Views[0].DrawTarget->ID) + " 0 0 320 240 0 0 320 240"}));
    Scene::DEV_NoObjectRender = false;
    // With the tile flag cleared, the 0.5 layer no longer draws, but entity A is still drawn
    // exactly once.
    Scene::TileViewRenderFlag = 0;
    Scene::Render();
    Lines passes = Passes();
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "SetBlendColor 1 1 1 0.5"), 0);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "Render A 10 -3"), 1);
}

TEST_F(SceneRender, EntitiesOutsideTheViewOrHiddenFromItAreNotDrawn) {
    // The view is 320 by 240. The region is centred on X and Y: with X 325 and W 10 the left edge
    // is 320, the view width, so the entity is culled. With X -5 the right edge is 0, and the
    // entity is still drawn. A region with zero width or height is drawn even at 5000, 5000.
    struct Case {
        const char* Name;
        float X, Y, W, H;
        int Visible, RenderFlag, Override, ObjectFlag;
        bool Drawn;
    } cases[] = {
        {"no region far away", 5000, 5000, 0, 0, 1, -1, 0, -1, true},
        {"width only", 5000, 5000, 10, 0, 1, -1, 0, -1, true},
        {"left at the view width", 325, 100, 10, 10, 1, -1, 0, -1, false},
        {"right at 0", -5, 100, 10, 10, 1, -1, 0, -1, true},
        {"top at the view height", 100, 245, 10, 10, 1, -1, 0, -1, false},
        {"invisible", 100, 100, 10, 10, 0, -1, 0, -1, false},
        {"not for this view", 100, 100, 10, 10, 1, 2, 0, -1, false},
        {"views masked", 100, 100, 10, 10, 1, -1, 0, 0, false},
        {"masked but overridden", 100, 100, 10, 10, 1, -1, 1, 0, true},
    };
    for (const Case& c : cases) {
        Drawn entity(c.Name);
        entity.X = c.X;
        entity.Y = c.Y;
        entity.RenderRegionW = c.W;
        entity.RenderRegionH = c.H;
        entity.Visible = c.Visible;
        entity.ViewRenderFlag = c.RenderFlag;
        entity.ViewOverrideFlag = c.Override;
        // ObjectViewRenderFlag 0 hides every entity from the view unless ViewOverrideFlag is set
        // on the entity.
        Scene::ObjectViewRenderFlag = c.ObjectFlag;
        Scene::PriorityLists[0].Add(&entity);
        Scene::RenderView(0, false);
        Lines passes = Passes();
        bool drawn = std::count(passes.begin(), passes.end(), "Render " + entity.Name + " 0 0") == 1;
        EXPECT_EQ(drawn, c.Drawn) << c.Name;
        // Clearing the list after each case keeps earlier entities out of the next case's count.
        Scene::PriorityLists[0].Clear();
    }
}

// The render region 20 by 10 at (100, 50) fills from (90, 45). The update region takes 4 to the
// left and 6 to the right, and the hitbox height 8 is centred, which gives 96, 46, 10, 8. Both
// rectangles come between the early pass and Render.
TEST_F(SceneRender, RegionsAreDrawnForEntitiesThatPassTheCulling) {
    Drawn entity("E");
    entity.X = 100;
    entity.Y = 50;
    entity.RenderRegionW = 20;
    entity.RenderRegionH = 10;
    entity.UpdateRegionLeft = 4;
    entity.UpdateRegionRight = 6;
    entity.OnScreenHitboxH = 8;
    Scene::PriorityLists[0].Add(&entity);
    Scene::ShowObjectRegions = 1;
    Scene::RenderView(0, false);
    EXPECT_EQ(Passes(), (Lines{Target(0), "RenderEarly E", "FillRectangle 90 45 20 10", "FillRectangle 96 46 10 8",
                               "Render E 0 0", "RenderLate E"}));
}

TEST_F(SceneRender, ViewsDrawByPriorityAndThenIndex) {
    // View 0 is already active, and deactivating view 5, which was not active, leaves the count at
    // 3. Priority -1 puts view 1 first, and the equal priorities of views 0 and 2 go by index.
    Scene::SetViewActive(2, true);
    Scene::SetViewActive(1, true);
    Scene::SetViewPriority(1, -1);
    Scene::SetViewActive(5, false);
    EXPECT_EQ(Scene::ViewsActive, 3);
    EXPECT_EQ((Lines{std::to_string(Scene::ViewRenderList[0]), std::to_string(Scene::ViewRenderList[1]),
                     std::to_string(Scene::ViewRenderList[2])}),
              (Lines{"1", "0", "2"}));
    Scene::Render();
    Lines targets;
    for (const std::string& line : Passes()) {
        if (line.rfind("SetRenderTarget", 0) == 0 && line != "SetRenderTarget 0")
            targets.push_back(line);
    }
    EXPECT_EQ(targets, (Lines{Target(1), Target(0), Target(2)}));

    // Several views go to their output rectangles.
    Scene::Views[2].OutputX = 160;
    Scene::Views[2].OutputWidth = 160;
    Scene::Views[2].OutputHeight = 120;
    Scene::Render();
    Lines passes = Passes();
    EXPECT_EQ(passes.back(),
              "DrawTexture " + std::to_string(Scene::Views[2].DrawTarget->ID) + " 0 0 320 240 160 0 160 120");

    for (int view = 0; view < MAX_SCENE_VIEWS; view++)
        Scene::SetViewActive(view, false);
    EXPECT_EQ(Scene::ViewsActive, 0);
    EXPECT_FALSE(Scene::CheckPosOnScreen(0, 0, 10, 10));
    Scene::SetViewActive(0, true);
    EXPECT_TRUE(Scene::CheckPosOnScreen(-10, -10, 10, 10));
    EXPECT_FALSE(Scene::CheckPosOnScreen(320, 0, 10, 10));
}

TEST_F(SceneRender, OneViewIsLetterboxedAndAHiddenOneDrawsOnlyIntoItsTarget) {
    // A 424 by 240 view in an 848 by 600 window scales by 2 to 848 by 480. The leftover 120 rows
    // split into 60 above and 60 below.
    Application::WindowWidth = 848;
    Application::WindowHeight = 600;
    View& view = Scene::Views[0];
    view.Width = 424;
    view.Height = 240;
    Scene::Render();
    Lines passes = Passes();
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[0], "CreateTexture 424x240");
    EXPECT_EQ(passes[3], "DrawTexture " + std::to_string(view.DrawTarget->ID) + " 0 0 424 240 0 60 848 480");

    // A hidden view still binds and unbinds its target but records no DrawTexture.
    view.Visible = false;
    Scene::Render();
    EXPECT_EQ(Passes(), (Lines{Target(0), "SetRenderTarget 0"}));
}

// A hidden view is drawn into its target all the same, the target made
// when the view is first drawn; it is only kept off the window.
TEST_F(SceneRender, AHiddenViewMakesItsTargetAndDrawsIntoIt) {
    Drawn entity("E");
    Scene::PriorityLists[0].Add(&entity);
    AddLayer(0, 0.5f);
    View& view = Scene::Views[0];
    // With the target disposed and set to null, rendering must create a 320 by 240 target before
    // binding it, even though the view is hidden.
    Graphics::DisposeTexture(view.DrawTarget);
    view.DrawTarget = nullptr;
    view.Visible = false;
    Scene::Render();
    ASSERT_NE(view.DrawTarget, nullptr);
    EXPECT_EQ(Passes(), (Lines{"CreateTexture 320x240", Target(0), "RenderEarly E", "Render E 0 0",
                               "SetBlendColor 1 1 1 0.5", "RenderLate E", "SetRenderTarget 0"}));
}

// The target is compared in whole pixels, and the stencil follows a
// re-created target.
TEST_F(SceneRender, DrawTargetsAreRemadeOnlyWhenTheirSizeChanges) {
    View& view = Scene::Views[0];
    // The half pixel of height is dropped, so the stencil is 320 * 240 and the existing target
    // matches, and neither render creates a texture.
    view.Height = 240.5f;
    view.SetStencilEnabled(true);
    EXPECT_EQ(view.StencilBufferSize, 320u * 240u);
    Scene::RenderView(0, true);
    Scene::RenderView(0, true);
    Lines passes = Passes();
    EXPECT_EQ(std::count_if(passes.begin(), passes.end(),
                            [](const std::string& line) { return line.rfind("CreateTexture", 0) == 0; }),
              0);
    EXPECT_FALSE(Scene::PERF_ViewRender[0].RecreatedDrawTarget);

    // A new size recreates the target, marks the recreation in the timing record, and resizes the
    // stencil to 400 * 300.
    view.Width = 400;
    view.Height = 300;
    Scene::RenderView(0, true);
    EXPECT_EQ(Passes()[0], "CreateTexture 400x300");
    EXPECT_TRUE(Scene::PERF_ViewRender[0].RecreatedDrawTarget);
    EXPECT_EQ(view.StencilBufferSize, 400u * 300u);

    // A software view's target is as wide as its row stride.
    view.Software = true;
    view.SetSize(300, 300);
    Scene::RenderView(0, false);
    EXPECT_EQ(Passes()[0], "CreateTexture 512x300");
    EXPECT_EQ(Graphics::GfxFunctions, &Graphics::Internal);
}

// Scene start makes no target: a view makes its own when first drawn, or
// when its texture is first asked for, keeping the filtering the game chose.
TEST_F(SceneRender, DrawTargetsAreMadeWhenFirstNeeded) {
    // Every view's target is dropped first, so this render is the first to create one. A first
    // creation is not counted as a recreation, and the interpolation setting survives it.
    for (View& view : Scene::Views) {
        Graphics::DisposeTexture(view.DrawTarget);
        view.DrawTarget = nullptr;
    }
    Graphics::SetTextureInterpolation(true);
    Scene::RenderView(0, true);
    Lines passes = Passes();
    EXPECT_EQ(passes[0], "CreateTexture 320x240");
    EXPECT_FALSE(Scene::PERF_ViewRender[0].RecreatedDrawTarget);
    EXPECT_TRUE(Graphics::TextureInterpolate);
    EXPECT_EQ(Scene::Views[1].DrawTarget, nullptr);

    // Asking view 1's texture creates its target at the view's width. A second call returns the
    // same texture.
    ViewTexture texture(1);
    Texture* target = texture.GetTexture();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, Scene::Views[1].DrawTarget);
    EXPECT_EQ(target->Width, 320u);
    EXPECT_EQ(texture.GetTexture(), target);
    Graphics::SetTextureInterpolation(false);
}

// A size past the int range, or NaN, converts as the natives convert
// decimals (to -2^31): no area either.
TEST_F(SceneRender, AViewWithoutAreaDrawsNothing) {
    Drawn entity("E");
    Scene::PriorityLists[0].Add(&entity);
    // A width or height of 0.5 truncates to 0, and -16, NaN and 3e9 give no area either. Each case
    // records nothing at all, not even a target binding.
    for (float size : {0.0f, 0.5f, -16.0f, NAN, 3e9f}) {
        Scene::Views[0].Width = size;
        Scene::Render();
        EXPECT_EQ(Passes(), Lines{}) << size;
        Scene::Views[0].Width = 320;
        Scene::Views[0].Height = size;
        Scene::Render();
        EXPECT_EQ(Passes(), Lines{}) << size;
        Scene::Views[0].Height = 240;
    }
}

TEST_F(SceneRender, LayersPastTheTimingSlotsStillDraw) {
    // All 40 layers must record their opacity, so the count is 40.
    for (int i = 0; i < 40; i++)
        AddLayer(0, 0.5f);
    Scene::RenderView(0, true);
    Lines passes = Passes();
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "SetBlendColor 1 1 1 0.5"), 40);
}

// A Render event may take entities out of the group being walked and add
// others, enough to move the group's storage.
TEST_F(SceneRender, ARenderEventMayChangeTheGroupItIsDrawnIn) {
    // The entities are static so the captureless lambda can refer to them. The 100 added entities
    // have empty names, which is why their lines read "Render  0 0" with two spaces.
    static Drawn first("First"), second("Second"), third("Third");
    static std::vector<Drawn> added(100);
    // During first's Render event, second is removed, 100 entities are added to the group being
    // walked, and the lists are reset to one per layer. Second is expected to draw 0 times even
    // though it was in list 1, third exactly once, and each added entity once.
    first.OnRender = [](Drawn*) {
        Scene::PriorityLists[0].Remove(&second);
        for (Drawn& extra : added)
            Scene::PriorityLists[0].Add(&extra);
        Scene::SetPriorityPerLayer(1);
    };
    Scene::PriorityLists[0].Add(&first);
    Scene::PriorityLists[0].Add(&second);
    Scene::PriorityLists[0].Add(&third);
    Scene::PriorityLists[1].Add(&second);
    Scene::RenderView(0, false);
    Lines passes = Passes();
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "Render Second 0 0"), 0);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "Render Third 0 0"), 1);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "Render  0 0"), 100);
}

}  // namespace
