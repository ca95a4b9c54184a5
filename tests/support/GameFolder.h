// A small game written by a test and run as the engine runs one: script
// classes compiled by qslc, a scene list, Tiled maps that place entities by
// class name, then the real engine executable until the game quits. What the
// scripts print and the errors they raise come back in order.
#ifndef QUERN_TESTS_GAME_FOLDER_H
#define QUERN_TESTS_GAME_FOLDER_H

#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

class GameFolder {
public:
    GameFolder();

    // Resources/Objects gets the class when Build runs.
    void AddClass(const std::string& name, const std::string& source);
    // Resources/<path>: a 4 x 4 Tiled map of 16-pixel tiles placing one
    // entity of each class named, in order, at slots 1, 2, ...; properties
    // holds the map's own property elements.
    void AddMap(const std::string& path, const std::vector<std::string>& classes,
                const std::string& properties = "");
    // Resources/Game/SceneConfig.xml holding the given category elements.
    void SetSceneList(const std::string& categories);
    // A file under Resources.
    std::string Resource(const std::string& name) const { return dir.File("Resources/" + name); }
    const std::string& Path() const { return dir.Path(); }

    // Compiles the classes; false (with qslc's complaint in Failure) when
    // they do not compile.
    bool Build();
    std::string Failure;

    // Runs the engine until it exits (true) or a time limit passes (false,
    // the engine killed). Events then holds, in order, the text of every
    // printed line that starts with '@' (without the '@') and "! MESSAGE"
    // for every script error.
    bool Run(const std::vector<std::pair<std::string, std::string>>& environment = {});
    std::vector<std::string> Events;
    std::string Output;

private:
    TempDir dir{false};
};

#endif
