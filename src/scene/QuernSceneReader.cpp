#include "Prelude.h"

#include "scene/QuernSceneReader.h"

#include "core/io/Stream.h"
#include "core/Log.h"

bool QuernSceneReader::Read(Stream* stream, const char*) {
    stream->Close();
    Log::Print(LOG_ERROR, "This kind of scene file cannot be read yet!");
    return false;
}

bool QuernSceneReader::Read(const char* path, const char*) {
    Log::Print(LOG_ERROR, "This kind of scene file cannot be read yet! (%s)", path);
    return false;
}
