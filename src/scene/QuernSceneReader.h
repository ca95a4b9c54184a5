// The engine's own scene files (magic "QSCN"): tile layers, the scripted
// classes they use and the placed entities.
#ifndef QUERN_SCENE_QUERN_SCENE_READER_H
#define QUERN_SCENE_QUERN_SCENE_READER_H

#include "Prelude.h"

class Stream;

class QuernSceneReader {
public:
    // Reads a scene from the stream's current position and closes the
    // stream; folder is the scene's folder, ending in a slash. False when
    // nothing was read (logged).
    static bool Read(Stream* stream, const char* folder);
    // Opens path through the resource layer and reads it as above.
    static bool Read(const char* path, const char* folder);
};

#endif
