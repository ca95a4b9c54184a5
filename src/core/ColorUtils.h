// Packed 0xAARRGGBB colours: packing, splitting, per-channel tint, multiply
// and blend, byte-order conversion and palette search. Byte channel arrays
// are ordered R, G, B (, A); float channels run 0..1 for 0..255.
#ifndef QUERN_CORE_COLOR_UTILS_H
#define QUERN_CORE_COLOR_UTILS_H

#include "Prelude.h"

class ColorUtils {
public:
    // ---- packing: channels clamped to 0..255 (floats scaled by 255 and
    // truncated first); alpha 0xFF unless given ---------------------------------
    static uint32_t ToRGB(int r, int g, int b);
    static uint32_t ToRGB(int r, int g, int b, int a);
    static uint32_t ToRGB(float r, float g, float b);
    static uint32_t ToRGB(float r, float g, float b, float a);
    static uint32_t ToRGB(float* rgb);
    static uint32_t ToRGBA(float* rgba);

    // ---- splitting --------------------------------------------------------------
    // Channels as floats 0..1.
    static void SeparateRGB(uint32_t color, float* out);
    static void Separate(uint32_t color, float* out);
    // Channels as bytes.
    static void SeparateRGB(uint32_t color, unsigned char* out);
    static void Separate(uint32_t color, unsigned char* out);
    // Float channels scaled by 255, truncated and cut to their low 8 bits:
    // no clamping, so inputs belong in 0..1.
    static void SeparateRGB(float* in, unsigned char* out);
    static void Separate(float* in, unsigned char* out);

    // ---- combining: every result has alpha 0 -----------------------------------
    // (a * b + 255) >> 8 per channel.
    static uint32_t Tint(uint32_t a, uint32_t b);
    // a moved toward Tint(a, b) by amount / 256.
    static uint32_t Tint(uint32_t a, uint32_t b, unsigned short amount);
    // (a * (b + 1)) >> 8 per channel.
    static uint32_t Multiply(uint32_t a, uint32_t b);
    // a + (b - a) * t / 256 per channel, rounded down; t runs 0..256.
    static uint32_t Blend(uint32_t a, uint32_t b, int t);

    // ---- arrays and palettes ------------------------------------------------------
    // Swap red and blue in place and make every colour opaque; the two names
    // are the same operation.
    static void ConvertFromARGBtoABGR(uint32_t* colors, int count);
    static void ConvertFromABGRtoARGB(uint32_t* colors, int count);
    // Opaque colours from count red, green, blue byte triples, as colour
    // tables store them.
    static void FromRGBBytes(const uint8_t* rgb, uint32_t* colors, int count);
    // Index of the first palette entry nearest (r, g, b), alpha ignored; 0
    // for an empty palette.
    static int NearestColor(unsigned char r, unsigned char g, unsigned char b, uint32_t* palette, unsigned count);
};

#endif
