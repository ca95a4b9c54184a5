// JPEG files are recognised but not decoded.
#ifndef QUERN_MEDIA_JPEG_H
#define QUERN_MEDIA_JPEG_H

#include "Prelude.h"

#include "media/ImageFormat.h"

class JPEG : public ImageFormat {
public:
    // There is no JPEG decoder: always null.
    static JPEG* Load(const char* filename, PixelLayout layout);
    static bool Save(JPEG* jpeg, const char* filename);
    // Writing JPEG files is not supported: makes an empty file.
    bool Save(const char* filename) override;
};

#endif
