/*
 * Fills a GraphicsFunctions record with functions that log each call as one formatted line in the
 * static Calls list, so tests compare what Graphics sends the renderer as text. Textures are
 * really made through Texture::New and get ids counting up from 100, which later lines name. Reset
 * clears the log, sets UpdateResult back to 0 and restarts the ids; Take hands the log over and
 * leaves it empty.
 */
#include "support/RecordingRenderer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <SDL2/SDL.h>

#include "render/Graphics.h"
#include "render/Texture.h"

std::vector<std::string> RecordingRenderer::Calls;
int RecordingRenderer::UpdateResult = 0;

namespace {

// The format attribute makes the compiler check every call's arguments against its printf format.
void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...) {
    // A line longer than 255 characters is cut short by vsnprintf rather than overrunning the
    // buffer.
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    RecordingRenderer::Calls.push_back(line);
}

// Ids start at 100, so the 0 that SetRenderTarget logs for no texture never names a texture.
const uint32_t FirstID = 100;
uint32_t nextID = FirstID;

Texture* CreateTexture(uint32_t format, uint32_t access, uint32_t width, uint32_t height) {
    Record("CreateTexture %ux%u", width, height);
    Texture* texture = Texture::New(format, access, width, height);
    // Each texture gets the next id, 100 then 101 and so on, until Reset.
    texture->ID = nextID++;
    return texture;
}

int UpdateTexture(Texture* texture, SDL_Rect* rect, void* pixels, int pitch) {
    // "own" means the pixels passed are the texture's own buffer and "given" any other; "whole"
    // means no rectangle was passed.
    Record("UpdateTexture %u %s %s %d", texture->ID, rect ? "rect" : "whole",
           pixels == texture->Pixels ? "own" : "given", pitch);
    // Tests set UpdateResult to choose what Graphics gets back from every update.
    return RecordingRenderer::UpdateResult;
}

// Fills the frame with its pixel numbers.
void ReadFramebuffer(void* pixels, int width, int height) {
    // For a 2x2 frame the pixels read 0, 1, 2, 3, so a test can tell which pixel ended up where.
    Record("ReadFramebuffer %dx%d", width, height);
    for (int i = 0; i < width * height; i++)
        ((uint32_t*)pixels)[i] = (uint32_t)i;
}

// Float arguments are logged with %g, so 0.5 logs as "0.5" and 2.0 as "2".
void FillDrawing(GraphicsFunctions* record) {
    record->StrokeLine = [](float x1, float y1, float x2, float y2) {
        Record("StrokeLine %g %g %g %g", x1, y1, x2, y2);
    };
    record->StrokeCircle = [](float x, float y, float r, float t) { Record("StrokeCircle %g %g %g %g", x, y, r, t); };
    record->StrokeEllipse = [](float x, float y, float w, float h) { Record("StrokeEllipse %g %g %g %g", x, y, w, h); };
    record->StrokeRectangle = [](float x, float y, float w, float h) {
        Record("StrokeRectangle %g %g %g %g", x, y, w, h);
    };
    record->FillCircle = [](float x, float y, float r) { Record("FillCircle %g %g %g", x, y, r); };
    record->FillEllipse = [](float x, float y, float w, float h) { Record("FillEllipse %g %g %g %g", x, y, w, h); };
    record->FillTriangle = [](float x1, float y1, float x2, float y2, float x3, float y3) {
        Record("FillTriangle %g %g %g %g %g %g", x1, y1, x2, y2, x3, y3);
    };
    record->FillRectangle = [](float x, float y, float w, float h) { Record("FillRectangle %g %g %g %g", x, y, w, h); };
    record->DrawTexture = [](Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                             float h) {
        Record("DrawTexture %u %g %g %g %g %g %g %g %g", texture->ID, sx, sy, sw, sh, x, y, w, h);
    };
    // The sprite pointer is not logged, only the numbers; the bool flips log as 0 or 1.
    record->DrawSprite = [](ISprite*, int animation, int frame, int x, int y, bool flipX, bool flipY, float scaleW,
                            float scaleH, float rotation, unsigned paletteID) {
        Record("DrawSprite %d %d %d %d %d %d %g %g %g %u", animation, frame, x, y, flipX, flipY, scaleW, scaleH,
               rotation, paletteID);
    };
    record->DrawSpritePart = [](ISprite*, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y,
                                bool flipX, bool flipY, float scaleW, float scaleH, float rotation, unsigned paletteID) {
        Record("DrawSpritePart %d %d %d %d %d %d %d %d %d %d %g %g %g %u", animation, frame, sx, sy, sw, sh, x, y,
               flipX, flipY, scaleW, scaleH, rotation, paletteID);
    };
    record->MakeFrameBufferID = [](ISprite*) { Record("MakeFrameBufferID"); };
    record->DeleteFrameBufferID = [](ISprite*) { Record("DeleteFrameBufferID"); };
}

}  // namespace

