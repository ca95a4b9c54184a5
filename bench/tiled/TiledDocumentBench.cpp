// What a big Tiled map costs as a parsed XML tree, and how long it takes to
// load. The maps are Tiled's own examples scaled up to about 20 MB:
//   Objects  sticker-knight/map/sandbox.tmx with its object groups (objects
//            with properties, polygons and polylines) repeated
//   Tiles    rpg/island.tmx's first layer written as Tiled's XML layer
//            format, one <tile gid="..."/> element per cell, repeated
// "Document" parses the text alone and reports, besides the time, the bytes
// the tree holds per byte of text (TreeBytesPerInputByte, the text's own
// copy left out) as malloc counts them. "Load" reads the objects map
// through TiledMapReader from the Resources folder, as a scene load does.
#include "Prelude.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TiledBenchGame.h"

#include "core/io/MemoryStream.h"
#include "core/Log.h"
#include "core/text/XMLParser.h"
#include "scene/Scene.h"
#include "scene/TiledMapReader.h"

namespace fs = std::filesystem;

namespace {

const size_t TargetSize = 20u << 20;
const fs::path Fixtures = QUERN_BINARY_DIR "/fixtures/tiled";

std::string ReadFixture(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The map's text with the part from the first `open` to the end of the
// last `close` repeated until the whole passes TargetSize.
std::string Repeat(const std::string& map, const std::string& open, const std::string& close) {
    size_t first = map.find(open), last = map.rfind(close);
    if (first == std::string::npos || last == std::string::npos)
        return std::string();
    last += close.size();
    std::string body = map.substr(first, last - first) + "\n";
    std::string scaled = map.substr(0, first);
    while (scaled.size() < TargetSize)
        scaled += body;
    return scaled + map.substr(last);
}

std::string ObjectsMap() {
    return Repeat(ReadFixture(Fixtures / "sticker-knight/map/sandbox.tmx"), "<objectgroup", "</objectgroup>");
}

// A layer of 58 x 47 cells written as Tiled writes an unencoded layer.
std::string TilesMap() {
    std::string layer = " <layer name=\"Ground\" width=\"58\" height=\"47\">\n  <data>\n";
    for (int cell = 0; cell < 58 * 47; cell++)
        layer += "   <tile gid=\"" + std::to_string(1 + cell % 200) + "\"/>\n";
    layer += "  </data>\n </layer>\n";
    std::string map = ReadFixture(Fixtures / "rpg/island.tmx");
    size_t first = map.find(" <layer"), end = map.find("</map>");
    if (first == std::string::npos || end == std::string::npos)
        return std::string();
    return Repeat(map.substr(0, first) + layer + map.substr(end), " <layer", "</layer>");
}

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void ParseDocument(benchmark::State& state, const std::string& text) {
    if (text.empty()) {
        state.SkipWithError("no fixtures: run scripts/fetch-fixtures.sh on the build folder");
        return;
    }
    Log::LogLevel = LOG_ERROR;
    double perByte = 0;
    for (auto _ : state) {
        MemoryStream* source = MemoryStream::New((void*)text.data(), text.size());
        size_t before = HeapInUse();
        XMLNode* document = XMLParser::TryParseFromStream(source, "scaled.tmx");
        size_t held = HeapInUse() - before;
        source->Close();
        if (!document) {
            state.SkipWithError("the map did not parse");
            return;
        }
        // The tree keeps a copy of the text and its NUL.
        perByte = ((double)held - (double)text.size() - 1) / (double)text.size();
        state.PauseTiming();
        XMLParser::Free(document);
        state.ResumeTiming();
    }
    state.counters["InputMB"] = (double)text.size() / (1 << 20);
    state.counters["TreeBytesPerInputByte"] = perByte;
}

void DocumentObjects(benchmark::State& state) {
    ParseDocument(state, ObjectsMap());
}

void DocumentTiles(benchmark::State& state) {
    ParseDocument(state, TilesMap());
}

void LoadObjects(benchmark::State& state) {
    std::string map = ObjectsMap();
    TiledBenchGame game(
        [&map](const fs::path& maps) {
            std::ofstream(maps / "scaled.tmx", std::ios::binary) << map;
            return !map.empty();
        },
        LOG_ERROR + 1);
    if (!game.Ready) {
        state.SkipWithError("no fixtures: run scripts/fetch-fixtures.sh on the build folder");
        return;
    }
    for (auto _ : state) {
        if (!TiledMapReader::Read("Maps/scaled.tmx", "Maps/"))
            state.SkipWithError("the map did not load");
        state.PauseTiming();
        ClearLoadedMap();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(DocumentObjects)->Name("Document/Objects20MB")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DocumentTiles)->Name("Document/Tiles20MB")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadObjects)->Name("Load/Objects20MB")->Unit(benchmark::kMillisecond)->Iterations(3);
