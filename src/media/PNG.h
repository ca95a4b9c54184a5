// PNG images through libspng: colours, or palette indices with the file's
// colour table when the caller keeps indices.
#ifndef QUERN_MEDIA_PNG_H
#define QUERN_MEDIA_PNG_H

#include "Prelude.h"

#include "media/ImageFormat.h"

class PNG : public ImageFormat {
public:
    // A decoded image, or null (logged, naming the file, memory running
    // out included).
    static PNG* Load(const char* filename, PixelLayout layout);
    static bool Save(PNG* png, const char* filename);
    // Writing PNG files is not supported: makes an empty file.
    bool Save(const char* filename) override;

    // Fills Data from 8-bit samples of bytesPerPixel (3 or 4) per pixel, in
    // PixelFormat's order.
    void ReadPixelDataARGB(const uint8_t* pixels, int bytesPerPixel);
    // Fills Data from rows of palette indices packed at depth bits (1, 2, 4).
    void ReadPixelBitstream(const uint8_t* pixels, int depth);

private:
    static PNG* Decode(const char* filename, PixelLayout layout);
};

#endif
