// The engine started with "renderer" "sdl2" in its settings, as a game
// developer starts it: on a machine with a renderer it runs on SDL's 2D
// renderer; without one (SDL's dummy video driver) it says so and ends.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "support/EngineProcess.h"
#include "support/TempDir.h"

namespace {

TempDir* GameWithSDL2Renderer() {
    TempDir* dir = new TempDir(false);
    WriteWholeFile(dir->File("config.ini"), "[dev]\nrenderer=sdl2\n");
    return dir;
}

TEST(SDL2RendererProcess, RunsOnSDLsRendererWhereOneExists) {
    std::unique_ptr<TempDir> dir(GameWithSDL2Renderer());
    EngineProcess engine(dir->Path());
    ASSERT_TRUE(engine.WaitForText("stdout.txt", "Current Platform")) << engine.Stdout();
    engine.Signal(SIGTERM);
    EXPECT_EQ(engine.Wait(), 0);
    std::string out = engine.Stdout();
    EXPECT_NE(out.find("Renderer: SDL2"), std::string::npos) << out;
    EXPECT_EQ(out.find("OpenGL"), std::string::npos) << out;
}

TEST(SDL2RendererProcess, WithoutAnAcceleratedRendererTheEngineSaysSoAndEnds) {
    std::unique_ptr<TempDir> dir(GameWithSDL2Renderer());
    EngineProcess engine(dir->Path(), {}, false, {{"SDL_VIDEODRIVER", "dummy"}});
    int status = engine.Wait();
    EXPECT_NE(status, 0);
    EXPECT_GT(status, -1000) << "ended by a signal";
    std::string out = engine.Stdout();
    EXPECT_NE(out.find("Could not create SDL2 renderer"), std::string::npos) << out;
}

}  // namespace
