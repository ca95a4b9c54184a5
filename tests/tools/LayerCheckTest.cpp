// The include check of scripts/check-layers.py: the engine's sources pass
// it, and it names each include against the layers in a planted tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The script is run in place from the source tree.
const std::string Script = std::string(QUERN_SOURCE_DIR) + "/scripts/check-layers.py";

ProgramRun RunCheck(const std::string& srcDir, const TempDir& folder) {
    return RunProgram("/usr/bin/python3", {Script, srcDir}, folder);
}

void WriteSource(const TempDir& folder, const std::string& path, const std::string& content) {
    // Files land under src in the temporary folder, so reported paths begin with src/, and parent
    // folders are created first.
    fs::path file = fs::path(folder.File("src")) / path;
    fs::create_directories(file.parent_path());
    WriteWholeFile(file.string(), content);
}

}  // namespace

TEST(LayerCheck, EngineSourcesFollowTheLayers) {
    TempDir folder(false);
    ProgramRun run = RunCheck(std::string(QUERN_SOURCE_DIR) + "/src", folder);
    EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(LayerCheck, CheckNamesEachOffendingInclude) {
    TempDir folder(false);
    // Every header a planted source includes is created first, each holding only a newline.
    for (const char* header : {"Prelude.h", "platform/Platform.h", "core/Log.h", "render/Graphics.h",
                               "render/gl/GLRenderer.h", "render/software/SoftwareRenderer.h",
                               "media/Image.h", "scene/Scene.h", "app/Application.h"})
        WriteSource(folder, header, "\n");
    // Downward, sideways, the prelude, a system header, allowed edges.
    WriteSource(folder, "render/ImageTexture.cpp",
                "#include \"Prelude.h\"\n#include <cstdio>\n#include \"render/Graphics.h\"\n"
                "#include \"media/Image.h\"\n#include \"core/Log.h\"\n");
    WriteSource(folder, "render/Graphics.cpp", "#include \"render/gl/GLRenderer.h\"\n");
    WriteSource(folder, "stdlib/SpriteNatives.cpp", "#include \"render/software/SoftwareRenderer.h\"\n");
    // Only allowed includes exist at this point, so the check must pass.
    ProgramRun clean = RunCheck(folder.File("src"), folder);
    EXPECT_EQ(clean.Status, 0) << clean.Output;

    WriteSource(folder, "core/Bad.cpp", "#include \"core/Log.h\"\n#include \"app/Application.h\"\n");
    WriteSource(folder, "render/Draw.h", "#include \"scene/Scene.h\"\n");
    WriteSource(folder, "media/Model.cpp", "\n\n  #  include \"render/software/SoftwareRenderer.h\"\n");
    WriteSource(folder, "render/gl/GLBad.cpp", "#include \"render/software/SoftwareRenderer.h\"\n");
    ProgramRun bad = RunCheck(folder.File("src"), folder);
    EXPECT_EQ(bad.Status, 1);
    // Reports come in path order, not in the order the files were written, and end with the count
    // of offending includes.
    EXPECT_EQ(bad.Output,
              "src/core/Bad.cpp:2: includes app/Application.h: app is above core\n"
              "src/media/Model.cpp:3: includes render/software/SoftwareRenderer.h: render/software is private "
              "to its renderer\n"
              "src/render/Draw.h:1: includes scene/Scene.h: scene is above render\n"
              "src/render/gl/GLBad.cpp:1: includes render/software/SoftwareRenderer.h: render/software is "
              "private to its renderer\n"
              "4 include(s) against the layers (see scripts/check-layers.py)\n");
}
