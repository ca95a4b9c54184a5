/*
 * Holds an image as row-major 0xAARRGGBB words, with cropping, pasting and mirroring, and builds
 * reference pictures by drawing them with Pillow or by reading a file through ImageMagick. Two
 * comparisons return gtest results. The first checks every pixel within a channel tolerance. The
 * second excuses pixels next to a colour change in the reference, then checks that the total ink
 * stays within a factor of two of the reference.
 */
#include "support/Picture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "support/ImageMagick.h"
#include "support/PythonTool.h"

Picture::Picture(int width, int height, uint32_t fill)
    : Width(width), Height(height), Pixels((size_t)width * height, fill) {}

// The rectangle must lie inside the picture, because At is reached with x + column and y + row
// exactly as given.
Picture Picture::Crop(int x, int y, int width, int height) const {
    Picture out(width, height);
    for (int row = 0; row < height; row++)
        for (int column = 0; column < width; column++)
            out.At(column, row) = At(x + column, y + row);
    return out;
}

void Picture::Paste(const Picture& source, int x, int y) {
    for (int row = 0; row < source.Height; row++) {
        for (int column = 0; column < source.Width; column++) {
            uint32_t pixel = source.At(column, row);
            int tx = x + column, ty = y + row;
            // A source pixel with zero alpha leaves the target as it was, and any other pixel
            // replaces it whole, with no blending; anything falling outside the target is clipped.
            if (pixel >> 24 && tx >= 0 && ty >= 0 && tx < Width && ty < Height)
                At(tx, ty) = pixel;
        }
    }
}

Picture Picture::FlippedX() const {
    Picture out(Width, Height);
    for (int row = 0; row < Height; row++)
        for (int column = 0; column < Width; column++)
            out.At(column, row) = At(Width - 1 - column, row);
    return out;
}

Picture Picture::FlippedY() const {
    Picture out(Width, Height);
    for (int row = 0; row < Height; row++)
        for (int column = 0; column < Width; column++)
            out.At(column, row) = At(column, Height - 1 - row);
    return out;
}

Picture PillowPicture(int width, int height, uint32_t background, const std::string& statements) {
    std::ostringstream script;
    script << "import sys\n"
           << "from PIL import Image, ImageDraw\n"
           << "image = Image.new('RGB', (" << width << ", " << height << "), (" << (background >> 16 & 0xFF) << ", "
           << (background >> 8 & 0xFF) << ", " << (background & 0xFF) << "))\n"
           << "draw = ImageDraw.Draw(image)\n"
           << statements << "\n"
           << "sys.stdout.buffer.write(image.tobytes())\n";
    std::string bytes = RunPython(script.str());
    Picture picture(width, height);
    // Pillow writes 3 bytes per pixel, so a width of 2 and a height of 2 need 12; any other count
    // fails the test and returns the picture as constructed.
    if (bytes.size() != (size_t)width * height * 3) {
        ADD_FAILURE() << "Pillow wrote " << bytes.size() << " bytes";
        return picture;
    }
    for (size_t i = 0; i < picture.Pixels.size(); i++) {
        const uint8_t* rgb = (const uint8_t*)bytes.data() + i * 3;
        // Every pixel read from Pillow is made opaque.
        picture.Pixels[i] = 0xFF000000u | (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
    }
    return picture;
}

Picture FilePicture(const std::string& path) {
    // identify prints "W H"; if it fails, the width and height keep their initial values and the
    // size check below fails the test.
    std::string size = MagickIdentify("-format '%w %h' '" + path + "'");
    Picture picture;
    std::istringstream(size) >> picture.Width >> picture.Height;
    picture.Pixels = MagickPixels(path);
    if (picture.Pixels.size() != (size_t)picture.Width * picture.Height)
        ADD_FAILURE() << "cannot read " << path;
    return picture;
}

namespace {

// The result is the largest absolute difference over the four bytes, alpha included: 0xFF102030
// against 0xFF122A30 gives 10.
int ChannelDifference(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF)));
    return largest;
}

// A pixel is an edge when any in-bounds pixel among its eight neighbours differs from it at all,
// however slightly.
bool IsEdge(const Picture& picture, int x, int y) {
    uint32_t pixel = picture.At(x, y);
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < picture.Width && ny < picture.Height && picture.At(nx, ny) != pixel)
                return true;
        }
    }
    return false;
}

// Each pixel adds its largest channel difference from the background scaled to 0..1, so a pixel
// that differs fully in one channel adds 1.
double Ink(const Picture& picture, uint32_t background) {
    double ink = 0;
    for (uint32_t pixel : picture.Pixels)
        ink += ChannelDifference(pixel, background) / 255.0;
    return ink;
}

std::string Describe(const Picture& actual, const Picture& expected, int x, int y) {
    std::ostringstream out;
    out << " first at (" << x << ", " << y << "): 0x" << std::hex << actual.At(x, y) << " instead of 0x"
        << expected.At(x, y);
    return out.str();
}

}  // namespace

testing::AssertionResult PicturesMatch(const Picture& actual, const Picture& expected, int tolerance) {
    if (actual.Width != expected.Width || actual.Height != expected.Height)
        return testing::AssertionFailure() << "sizes differ";
    int wrong = 0, firstX = 0, firstY = 0;
    for (int y = 0; y < actual.Height; y++) {
        for (int x = 0; x < actual.Width; x++) {
            if (ChannelDifference(actual.At(x, y), expected.At(x, y)) <= tolerance)
                continue;
            // Only the first wrong pixel in row order is described, together with the count of all
            // wrong pixels.
            if (!wrong++) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (!wrong)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels differ;" << Describe(actual, expected, firstX, firstY);
}

testing::AssertionResult PicturesMatchAwayFromEdges(const Picture& actual, const Picture& expected,
                                                    uint32_t background, int tolerance) {
    if (actual.Width != expected.Width || actual.Height != expected.Height)
        return testing::AssertionFailure() << "sizes differ";
    int wrong = 0, firstX = 0, firstY = 0;
    for (int y = 0; y < actual.Height; y++) {
        for (int x = 0; x < actual.Width; x++) {
            // Edges are judged on the expected picture, so differences along the reference's
            // outlines are excused.
            if (ChannelDifference(actual.At(x, y), expected.At(x, y)) <= tolerance || IsEdge(expected, x, y))
                continue;
            if (!wrong++) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (wrong)
        return testing::AssertionFailure()
               << wrong << " pixels away from the edges differ;" << Describe(actual, expected, firstX, firstY);
    // The ink check catches a drawing that is missing or doubled in a way the edge rule would
    // excuse: with a reference ink of 40, anything from 20 to 80 passes.
    double drawn = Ink(actual, background), wanted = Ink(expected, background);
    if (drawn > wanted * 2 || drawn < wanted / 2)
        return testing::AssertionFailure() << "ink " << drawn << " where the reference has " << wanted;
    return testing::AssertionSuccess();
}
