/*
 * Reads a Tiled map document into the scene. Read parses the XML, ReadDocument takes its first
 * element and frees the document on every path, and ReadMap checks the map, sets the scene's tile
 * size, then handles the children in file order. Tilesets, map properties, tile layers, object
 * groups and nested groups are each read as they come. Tiles are converted against
 * Scene::TileSpriteInfos as each layer is decoded, so a layer only shows tiles from tilesets
 * listed before it. Quit requests are checked between elements and end the load early.
 */
#include "Prelude.h"

#include "scene/TiledMapReader.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL_endian.h>

#include "core/codec/Base64.h"
#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/io/Stream.h"
#include "core/io/ZLibStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "core/Wait.h"
#include "core/text/XMLParser.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"
#include "scene/ScriptEntity.h"
#include "scene/TiledNode.h"

namespace {

// Tiled's flip bits 31 and 30 become the engine's; its diagonal flip and
// hexagonal rotation give way to full solidity on both planes.
const uint32_t CellKeptBits = 0xC0FFFFFF;
const uint32_t CellSolidBits = 0x3C000000;
const uint32_t GidIndexBits = 0x0FFFFFFF;

// A tile id without an entry (its tileset did not load, or it lies past
// the tiles cut from the image) reads as an empty cell.
uint32_t ConvertCell(uint32_t gid) {
    // Example: with 10 entries, gid 0x80000005 becomes 0xBC000005, keeping its flip bit and adding
    // the solid bits. With 3 entries it reads as an empty cell.
    if ((gid & GidIndexBits) >= Scene::TileSpriteInfos.size())
        return CellSolidBits;
    return (gid & CellKeptBits) | CellSolidBits;
}

size_t SceneLayerCells() {
    size_t cells = 0;
    // The total across existing layers is passed to SceneLayer::CanMake along with the new layer's
    // size.
    for (const SceneLayer& layer : Scene::Layers)
        cells += layer.PaddedCells();
    return cells;
}

// Base64 never gives more than 3 bytes per 4 characters, so the output is
// sized from the text and the decoder's bound is never reached.
std::vector<uint8_t> DecodeBase64(XMLNode* text) {
    std::string encoded = XMLParser::TokenToStdString(text->Name);
    // Example: 8 characters get 6 + 3 = 9 bytes. A failed decode (length zero or less) gives empty
    // data, and so empty cells.
    std::vector<uint8_t> decoded(encoded.size() / 4 * 3 + 3);
    int length = base64_decode(encoded.c_str(), decoded.data(), (unsigned)decoded.size());
    decoded.resize(length > 0 ? (size_t)length : 0);
    return decoded;
}

// Fills cells (zeroed, so data that ends early leaves empty cells) from
// the element; longer data is cut.
bool DecodeData(XMLNode* data, const std::string& name, std::vector<uint32_t>& cells) {
    // A data element without an encoding holds plain XML tile nodes, which are refused.
    if (!TiledNode::Has(data, "encoding")) {
        LoadingFile::Report(LOG_ERROR, "Unsupported tile layer format \"XML\"!");
        return false;
    }
    if (!TiledNode::Equals(data, "encoding", "base64")) {
        bool csv = TiledNode::Equals(data, "encoding", "csv");
        LoadingFile::Report(LOG_ERROR, "%s",
                            csv ? "Unsupported tile layer format \"CSV\"!" : "Unsupported tile layer format!");
        return false;
    }
    XMLNode* text = TiledNode::FirstText(data);
    if (!text) {
        LoadingFile::Report(LOG_ERROR, "Tile layer \"%s\" has no data!", name.c_str());
        return false;
    }
    std::vector<uint8_t> decoded = DecodeBase64(text);
    size_t size = cells.size() * sizeof(uint32_t), produced = 0;
    if (TiledNode::Has(data, "compression")) {
        if (!TiledNode::Equals(data, "compression", "zlib")) {
            LoadingFile::Report(LOG_ERROR, "Unsupported tile layer compression format!");
            return false;
        }
        // An empty layer skips decompression. At most size bytes are written into the cells.
        if (size && !ZLibStream::DecompressPrefix(cells.data(), size, decoded.data(), decoded.size(), &produced)) {
            LoadingFile::Report(LOG_ERROR, "Tile layer \"%s\" holds damaged zlib data!", name.c_str());
            return false;
        }
    }
    else if (size) {
        memcpy(cells.data(), decoded.data(), decoded.size() < size ? decoded.size() : size);
    }
    for (uint32_t& cell : cells)
        cell = ConvertCell(SDL_SwapLE32(cell));
    return true;
}

void SetLayerFields(SceneLayer& layer, XMLNode* node, const std::string& name, HashMap<VMValue>* properties) {
    // The buffer is zeroed first so that the bytes past the copied name are defined.
    memset(layer.Name, 0, sizeof layer.Name);
    StringUtils::Copy(layer.Name, name.c_str(), sizeof layer.Name);
    layer.RelativeY = 256;
    layer.ConstantY = 0;
    layer.Properties = properties;
    layer.Flags = 1;
    layer.DrawGroup = 0;
    // A layer is visible unless the attribute is exactly "0", so a missing attribute means
    // visible.
    layer.Visible = !TiledNode::Equals(node, "visible", "0");
    if (TiledNode::Has(node, "opacity")) {
        layer.Blending = true;
        layer.Opacity = (float)TiledNode::Number(node, "opacity");
    }
    layer.ScrollInfos = (ScrollInfo*)Memory::Calloc(1, sizeof(ScrollInfo));
    // The count is set only when the allocation succeeded.
    if (layer.ScrollInfos) {
        layer.ScrollInfoCount = 1;
        layer.ScrollInfos[0].Relative = 256;
    }
}

HashMap<VMValue>* ReadLayerProperties(XMLNode* layer) {
    HashMap<VMValue>* map = nullptr;
    for (XMLNode* child : layer->Children) {
        if (!TiledNode::Is(child, "properties"))
            continue;
        for (XMLNode* property : child->Children) {
            if (!TiledNode::Is(property, "property"))
                continue;
            // The map is made only on the first property, so a layer with none gets null
            // properties.
            if (!map)
                map = new HashMap<VMValue>(Murmur::EncryptData, 4);
            TiledMapReader::ParsePropertyNode(property, map);
        }
    }
    return map;
}

XMLNode* FindData(XMLNode* layer) {
    XMLNode* data = nullptr;
    for (XMLNode* child : layer->Children) {
        // If there are several data children, the last one is used.
        if (TiledNode::Is(child, "data"))
            data = child;
    }
    return data;
}

// Built-in keys first, so that the object's own properties of the same
// names replace them.
void SetObjectProperties(HashMap<VMValue>* properties, XMLNode* object) {
    if (TiledNode::Has(object, "width") && TiledNode::Has(object, "height")) {
        properties->Put("Width", IntegerVal(TiledNode::Integer(object, "width")));
        properties->Put("Height", IntegerVal(TiledNode::Integer(object, "height")));
    }
    if (TiledNode::Has(object, "rotation"))
        properties->Put("Rotation", IntegerVal(TiledNode::Integer(object, "rotation")));
    if (TiledNode::Has(object, "gid")) {
        // Read as 64 bits because a gid with flip bit 31 set exceeds int32. For example,
        // 0x80000003 gives FlipX 1 and FlipY 0.
        uint32_t gid = (uint32_t)TiledNode::Integer64(object, "gid");
        properties->Put("FlipX", IntegerVal((int32_t)(gid >> 31 & 1)));
        properties->Put("FlipY", IntegerVal((int32_t)(gid >> 30 & 1)));
    }
}

void ReadObjectChildren(HashMap<VMValue>* properties, XMLNode* object) {
    for (XMLNode* child : object->Children) {
        if (TiledNode::Is(child, "properties")) {
            for (XMLNode* property : child->Children) {
                if (TiledNode::Is(property, "property"))
                    TiledMapReader::ParsePropertyNode(property, properties);
            }
            continue;
        }
        // Children other than polygons and polylines are ignored, as are point lists that parse to
        // null.
        const char* key = TiledNode::Is(child, "polygon")    ? "PolygonPoints"
                          : TiledNode::Is(child, "polyline") ? "LinePoints"
                                                             : nullptr;
        VMValue points = key ? TiledMapReader::ParsePolyPoints(child) : NullVal();
        if (!IsNull(points))
            properties->Put(key, points);
    }
}

// An object without a name names no class: it is passed over without a
// class list being made for it.
void SpawnObject(XMLNode* object) {
    std::string name = TiledNode::Text(object, "name");
    if (name.empty())
        return;
    ObjectList* list = Scene::GetStaticObjectList(name.c_str());
    // Objects whose class list has no spawn function are skipped.
    if (!list->SpawnFunction)
        return;
    ScriptEntity* entity = static_cast<ScriptEntity*>(Scene::SpawnFileEntity(list));
    if (!entity)
        return;
    entity->List = list;
    // The current and initial positions start the same.
    entity->X = entity->InitialX = (float)TiledNode::Number(object, "x");
    entity->Y = entity->InitialY = (float)TiledNode::Number(object, "y");
    Scene::AddStatic(list, entity);
    if (TiledNode::Has(object, "id"))
        entity->SlotID = TiledNode::Integer(object, "id");
    SetObjectProperties(entity->Properties, object);
    ReadObjectChildren(entity->Properties, object);
}

void ReadMapProperties(XMLNode* properties) {
    for (XMLNode* property : properties->Children) {
        if (!TiledNode::Is(property, "property"))
            continue;
        // As with layers, the scene's property map is made only when a property is found.
        if (!Scene::Properties)
            Scene::Properties = new HashMap<VMValue>(Murmur::EncryptData, 4);
        TiledMapReader::ParsePropertyNode(property, Scene::Properties);
    }
}

bool ValidTileSide(int side) {
    return side > 0 && side <= SCENE_MAX_TILE_SIZE;
}

bool ReadMap(XMLNode* map, const char* name, const char* folder) {
    if (TiledNode::Equals(map, "infinite", "1")) {
        LoadingFile::Report(
            LOG_ERROR, "Not compatible with infinite maps! (Map > Map Properties > Set \"Infinite\" to unchecked)");
        return false;
    }
    int tileWidth = TiledNode::Integer(map, "tilewidth"), tileHeight = TiledNode::Integer(map, "tileheight");
    if (!ValidTileSide(tileWidth) || !ValidTileSide(tileHeight)) {
        Log::Print(LOG_ERROR, "Map tile size of %d by %d in \"%s\" is not valid! (1 to %d pixels a side)",
                   tileWidth, tileHeight, name, (int)SCENE_MAX_TILE_SIZE);
        return false;
    }
    // Scene tile size and priority lists are set before any child is read, since tilesets and
    // layers read after depend on them.
    Scene::EmptyTile = 0;
    Scene::TileWidth = tileWidth;
    Scene::TileHeight = tileHeight;
    Scene::PriorityPerLayer = Scene::BasePriorityPerLayer;
    Scene::InitPriorityLists();

    // A game that is quitting stops the load between two elements; the
    // scene load says so once.
    for (XMLNode* child : map->Children) {
        if (Wait::QuitRequested())
            return false;
        if (TiledNode::Is(child, "tileset"))
            TiledMapReader::LoadTileset(child, folder);
        else if (TiledNode::Is(child, "properties"))
            ReadMapProperties(child);
        else if (!TiledMapReader::ParseGroupable(child))
            return false;
    }
    return true;
}

bool ReadDocument(XMLNode* document, const char* name, const char* folder) {
    XMLNode* map = TiledNode::FirstElement(document);
    // The document is freed whether or not it held a map, and whether or not the map read
    // succeeded.
    bool read = map && ReadMap(map, name, folder);
    XMLParser::Free(document);
    return read;
}

}  // namespace

