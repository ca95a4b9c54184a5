// A fresh working folder for a Tiled benchmark, with the game data and
// memory-only textures open (no renderer is needed); all of it undone when
// it goes.
#ifndef QUERN_BENCH_TILED_GAME_H
#define QUERN_BENCH_TILED_GAME_H

#include <filesystem>
#include <functional>

class TiledBenchGame {
public:
    bool Ready = false;

    // fill puts the maps into the folder's Resources/Maps; false leaves the
    // game not ready. logLevel is the lowest level the log writes.
    TiledBenchGame(const std::function<bool(const std::filesystem::path& maps)>& fill, int logLevel);
    ~TiledBenchGame();
    TiledBenchGame(const TiledBenchGame&) = delete;
    TiledBenchGame& operator=(const TiledBenchGame&) = delete;

private:
    std::filesystem::path Folder;
    std::filesystem::path Previous;
};

// Empties the scene a map was read into, outside the timing, so that every
// run reads into the same scene.
void ClearLoadedMap();

#endif
