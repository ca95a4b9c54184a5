#include "Prelude.h"

#include "scene/RSDKSceneReader.h"

#include "core/io/Stream.h"
#include "core/Log.h"

bool RSDKSceneReader::Read(Stream* stream, const char*) {
    stream->Close();
    Log::Print(LOG_ERROR, "This kind of scene file cannot be read yet!");
    return false;
}

bool RSDKSceneReader::Read(const char* path, const char*) {
    Log::Print(LOG_ERROR, "This kind of scene file cannot be read yet! (%s)", path);
    return false;
}