// ==== entry points ================================================================================

// A syntax error in level data fails this one load (logged by the parser),
// never the game.
bool TiledMapReader::Read(Stream* stream, const char* folder) {
    // Falls back to a fixed name when no loading file is set, so log lines still name the source.
    const char* name = LoadingFile::Name() ? LoadingFile::Name() : "(stream)";
    XMLNode* document = XMLParser::TryParseFromStream(stream, name);
    // The stream is closed before the parse result is checked, so it is closed on failure too.
    stream->Close();
    if (!document) {
        Log::Print(LOG_ERROR, "Could not parse from resource \"%s\"", name);
        return false;
    }
    return ReadDocument(document, name, folder);
}

bool TiledMapReader::Read(const char* path, const char* folder) {
    // Kept for the whole call, so it outlives ReadDocument.
    LoadingFile reading(path);
    XMLNode* document = XMLParser::TryParseFromResource(path);
    if (!document) {
        Log::Print(LOG_ERROR, "Could not parse from resource \"%s\"", path);
        return false;
    }
    return ReadDocument(document, path, folder);
}

// ==== layers, objects and groups ==================================================================

bool TiledMapReader::ParseLayer(XMLNode* node) {
    std::string name = TiledNode::Text(node, "name");
    // Sizes are read as 64 bits so that huge values reach CanMake without wrapping.
    int64_t width = TiledNode::Integer64(node, "width"), height = TiledNode::Integer64(node, "height");
    if (!SceneLayer::CanMake(name.c_str(), width, height, Scene::Layers.size(), SceneLayerCells()))
        return false;
    XMLNode* data = FindData(node);
    if (!data) {
        LoadingFile::Report(LOG_ERROR, "Tile layer \"%s\" has no data!", name.c_str());
        return false;
    }
    // Cells start zeroed, which DecodeData relies on for short data.
    std::vector<uint32_t> cells((size_t)width * (size_t)height);
    if (!DecodeData(data, name, cells))
        return false;

    SceneLayer layer((int)width, (int)height);
    // The allocations are checked only when the layer has cells, and a partly made layer is
    // disposed.
    if (layer.PaddedCells() && (!layer.Tiles || !layer.TilesBackup || !layer.ScrollIndexes)) {
        layer.Dispose();
        Log::Print(LOG_ERROR, "Out of memory for tile layer \"%s\"!", name.c_str());
        return false;
    }
    SetLayerFields(layer, node, name, ReadLayerProperties(node));
    layer.SetTiles(cells.data(), 0);
    Scene::Layers.push_back(layer);
    return true;
}

