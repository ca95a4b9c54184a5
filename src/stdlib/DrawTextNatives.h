// The Draw class's text natives: text laid out and drawn with a sprite font
// (a sprite whose animation 0 holds one frame per character code; a frame's
// ID is its advance, the animation's speed the baseline height and its loop
// frame the line height), and four layout factors that persist for the
// whole run.
#ifndef QUERN_STDLIB_DRAW_TEXT_NATIVES_H
#define QUERN_STDLIB_DRAW_TEXT_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"

// (n): lines move left by n halves of their width.
VMValue Draw_SetTextAlign(int argCount, VMValue* args, uint32_t threadID);
// (n): glyphs move up by n halves of the baseline height.
VMValue Draw_SetTextBaseline(int argCount, VMValue* args, uint32_t threadID);
// (factor of every glyph advance).
VMValue Draw_SetTextAdvance(int argCount, VMValue* args, uint32_t threadID);
// (factor of the line height).
VMValue Draw_SetTextLineAscent(int argCount, VMValue* args, uint32_t threadID);
// (array, font, text): the array becomes [width, height]; returns it.
VMValue Draw_MeasureText(int argCount, VMValue* args, uint32_t threadID);
// (array, font, text, maximum width, [maximum lines]).
VMValue Draw_MeasureTextWrapped(int argCount, VMValue* args, uint32_t threadID);
// (font, text, x, y): one line per newline.
VMValue Draw_Text(int argCount, VMValue* args, uint32_t threadID);
// (font, text, x, y, maximum width, [maximum lines]): wrapped at spaces.
VMValue Draw_TextWrapped(int argCount, VMValue* args, uint32_t threadID);
// (font, text, x, y, maximum width): one line, cut with three dots.
VMValue Draw_TextEllipsis(int argCount, VMValue* args, uint32_t threadID);

#endif
