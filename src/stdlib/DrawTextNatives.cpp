/*
 * Lays out, draws and measures script text with a sprite font, where each character code picks a
 * frame of the sprite's animation 0. That frame's ID gives the glyph's advance, and its Height and
 * offsets give its extent. Four file-wide factors, set by the SetText natives, scale every later
 * call until they are set again. ScanWrapped alone picks wrapped line breaks, so Draw_TextWrapped
 * and Draw_MeasureTextWrapped split text the same way.
 */
#include "Prelude.h"

#include "stdlib/DrawTextNatives.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "core/math/Math.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "script/ScriptLock.h"
#include "stdlib/NativeArguments.h"

namespace {

// Counted in whole line widths: 0 starts lines at x, 0.5 centres them on x and 1 ends them at x.
float s_TextAlign = 0.0f;
float s_TextBaseline = 0.0f;
// Scale factors on each frame ID advance and on the loop-frame line height, so the line height
// starts at 1.25 loop frames.
float s_TextAdvance = 1.0f;
float s_TextAscent = 1.25f;

// A sprite font: the sprite and its animation 0.
struct Font {
    ISprite* Sprite;
    const Animation* Glyphs;
};

// A frame that reads as empty, for codes the font has no frame for; the
// draw call itself reports those.
const AnimFrame s_NoGlyph;

// The frame index of a text byte: bytes 128 to 255 read as negative codes
// and are drawn as spaces.
int GetLetter(char c) {
    return (int8_t)c < 0 ? ' ' : (int8_t)c;
}

// A code with no frame gets s_NoGlyph rather than an index past the vector.
const AnimFrame& Glyph(const Font& font, char c) {
    size_t letter = (size_t)GetLetter(c);
    return letter < font.Glyphs->Frames.size() ? font.Glyphs->Frames[letter] : s_NoGlyph;
}

float Advance(const Font& font, char c) {
    return (float)Glyph(font, c).ID * s_TextAdvance;
}

float LineHeight(const Font& font) {
    return (float)font.Glyphs->FrameToLoop * s_TextAscent;
}

float BaselineShift(const Font& font) {
    return (float)font.Glyphs->AnimationSpeed * s_TextBaseline;
}

// The font of a sprite handle; false after a bounds report, for an empty
// slot, and (reported) for a sprite without animation 0 or its frame 0.
bool GetFont(VMValue* args, int index, uint32_t threadID, Font* font) {
    // The range check on animation 0, frame 0 runs before Animations[0] is taken, so Glyphs always
    // points at an existing animation.
    font->Sprite = LOCAL::GetSprite(args, index, threadID);
    if (!font->Sprite || Graphics::SpriteRangeCheck(font->Sprite, 0, 0))
        return false;
    font->Glyphs = &font->Sprite->Animations[0];
    return true;
}

void DrawGlyph(const Font& font, char c, float x, float y) {
    Graphics::DrawSprite(font.Sprite, 0, GetLetter(c), Math::ToInt32(x), Math::ToInt32(y), false, false, 1.0f, 1.0f,
                         0.0f, 0);
}

// ==== wrapping =====================================================================================

// Calls line(start, end) for each line of the wrapped layout, end
// exclusive, until maxLines lines are made (never stopping for 0 or below).
void ScanWrapped(const Font& font, const char* text, float maxWidth, int maxLines,
                 const std::function<void(size_t, size_t)>& line) {
    // start is where the current line begins, and mark is just past the last space, where the word
    // being measured begins.
    size_t start = 0, mark = 0;
    int lines = 1;
    for (size_t i = 0;; i++) {
        char c = text[i];
        // i > mark skips runs of spaces. The width measured runs from the line start through the
        // new word, spaces included.
        if ((c == ' ' || c == '\0') && i > mark) {
            float width = 0.0f;
            for (size_t j = start; j < i; j++)
                width += Advance(font, text[j]);
            // A break happens only when the line already holds an earlier word, so a single word
            // wider than maxWidth keeps its own line. mark - 1 drops the space before the word.
            // Example with advances of 10 and maxWidth 30: "ab cd" measures 50 at the end, so (0,
            // 2) is emitted and "cd" starts at 3.
            if (width > maxWidth && mark > start) {
                line(start, mark - 1);
                // lines counts from 1 and is tested before it is incremented, so maxLines 2
                // returns right after the second emitted line.
                if (lines++ == maxLines)
                    return;
                start = mark;
            }
            mark = i + 1;
        }
        else if (c == '\n') {
            line(start, i);
            if (lines++ == maxLines)
                return;
            start = mark = i + 1;
        }
        if (c == '\0')
            break;
    }
    // The tail is skipped when nothing follows the last line start, as after a trailing newline or
    // for empty text.
    if (text[start] != '\0')
        line(start, strlen(text));
}

void DrawWrappedLine(const Font& font, const char* text, size_t start, size_t end, float x, float y) {
    if (end <= start)
        return;
    const AnimFrame& first = Glyph(font, text[start]);
    // Example with three glyphs of advance 10, a first OffsetX of 2, align 0.5 and x 100: width =
    // 10 - 2 + 20 = 28, so penX = 100 - 14 - 2 = 84.
    float width = Advance(font, text[start]) - (float)first.OffsetX;
    for (size_t i = start + 1; i < end; i++)
        width += Advance(font, text[i]);
    float penX = x - width * s_TextAlign - (float)first.OffsetX;
    for (size_t i = start; i < end; i++) {
        DrawGlyph(font, text[i], penX, y - BaselineShift(font));
        penX += Advance(font, text[i]);
    }
}

// ==== measuring ====================================================================================

// Empties the array and appends width and height.
VMValue StoreSize(ObjArray* array, float width, float height) {
    // If the lock is not held, the array is left unchanged and null is returned.
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    array->Values->clear();
    array->Values->push_back(DecimalVal(width));
    array->Values->push_back(DecimalVal(height));
    return ObjectVal(array);
}

// The width of one line of Draw.Text, starting at text.
float LineWidth(const Font& font, const char* text) {
    // It stops at a newline, so Draw_Text aligns each line by its own width.
    float width = 0.0f;
    for (; *text && *text != '\n'; text++)
        width += Advance(font, *text);
    return width;
}

// The font, text and position every drawing native starts with; false
// (nothing to draw) after a report or for an empty font slot.
struct TextCall {
    Font Glyphs;
    const char* Chars;
    float X;
    float Y;
};

bool GetTextCall(VMValue* args, uint32_t threadID, TextCall* call) {
    if (!GetFont(args, 0, threadID, &call->Glyphs))
        return false;
    call->Chars = LOCAL::GetString(args, 1, threadID);
    call->X = LOCAL::GetDecimal(args, 2, threadID);
    call->Y = LOCAL::GetDecimal(args, 3, threadID);
    return call->Chars != nullptr;
}

// An omitted count becomes INT_MAX, which ScanWrapped's line counter does not reach in practice.
int GetMaxLines(int argCount, VMValue* args, int index, uint32_t threadID) {
    return argCount > index ? LOCAL::GetInteger(args, index, threadID) : INT_MAX;
}

}  // namespace