void TiledMapReader::ParseObjectGroup(XMLNode* group) {
    for (XMLNode* object : group->Children) {
        if (Wait::QuitRequested())
            return;
        // Text and other non-element children are skipped.
        if (object->Name.Type == XML_TOKEN_ELEMENT)
            SpawnObject(object);
    }
}

// Groups nest as deep as the file says: they are walked with a stack of
// their own, not by recursion.
bool TiledMapReader::ParseGroup(XMLNode* group) {
    // Each pair holds a group and the index of its next child to read.
    std::vector<std::pair<XMLNode*, size_t>> open = {{group, 0}};
    while (!open.empty()) {
        if (Wait::QuitRequested())
            return false;
        std::pair<XMLNode*, size_t>& top = open.back();
        if (top.second >= top.first->Children.size()) {
            open.pop_back();
            continue;
        }
        // The index is advanced before any push, because push_back can move the vector and leave
        // top dangling.
        XMLNode* child = top.first->Children[top.second++];
        if (TiledNode::Is(child, "group"))
            open.push_back({child, 0});
        else if (!ParseGroupable(child))
            return false;
    }
    return true;
}

// Unknown elements are ignored, and object groups never fail the load. Only layers and groups can
// return false.
bool TiledMapReader::ParseGroupable(XMLNode* element) {
    if (TiledNode::Is(element, "layer"))
        return ParseLayer(element);
    if (TiledNode::Is(element, "objectgroup"))
        ParseObjectGroup(element);
    else if (TiledNode::Is(element, "group"))
        return ParseGroup(element);
    return true;
}
