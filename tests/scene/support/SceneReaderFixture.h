// A scene ready for a scene-file reader, as the scene loader leaves it
// before the reader runs: the script runtime with compiled classes, the game
// data (a Resources folder, or a data pack), textures through the recording
// renderer, the class maps, and no layers, tilesets or tiles.
#ifndef QUERN_TESTS_SCENE_READER_FIXTURE_H
#define QUERN_TESTS_SCENE_READER_FIXTURE_H

#include <string>
#include <utility>
#include <vector>

#include "script/support/ScriptFixture.h"

class ScriptEntity;
struct VMValue;

class SceneReaderTest : public ScriptTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles the classes (name, source) into Resources.
    void CompileClasses(const std::vector<std::pair<std::string, std::string>>& classes);
    // Opens the game data, the class map and the scene's class maps.
    void OpenData();
    // Moves every file under Resources into Data.quern (keys relative to
    // Resources) and removes the folder; call before OpenData.
    void PackResources();
    // Undoes what a reader made: layers, tilesets and their sprites, tile
    // entries, the scene's properties, the tile size.
    static void ClearScene();

    // The static entities in list order.
    static std::vector<ScriptEntity*> StaticEntities();
    // The entity's property, or null.
    static VMValue Property(ScriptEntity* entity, const char* name);
};

// A script value as text: 5, 1.5, "text", [1.5, 2] and so on.
std::string ValueText(VMValue value);

#endif
