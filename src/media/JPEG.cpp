/*
 * JPEG loading always fails, and saving only creates an empty file.
 */
#include "Prelude.h"

#include "core/io/FileStream.h"
#include "media/JPEG.h"

JPEG* JPEG::Load(const char*, PixelLayout) {
    return nullptr;
}

bool JPEG::Save(const char* filename) {
    // The file is opened for writing and closed at once, which leaves it empty.
    Stream* stream = FileStream::New(filename, FileStream::WRITE_ACCESS);
    if (!stream)
        return false;
    stream->Close();
    return true;
}

bool JPEG::Save(JPEG* jpeg, const char* filename) {
    return jpeg->Save(filename);
}
