#include "Prelude.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "core/Wait.h"
#include "core/text/XMLParser.h"
#include "render/ISprite.h"
#include "scene/Scene.h"
#include "scene/TiledMapReader.h"
#include "scene/TiledNode.h"
#include "scene/TileSheet.h"

namespace {

// Paths are built in buffers of this size; longer ones name no file.
const size_t PathSize = 4096;
// Tiles read between two looks for a quit request.
const size_t QuitCheckInterval = 256;

// The file's path, normalised, as sheets and scripts name it.
bool JoinPath(const char* folder, const std::string& name, std::string* path) {
    std::string joined = std::string(folder) + name;
    if (joined.size() >= PathSize)
        return false;
    char* normal = StringUtils::NormalizePath(joined.c_str());
    *path = normal;
    Memory::Free(normal);
    return true;
}

// The folder of a file: its path up to and including the last '/'.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Tiled writes the transparent colour as six hexadecimal digits, with or
// without a leading '#'.
bool ReadTransparentColour(XMLNode* image, uint32_t* rgb) {
    std::string text = TiledNode::Text(image, "trans");
    const char* digits = text.c_str() + (text[0] == '#' ? 1 : 0);
    char* end;
    unsigned long value = strtoul(digits, &end, 16);
    if (end == digits || *end)
        return false;
    *rgb = (uint32_t)value & 0xFFFFFF;
    return true;
}

// Tiled's milliseconds become updates at 60 per second, rounded up.
int FrameDuration(XMLNode* frame) {
    return TiledNode::ToInteger(std::ceil(TiledNode::Number(frame, "duration") * 0.06));
}

}  // namespace

// Image paths of a TSX file are relative to the TSX file.
void TiledMapReader::LoadTileset(XMLNode* node, const char* folder) {
    int firstGid = TiledNode::Integer(node, "firstgid");
    if (firstGid < 0) {
        LoadingFile::Report(LOG_ERROR, "Tileset with the first tile id %d is skipped!", firstGid);
        return;
    }
    XMLNode* document = nullptr;
    std::string imageFolder = folder;
    if (TiledNode::Has(node, "source")) {
        std::string path;
        if (!JoinPath(folder, TiledNode::Text(node, "source"), &path))
            return;
        document = XMLParser::TryParseFromResource(path.c_str());
        node = document ? TiledNode::FirstElement(document) : nullptr;
        imageFolder = FolderOf(path);
    }
    Tileset* tileset = nullptr;
    for (size_t i = 0; node && i < node->Children.size(); i++) {
        // A tileset may describe a hundred thousand tiles: a quit request
        // is looked for now and then.
        if (i % QuitCheckInterval == 0 && Wait::QuitRequested())
            break;
        XMLNode* child = node->Children[i];
        if (TiledNode::Is(child, "image"))
            tileset = ParseTilesetImage(node, child, firstGid, imageFolder.c_str());
        else if (TiledNode::Is(child, "tile"))
            ParseTile(tileset, child);
    }
    XMLParser::Free(document);
}

// The image is cut in scene tile steps, within the tileset's margin and
// spacing. Gids between the tiles so far and firstGid get placeholders.
Tileset* TiledMapReader::ParseTilesetImage(XMLNode* node, XMLNode* image, int firstGid, const char* folder) {
    std::string path;
    if (!JoinPath(folder, TiledNode::Text(image, "source"), &path))
        return nullptr;
    ISprite* sprite = TileSheet::Open(path.c_str());
    if (!sprite)
        return nullptr;
    uint32_t transparent;
    if (ReadTransparentColour(image, &transparent))
        TileSheet::MakeTransparent(sprite, transparent);

    int index = (int)Scene::Tilesets.size();
    int64_t before = (int64_t)Scene::TileSpriteInfos.size();
    int start = firstGid == 1 ? (int)before : firstGid;
    int margin = std::max(0, TiledNode::Integer(node, "margin"));
    int spacing = std::max(0, TiledNode::Integer(node, "spacing"));
    Tileset tileset(sprite, Scene::TileWidth, Scene::TileHeight, firstGid, start, 0, path.c_str(), margin, spacing);
    int count = tileset.NumCols * tileset.NumRows;
    int64_t placeholders = std::max((int64_t)0, (int64_t)firstGid - before);
    if (!TileSheet::HasRoomFor(placeholders + count, path.c_str())) {
        delete sprite;
        return nullptr;
    }
    for (int64_t i = 0; i < placeholders; i++)
        TileSheet::AddBlank(sprite, index);
    TileSheet::AddTiles(tileset, count, index);
    sprite->RefreshGraphicsID();
    tileset.TileCount = count + 1;
    Scene::Tilesets.push_back(tileset);
    return &Scene::Tilesets.back();
}

void TiledMapReader::ParseTile(Tileset* tileset, XMLNode* tile) {
    if (!tileset)
        return;
    int id = TiledNode::Integer(tile, "id");
    int64_t tileIndex = (int64_t)tileset->FirstGlobalID + id;
    if (id < 0 || id >= tileset->TileCount - 1 || tileIndex >= (int64_t)Scene::TileSpriteInfos.size())
        return;
    for (XMLNode* child : tile->Children) {
        if (TiledNode::Is(child, "animation"))
            ParseTileAnimation((int)tileIndex, tileset->FirstGlobalID, tileset, child);
    }
}

// Frames name tiles of the same tileset, whose place in the image is their
// tile id (the global index counts the placeholder before them).
void TiledMapReader::ParseTileAnimation(int tileIndex, int firstGid, Tileset* tileset, XMLNode* animation) {
    std::vector<int> tiles, durations;
    for (XMLNode* frame : animation->Children) {
        if (!TiledNode::Is(frame, "frame"))
            continue;
        int id = TiledNode::Integer(frame, "tileid");
        if (id < 0 || id >= tileset->TileCount - 1 ||
            (int64_t)firstGid + id >= (int64_t)Scene::TileSpriteInfos.size())
            continue;
        tiles.push_back(id);
        durations.push_back(FrameDuration(frame));
    }
    tileset->AddTileAnimSequence(tileIndex, &Scene::TileSpriteInfos[(size_t)tileIndex], tiles, durations);
}
