// RSDK scenes: the scene file, its tileset image and the palettes of the
// game and stage configuration files.
#ifndef QUERN_SCENE_RSDK_SCENE_READER_H
#define QUERN_SCENE_RSDK_SCENE_READER_H

#include "Prelude.h"

class Stream;

class RSDKSceneReader {
public:
    // Reads a scene from the stream's current position and closes the
    // stream; folder is the scene's folder, ending in a slash. False when
    // nothing was read (logged).
    static bool Read(Stream* stream, const char* folder);
    // Opens path through the resource layer and reads it as above.
    static bool Read(const char* path, const char* folder);
};

#endif