// ==== layout factors ===============================================================================

VMValue Draw_SetTextAlign(int argCount, VMValue* args, uint32_t threadID) {
    // The integer counts halves: 1 gives 0.5 (centred), 2 gives 1, and -1 moves lines right by
    // half their width.
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        s_TextAlign = (float)LOCAL::GetInteger(args, 0, threadID) * 0.5f;
    return NullVal();
}

VMValue Draw_SetTextBaseline(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        s_TextBaseline = (float)LOCAL::GetInteger(args, 0, threadID) * 0.5f;
    return NullVal();
}

VMValue Draw_SetTextAdvance(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        s_TextAdvance = LOCAL::GetDecimal(args, 0, threadID);
    return NullVal();
}

VMValue Draw_SetTextLineAscent(int argCount, VMValue* args, uint32_t threadID) {
    if (LOCAL::CheckArgCount(argCount, 1, threadID))
        s_TextAscent = LOCAL::GetDecimal(args, 0, threadID);
    return NullVal();
}

// ==== drawing ======================================================================================

VMValue Draw_Text(int argCount, VMValue* args, uint32_t threadID) {
    TextCall call;
    if (!LOCAL::CheckArgCount(argCount, 4, threadID) || !GetTextCall(args, threadID, &call))
        return NullVal();
    const Font& font = call.Glyphs;
    float penY = call.Y;
    for (const char* line = call.Chars; *line;) {
        float shift = LineWidth(font, line) * s_TextAlign;
        float penX = call.X - (float)Glyph(font, *line).OffsetX;
        for (; *line && *line != '\n'; line++) {
            DrawGlyph(font, *line, penX - shift, penY - BaselineShift(font));
            penX += Advance(font, *line);
        }
        if (*line == '\n') {
            penY += LineHeight(font);
            line++;
        }
    }
    return NullVal();
}

