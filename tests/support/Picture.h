// Pictures as 0xAARRGGBB words, row by row: what the engine drew and what an
// independent tool (Pillow, ImageMagick) draws for the same scene, and the
// comparisons between them.
#ifndef QUERN_TESTS_PICTURE_H
#define QUERN_TESTS_PICTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    Picture() = default;
    Picture(int width, int height, uint32_t fill = 0);
    uint32_t At(int x, int y) const { return Pixels[(size_t)y * Width + x]; }
    uint32_t& At(int x, int y) { return Pixels[(size_t)y * Width + x]; }
    // The rectangle (x, y, width, height), which must lie inside.
    Picture Crop(int x, int y, int width, int height) const;
    // Copies source over this picture with its top left at (x, y); pixels
    // of alpha 0 are skipped, the others replace what is there.
    void Paste(const Picture& source, int x, int y);
    // Mirrored left to right, top to bottom.
    Picture FlippedX() const;
    Picture FlippedY() const;
};

// What Pillow draws on an RGB canvas of the size filled with background
// (0xRRGGBB): the statements get `image` and `draw` (ImageDraw.Draw(image)).
// Alpha is 0xFF everywhere.
Picture PillowPicture(int width, int height, uint32_t background, const std::string& statements);
// An image file as ImageMagick decodes it.
Picture FilePicture(const std::string& path);

// Every pixel within tolerance per channel.
testing::AssertionResult PicturesMatch(const Picture& actual, const Picture& expected, int tolerance = 0);
// Every pixel within tolerance except where the reference changes within
// one pixel (a shape's edge, where antialiasing and fill rules may differ);
// and the ink (difference from the background, summed) within a factor of
// 2 of the reference's (antialiased lines are fainter), so that thin shapes
// cannot go missing unnoticed.
testing::AssertionResult PicturesMatchAwayFromEdges(const Picture& actual, const Picture& expected,
                                                    uint32_t background, int tolerance = 2);

#endif
