// Tiled TMX maps and their TSX tilesets: layers, tilesets with tile
// animations, properties and the objects that become entities.
#ifndef QUERN_SCENE_TILED_MAP_READER_H
#define QUERN_SCENE_TILED_MAP_READER_H

#include "Prelude.h"

template <typename T>
class HashMap;
class Stream;
class Tileset;
struct VMValue;
struct XMLNode;

class TiledMapReader {
public:
    // Reads a map from the stream's current position and closes the
    // stream; folder is the map's folder, ending in a slash, that the map's
    // file references are relative to. False when the map was refused or
    // the read stopped at a layer it could not read (logged); what was read
    // before such a layer stays in the scene.
    static bool Read(Stream* stream, const char* folder);
    // Opens path through the resource layer and reads it as above.
    static bool Read(const char* path, const char* folder);

    // ---- tilesets (TiledTilesets.cpp) ----
    // One "tileset" element of the map, embedded or in a TSX file.
    static void LoadTileset(XMLNode* tileset, const char* folder);
    // Cuts the tileset's image into tiles numbered from firstGid; the new
    // tileset, or null when the image does not load.
    static Tileset* ParseTilesetImage(XMLNode* tileset, XMLNode* image, int firstGid, const char* folder);
    // Reads the animation of one "tile" element; nothing without a tileset.
    static void ParseTile(Tileset* tileset, XMLNode* tile);
    static void ParseTileAnimation(int tileIndex, int tileID, Tileset* tileset, XMLNode* animation);

    // ---- layers and objects ----
    // False when the layer's data cannot be read.
    static bool ParseLayer(XMLNode* layer);
    static void ParseObjectGroup(XMLNode* group);
    // The elements of a group and of the groups inside it, in document
    // order; false when a layer inside failed.
    static bool ParseGroup(XMLNode* group);
    static bool ParseGroupable(XMLNode* element);

    // ---- properties (TiledProperties.cpp) ----
    // Puts one "property" element into the map under its name's hash.
    static void ParsePropertyNode(XMLNode* property, HashMap<VMValue>* map);
    // The element's value by its "type"; strings and arrays are new script
    // objects.
    static VMValue ParseProperty(XMLNode* property);
    // The "points" of a polygon or polyline as a new script array of [x, y]
    // arrays; null without "points".
    static VMValue ParsePolyPoints(XMLNode* element);
};

#endif