VMValue Draw_TextWrapped(int argCount, VMValue* args, uint32_t threadID) {
    TextCall call;
    if (!LOCAL::CheckAtLeastArgCount(argCount, 5, threadID) || !GetTextCall(args, threadID, &call))
        return NullVal();
    float maxWidth = LOCAL::GetDecimal(args, 4, threadID);
    int maxLines = GetMaxLines(argCount, args, 5, threadID);
    float penY = call.Y;
    bool first = true;
    // The lambda keeps first and penY across ScanWrapped's calls, so each later line sits one
    // LineHeight below the one before.
    ScanWrapped(call.Glyphs, call.Chars, maxWidth, maxLines, [&](size_t start, size_t end) {
        if (!first)
            penY += LineHeight(call.Glyphs);
        first = false;
        DrawWrappedLine(call.Glyphs, call.Chars, start, end, call.X, penY);
    });
    return NullVal();
}

VMValue Draw_TextEllipsis(int argCount, VMValue* args, uint32_t threadID) {
    TextCall call;
    if (!LOCAL::CheckArgCount(argCount, 5, threadID) || !GetTextCall(args, threadID, &call))
        return NullVal();
    float maxWidth = LOCAL::GetDecimal(args, 4, threadID);
    const Font& font = call.Glyphs;
    const char* text = call.Chars;
    // Widths here are raw frame IDs, without s_TextAdvance, and cutting happens only when their
    // total exceeds maxWidth.
    int64_t total = 0;
    for (const char* c = text; *c; c++)
        total += Glyph(font, *c).ID;
    bool cut = maxWidth < (float)total;
    float dot = (float)Glyph(font, '.').ID;
    float penX = call.X;
    for (; *text; text++) {
        float advance = (float)Glyph(font, *text).ID;
        // Example at x 0 with advances of 10, a dot of 4 and maxWidth 50 for "abcdefg": a, b and c
        // fit, and d gives 30 + 10 + 12 = 52, so the dots go at 30, 34 and 38.
        if (cut && penX + advance + 3.0f * dot > maxWidth)
            break;
        DrawGlyph(font, *text, penX, call.Y);
        penX += advance;
    }
    // *text is nonzero only after the break, so text that fits gets no dots.
    for (int i = 0; *text && i < 3; i++)
        DrawGlyph(font, '.', penX + dot * (float)i, call.Y);
    return NullVal();
}

// ==== measuring ====================================================================================

VMValue Draw_MeasureText(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    Font font;
    if (!array || !GetFont(args, 1, threadID, &font))
        return NullVal();
    const char* text = LOCAL::GetString(args, 2, threadID);
    if (!text)
        return NullVal();
    // height is the lowest glyph bottom seen, lineTop + Height - OffsetY per character, and width
    // is the widest running advance of any line.
    float lineHeight = LineHeight(font);
    float width = 0.0f, height = 0.0f, lineTop = 0.0f, running = 0.0f;
    for (; *text; text++) {
        if (*text == '\n') {
            lineTop += lineHeight;
            running = 0.0f;
        }
        else {
            running += Advance(font, *text);
            width = std::max(width, running);
        }
        const AnimFrame& glyph = Glyph(font, *text);
        height = std::max(height, lineTop + (float)glyph.Height - (float)glyph.OffsetY);
    }
    return StoreSize(array, width, height);
}

VMValue Draw_MeasureTextWrapped(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 4, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    Font font;
    if (!array || !GetFont(args, 1, threadID, &font))
        return NullVal();
    const char* text = LOCAL::GetString(args, 2, threadID);
    float maxWidth = LOCAL::GetDecimal(args, 3, threadID);
    int maxLines = GetMaxLines(argCount, args, 4, threadID);
    if (!text)
        return NullVal();
    float width = 0.0f, height = 0.0f, lineTop = 0.0f;
    // lineTop moves down one LineHeight after every emitted line, so the glyphs of line n count
    // from n - 1 line heights.
    ScanWrapped(font, text, maxWidth, maxLines, [&](size_t start, size_t end) {
        float running = 0.0f;
        for (size_t i = start; i < end; i++) {
            const AnimFrame& glyph = Glyph(font, text[i]);
            running += Advance(font, text[i]);
            width = std::max(width, running);
            height = std::max(height, lineTop + (float)glyph.OffsetY + (float)glyph.Height);
        }
        lineTop += LineHeight(font);
    });
    return StoreSize(array, width, height);
}
