// Tiled's own tmxrasterizer: the independent reference for what a Tiled map
// looks like.
#ifndef QUERN_TESTS_TMX_RASTERIZER_H
#define QUERN_TESTS_TMX_RASTERIZER_H

#include <string>
#include <vector>

#include "support/Picture.h"

// tmxrasterizer's picture of the map's named layers only, cut to the
// rectangle (x, y, width, height); scratch is a folder for its output and
// the runtime files Qt wants.
Picture TmxRasterized(const std::string& map, const std::vector<const char*>& layers, const std::string& scratch,
                      int x, int y, int width, int height);

#endif
