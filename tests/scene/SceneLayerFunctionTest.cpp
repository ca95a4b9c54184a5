// A layer's custom render function set from a script: the next frame runs
// it with the layer's index in place of the layer's own drawing, and
// setting null gives the layer back to the renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Graphics.h"
#include "scene/Scene.h"
#include "scene/SceneScriptFixture.h"
#include "script/StandardLibrary.h"

namespace {

typedef std::vector<std::string> Lines;

const char* const PainterSource =
    "event PaintLayer(layer) { print \"@paint \" + layer; }\n"
    "class Painter {\n"
    "    Create() { print \"@create\"; Scene.SetLayerCustomRenderFunction(1, PaintLayer); }\n"
    "    Update() { Scene.SetLayerCustomRenderFunction(1, null); }\n"
    "}\n";

class SceneLayerFunction : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        UseRecordedViews(320, 240, true);
        StandardLibrary::Link();
    }
    void TearDown() override {
        for (SceneLayer& layer : Scene::Layers)
            layer.Dispose();
        Scene::Layers.clear();
        Scene::Tilesets.clear();
        for (View& view : Scene::Views) {
            if (view.DrawTarget)
                Graphics::DisposeTexture(view.DrawTarget);
            view.DrawTarget = nullptr;
            delete view.ProjectionMatrix;
            delete view.BaseProjectionMatrix;
            view.ProjectionMatrix = view.BaseProjectionMatrix = nullptr;
        }
        SceneScriptTest::TearDown();
    }
};

TEST_F(SceneLayerFunction, ACustomRenderFunctionDrawsTheLayerFromTheNextFrame) {
    Build({{"Painter", PainterSource}});
    Scene::SetPriorityPerLayer(2);
    Scene::Tilesets.push_back(Tileset());
    Scene::BaseTilesetCount = 1;
    Scene::Layers.push_back(SceneLayer(4, 4));
    Scene::Layers.push_back(SceneLayer(4, 4));
    Place("Painter", 0, 0, 0);
    Scene::Render();
    Scene::Restart();
    EXPECT_EQ(Events(), Lines{"create"});
    EXPECT_TRUE(Scene::Layers[1].HasCustomRenderFunction);
    Scene::Render();
    EXPECT_EQ(Events(), Lines{"paint 1"});
    Scene::Update();
    Scene::Render();
    EXPECT_EQ(Events(), Lines{});
}

// A method of the entity as a layer's functions: both renderers call it
// with its instance and the layer's index, and the software renderer's
// tile layers also call a scan-line method before drawing their rows.
const char* const MethodsSource =
    "class Painter {\n"
    "    Create() {\n"
    "        this.name = \"painter\";\n"
    "        Scene.SetLayerDrawBehavior(0, DrawBehavior_CustomTileScanLines);\n"
    "        Scene.SetLayerCustomScanlineFunction(0, this.Lines.bind(this));\n"
    "        Scene.SetLayerCustomRenderFunction(1, this.Paint.bind(this));\n"
    "    }\n"
    "    Lines(layer) { print \"@lines \" + layer + \" \" + this.name; }\n"
    "    Paint() { print \"@paint \" + this.name; }\n"
    "}\n";

TEST_F(SceneLayerFunction, MethodsDrawTheLayerOnEitherRenderer) {
    Build({{"Painter", MethodsSource}});
    Scene::SetPriorityPerLayer(2);
    Scene::Tilesets.push_back(Tileset());
    Scene::BaseTilesetCount = 1;
    Scene::Layers.push_back(SceneLayer(4, 4));
    Scene::Layers.push_back(SceneLayer(4, 4));
    Place("Painter", 0, 0, 0);
    Scene::Restart();
    Events();
    Scene::Render();
    EXPECT_EQ(Events(), Lines{"paint painter"});
    Scene::Views[0].Software = true;
    Scene::Render();
    EXPECT_EQ(Events(), (Lines{"lines 0 painter", "paint painter"}));
}

}  // namespace
