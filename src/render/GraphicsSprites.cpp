/*
 * Keeps named sprite sheets as reference-counted texture references, forwards sprite and 2D
 * primitive draws to the active renderer, and checks animation and frame indices before a sprite
 * draw. Each name maps to one TextureReference. A lookup that finds the name adds a reference, and
 * DisposeSpriteSheet frees the texture and the entry only when TakeRef says so. Index errors go
 * through the replaceable ReportScriptError hook, which by default logs them.
 */
#include "Prelude.h"

#include "render/Graphics.h"

#include <cstdio>

#include "core/Log.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/TextureReference.h"


// ==== sprite sheets ==========================================================

TextureReference* Graphics::GetSpriteSheet(const char* name) {
    auto found = SpriteSheetTextureMap.find(name);
    if (found == SpriteSheetTextureMap.end())
        return nullptr;
    // Each successful lookup adds a reference, which a matching DisposeSpriteSheet has to release.
    found->second->AddRef();
    return found->second;
}

TextureReference* Graphics::AddSpriteSheet(const char* name, Texture* texture) {
    // For a name already present, the existing reference is returned with one more count and the
    // texture argument is not used.
    TextureReference* existing = GetSpriteSheet(name);
    if (existing)
        return existing;
    TextureReference* reference = new TextureReference(texture);
    SpriteSheetTextureMap[name] = reference;
    return reference;
}

void Graphics::DisposeSpriteSheet(const char* name) {
    auto found = SpriteSheetTextureMap.find(name);
    if (found == SpriteSheetTextureMap.end())
        return;
    TextureReference* reference = found->second;
    // A false result leaves the sheet and its map entry in place for the remaining holders.
    if (!reference->TakeRef())
        return;
    // HeldTexture is read before the reference object is deleted.
    DisposeTexture(reference->HeldTexture);
    SpriteSheetTextureMap.erase(found);
    delete reference;
}

// Frees every sheet whatever references are still outstanding.
void Graphics::DeleteSpriteSheetMap() {
    for (auto& entry : SpriteSheetTextureMap) {
        DisposeTexture(entry.second->HeldTexture);
        delete entry.second;
    }
    SpriteSheetTextureMap.clear();
}

// ==== sprites ================================================================

void Graphics::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
                          float scaleX, float scaleY, float rotation, uint32_t paletteID) {
    GfxFunctions->DrawSprite(sprite, animation, frame, x, y, flipX, flipY, scaleX, scaleY, rotation, paletteID);
}

void Graphics::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
                              int y, bool flipX, bool flipY, float scaleX, float scaleY, float rotation,
                              uint32_t paletteID) {
    GfxFunctions->DrawSpritePart(sprite, animation, frame, sx, sy, sw, sh, x, y, flipX, flipY, scaleX, scaleY,
                                 rotation, paletteID);
}

namespace {

enum {
    // As long as a script runtime error's message can be.
    RANGE_MESSAGE_MAX = 2048,
};

// Messages go out at error level.
void LogScriptError(const char* message) {
    Log::Print(LOG_ERROR, "%s", message);
}

}  // namespace

// Replaceable at run time; the default only logs.
Graphics::ScriptErrorHook Graphics::ReportScriptError = LogScriptError;

// Returns true when the draw should be skipped: a null sprite, a missing animation or a missing
// frame. Example: with 3 animations, animation 3 reports an error and returns true.
bool Graphics::SpriteRangeCheck(ISprite* sprite, int animation, int frame) {
    if (!sprite)
        return true;
    // The draw is skipped whatever the user answers in the error dialog.
    const char* filename = sprite->Filename ? sprite->Filename : "(null)";
    char message[RANGE_MESSAGE_MAX];
    // The negative test comes first, so the size_t cast only ever sees non-negative values.
    if (animation < 0 || (size_t)animation >= sprite->Animations.size()) {
        // snprintf truncates anything past RANGE_MESSAGE_MAX - 1 characters.
        snprintf(message, sizeof(message), "Animation %d does not exist in sprite %s!", animation, filename);
        ReportScriptError(message);
        return true;
    }
    const Animation& found = sprite->Animations[(size_t)animation];
    if (frame < 0 || (size_t)frame >= found.Frames.size()) {
        snprintf(message, sizeof(message), "Frame %d in animation \"%s\" does not exist in sprite %s!", frame,
                 found.Name ? found.Name : "", filename);
        ReportScriptError(message);
        return true;
    }
    return false;
}

// ==== 2D primitives ==========================================================

void Graphics::StrokeLine(float x1, float y1, float x2, float y2) {
    GfxFunctions->StrokeLine(x1, y1, x2, y2);
}

void Graphics::StrokeCircle(float x, float y, float radius, float thickness) {
    GfxFunctions->StrokeCircle(x, y, radius, thickness);
}

void Graphics::StrokeEllipse(float x, float y, float width, float height) {
    GfxFunctions->StrokeEllipse(x, y, width, height);
}

void Graphics::StrokeRectangle(float x, float y, float width, float height) {
    GfxFunctions->StrokeRectangle(x, y, width, height);
}

void Graphics::StrokeTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    // Built from three StrokeLine calls, so the outline looks however that renderer's lines look.
    StrokeLine(x1, y1, x2, y2);
    StrokeLine(x2, y2, x3, y3);
    StrokeLine(x3, y3, x1, y1);
}

void Graphics::FillCircle(float x, float y, float radius) {
    GfxFunctions->FillCircle(x, y, radius);
}

void Graphics::FillEllipse(float x, float y, float width, float height) {
    GfxFunctions->FillEllipse(x, y, width, height);
}

void Graphics::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    GfxFunctions->FillTriangle(x1, y1, x2, y2, x3, y3);
}

void Graphics::FillRectangle(float x, float y, float width, float height) {
    GfxFunctions->FillRectangle(x, y, width, height);
}

void Graphics::DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                           float h) {
    GfxFunctions->DrawTexture(texture, sx, sy, sw, sh, x, y, w, h);
}
