#include "Prelude.h"

#include "render/software/SoftwareRenderer.h"

#include <algorithm>
#include <vector>

#include <SDL2/SDL_pixels.h>

#include "render/Graphics.h"
#include "script/Types.h"

GraphicsFunctions SoftwareRenderer::BackendFunctions;

uint32_t SoftwareRenderer::CompareColor = 0xFF000000u;
bool SoftwareRenderer::UseSpriteDeform = false;
TileScanLine SoftwareRenderer::TileScanLineBuffer[SOFTWARE_TILE_SCAN_LINES] = {};
int32_t SoftwareRenderer::SpriteDeformBuffer[SOFTWARE_DEFORM_LINES];
uint8_t SoftwareRenderer::DotMaskH = 0;
uint8_t SoftwareRenderer::DotMaskV = 0;
int32_t SoftwareRenderer::DotMaskOffsetH = 0;
int32_t SoftwareRenderer::DotMaskOffsetV = 0;
uint32_t* SoftwareRenderer::FilterTable = nullptr;
uint32_t SoftwareRenderer::FilterCurrent[SOFTWARE_FILTER_SIZE];

namespace {

uint32_t s_FilterBlackAndWhite[SOFTWARE_FILTER_SIZE];
uint32_t s_FilterInvert[SOFTWARE_FILTER_SIZE];
bool s_FiltersBuilt = false;

// Both built-in tables, indexed by a 15-bit colour (five bits a channel).
void BuildFilters() {
    for (uint32_t i = 0; i < SOFTWARE_FILTER_SIZE; i++) {
        uint32_t r5 = i >> 10, g5 = (i >> 5) & 31, b5 = i & 31;
        uint32_t grey = (r5 + g5 + b5) / 3 * 8;
        s_FilterBlackAndWhite[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        s_FilterInvert[i] = ~(r5 << 19 | g5 << 11 | b5 << 3);
    }
    s_FiltersBuilt = true;
}

uint8_t ClampMask(int mask) {
    return (uint8_t)std::clamp(mask, 0, 255);
}

// Entry i of a table in ABGR order: its 5-bit red and blue fields swapped.
uint32_t SwapRedBlueIndex(uint32_t i) {
    return (i & 0x3E0) | (i >> 10) | ((i << 10) & 0x7C00);
}

}  // namespace

void SoftwareRenderer::SetGraphicsFunctions() {}

void SoftwareRenderer::RenderStart() {}

void SoftwareRenderer::RenderEnd() {}

// ==== script-set state ===========================================================================

void SoftwareRenderer::SetFilter(int filter) {
    if (!s_FiltersBuilt)
        BuildFilters();
    if (filter == 0)
        FilterTable = nullptr;
    else if (filter == 1)
        FilterTable = s_FilterBlackAndWhite;
    else if (filter == 2)
        FilterTable = s_FilterInvert;
}

void SoftwareRenderer::SetDotMask(int mask) {
    DotMaskH = DotMaskV = ClampMask(mask);
}

void SoftwareRenderer::SetDotMaskH(int mask) {
    DotMaskH = ClampMask(mask);
}

void SoftwareRenderer::SetDotMaskV(int mask) {
    DotMaskV = ClampMask(mask);
}

void SoftwareRenderer::SetDotMaskOffsetH(int offset) {
    DotMaskOffsetH = offset;
}

void SoftwareRenderer::SetDotMaskOffsetV(int offset) {
    DotMaskOffsetV = offset;
}

void SoftwareRenderer::UseShader(void* shader) {
    if (!shader) {
        FilterTable = nullptr;
        return;
    }
    std::vector<VMValue>& values = *((ObjArray*)shader)->Values;
    bool argb = Graphics::PreferredPixelFormat == SDL_PIXELFORMAT_ARGB8888;
    for (size_t i = 0; i < values.size() && i < SOFTWARE_FILTER_SIZE; i++) {
        uint32_t color = (IsIntegerLike(values[i]) ? (uint32_t)AsIntegerLike(values[i]) : 0) | 0xFF000000u;
        if (argb)
            FilterCurrent[i] = color;
        else
            FilterCurrent[SwapRedBlueIndex((uint32_t)i)] =
                (color & 0xFF00FF00u) | (color >> 16 & 0xFF) | (color & 0xFF) << 16;
    }
    FilterTable = FilterCurrent;
}

// ==== drawing ======================================================================================
// Each waits for the software rasteriser; until then no software frame is
// ever open, so there is nothing to draw into.

void SoftwareRenderer::FillTriangleBlend(float, float, float, float, float, float, int, int, int) {}

void SoftwareRenderer::FillQuad(float, float, float, float, float, float, float, float) {}

void SoftwareRenderer::FillQuadBlend(float, float, float, float, float, float, float, float, int, int, int, int) {}

void SoftwareRenderer::DrawTriangleTextured(Texture*, float, float, float, float, float, float, const int*,
                                            const float*) {}

void SoftwareRenderer::DrawQuadTextured(Texture*, float, float, float, float, float, float, float, float,
                                        const int*, const float*) {}
