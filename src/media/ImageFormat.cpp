#include "Prelude.h"

#include <cstring>

#include "core/io/FileStream.h"
#include "core/io/ResourceManager.h"
#include "core/io/ResourceStream.h"
#include "core/io/WholeRead.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/ImageFormat.h"

// 8192 x 8192: a 256 MiB texture, more than any picture a 2D game draws,
// while a header that claims 65535 x 65535 would ask for 16 GiB.
uint32_t ImageFormat::MaxPixels = 8192u * 8192u;

bool ImageFormat::CheckSize(const char* filename, uint32_t width, uint32_t height) {
    // The product is taken in 64 bits, so 65536 x 65536 does not wrap to 0 and slip under the
    // limit.
    if ((uint64_t)width * height <= MaxPixels)
        return true;
    Log::Print(LOG_ERROR, "Image file \"%s\" of size %u x %u is larger than the limit of %u pixels!", filename, width,
               height, MaxPixels);
    return false;
}

bool ImageFormat::Save(const char*) {
    return false;
}

ImageFormat::~ImageFormat() {
    Memory::Free(Colors);
}

uint32_t* ImageFormat::GetPalette() {
    if (!Colors)
        return nullptr;
    // Only NumPaletteColors entries are copied, whatever the table's full size may be.
    size_t bytes = (size_t)NumPaletteColors * sizeof(uint32_t);
    // At least one byte is asked for, so an empty table still gets a block of its own that the
    // caller frees.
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

bool ImageFormat::ReadFile(const char* filename, uint8_t** data, size_t* size) {
    *data = nullptr;
    *size = 0;
    if (!filename)
        return false;
    if (StringUtils::StartsWith(filename, "file://")) {
        *data = WholeRead::FromFile(filename + 7, WholeRead::GameFile, size);
        return *data != nullptr;
    }
    // The resource loader reports its length as unsigned, and that value is widened into size only
    // on success.
    unsigned length = 0;
    if (!ResourceManager::LoadResource(filename, data, &length))
        return false;
    *size = length;
    return true;
}
