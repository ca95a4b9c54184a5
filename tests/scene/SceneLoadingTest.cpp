// Scene loads and restarts: which entities survive by persistence scope,
// the end-of-frame step that carries out requests, the start of the run,
// the tile count and run-time tilesets that a restart trims, and the
// disposal that ends the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "core/Host.h"
#include "core/hash/HashMap.h"
#include "core/io/MemoryStream.h"
#include "core/text/XMLParser.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/TileConfig.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"
#include "scene/SceneScriptFixture.h"
#include "script/ScriptManager.h"
#include "script/StandardLibrary.h"
#include "support/EngineProcess.h"
#include "support/ImageMagick.h"
#include "support/PythonTool.h"
#include "support/TileShapes.h"

namespace {

typedef std::vector<std::string> Lines;

const char* const KeeperSource =
    "class Keeper {\n"
    "    Create() { print \"@create \" + this.SlotID; }\n"
    "    OnSceneLoad() { print \"@sceneload \" + this.SlotID; }\n"
    "    OnSceneRestart() { print \"@scenerestart \" + this.SlotID; }\n"
    "    Dispose() { print \"@dispose \" + this.SlotID; }\n"
    "}\n";

// Sees what is still loaded when the scene takes it out, and may ask for
// another scene meanwhile.
class Probe : public Entity {
public:
    bool SawImage = false;
    const char* Request = nullptr;
    void Remove() override {
        SawImage = !Scene::ImageList.empty() && Scene::ImageList[0] != nullptr;
        if (Request)
            strcpy(Scene::NextScene, Request);
        Active = 0;
        Removed = true;
    }
};

class SceneLoading : public SceneScriptTest {
protected:
    Probe* AddProbe() {
        ObjectList* list = new ObjectList("Probe");
        Scene::InitObjectListsAndRegistries();
        Scene::ObjectLists->Put("Probe", list);
        Probe* probe = new Probe();
        probe->List = list;
        Scene::AddStatic(list, probe);
        probes.push_back(probe);
        return probe;
    }
    void TearDown() override {
        SceneScriptTest::TearDown();
        for (Probe* probe : probes)
            delete probe;
    }
    int Count(const char* text) { return ScriptTest::Count(LogFileText(), text); }
    // What loading the scene file adds to the log.
    std::string LoadLogged(const char* file) {
        std::string before = LogFileText();
        Scene::LoadScene(file);
        return LogFileText().substr(before.size());
    }

