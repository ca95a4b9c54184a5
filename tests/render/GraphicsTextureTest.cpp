// Textures past the largest one the renderer holds, on every path that
// makes one, with each renderer a game can run on: OpenGL and SDL's 2D
// renderer on Mesa's llvmpipe (which corrupted its own stack when handed a
// picture of 1 x 33,554,432 pixels), SDL's software renderer (which names
// no maximum) and textures forced into memory. Pictures are Pillow's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/text/INI.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/View.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "support/GLTestWindow.h"
#include "support/LogFixture.h"
#include "support/PythonTool.h"
#include "support/TempDir.h"

namespace {

struct RendererCase {
    const char* Name;
    // The renderer setting, and SDL's render driver where one is named.
    const char* Renderer;
    const char* SDLDriver;
    bool ForceSoftwareTextures;
    // Whether pictures, and the other textures (render targets), are held
    // by a renderer with a maximum.
    bool PicturesBounded;
    bool OthersBounded;
};

const RendererCase Renderers[] = {
    {"opengl", "opengl", nullptr, false, true, true},
    {"sdl2", "sdl2", nullptr, false, true, true},
    {"sdl2software", "sdl2", "software", false, false, false},
    // Pictures then stay in memory, drawn by no driver; targets do not.
    {"memorytextures", "opengl", nullptr, true, false, true},
};

void PrintTo(const RendererCase& renderer, std::ostream* out) {
    *out << renderer.Name;
}

class GraphicsTextureTest : public GLTestWindow, public testing::WithParamInterface<RendererCase> {
protected:
    TempDir dir;

    const char* RendererName() const override { return GetParam().Renderer; }

    void SetUp() override {
        if (GetParam().SDLDriver)
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, GetParam().SDLDriver);
        GLTestWindow::SetUp();
        std::filesystem::create_directories("Resources");
        ResetLog();
        ResourceManager::Init(nullptr);
        Application::Settings = INI::New("config.ini");
        Application::Settings->SetString("display", "forceSoftwareTextures",
                                         GetParam().ForceSoftwareTextures ? "true" : "false");
    }
    void TearDown() override {
        Scene::DisposeInScope(0xFFFFFFFFu);
        Scene::UnloadTilesets();
        Application::Settings->Dispose();
        Application::Settings = nullptr;
        ResourceManager::Dispose();
        Log::Close();
        GLTestWindow::TearDown();
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    }
    // A picture one pixel wide or high and `length` pixels the other way,
    // by Pillow: ImageMagick's policy refuses sides past 16K.
    void MakePicture(const std::string& name, bool tall, int length) {
        std::string size = tall ? "(1, " + std::to_string(length) + ")" : "(" + std::to_string(length) + ", 1)";
        RunPython("from PIL import Image\nImage.new('RGBA', " + size + ", (255, 0, 0, 255)).save('Resources/" +
                  name + "')\n");
    }
    static std::string Limit() {
        return std::to_string(Graphics::MaxTextureWidth) + " x " + std::to_string(Graphics::MaxTextureHeight);
    }
};

// What each path made of a picture or size: whether it made a texture, and
// what it logged meanwhile.
struct Made {
    bool Texture;
    std::string Log;
};

Made Try(const std::function<bool()>& make) {
    OutputCapture output;
    bool made = make();
    return {made, output.Take()};
}

bool LoadImage(const char* name) {
    return Scene::LoadImageResource(name, SCOPE_SCENE) >= 0;
}

bool LoadSheet(const char* name) {
    ISprite sprite;
    return sprite.AddSpriteSheet(name) != nullptr;
}

bool LoadTileset(const char* name) {
    Scene::TileWidth = Scene::TileHeight = 1;
    return Scene::AddTileset(name);
}

bool MakeViewTarget(uint32_t width, uint32_t height) {
    View& view = Scene::Views[0];
    view.UseDrawTarget = true;
    view.SetSize((float)width, (float)height);
    view.PrepareDrawTarget();
    bool made = view.DrawTarget != nullptr;
    Graphics::DisposeTexture(view.DrawTarget);
    view.DrawTarget = nullptr;
    return made;
}

bool MakeTexture(uint32_t width, uint32_t height) {
    Texture* texture = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, width, height);
    Graphics::DisposeTexture(texture);
    return texture != nullptr;
}

TEST_P(GraphicsTextureTest, NoPathMakesATextureLargerThanTheRenderersMaximum) {
    const RendererCase& renderer = GetParam();
    // SDL's software renderer reports 0: no maximum.
    EXPECT_EQ(Graphics::MaxTextureWidth > 0, renderer.PicturesBounded || renderer.ForceSoftwareTextures);
    int max = Graphics::MaxTextureWidth > 0 ? Graphics::MaxTextureWidth : 16384;
    MakePicture("Tall.png", true, max + 1);
    MakePicture("Wide.png", false, max + 1);
    MakePicture("Fits.png", true, max);
    std::string over = std::to_string(max + 1);

    struct Case {
        const char* path;
        std::function<bool()> make;
        bool bounded;
        // Logged when the texture is refused.
        std::string message;
    } cases[] = {
        {"image resource", [] { return LoadImage("Tall.png"); }, renderer.PicturesBounded,
         "Image file \"Tall.png\" of size 1 x " + over + " is larger than maximum size of " + Limit() + "!"},
        {"sprite sheet", [] { return LoadSheet("Wide.png"); }, renderer.PicturesBounded,
         "Image file \"Wide.png\" of size " + over + " x 1 is larger than maximum size of " + Limit() + "!"},
        {"tileset", [] { return LoadTileset("Tall.png"); }, renderer.PicturesBounded,
         "Image file \"Tall.png\" of size 1 x " + over + " is larger than maximum size of " + Limit() + "!"},
        {"view target", [&] { return MakeViewTarget((uint32_t)max + 1, 8); }, renderer.OthersBounded,
         "Texture of size " + over + " x 8 is larger than maximum size of " + Limit() + "!"},
        {"texture", [&] { return MakeTexture(1, (uint32_t)max + 1); }, renderer.OthersBounded,
         "Texture of size 1 x " + over + " is larger than maximum size of " + Limit() + "!"},
        {"image at the maximum", [] { return LoadImage("Fits.png"); }, false, ""},
        {"target at the maximum", [&] { return MakeViewTarget((uint32_t)max, 8); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Made made = Try(c.make);
        EXPECT_EQ(made.Texture, !c.bounded) << made.Log;
        if (c.bounded)
            EXPECT_NE(made.Log.find("    ERROR: " + c.message + "\n"), std::string::npos) << made.Log;
        else
            EXPECT_EQ(made.Log.find("maximum size"), std::string::npos) << made.Log;
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, GraphicsTextureTest, testing::ValuesIn(Renderers),
                         [](const testing::TestParamInfo<RendererCase>& renderer) {
                             return std::string(renderer.param.Name);
                         });

}  // namespace
