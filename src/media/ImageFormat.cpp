#include "Prelude.h"

#include <cstring>

#include "core/io/FileStream.h"
#include "core/io/ResourceStream.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/ImageFormat.h"

bool ImageFormat::Save(const char*) {
    return false;
}

ImageFormat::~ImageFormat() {
    Memory::Free(Colors);
}

uint32_t* ImageFormat::GetPalette() {
    if (!Colors)
        return nullptr;
    size_t bytes = (size_t)NumPaletteColors * sizeof(uint32_t);
    uint32_t* copy = (uint32_t*)Memory::TrackedMalloc("ImageFormat::Colors", bytes ? bytes : 1);
    if (copy)
        memcpy(copy, Colors, bytes);
    return copy;
}

Stream* ImageFormat::OpenStream(const char* filename) {
    if (!filename)
        return nullptr;
    if (StringUtils::StartsWith(filename, "file://"))
        return FileStream::New(filename + 7, FileStream::READ_ACCESS);
    return ResourceStream::New(filename);
}

uint8_t* ImageFormat::ReadStream(Stream* stream, size_t* size) {
    size_t length = stream->Length();
    uint8_t* data = length ? (uint8_t*)Memory::Malloc(length) : nullptr;
    if (data && stream->ReadBytes(data, length) != length) {
        Memory::Free(data);
        data = nullptr;
    }
    stream->Close();
    *size = data ? length : 0;
    return data;
}
