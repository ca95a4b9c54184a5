// Sprites built in tests as the tileset and font readers build theirs: one
// animation over one sheet image.
#ifndef QUERN_TESTS_SHEET_SPRITE_H
#define QUERN_TESTS_SHEET_SPRITE_H

#include <string>
#include <vector>

class ISprite;

// Frames are (x, y, width, height, offset x, offset y) with an optional
// seventh number, the frame's ID (a font glyph's advance); the sheet is a
// resource name. Fails the calling test when the sheet does not load.
ISprite* SheetSprite(const std::string& sheet, const std::vector<std::vector<int>>& frames);

#endif
