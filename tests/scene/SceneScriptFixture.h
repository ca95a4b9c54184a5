// A scene driven from a test as the engine drives it, with entity classes
// compiled from script source by qslc: the test places entities as a scene
// reader would, then runs restarts, frames and renders, and reads back the
// lines the scripts printed. Graphics goes to the recording renderer.
#ifndef QUERN_TESTS_SCENE_SCRIPT_FIXTURE_H
#define QUERN_TESTS_SCENE_SCRIPT_FIXTURE_H

#include <string>
#include <utility>
#include <vector>

#include "scene/ScriptEntity.h"
#include "script/support/ScriptFixture.h"

// Graphics to the recording renderer, a game window of width x height, and
// every view of that size (with a draw target each when asked), view 0 the
// only active one.
void UseRecordedViews(int width, int height, bool drawTargets);

class SceneScriptTest : public ScriptTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles the classes (name, source) into Resources/Objects and opens
    // the class map.
    void Build(const std::vector<std::pair<std::string, std::string>>& classes);
    // An entity of the class at (x, y) with SlotID slot, in the static list
    // as a scene reader places it, or in the dynamic list and started at
    // once as the instance-creating native does.
    ScriptEntity* Place(const char* className, float x, float y, int slot, bool dynamic = false);
    // What the scripts printed since the last call: the text after '@' of
    // every printed line that has one.
    std::vector<std::string> Events();
    // The same for log text the test already read.
    static std::vector<std::string> EventsIn(const std::string& log);
    // A script global as an integer, -1 when it is none.
    int Global(const char* name);

    bool disposed = false;
};

#endif
