// Tiled TMX maps and their TSX tilesets: layers, tilesets with tile
// animations, properties and the objects that become entities.
#ifndef QUERN_SCENE_TILED_MAP_READER_H
#define QUERN_SCENE_TILED_MAP_READER_H

#include "Prelude.h"

class Stream;

class TiledMapReader {
public:
    // Reads a scene from the stream's current position and closes the
    // stream; folder is the scene's folder, ending in a slash. False when
    // nothing was read (logged).
    static bool Read(Stream* stream, const char* folder);
    // Opens path through the resource layer and reads it as above.
    static bool Read(const char* path, const char* folder);
};

#endif
