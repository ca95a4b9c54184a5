// The engine's own scene files (magic "QSCN"): tile layers, the scripted
// classes they use and the placed entities.
#ifndef QUERN_SCENE_QUERN_SCENE_READER_H
#define QUERN_SCENE_QUERN_SCENE_READER_H

#include "Prelude.h"

class Stream;

class QuernSceneReader {
public:
    // "QSCN" read as a little-endian number.
    static const uint32_t Magic = 0x4E435351;

    // Reads a scene from the stream's current position and closes the
    // stream; folder is the scene's folder, ending in a slash. The whole
    // file is checked before the scene changes: a damaged one changes
    // nothing and gives false (logged).
    static bool Read(Stream* stream, const char* folder);
    // Opens path through the resource layer and reads it as above.
    static bool Read(const char* path, const char* folder);

    // Cuts "Tileset.png" of the folder into 16 by 16 tiles and the empty
    // tile after them; false when the image does not load.
    static bool LoadTileset(const char* folder);

private:
    static bool LoadTilesetImage(const char* path);
};

#endif
