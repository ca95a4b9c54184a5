// TiledMapReader::Read of Tiled's rpg/island.tmx (58 x 47 tiles, three zlib
// layers, an external 576 x 416 tileset with two animated tiles and an
// object group) from the Resources folder of a temporary game folder, into a
// scene emptied between runs. "Cold" decodes the tileset PNG every time, as
// a scene change does; "SheetHeld" keeps the sheet loaded, so it times the
// reader alone. Textures stay in memory: no renderer is needed.
//
// "AnimatedTiles/N" reads a map whose tileset animates each of its N
// one-pixel tiles (two frames each): the time per tile stays the same
// from 10,000 to 80,000 tiles when the tile animations load in linear time.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "TiledBenchGame.h"

#include "core/Log.h"
#include "render/ISprite.h"
#include "scene/Scene.h"
#include "scene/TiledMapReader.h"

namespace fs = std::filesystem;

namespace {

// The island and its tileset in Resources/Maps.
bool CopyIsland(const fs::path& maps) {
    std::error_code error;
    for (const char* file : {"island.tmx", "beach_tileset.tsx", "beach_tileset.png"})
        fs::copy_file(fs::path(QUERN_BINARY_DIR "/fixtures/tiled/rpg") / file, maps / file, error);
    return !error;
}

void Load(benchmark::State& state) {
    TiledBenchGame game(CopyIsland, LOG_ERROR);
    if (!game.Ready) {
        state.SkipWithError("no fixtures: run scripts/fetch-fixtures.sh on the build folder");
        return;
    }
    ISprite holder;
    if (state.range(0))
        holder.AddSpriteSheet("Maps/beach_tileset.png");
    for (auto _ : state) {
        if (!TiledMapReader::Read("Maps/island.tmx", "Maps/"))
            state.SkipWithError("the map did not load");
        benchmark::DoNotOptimize(Scene::Layers.data());
        state.PauseTiming();
        ClearLoadedMap();
        state.ResumeTiming();
    }
}

// ---- many animated tiles ------------------------------------------------------

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += (char)(value >> shift);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBigEndian(out, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}

// A grey PNG of the size, made with zlib: one tile per pixel.
std::string GreyPNG(uint32_t width, uint32_t height) {
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    std::string rows;
    for (uint32_t y = 0; y < height; y++)
        rows += std::string(1, '\0') + std::string(width, '\x80');
    std::vector<Bytef> packed(compressBound((uLong)rows.size()));
    uLongf size = (uLongf)packed.size();
    compress(packed.data(), &size, (const Bytef*)rows.data(), (uLong)rows.size());
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", std::string((const char*)packed.data(), size));
    PutChunk(png, "IEND", "");
    return png;
}

// A one-tile map whose inline tileset animates every tile through itself
// and the next one.
std::string AnimatedMap(int tiles) {
    std::string map = "<?xml version=\"1.0\"?>\n<map tilewidth=\"1\" tileheight=\"1\" width=\"1\" height=\"1\">\n"
                      " <tileset firstgid=\"1\" tilewidth=\"1\" tileheight=\"1\">\n"
                      "  <image source=\"animated.png\"/>\n";
    char tile[200];
    for (int id = 0; id < tiles; id++) {
        snprintf(tile, sizeof tile,
                 "  <tile id=\"%d\"><animation><frame tileid=\"%d\" duration=\"100\"/>"
                 "<frame tileid=\"%d\" duration=\"100\"/></animation></tile>\n",
                 id, id, (id + 1) % tiles);
        map += tile;
    }
    return map + " </tileset>\n</map>\n";
}

void LoadAnimatedTiles(benchmark::State& state) {
    TiledBenchGame game(CopyIsland, LOG_ERROR);
    if (!game.Ready) {
        state.SkipWithError("no fixtures: run scripts/fetch-fixtures.sh on the build folder");
        return;
    }
    int tiles = (int)state.range(0);
    std::ofstream("Resources/Maps/animated.png", std::ios::binary) << GreyPNG(1000, (uint32_t)(tiles / 1000));
    std::ofstream("Resources/Maps/animated.tmx", std::ios::binary) << AnimatedMap(tiles);
    for (auto _ : state) {
        if (!TiledMapReader::Read("Maps/animated.tmx", "Maps/"))
            state.SkipWithError("the map did not load");
        benchmark::DoNotOptimize(Scene::Tilesets.data());
        state.PauseTiming();
        ClearLoadedMap();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * tiles);
}

}  // namespace

BENCHMARK(LoadAnimatedTiles)->Name("AnimatedTiles")->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Name("Island/Cold")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Name("Island/SheetHeld")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