    std::vector<Probe*> probes;
};

TEST_F(SceneLoading, ALoadKeepsEntitiesByPersistenceScope) {
    Build({{"Keeper", KeeperSource}});
    Scene::InitPriorityLists();
    Place("Keeper", 0, 0, 0);
    Place("Keeper", 0, 0, 1)->Persistence = Persistence_SCENE;
    Place("Keeper", 0, 0, 2, true)->Persistence = Persistence_GAME;
    Place("Keeper", 0, 0, 3, true)->Persistence = Persistence_SCENE;
    Events();

    Scene::LoadScene("Scenes/Gone.tmx");
    EXPECT_EQ(Events(), Lines{"dispose 0"});
    EXPECT_EQ(Count("Starting scene \"Scenes/Gone.tmx\"..."), 1);
    EXPECT_EQ(Count("Couldn't open file 'Scenes/Gone.tmx'!"), 1);
    EXPECT_STREQ(Scene::CurrentScene, "Scenes/Gone.tmx");
    EXPECT_EQ(Scene::StaticObjectCount, 1);
    EXPECT_EQ(Scene::DynamicObjectCount, 2);
    EXPECT_EQ(Scene::ObjectLists->Get("Keeper")->Count(), 3);
    EXPECT_EQ(Scene::PriorityLists, nullptr);
    EXPECT_FALSE(Scene::Loaded);

    Scene::NoPersistency = true;
    EXPECT_EQ(Scene::GetPersistenceScopeForObjectDeletion(), 1);
    strcpy(Scene::NextScene, "Scenes/Next.tmx");
    Scene::AfterScene();
    EXPECT_EQ(Events(), (Lines{"dispose 1", "dispose 3", "sceneload 2"}));
    EXPECT_EQ(Scene::GetPersistenceScopeForObjectDeletion(), 0);
    EXPECT_EQ(Scene::ObjectCount, 1);
    EXPECT_TRUE(Scene::Loaded);
    EXPECT_EQ(Scene::NextScene[0], '\0');
}

TEST_F(SceneLoading, AFrameThatAsksForALoadAndARestartGetsOneOfEach) {
    Build({{"Keeper", KeeperSource}});
    Place("Keeper", 0, 0, 7, true)->Persistence = Persistence_GAME;
    Events();
    strcpy(Scene::NextScene, "Scenes/A.tmx");
    Scene::DoRestart = true;
    Scene::AfterScene();
    EXPECT_EQ(Count("Starting scene"), 1);
    EXPECT_EQ(Events(), Lines{"sceneload 7"});
    EXPECT_FALSE(Scene::DoRestart);
    EXPECT_TRUE(Application::FirstFrame);

    // With nothing asked, nothing happens.
    Scene::AfterScene();
    EXPECT_EQ(Count("Starting scene"), 1);
    EXPECT_EQ(Events(), Lines{});
}

// A request made while a scene loads is the next one: it neither changes
// the path being read nor gets lost.
TEST_F(SceneLoading, ASceneAskedForDuringALoadLoadsNext) {
    Build({{"Keeper", KeeperSource}});
    AddProbe()->Request = "Scenes/Second.tmx";
    strcpy(Scene::NextScene, "Scenes/First.tmx");
    Scene::AfterScene();
    EXPECT_STREQ(Scene::CurrentScene, "Scenes/First.tmx");
    EXPECT_STREQ(Scene::NextScene, "Scenes/Second.tmx");
    Scene::AfterScene();
    EXPECT_STREQ(Scene::CurrentScene, "Scenes/Second.tmx");
    EXPECT_EQ(Scene::NextScene[0], '\0');
}

// The entities' Remove events ("Dispose" in scripts) run while the scene's
// resources are still loaded; the resources go after.
TEST_F(SceneLoading, ResourcesAreFreedAfterTheEntitiesLeave) {
    Build({{"Keeper", KeeperSource}});
    std::filesystem::create_directories("Resources/Images");
    Magick("-size 4x4 xc:red Resources/Images/Red.png");
    ASSERT_EQ(Scene::LoadImageResource("Images/Red.png", SCOPE_SCENE), 0);
    Probe* probe = AddProbe();
    Scene::LoadScene("Scenes/Next.tmx");
    EXPECT_TRUE(probe->SawImage);
    EXPECT_EQ(Scene::ImageList[0], nullptr);
}

// A script thread still running when the scene is disposed has ended before
// anything it may use goes: the entities, whose Dispose events see that it
// no longer writes, and the rest after them.
TEST_F(SceneLoading, DisposalStopsScriptThreadsBeforeTheEntitiesGo) {
    StandardLibrary::Link();
    Build({{"Worker", "var alive = 0;\n"
                      "event Spin() { while (true) { alive = 1; } }\n"
                      "class Worker {\n"
                      "    Create() { Thread.RunEvent(Spin); }\n"
                      "    Dispose() { alive = 0; Thread.Sleep(200); print \"@alive \" + alive; }\n"
                      "}\n"}});
    ASSERT_NE(Place("Worker", 0, 0, -1, true), nullptr);
    Scene::Dispose();
    disposed = true;
    EXPECT_EQ(Events(), Lines{"alive 0"});
}

// An entity whose "Dispose" makes its heir: a load, a restart and the end
// of the game each take out only the entities that were there when their
// walk of a list began. The heirs made meanwhile stay for the next one; at
// the end of the game they go without events of their own, and are freed
// with the rest (the leak checker of the sanitizer build sees to that).
TEST_F(SceneLoading, ADisposeThatMakesAnEntityDoesNotKeepATeardownGoing) {
    StandardLibrary::Link();
    Build({{"Heir", "class Heir {\n"
                    "    Dispose() {\n"
                    "        print \"@dispose \" + this.SlotID;\n"
                    "        if (this.SlotID < 40) { Instance.Create(\"Heir\", 0, 0).SlotID = this.SlotID + 1; }\n"
                    "    }\n"
                    "}\n"}});
    Place("Heir", 0, 0, 0);
    Place("Heir", 0, 0, 10, true);
    Events();

    // Heir 1 joins the dynamic list before that list's walk begins.
    Scene::LoadScene("Scenes/Next.tmx");
    EXPECT_EQ(Events(), (Lines{"dispose 0", "dispose 10", "dispose 1"}));
    EXPECT_EQ(Scene::StaticObjectCount, 0);
    EXPECT_EQ(Scene::DynamicObjectCount, 2);
    Scene::Restart();
    EXPECT_EQ(Events(), (Lines{"dispose 11", "dispose 2"}));
    EXPECT_EQ(Scene::DynamicObjectCount, 2);
    Scene::Dispose();
    disposed = true;
    EXPECT_EQ(Events(), (Lines{"dispose 12", "dispose 3"}));
}

TEST_F(SceneLoading, TheFirstLoadMakesTheGlobalEntityAndSendsGameStartOnce) {
    Build({{"Static",
            "class Static {\n"
            "    GameStart() { print \"@gamestart\"; }\n"
            "    OnSceneLoad() { print \"@static sceneload\"; }\n"
            "}\n"}});
    Application::GameStart = true;
    Scene::LoadScene("Scenes/A.tmx");
    EXPECT_EQ(Events(), Lines{"gamestart"});
    EXPECT_FALSE(Application::GameStart);
    Entity* global = Scene::GetStaticObject();
    ASSERT_NE(global, nullptr);
    Scene::Restart();
    Scene::LoadScene("Scenes/B.tmx");
    Scene::Restart();
    // The global entity is in no list: it gets GameStart alone.
    EXPECT_EQ(Events(), Lines{});
    EXPECT_EQ(Scene::GetStaticObject(), global);
}

// After a file that does not open, the restart trims by the empty scene's
// counts, not by those of the scene before it.
TEST_F(SceneLoading, AFailedOpenRefreshesTheCountsTheRestartTrimsBy) {
    Build({{"Keeper", KeeperSource}});
    Scene::BaseTileCount = 1024;
    Scene::BaseTilesetCount = 1;
    Scene::LoadScene("Scenes/Missing.tmx");
    Scene::Restart();
    EXPECT_TRUE(Scene::TileSpriteInfos.empty());
    EXPECT_EQ(Scene::TileCount, 0);
    EXPECT_TRUE(Scene::TileCfg.empty());

    // A file that opens but no reader takes still gets empty collision
    // planes for the default tile count.
    std::filesystem::create_directories("Resources/Scenes");
    WriteWholeFile("Resources/Scenes/Odd.tmx", "<notamap/>");
    Scene::LoadScene("Scenes/Odd.tmx");
    EXPECT_EQ(Scene::TileCount, 1024);
    EXPECT_EQ(Scene::TileCfg.size(), 2u);
    Scene::Restart();
    EXPECT_EQ(Scene::TileCount, 1024);
}

// Every reader spawns through the scene's one limit on what a file may
// place, counted afresh for each load; what a file places past it, and
// objects of a class that does not exist, are warned of once each, naming
// the file.
TEST_F(SceneLoading, AFileMayPlaceOnlySoManyEntitiesWhicheverReaderReadsIt) {
    Build({{"Crate", "class Crate { }\n"}});
    std::filesystem::create_directories("Resources/Scenes/Green");
    WriteWholeFile("Resources/ObjectList.txt", "Crate\nNobody\n");
    WriteWholeFile("Resources/PropertyList.txt", "");
    std::string objects;
    for (const char* name : {"Crate", "Nobody", "Crate", "Crate", "Nobody", "Crate", "Crate"})
        objects += std::string("<object name=\"") + name + "\" x=\"1\" y=\"2\"/>";
    WriteWholeFile("Resources/Scenes/Crates.tmx",
                   "<map tilewidth=\"16\" tileheight=\"16\"><objectgroup>" + objects + "</objectgroup></map>");
    const std::string writers = "import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR "/tests/scene/support')\n";
    WriteWholeFile("Resources/Scenes/Crates.qcsn",
                   RunPython(writers + R"(import QuernSceneWriter as W
names = ['Crate', 'Nobody', 'Crate', 'Crate', 'Nobody', 'Crate', 'Crate']
sys.stdout.buffer.write(W.write({'layers': [], 'classes': [('Crate', []), ('Nobody', [])],
    'entities': [{'class': n, 'x': 1, 'y': 2, 'properties': []} for n in names]}))
)"));
    WriteWholeFile("Resources/Scenes/Green/Scene1.bin",
                   RunPython(writers + R"(import RSDKSceneWriter as W
sys.stdout.buffer.write(W.write({'layers': [], 'objects': [
    {'name': 'Crate', 'entities': [{'slot': s, 'x': 1, 'y': 2} for s in range(5)]},
    {'name': 'Nobody', 'entities': [{'slot': 10 + s, 'x': 1, 'y': 2} for s in range(2)]}]}))
)"));

    Scene::MaxFileEntities = 3;
    for (const char* file : {"Scenes/Crates.tmx", "Scenes/Crates.qcsn", "Scenes/Green/Scene1.bin"}) {
        SCOPED_TRACE(file);
        std::string log = LoadLogged(file);
        EXPECT_EQ(Scene::ObjectLists->Get("Crate")->Count(), 3);
        EXPECT_EQ(CountText(log, std::string("WARNING: Scene file \"") + file +
                                     "\" places 5 entities, more than the 3 a scene file may: 2 were not spawned!"),
                  1)
            << log;
        EXPECT_EQ(CountText(log, std::string("WARNING: Scene file \"") + file +
                                     "\" names the object class \"Nobody\", which does not exist!"),
                  1)
            << log;
    }
    Scene::MaxFileEntities = 65535;
}

// What is wrong in a file is said of that file, whichever reader finds it
// and however deep: the layer checks its own size, the stream its own
// compressed block, neither knowing the file. Maps are written as Tiled
// writes them, scenes by the tests' Python writers.
TEST_F(SceneLoading, WhatIsWrongInAFileIsSaidOfThatFile) {
    Build({{"Crate", "class Crate { }\n"}});
    for (const char* folder : {"Scenes/Green", "Scenes/Odd", "Scenes/Cut"})
        std::filesystem::create_directories(std::string("Resources/") + folder);
    WriteWholeFile("Resources/ObjectList.txt", "Crate\n");
    WriteWholeFile("Resources/PropertyList.txt", "");
    auto map = [](const std::string& file, const std::string& attributes, const std::string& content) {
        WriteWholeFile(
            "Resources/Scenes/" + file,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
            "tilewidth=\"16\" tileheight=\"16\"" +
                attributes + ">\n" + content + "</map>\n");
    };
    auto layer = [](const std::string& attributes, const std::string& data) {
        return "<layer id=\"1\" name=\"Back\" " + attributes + ">" + data + "</layer>\n";
    };
    map("Big.tmx", "", layer("width=\"65535\" height=\"65535\"", "<data encoding=\"base64\">AAAAAA==</data>"));
    map("Negative.tmx", "", layer("width=\"-1\" height=\"4\"", "<data encoding=\"base64\">AAAAAA==</data>"));
    map("Csv.tmx", "", layer("width=\"1\" height=\"1\"", "<data encoding=\"csv\">0</data>"));
    map("Gzip.tmx", "",
        layer("width=\"1\" height=\"1\"", "<data encoding=\"base64\" compression=\"gzip\">AAAAAA==</data>"));
    map("Damaged.tmx", "",
        layer("width=\"1\" height=\"1\"", "<data encoding=\"base64\" compression=\"zlib\">AAAAAA==</data>"));
    map("NoData.tmx", "", layer("width=\"1\" height=\"1\"", ""));
    map("Infinite.tmx", " infinite=\"1\"", "");
    map("Tileset.tmx", "", "<tileset firstgid=\"-3\" name=\"t\" tilewidth=\"16\" tileheight=\"16\"/>\n");
    map("Odd/Map.tmx", "", "");
    map("Cut/Map.tmx", "", "");
    WriteWholeFile("Resources/Scenes/Odd/TileConfig.bin", "XXXXXXXX");
    WriteWholeFile("Resources/Scenes/Cut/TileConfig.bin",
                   RunPython("import struct, sys\nsys.stdout.buffer.write(b'TIL\\0' + struct.pack('<I', 8) + "
                             "struct.pack('>I', 1024) + b'junk')\n"));
    const std::string writers = "import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR "/tests/scene/support')\n";
    auto scene = [&](const std::string& file, const std::string& writer, const std::string& fields) {
        WriteWholeFile(
            "Resources/Scenes/" + file,
            RunPython(writers + "import " + writer + " as W\nsys.stdout.buffer.write(W.write(" + fields + "))\n"));
    };
    scene("Big.qcsn", "QuernSceneWriter", "{'layers': [{'name': 'Huge', 'width': 65535, 'height': 65535}]}");
    scene("Old.qcsn", "QuernSceneWriter",
          "{'version': (1, 0, 0), 'layers': [{'name': 'L', 'width': 1, 'height': 1, 'tiles': [2]}]}");
    scene("Long.qcsn", "QuernSceneWriter",
          "{'layers': [{'name': 'Long', 'width': 3, 'height': 2, 'tiles': list(range(1, 40))}]}");
    scene("Green/Scene1.bin", "RSDKSceneWriter",
          "{'layers': [{'name': 'Huge', 'width': 65535, 'height': 65535, 'tiles': []}]}");
    scene("Green/Scene2.bin", "RSDKSceneWriter",
          "{'layers': [], 'objects': [{'name': 'Crate', 'entities': [{'slot': 3000, 'x': 1, 'y': 2}]}]}");
    scene("Cut.qcsn", "QuernSceneWriter", "{'layers': [{'name': 'L', 'width': 1, 'height': 1, 'tiles': [2]}]}");
    std::string cut = ReadWholeFile("Resources/Scenes/Cut.qcsn");
    WriteWholeFile("Resources/Scenes/Cut.qcsn", cut.substr(0, cut.size() - 6));
    WriteWholeFile("Resources/Scenes/Wrong.qcsn", "QSCX and the rest");

    struct Case {
        const char* file;
        // The line the load writes, but for the file's name after it.
        const char* line;
    } cases[] = {
        {"Scenes/Big.tmx", "ERROR: Layer \"Back\" of 65535 by 65535 tiles is too large!"},
        {"Scenes/Negative.tmx", "ERROR: Layer \"Back\" has a negative size!"},
        {"Scenes/Csv.tmx", "ERROR: Unsupported tile layer format \"CSV\"!"},
        {"Scenes/Gzip.tmx", "ERROR: Unsupported tile layer compression format!"},
        {"Scenes/Damaged.tmx", "ERROR: Tile layer \"Back\" holds damaged zlib data!"},
        {"Scenes/NoData.tmx", "ERROR: Tile layer \"Back\" has no data!"},
        {"Scenes/Infinite.tmx",
         "ERROR: Not compatible with infinite maps! (Map > Map Properties > Set \"Infinite\" to unchecked)"},
        {"Scenes/Tileset.tmx", "ERROR: Tileset with the first tile id -3 is skipped!"},
        {"Scenes/Big.qcsn", "ERROR: Layer \"Huge\" of 65535 by 65535 tiles is too large!"},
        {"Scenes/Old.qcsn", "ERROR: Unrecognized scene version 1.0.0!"},
        {"Scenes/Long.qcsn", "WARNING: Layer has more stored tile data (156) than allocated (24)"},
        {"Scenes/Cut.qcsn", "ERROR: Scene file ends before its data does!"},
        {"Scenes/Wrong.qcsn", "ERROR: Not a Quern scene!"},
        {"Scenes/Green/Scene1.bin", "ERROR: Layer \"Huge\" of 65535 by 65535 tiles is too large!"},
        {"Scenes/Green/Scene2.bin", "ERROR: Too many objects in scene! (Count: 3001, Max: 2368)"},
        {"Scenes/Odd/TileConfig.bin", "ERROR: Invalid magic for TileCollisions! 58585858"},
        {"Scenes/Cut/TileConfig.bin", "ERROR: Compressed block is corrupt or does not hold 1024 bytes!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string file = c.file, folder = file.substr(0, file.rfind('/') + 1);
        bool collisions = file.find("TileConfig.bin") != std::string::npos;
        std::string log = LoadLogged(collisions ? (folder + "Map.tmx").c_str() : c.file);
        EXPECT_NE(log.find(std::string(c.line) + " (" + file + ")\n"), std::string::npos) << log;
    }
}

// A class the class map lists but whose code does not load (its compiled
// file is gone, or a stale file that declares no such class stands in its
// place) is warned of once per class, naming the file and the class as the
// file does, whichever reader reads it; the loader adds no warning of its own.
TEST_F(SceneLoading, AnObjectWhoseClassDoesNotLoadIsWarnedOfOnce) {
    Build({{"Crate", "class Crate { }\n"},
           {"Ghost", "class Ghost { }\n"},
           {"Hollow", "class Hollow { }\n"},
           {"Plain", "event Nothing() { }\n"}});
    auto compiled = [](const char* name) {
        char path[64];
        snprintf(path, sizeof path, "Resources/Objects/%08X.ibc",
                 ScriptManager::MakeFilenameHash((std::string("Objects/") + name).c_str()));
        return std::string(path);
    };
    std::filesystem::remove(compiled("Ghost"));
    std::filesystem::copy_file(compiled("Plain"), compiled("Hollow"),
                               std::filesystem::copy_options::overwrite_existing);

    std::filesystem::create_directories("Resources/Scenes/Green");
    WriteWholeFile("Resources/ObjectList.txt", "Crate\nGhost\nHollow\n");
    WriteWholeFile("Resources/PropertyList.txt", "");
    const char* names[] = {"Ghost", "Crate", "Hollow", "Ghost", "Hollow"};
    std::string objects;
    for (const char* name : names)
        objects += std::string("<object name=\"") + name + "\" x=\"1\" y=\"2\"/>";
    WriteWholeFile("Resources/Scenes/Haunted.tmx",
                   "<map tilewidth=\"16\" tileheight=\"16\"><objectgroup>" + objects + "</objectgroup></map>");
    const std::string writers = "import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR "/tests/scene/support')\n";
    WriteWholeFile("Resources/Scenes/Haunted.qcsn", RunPython(writers + R"(import QuernSceneWriter as W
names = ['Ghost', 'Crate', 'Hollow', 'Ghost', 'Hollow']
sys.stdout.buffer.write(W.write({'layers': [], 'classes': [(n, []) for n in ('Crate', 'Ghost', 'Hollow')],
    'entities': [{'class': n, 'x': 1, 'y': 2, 'properties': []} for n in names]}))
)"));
    WriteWholeFile("Resources/Scenes/Green/Scene2.bin", RunPython(writers + R"(import RSDKSceneWriter as W
sys.stdout.buffer.write(W.write({'layers': [], 'objects': [
    {'name': n, 'entities': [{'slot': 2 * i + s, 'x': 1, 'y': 2} for s in range(2)]}
    for i, n in enumerate(('Ghost', 'Crate', 'Hollow'))]}))
)"));

    for (const char* file : {"Scenes/Haunted.tmx", "Scenes/Haunted.qcsn", "Scenes/Green/Scene2.bin"}) {
        SCOPED_TRACE(file);
        std::string log = LoadLogged(file);
        EXPECT_GE(Scene::ObjectLists->Get("Crate")->Count(), 1);
        for (const char* name : {"Ghost", "Hollow"}) {
            std::string warning = std::string("WARNING: Scene file \"") + file + "\" names the object class \"" +
                                  name + "\", whose code does not load!";
            EXPECT_EQ(CountText(log, warning), 1) << log;
            int reports = 0;
            std::istringstream lines(log);
            for (std::string line; std::getline(lines, line);) {
                bool reported =
                    line.find("WARNING:") != std::string::npos || line.find("ERROR:") != std::string::npos;
                reports += reported && line.find(name) != std::string::npos;
            }
            EXPECT_EQ(reports, 1) << log;
        }
    }
}

// A game asked to quit while a scene loads (here once the class "Stopper"
// has loaded) stops the load where it is, whichever reader reads it: the
// objects after it are not placed, their classes are not loaded, and none
// is reported as a fault; one line says the scene was not loaded whole.
TEST_F(SceneLoading, AQuitRequestStopsEveryReaderWithoutFaults) {
    Build({{"Crate", "class Crate { }\n"}, {"Stopper", "class Stopper { }\n"}, {"Late", "class Late { }\n"}});
    std::filesystem::create_directories("Resources/Scenes/Green");
    WriteWholeFile("Resources/ObjectList.txt", "Crate\nStopper\nLate\nNobody\n");
    WriteWholeFile("Resources/PropertyList.txt", "");
    const char* names[] = {"Crate", "Stopper", "Crate", "Late", "Nobody"};
    std::string objects;
    for (const char* name : names)
        objects += std::string("<object name=\"") + name + "\" x=\"1\" y=\"2\"/>";
    WriteWholeFile("Resources/Scenes/Stop.tmx",
                   "<map tilewidth=\"16\" tileheight=\"16\"><objectgroup>" + objects + "</objectgroup></map>");
    const std::string writers = "import sys\nsys.path.insert(0, '" QUERN_SOURCE_DIR "/tests/scene/support')\n";
    WriteWholeFile("Resources/Scenes/Stop.qcsn", RunPython(writers + R"(import QuernSceneWriter as W
names = ['Crate', 'Stopper', 'Crate', 'Late', 'Nobody']
sys.stdout.buffer.write(W.write({'layers': [], 'classes': [(n, []) for n in ('Crate', 'Stopper', 'Late', 'Nobody')],
    'entities': [{'class': n, 'x': 1, 'y': 2, 'properties': []} for n in names]}))
)"));
    WriteWholeFile("Resources/Scenes/Green/Scene3.bin", RunPython(writers + R"(import RSDKSceneWriter as W
sys.stdout.buffer.write(W.write({'layers': [], 'objects': [
    {'name': n, 'entities': [{'slot': 2 * i + s, 'x': 1, 'y': 2} for s in range(2)]}
    for i, n in enumerate(('Crate', 'Stopper', 'Late', 'Nobody'))]}))
)"));

    WriteWholeFile("Resources/Scenes/Empty.tmx", "<map tilewidth=\"16\" tileheight=\"16\"></map>");

    auto stopperLoaded = [] { return Scene::ObjectLists && Scene::ObjectLists->Exists("Stopper"); };
    for (const char* file : {"Scenes/Stop.tmx", "Scenes/Stop.qcsn", "Scenes/Green/Scene3.bin"}) {
        SCOPED_TRACE(file);
        Host::SetQuitPoll(stopperLoaded);
        std::string log = LoadLogged(file);
        EXPECT_LE(Scene::ObjectLists->Get("Crate")->Count(), 1);
        EXPECT_FALSE(Scene::ObjectLists->Exists("Late") && Scene::ObjectLists->Get("Late")->SpawnFunction);
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("WARNING:") == std::string::npos && line.find("ERROR:") == std::string::npos)
                continue;
            for (const char* word : {"class", "Late", "Nobody", "Stopper"})
                EXPECT_EQ(line.find(word), std::string::npos) << line;
        }
        EXPECT_EQ(CountText(log, std::string("INFO: Scene \"") + file +
                                     "\" was not loaded whole: the game is quitting."),
                  1)
            << log;
        // The game goes on for the next file: an empty scene's restart
        // drops the stopper's empty list.
        Host::SetQuitPoll(nullptr);
        ScriptManager::ResetThreads();
        Scene::LoadScene("Scenes/Empty.tmx");
        Scene::Restart();
        ASSERT_FALSE(stopperLoaded());
    }
}

TEST_F(SceneLoading, RestartDropsEmptyClassListsButKeepsStaticOnes) {
    Build({{"Keeper", KeeperSource}, {"Loner", "class Loner { }\n"}, {"Fixed", "class Fixed { }\n"}});
    Scene::GetObjectList("Loner");
    Scene::GetStaticObjectList("Fixed");
    Place("Keeper", 0, 0, 0);
    Scene::Restart();
    EXPECT_FALSE(Scene::ObjectLists->Exists("Loner"));
    EXPECT_TRUE(Scene::ObjectLists->Exists("Fixed"));
    EXPECT_TRUE(Scene::ObjectLists->Exists("Keeper"));
}

// A scene reads the tile collisions of its own folder however it is
// loaded: a path that a scene-list entry names moves the list position
// to that entry (the current one first, then the active category, then
// the list in order); any other map reads the file beside it.
TEST_F(SceneLoading, AMapReadsTheTileCollisionsOfItsOwnFolder) {
    Build({{"Keeper", KeeperSource}});
    std::string list =
        "<?xml version=\"1.0\"?>\n<scenes>"
        "<category name=\"Main\"><scene name=\"Title\" folder=\"Menu\" fileExtension=\"tmx\"/>"
        "<scene name=\"Meadow\" folder=\"Levels\" fileExtension=\"tmx\"/></category>"
        "<category name=\"Extra\"><scene name=\"Cave\" folder=\"Caves\" fileExtension=\"tmx\"/>"
        "<scene name=\"Again\" path=\"Scenes/Levels/Meadow.tmx\" folder=\"Caves\"/></category>"
        "</scenes>";
    MemoryStream* stream = MemoryStream::New(list.size());
    stream->WriteBytes(list.data(), list.size());
    XMLNode* document = XMLParser::ParseFromStream(stream);
    ASSERT_TRUE(SceneInfo::Load(XMLParser::SearchNode(document, "scenes")));
    // Every folder but the title's has its own file; tile 0 of plane A
    // carries the folder's number as its behaviour.
    const char* folders[] = {"Menu", "Levels", "Caves", "Loose"};
    const uint8_t angles[4] = {0, 0xC0, 0x40, 0x80};
    const int heights[16] = {};
    for (int f = 0; f < 4; f++) {
        std::string folder = std::string("Resources/Scenes/") + folders[f] + "/";
        std::filesystem::create_directories(folder);
        if (f > 0)
            WriteWholeFile(folder + "TileConfig.bin",
                           RSDKFile(77824, Hex(RSDKTile(heights, 0xFFFF, false, angles, f)), ""));
    }
    for (const char* map : {"Menu/Title.tmx", "Levels/Meadow.tmx", "Caves/Cave.tmx", "Loose/Odd.tmx"})
        WriteWholeFile(std::string("Resources/Scenes/") + map,
                       "<map tilewidth=\"16\" tileheight=\"16\" width=\"1\" height=\"1\"/>");

    struct Case {
        const char* path;
        int category, entry;
        int behaviour;  // -1: no file read
    } cases[] = {
        {"Scenes/Levels/Meadow.tmx", 0, 1, 1},
        {"Scenes/Caves/Cave.tmx", 1, 0, 2},
        // An entry of the active category names it by its path; the
        // entry's folder holds its tile collisions. It stays the current
        // one, although the list names the map earlier too.
        {"Scenes/Levels/Meadow.tmx", 1, 1, 2},
        {"Scenes/Levels/Meadow.tmx", 1, 1, 2},
        {"Scenes/Loose/Odd.tmx", 1, 1, 3},
        {"./Scenes//Menu/Title.tmx", 0, 0, -1},
        {"Scenes/Levels/Meadow.tmx", 0, 1, 1},
    };
    Scene::ActiveCategory = 0;
    Scene::CurrentSceneInList = 0;
    for (const Case& c : cases) {
        NewLog();
        Scene::LoadScene(c.path);
        std::string log = NewLog();
        EXPECT_EQ(Scene::ActiveCategory, c.category) << c.path;
        EXPECT_EQ(Scene::CurrentSceneInList, c.entry) << c.path;
        EXPECT_EQ(Scene::TileCfgLoaded, c.behaviour >= 0) << c.path;
        if (c.behaviour >= 0)
            EXPECT_EQ(Scene::TileCfg[0][0].BehaviorFlag, c.behaviour) << c.path;
        else
            EXPECT_NE(log.find("Could not find tile collision file \"Scenes/Menu/TileConfig.bin\""),
                      std::string::npos)
                << log;
    }
    SceneInfo::Dispose();
    XMLParser::Free(document);
}

// Growing keeps every record and gives the new ones fresh tables with no
// stray bytes; shrinking keeps the first records of each flip variant.
TEST_F(SceneLoading, SetTileCountKeepsRecordsPerFlipVariant) {
    Scene::TileCount = 2;
    Scene::InitTileCollisions();
    for (int variant = 0; variant < 4; variant++) {
        for (int tile = 0; tile < 2; tile++) {
            Scene::TileCfg[0][variant * 2 + tile].FloorAngle = (uint8_t)(10 * variant + tile + 1);
            Scene::TileCfg[0][variant * 2 + tile].Floor[0] = 3;
        }
    }
    Scene::SetTileCount(5);
    EXPECT_EQ(Scene::TileCount, 5);
    for (int variant = 0; variant < 4; variant++) {
        const TileConfig* block = Scene::TileCfg[0] + variant * 5;
        EXPECT_EQ(block[1].FloorAngle, 10 * variant + 2);
        EXPECT_EQ(block[1].Floor[0], 3);
        for (int tile = 2; tile < 5; tile++) {
            EXPECT_EQ(block[tile].Floor[0], TILE_CONFIG_CLEAR);
            EXPECT_EQ(block[tile].Roof[15], TILE_CONFIG_CLEAR);
            EXPECT_EQ(
                block[tile].FloorAngle + block[tile].RoofAngle + block[tile].BehaviorFlag + block[tile].IsCeiling,
                0);
        }
    }
    Scene::SetTileCount(1);
    for (int variant = 0; variant < 4; variant++)
        EXPECT_EQ(Scene::TileCfg[1][variant].FloorAngle, 0);
    EXPECT_EQ(Scene::TileCfg[0][3].FloorAngle, 31);
    Scene::UnloadTileCollisions();
}

TEST_F(SceneLoading, AddTilesetCutsTilesAndTheRestartTakesThemAway) {
    Build({{"Keeper", KeeperSource}});
    std::filesystem::create_directories("Resources/Tiles");
    Magick("-size 48x32 xc:blue Resources/Tiles/Extra.png");
    Scene::LoadScene("Scenes/Missing.tmx");
    Scene::InitTileCollisions();
    ASSERT_EQ(Scene::TileCount, 1024);

    Scene::TileWidth = 0;
    EXPECT_FALSE(Scene::AddTileset("Tiles/Extra.png"));
    Scene::TileWidth = 16;
    EXPECT_FALSE(Scene::AddTileset("Tiles/None.png"));
    ASSERT_TRUE(Scene::AddTileset("Tiles/Extra.png"));
    ASSERT_EQ(Scene::Tilesets.size(), 1u);
    EXPECT_EQ(Scene::Tilesets[0].StartTile, 0);
    EXPECT_EQ(Scene::Tilesets[0].TileCount, 6);
    ASSERT_EQ(Scene::TileSpriteInfos.size(), 6u);
    EXPECT_EQ(Scene::TileSpriteInfos[4].FrameIndex, 4);
    const AnimFrame& frame = Scene::Tilesets[0].Sprite->Animations[0].Frames[4];
    EXPECT_EQ(frame.X, 16);
    EXPECT_EQ(frame.Y, 16);
    EXPECT_EQ(frame.OffsetX, -8);
    EXPECT_EQ(Scene::TileCount, 1030);

    Scene::Restart();
    EXPECT_TRUE(Scene::Tilesets.empty());
    EXPECT_EQ(Scene::TileCount, 1024);
}

}  // namespace