void RecordingRenderer::Fill(GraphicsFunctions* record) {
    *record = GraphicsFunctions{};
    // The largest texture, as a renderer's Init sets it: the front end makes
    // none larger.
    Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 16384;
    record->Init = [] { Record("Init"); };
    record->Dispose = [] { Record("Dispose"); };
    record->Clear = [] { Record("Clear"); };
    record->Present = [] { Record("Present"); };
    record->CreateTexture = CreateTexture;
    record->UpdateTexture = UpdateTexture;
    record->DisposeTexture = [](Texture* texture) { Record("DisposeTexture %u", texture->ID); };
    record->SetRenderTarget = [](Texture* texture) {
        Record("SetRenderTarget %u", texture ? texture->ID : 0);
        return true;
    };
    record->ReadFramebuffer = ReadFramebuffer;
    record->UpdateGlobalPalette = [] { Record("UpdateGlobalPalette"); };
    record->UpdateViewport = [] { Record("UpdateViewport"); };
    record->UpdateClipRect = [] { Record("UpdateClipRect"); };
    record->UpdateOrtho = [](float l, float t, float r, float b) { Record("UpdateOrtho %g %g %g %g", l, t, r, b); };
    record->SetBlendColor = [](float r, float g, float b, float a) { Record("SetBlendColor %g %g %g %g", r, g, b, a); };
    record->SetBlendMode = [](int sc, int dc, int sa, int da) { Record("SetBlendMode %d %d %d %d", sc, dc, sa, da); };
    record->SetTintColor = [](float r, float g, float b, float a) { Record("SetTintColor %g %g %g %g", r, g, b, a); };
    record->SetTintMode = [](int mode) { Record("SetTintMode %d", mode); };
    record->SetTintEnabled = [](bool on) { Record("SetTintEnabled %d", on); };
    record->SetDepthTesting = [](bool on) { Record("SetDepthTesting %d", on); };
    record->SetStencilEnabled = [](bool on) { Record("SetStencilEnabled %d", on); };
    // Logs nothing and always answers true.
    record->IsStencilEnabled = [] { return true; };
    record->SetStencilTestFunc = [](int test) { Record("SetStencilTestFunc %d", test); };
    record->SetStencilPassFunc = [](int op) { Record("SetStencilPassFunc %d", op); };
    record->SetStencilFailFunc = [](int op) { Record("SetStencilFailFunc %d", op); };
    record->SetStencilValue = [](int value) { Record("SetStencilValue %d", value); };
    record->SetStencilMask = [](int mask) { Record("SetStencilMask %d", mask); };
    record->UpdateProjectionMatrix = [] { Record("UpdateProjectionMatrix"); };
    // Only whether a shader was passed is logged, never its address, so lines compare equal across
    // runs.
    record->UseShader = [](void* shader, int) { Record("UseShader %s", shader ? "given" : "none"); };
    FillDrawing(record);
}

void RecordingRenderer::Reset() {
    // The ids restart with the log so each test sees textures numbered from 100.
    Calls.clear();
    UpdateResult = 0;
    nextID = FirstID;
}

std::vector<std::string> RecordingRenderer::Take() {
    std::vector<std::string> calls;
    // The swap moves the lines out and leaves Calls empty in one step.
    calls.swap(Calls);
    return calls;
}
