/*
 * Lights vertex colours in integer fixed point. VertexLight or FaceLight takes the light level
 * from the normal's Y. CalcVertexColor then adds that level to the scene's ambient colour per
 * channel, scales the result by diffuse and specular shifts from ShiftOf, and clamps each channel
 * to 0–255.
 */
#include "Prelude.h"

#include "render/SceneLighting.h"

#include <cstdlib>

#include "core/math/Math.h"
#include "render/Scene3D.h"
#include "render/VertexBuffer.h"

namespace {

// The bit position of the power of two at or above the component x 256;
// 31 for a component below 1/256, which darkens its term to nothing.
int ShiftOf(float component) {
    uint32_t value = (uint32_t)(int32_t)(component * 256.0f);
    uint32_t power = (uint32_t)Math::CeilPOT((int)value);
    if (value == 0 || power == 0)
        return 31;
    int shift = 0;
    // The loop yields log2 of the power: a component of 1.0 gives 256 and shift 8, which brings a
    // term scaled by 256 back to colour range, while 0.5 gives 7.
    while ((1u << shift) < power && shift < 31)
        shift++;
    return shift;
}

int Clamp255(int64_t value) {
    return value < 0 ? 0 : value > 255 ? 255 : (int)value;
}

}  // namespace

uint32_t SceneLighting::CalcVertexColor(const Scene3D* scene, uint32_t color, int32_t light) {
    int64_t wide = light;
    // Roughly L x |L| / 1024, in 64 bits and keeping L's sign: an L of 256 gives 64, and a
    // negative L ends clamped to 0 below.
    int64_t specular = ((wide >> 2) * (std::llabs(wide) >> 2)) >> 6;
    uint32_t result = 0;
    for (int channel = 0; channel < 3; channel++) {
        uint32_t ambient = (uint32_t)(int32_t)(scene->Ambient[channel] * 256.0f);
        int d = ShiftOf(scene->Diffuse[channel]);
        int s = ShiftOf(scene->Specular[channel]);
        uint32_t c = (color >> (16 - 8 * channel)) & 0xFF;
        // Example: ambient 0.5 (128), light 0, channel 200 and diffuse 1.0 (shift 8) give 128 x
        // 200 >> 8 = 100.
        uint32_t diffuse = ((ambient + (uint32_t)(light >> 10)) * c) >> d;
        int q = Clamp255(specular >> s);
        result |= (uint32_t)Clamp255((int64_t)diffuse + q) << (16 - 8 * channel);
    }
    return result;
}

int32_t SceneLighting::VertexLight(const VertexAttribute& vertex) {
    return (int32_t)(vertex.Normal.Y >> 8);
}

int32_t SceneLighting::FaceLight(const VertexAttribute* vertices, int count) {
    if (count <= 0)
        return 0;
    int64_t sum = 0;
    for (int i = 0; i < count; i++)
        sum += (int32_t)vertices[i].Normal.Y;
    // The sum is kept in 64 bits; Y values of 512 and 1024 average 768, which gives level 3.
    return (int32_t)(sum / count) >> 8;
}
