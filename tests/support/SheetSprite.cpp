/*
 * Builds a sprite with one animation named "Frames" from a list of frames, then loads its sheet
 * image and refreshes its graphics id.
 */
#include "support/SheetSprite.h"

#include <gtest/gtest.h>

#include "render/ISprite.h"
#include "support/LogFixture.h"

ISprite* SheetSprite(const std::string& sheet, const std::vector<std::vector<int>>& frames) {
    ISprite* sprite = new ISprite();
    sprite->AddAnimation("Frames", 0, 0, (int)frames.size());
    for (const std::vector<int>& f : frames)
        sprite->AddFrame(0, 1, f[0], f[1], f[2], f[3], f[4], f[5], f.size() > 6 ? f[6] : 0, 0);
    // The capture stays alive until return, covering the sheet load and the refresh.
    OutputCapture quiet;
    EXPECT_NE(sprite->AddSpriteSheet(sheet.c_str()), nullptr);
    sprite->RefreshGraphicsID();
    return sprite;
}
