/*
 * Runs ImageMagick's convert and identify through a shell pipe and returns their standard output,
 * failing the calling test when the pipe cannot open or the tool exits with an error; MagickPixels
 * unpacks convert's raw RGBA bytes into 0xAARRGGBB words.
 */
#include "support/ImageMagick.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

std::string Run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    size_t got;
    // All output is read before pclose, since pclose waits for the child to end.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int status = pclose(pipe);
    // On a nonzero status, any output already read is dropped and "" comes back.
    if (status != 0) {
        ADD_FAILURE() << command << " exited with status " << status;
        return "";
    }
    return output;
}

}  // namespace

// One thread: the images are tiny, and a busy machine makes ImageMagick's
// worker threads cost far more than they save.
std::string Magick(const std::string& args) {
    return Run("MAGICK_THREAD_LIMIT=1 /usr/bin/convert " + args);
}

std::string MagickIdentify(const std::string& args) {
    return Run("MAGICK_THREAD_LIMIT=1 /usr/bin/identify " + args);
}

std::vector<uint32_t> MagickPixels(const std::string& image) {
    std::string bytes = Magick("'" + image + "' -depth 8 rgba:-");
    std::vector<uint32_t> pixels;
    // Bytes arrive as R, G, B, A, and a trailing partial group is ignored; for example, 0A 14 1E
    // FF becomes 0xFF0A141E.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint8_t* p = (const uint8_t*)bytes.data() + i;
        pixels.push_back((uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
    }
    return pixels;
}
