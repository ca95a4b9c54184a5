/*
 * Renders a Tiled map with the external tmxrasterizer into scratch/reference.png, showing only the
 * listed layers. It then reads the requested rectangle's pixels through ImageMagick and deletes
 * the PNG.
 */
#include "support/TmxRasterizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/ImageMagick.h"

Picture TmxRasterized(const std::string& map, const std::vector<const char*>& layers, const std::string& scratch,
                      int x, int y, int width, int height) {
    std::string png = scratch + "/reference.png";
    // The offscreen Qt platform lets the tool run without a display, and XDG_RUNTIME_DIR is
    // pointed at scratch.
    std::string command = "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + scratch + " tmxrasterizer";
    for (const char* layer : layers)
        command += std::string(" --show-layer '") + layer + "'";
    command += " '" + map + "' '" + png + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    char crop[64];
    // ImageMagick geometry WxH+X+Y: width 32, height 16, x 8, y 0 give "32x16+8+0".
    snprintf(crop, sizeof crop, "%dx%d+%d+%d", width, height, x, y);
    Picture picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels = MagickPixels(png + "[" + crop + "]");
    std::remove(png.c_str());
    return picture;
}
