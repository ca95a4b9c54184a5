// The collector under compiled scripts: Update runs once per frame with the
// engine's between-frame collection request, as the engine runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/MemoryStream.h"
#include "core/Memory.h"
#include "script/Compiler.h"
#include "script/GarbageCollector.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptManager.h"
#include "script/support/ScriptFixture.h"

namespace {

class GarbageCollectorScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Compiler::Init();
        Compiler::ReportErrorsToConsole = true;
    }
    void TearDown() override {
        Compiler::Dispose();
        ScriptTest::TearDown();
    }

    void Load(const std::string& source) { LoadSource("gc.qsl", source); }

    // Runs one frame; the record bytes alive after its collection request.
    uint32_t Frame() {
        EXPECT_TRUE(ScriptManager::CallFunction("Update"));
        ScriptManager::ResetStack();
        ScriptManager::RequestGarbageCollection();
        return GarbageCollector::GarbageSize;
    }

    // What the script printed since the last call.
    std::vector<std::string> Printed() {
        std::vector<std::string> lines;
        std::istringstream log(NewLog());
        for (std::string line; std::getline(log, line);) {
            if (line.compare(0, 11, "     INFO: ") == 0 && line.find("Freed garbage") == std::string::npos)
                lines.push_back(line.substr(11));
        }
        return lines;
    }
};

// Every frame makes some 2 MiB of records in cycles (an array and a map that
// hold each other); the first frame also keeps a ring, a map that holds
// itself and a string shared three ways in a global.
const char* CyclesSource = R"(
var kept = null;
var frame = 0;
event Update() {
    frame++;
    repeat (20000, i) {
        var a = [null, "text " + i];
        var b = [a, {"back": a}];
        a[0] = b;
    }
    if (frame == 1) {
        var shared = "sha" + "red";
        var ring = [null, shared];
        var map = {"ring": ring, "name": shared, "self": null};
        ring[0] = map;
        map["self"] = map;
        kept = [ring, map, [shared, shared]];
    }
}
event Check() {
    var ring = kept[0];
    var map = kept[1];
    print ring[0] == map;
    print map["self"] == map;
    print map["ring"] == ring;
    print ring[1] + " " + map["name"] + " " + kept[2][1];
    print kept[2][0] == map["name"];
}
)";

TEST_F(GarbageCollectorScriptTest, CyclesAndSharedStructuresBuiltByScriptsSurviveOnlyWhileReachable) {
    Load(CyclesSource);
    NewLog();
    std::vector<uint32_t> alive;
    for (int i = 0; i < 12; i++)
        alive.push_back(Frame());
    std::string log = NewLog();
    // Collections ran and freed the frames' cycles.
    EXPECT_GE(Count(log, "Freed garbage from"), 6) << log.substr(0, 2000);
    EXPECT_NE(log.find("Freed 0 Module objects out of 1."), std::string::npos);

    // Flat: what is alive after any frame stays under what one frame makes
    // plus the threshold's step, and the last frames hold no more than the
    // first ones did.
    for (uint32_t size : alive)
        EXPECT_LT(size, 4u * 1024u * 1024u);
    EXPECT_LE(alive[11], alive[1] + 1024u * 1024u);

    // The kept structures are whole: the collector freed none of their parts.
    ScriptManager::CallFunction("Check");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"1", "1", "1", "\"shared shared shared\"", "1"}));

    // Dropped by the script, they go with the next collection.
    uint32_t before = GarbageCollector::GarbageSize;
    ScriptManager::Globals->Put("kept", NullVal());
    ScriptManager::ForceGarbageCollection();
    EXPECT_LT(GarbageCollector::GarbageSize, before);
    uint32_t bare = GarbageCollector::GarbageSize;
    ScriptManager::ForceGarbageCollection();
    EXPECT_EQ(GarbageCollector::GarbageSize, bare);
}

// A collection between frames keeps whatever a frame's locals reached only
// through globals, class fields, instance fields and module locals.
TEST_F(GarbageCollectorScriptTest, ObjectsHeldByScriptStateSurviveCollections) {
    Load(R"(
class Box {
    Box(value) { this.value = value; }
}
local var moduleHeld = null;
var frame = 0;
event Update() {
    frame++;
    if (frame == 1) {
        moduleHeld = ["module", {"deep": ["deeper"]}];
        Box.shared = new Box(["class field"]);
        globalBox = new Box(new Box("nested instance"));
    }
    repeat (30000) {
        var junk = ["junk", {}];
    }
}
var globalBox = null;
event Check() {
    print moduleHeld[1]["deep"][0];
    print Box.shared.value[0];
    print globalBox.value.value;
}
)");
    for (int i = 0; i < 8; i++)
        Frame();
    NewLog();
    ScriptManager::CallFunction("Check");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"\"deeper\"", "\"class field\"", "\"nested instance\""}));
}

// Frames whose garbage is a few large blocks: a big array's elements, a
// long string, a big map's tables. Their records alone would take many
// frames to pass the threshold; the blocks fill memory long before.
const char* LargeGarbageSource = R"(
event ArrayElements() {
    repeat (4, i) { var a = Array.Create(100000, i); }
}
var text = "0123456789abcdef";
event Strings() {
    if (String.Length(text) < 524288) {
        repeat (15) { text = text + text; }
    }
    repeat (8, i) { var t = text + i; }
}
event MapTables() {
    var m = {};
    repeat (9000, k) { m["k" + k] = k; }
}
)";

TEST_F(GarbageCollectorScriptTest, LargeBlocksOfGarbageBringACollectionAtTheFramesEnd) {
    ScriptManager::LinkStandardLibrary();
    Load(LargeGarbageSource);
    for (const char* event : {"ArrayElements", "Strings", "MapTables"}) {
        SCOPED_TRACE(event);
        ScriptManager::ForceGarbageCollection();
        NewLog();
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(ScriptManager::CallFunction(event));
            ScriptManager::ResetStack();
            ScriptManager::RequestGarbageCollection();
        }
        std::string log = NewLog();
        EXPECT_GE(Count(log, "Freed garbage from"), 1) << log.substr(0, 2000);
        // What the last collection left is the little the script holds.
        EXPECT_LT(ObjectAllocator::LargeBlockBytes, (size_t)4 << 20);
    }
}

}  // namespace
