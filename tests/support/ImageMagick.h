// Runs ImageMagick to make test images and to read back what the engine
// wrote, so the image codecs are checked against an independent decoder.
#ifndef QUERN_TESTS_IMAGE_MAGICK_H
#define QUERN_TESTS_IMAGE_MAGICK_H

#include <cstdint>
#include <string>
#include <vector>

// Runs "convert ARGS" and returns its standard output; fails the calling
// test (and returns "") when it exits with an error.
std::string Magick(const std::string& args);
// "identify ARGS", likewise.
std::string MagickIdentify(const std::string& args);
// The pixels of an image (a frame with "name[1]") as 0xAARRGGBB words,
// row by row, as ImageMagick decodes them.
std::vector<uint32_t> MagickPixels(const std::string& image);

#endif
