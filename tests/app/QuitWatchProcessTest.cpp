// SIGTERM ends the engine within seconds whatever it is doing: a wait ends
// at once and the game quits as usual; a load stops where it is, with no
// fault reported for what it left out; a main thread too busy to take the
// request is ended by the quit watch, which writes the log's last line.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/EngineProcess.h"
#include "support/GameFolder.h"
#include "support/ImageMagick.h"
#include "support/PeerProcess.h"
#include "support/PythonTool.h"

namespace {

const char* const Unanswered = "The game did not answer the request to quit within 3 seconds and is ended now.";

// A Tiled map within every limit whose first frame draws for many seconds:
// 1,024 layers of 256 x 256 one-pixel tiles.
void AddBusyMap(GameFolder& game) {
    std::filesystem::create_directories(game.Resource("Maps"));
    Magick("-size 1x1 xc:red " + game.Resource("Maps/pixel.png"));
    WriteWholeFile(game.Resource("Maps/busy.tmx"), RunPython(R"(
import base64, zlib
cells = (1).to_bytes(4, "little") * (256 * 256)
data = base64.b64encode(zlib.compress(cells, 9)).decode()
print('<?xml version="1.0"?>')
print('<map tilewidth="1" tileheight="1" width="256" height="256">')
print(' <tileset firstgid="1"><image source="pixel.png"/></tileset>')
for i in range(1024):
    print(' <layer name="L%d" width="256" height="256"><data encoding="base64" compression="zlib">%s</data></layer>' % (i, data))
print('</map>')
)"));
}

void StartOn(GameFolder& game, const std::string& scene) {
    WriteWholeFile(game.Resource("GameConfig.xml"),
                   "<?xml version=\"1.0\"?>\n<game><gameTitle>Test Game</gameTitle><startscene>" + scene +
                       "</startscene></game>\n");
}

// A script that waits ten minutes on a connection its peer has closed.
std::string WaitOnAClosedSocket(const std::string& url) {
    return "event WaitLong() {\n"
           "    SocketClient.Open(\"" + url + "\");\n"
           "    while (SocketClient.IsOpen() == 1) { SocketClient.Poll(20); SocketClient.BytesToRead(); }\n"
           "    SocketClient.Poll(20);\n"
           "    print \"waiting\";\n"
           "    SocketClient.Poll(600000);\n"
           "}\n";
}

std::string LastLine(const std::string& text) {
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return "";
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class QuitWatchProcess : public testing::Test {
protected:
    // Runs the game until its output shows the marker, then sends SIGTERM:
    // the engine must end with status 0 within a few seconds. Its log.
    std::string TerminateAfter(GameFolder& game, const std::string& marker, bool frametrace = false) {
        EXPECT_TRUE(game.Build()) << game.Failure;
        EngineProcess engine(game.Path(), {}, frametrace);
        EXPECT_TRUE(frametrace ? engine.WaitForText("frametrace.txt", marker, 60)
                               : engine.WaitForText("stdout.txt", marker, 60))
            << engine.Stdout();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto start = std::chrono::steady_clock::now();
        engine.Signal(SIGTERM);
        EXPECT_EQ(engine.Wait(30), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        return engine.FileText("PelioMorrow.log");
    }
};

// Waits on a socket whose peer has gone, on a script thread and on the main
// thread: the wait ends with the quit, the game quits as usual, and the
// quit watch has nothing to end.
TEST_F(QuitWatchProcess, AWaitInANativeEndsWithTheQuit) {
    PeerProcess server("core/net/WebSocketServer.py");
    std::string line;
    ASSERT_TRUE(server.ReadLine(&line, 20) && line.rfind("port ", 0) == 0) << "the server did not start";
    std::string url = "ws://127.0.0.1:" + line.substr(5) + "/close";
    for (const char* start : {"Thread.RunEvent(WaitLong);\n", "WaitLong();\n"}) {
        SCOPED_TRACE(start);
        GameFolder game;
        WriteWholeFile(game.Path() + "/src/init.qsl", WaitOnAClosedSocket(url) + start);
        std::string log = TerminateAfter(game, "waiting");
        EXPECT_EQ(log.find(Unanswered), std::string::npos) << log;
    }
}

// A frame that draws for half a minute never reaches the events: the quit
// watch ends the game and its log says so last.
TEST_F(QuitWatchProcess, ABusyFrameIsEndedWithTheLogWritten) {
    GameFolder game;
    AddBusyMap(game);
    StartOn(game, "Maps/busy.tmx");
    std::string log = TerminateAfter(game, "show", true);
    EXPECT_EQ(LastLine(log), "IMPORTANT: " + std::string(Unanswered)) << LastLine(log);
}

// SIGTERM while a class loaded by the scene tries a model that never
// imports: the trial stops, and so does the scene load, without a word
// about the classes it did not load.
TEST_F(QuitWatchProcess, ALoadStopsWithoutFalseFaults) {
    GameFolder game;
    std::filesystem::create_directories(game.Resource("Models"));
    std::string cube = ReadWholeFile("/usr/share/assimp/models/PLY/cube.ply");
    WriteWholeFile(game.Resource("Models/cut.ply"), cube.substr(0, 16));
    game.AddClass("Loader", "print \"loading\";\nvar model = Resources.LoadModel(\"Models/cut.ply\", SCOPE_GAME);\n"
                            "class Loader { }\n");
    game.AddClass("Thing", "class Thing { }\n");
    game.AddMap("Maps/level.tmx", {"Loader", "Thing"});
    StartOn(game, "Maps/level.tmx");
    std::string log = TerminateAfter(game, "loading");
    EXPECT_NE(log.find("Couldn't import Models/cut.ply: the game is quitting"), std::string::npos) << log;
    EXPECT_NE(log.find("Scene \"Maps/level.tmx\" was not loaded whole: the game is quitting."), std::string::npos)
        << log;
    EXPECT_EQ(log.find("does not load"), std::string::npos) << log;
    EXPECT_EQ(log.find("does not exist"), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not find class of"), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not load model"), std::string::npos) << log;
    EXPECT_EQ(log.find(Unanswered), std::string::npos) << log;
}

}  // namespace
