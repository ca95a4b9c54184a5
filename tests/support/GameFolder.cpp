/*
 * Lays out a game in the fixture's folder: a game config, a settings file with logLevel -1, a blue
 * tile image, script classes under src/Objects, and maps and a scene list under Resources. Build
 * runs the script compiler over src into Resources and keeps its output in Failure. Run starts the
 * engine there and waits up to a minute. It then turns the engine's printed output into Events:
 * script error messages, and printed strings that start with '@'.
 */
#include "support/GameFolder.h"

#include <filesystem>
#include <sstream>

#include "support/EngineProcess.h"
#include "support/ImageMagick.h"
#include "support/QslcProcess.h"

GameFolder::GameFolder() {
    std::filesystem::create_directories(dir.File("src/Objects"));
    std::filesystem::create_directories(dir.File("Resources/Game"));
    WriteWholeFile(dir.File("Resources/GameConfig.xml"),
                   "<?xml version=\"1.0\"?>\n<game><gameTitle>Test Game</gameTitle></game>\n");
    WriteWholeFile(dir.File("config.ini"), "[dev]\nlogLevel=-1\n");
    // The map's tileset refers to this real 32 by 16 image, which is two 16-pixel tiles wide and
    // one high.
    Magick("-size 32x16 xc:blue " + dir.File("Resources/tiles.png"));
}

void GameFolder::AddClass(const std::string& name, const std::string& source) {
    WriteWholeFile(dir.File("src/Objects/" + name + ".qsl"), source);
}

void GameFolder::AddMap(const std::string& path, const std::vector<std::string>& classes,
                        const std::string& properties) {
    std::string objects;
    // Objects are numbered from 1 and placed 16 pixels apart at y 8, so the third class gets id 3
    // at x 40.
    for (size_t i = 0; i < classes.size(); i++)
        objects += "  <object id=\"" + std::to_string(i + 1) + "\" name=\"" + classes[i] + "\" x=\"" +
                   std::to_string(8 + 16 * i) + "\" y=\"8\"/>\n";
    std::filesystem::path file = dir.File("Resources/" + path);
    std::filesystem::create_directories(file.parent_path());
    // The image path is relative to the map's own folder, so a map at Resources/Maps/a.tmx gets
    // ../tiles.png.
    std::string image = std::filesystem::relative(dir.File("Resources/tiles.png"), file.parent_path()).string();
    WriteWholeFile(file.string(),
                   "<?xml version=\"1.0\"?>\n<map tilewidth=\"16\" tileheight=\"16\" width=\"4\" "
                   "height=\"4\">\n <properties>" +
                       properties + "</properties>\n <tileset firstgid=\"1\"><image source=\"" + image +
                       "\"/></tileset>\n <objectgroup name=\"Things\">\n" + objects + " </objectgroup>\n</map>\n");
}

void GameFolder::SetSceneList(const std::string& categories) {
    WriteWholeFile(dir.File("Resources/Game/SceneConfig.xml"),
                   "<?xml version=\"1.0\"?>\n<scenes>" + categories + "</scenes>\n");
}

bool GameFolder::Build() {
    QslcResult built = RunQslc(dir.Path(), {"build", "src", "Resources"});
    // Failure holds stderr followed by stdout, whether or not the build passed.
    Failure = built.Stderr + built.Stdout;
    return built.Status == 0;
}

namespace {

// A printed string comes quoted.
std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

bool GameFolder::Run(const std::vector<std::pair<std::string, std::string>>& environment) {
    EngineProcess engine(dir.Path(), {}, false, environment);
    // Wait gives -1 when the engine has not ended within 60 seconds, and ended is then false.
    bool ended = engine.Wait(60) != -1;
    Output = engine.Stdout();
    Events.clear();
    std::istringstream lines(Output);
    bool errorNext = false;
    for (std::string line, text; std::getline(lines, line);) {
        size_t first = line.find_first_not_of(' ');
        // A line after an error heading is taken as its message only if it is not blank; blank
        // lines leave errorNext set.
        if (errorNext && first != std::string::npos) {
            Events.push_back("! " + line.substr(first));
            errorNext = false;
            continue;
        }
        // A script error's heading ("On line 12:", "In method A::B of
        // Objects/A.qsl, line 3:") ends in a colon; its message is the next
        // line that is not blank.
        size_t error = line.find("ERROR: ");
        if (error != std::string::npos && line.back() == ':' && line.find(" line ", error) != std::string::npos)
            errorNext = true;
        // A printed string that starts with '@' becomes an event without its quotes and '@', so
        // "@hit" gives hit.
        if (PrintedLine(line, &text) && Unquoted(text).rfind('@', 0) == 0)
            Events.push_back(Unquoted(text).substr(1));
    }
    // The result says only whether the engine ended in time, not whether it exited with status 0.
    return ended;
}
