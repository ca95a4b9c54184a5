/*
 * Checks the exact GLSL text that GLShaderBuilder emits, comparing whole strings so that both the
 * order of lines and their spelling are pinned. Vertex and Fragment take GLShaderLinkage flags,
 * which pick attributes and varyings, and GLShaderUniforms flags, which pick uniform declarations
 * and fragment steps. AddUniformsToShaderText is tested alone for declaration order.
 * BuildFragmentShaderMainFunc is tested for the 3D face path, where a fog helper function is
 * placed ahead of main.
 */
#include <gtest/gtest.h>

#include <string>

#include "render/gl/GLShaderBuilder.h"

namespace {

// Builds a linkage with only the three flags the tests vary, so each case states its position, UV
// and colour choice in one call.
GLShaderLinkage Linkage(bool position, bool uv, bool color) {
    GLShaderLinkage linkage;
    linkage.Position = position;
    linkage.UV = uv;
    linkage.Color = color;
    return linkage;
}

// The two matrix declarations every program with Matrices set shares; they are spliced in where
// the builder emits them, after attributes and varyings.
const char* const MatrixLines =
    "uniform mat4 u_projectionMatrix;\n"
    "uniform mat4 u_modelViewMatrix;\n";

// ---- the flat-colour 2D program and its textured variants --------------------

TEST(GLShaderBuilderTest, TheShapeProgramsReadExactly) {
    // none stays default-constructed; the expected text has no varyings, so the test relies on a
    // default linkage enabling nothing.
    GLShaderLinkage in = Linkage(true, false, false), none;
    GLShaderUniforms vertexUniforms;
    vertexUniforms.Matrices = true;
    EXPECT_EQ(GLShaderBuilder::Vertex(in, none, vertexUniforms),
              std::string("attribute vec3 i_position;\n") + MatrixLines +
                  "void main() {\n"
                  "gl_Position = u_projectionMatrix * u_modelViewMatrix * vec4(i_position, 1.0);\n"
                  "}");

    GLShaderUniforms fragmentUniforms;
    fragmentUniforms.Color = true;
    EXPECT_EQ(GLShaderBuilder::Fragment(none, fragmentUniforms),
              "uniform vec4 u_color;\n"
              "void main() {\n"
              "vec4 finalColor;\n"
              "finalColor = u_color;\n"
              "gl_FragColor = finalColor;\n"
              "}");

    // Only UV is linked here, so the fragment declares o_uv but no o_color and multiplies the
    // texel by u_color instead.
    GLShaderLinkage uv = Linkage(false, true, false);
    fragmentUniforms.Texture = true;
    // With a texture, a texel with zero alpha is discarded before the colour multiply, so
    // transparent texels never blend.
    EXPECT_EQ(GLShaderBuilder::Fragment(uv, fragmentUniforms),
              "varying vec2 o_uv;\n"
              "uniform vec4 u_color;\n"
              "uniform sampler2D u_texture;\n"
              "void main() {\n"
              "vec4 finalColor;\n"
              "vec4 base = texture2D(u_texture, o_uv);\n"
              "if (base.a == 0.0) discard;\n"
              "finalColor = base * u_color;\n"
              "gl_FragColor = finalColor;\n"
              "}");

    // Index 0 is transparent; the palette colour's alpha is not tested.
    fragmentUniforms.Palette = true;
    EXPECT_EQ(GLShaderBuilder::Fragment(uv, fragmentUniforms),
              "varying vec2 o_uv;\n"
              "uniform vec4 u_color;\n"
              "uniform sampler2D u_texture;\n"
              "uniform sampler2D u_paletteTexture;\n"
              "void main() {\n"
              "vec4 finalColor;\n"
              "vec4 base = texture2D(u_texture, o_uv);\n"
              "if (base.r == 0.0) discard;\n"
              "base = texture2D(u_paletteTexture, vec2((base.r * 255.0 + 0.5) / 256.0, 0.5 / 256.0));\n"
              "finalColor = base * u_color;\n"
              "gl_FragColor = finalColor;\n"
              "}");
}

TEST(GLShaderBuilderTest, VertexOutputsAreWrittenPositionThenColourThenUV) {
    GLShaderLinkage all = Linkage(true, true, true);
    GLShaderUniforms uniforms;
    uniforms.Matrices = true;
    // The same linkage is passed as inputs and outputs. Declarations follow position, UV, colour,
    // but assignments in main follow position, colour, UV. o_position holds the model-view
    // position without the projection, which the fog code later reads.
    EXPECT_EQ(GLShaderBuilder::Vertex(all, all, uniforms),
              std::string("attribute vec3 i_position;\n"
                          "attribute vec2 i_uv;\n"
                          "attribute vec4 i_color;\n"
                          "varying vec4 o_position;\n"
                          "varying vec2 o_uv;\n"
                          "varying vec4 o_color;\n") +
                  MatrixLines +
                  "void main() {\n"
                  "gl_Position = u_projectionMatrix * u_modelViewMatrix * vec4(i_position, 1.0);\n"
                  "o_position = u_modelViewMatrix * vec4(i_position, 1.0);\n"
                  "o_color = i_color;\n"
                  "o_uv = i_uv;\n"
                  "}");
}

TEST(GLShaderBuilderTest, UniformsFollowTheFlagOrderWithTheFogLinesOnce) {
    GLShaderUniforms all;
    // Every flag is set to prove declaration order; u_texture appears twice because Texture and
    // YUV each declare it, and the fog colour and 256-entry table appear once although both fog
    // kinds are on.
    all.Matrices = all.Color = all.Material = all.Texture = all.Palette = all.YUV = true;
    all.LinearFog = all.ExpFog = true;
    std::string text;
    GLShaderBuilder::AddUniformsToShaderText(text, all);
    EXPECT_EQ(text, std::string(MatrixLines) +
                        "uniform vec4 u_color;\n"
                        "uniform vec4 u_diffuseColor;\n"
                        "uniform vec4 u_specularColor;\n"
                        "uniform vec4 u_ambientColor;\n"
                        "uniform sampler2D u_texture;\n"
                        "uniform sampler2D u_paletteTexture;\n"
                        "uniform sampler2D u_texture;\n"
                        "uniform sampler2D u_textureU;\n"
                        "uniform sampler2D u_textureV;\n"
                        "uniform vec4 u_fogColor;\n"
                        "uniform float u_fogTable[256];\n"
                        "uniform float u_fogLinearStart;\n"
                        "uniform float u_fogLinearEnd;\n"
                        "uniform float u_fogDensity;\n");
}

// ---- 3D faces ----------------------------------------------------------------------

struct FragmentCase {
    const char* name;
    GLShaderLinkage inputs;
    bool texture, palette, material, linearFog, expFog;
    // The test slices the builder's output after the main header and compares only this tail.
    const char* body;  // from "vec4 finalColor;" to the end
};

TEST(GLShaderBuilderTest, FaceFragmentsDiscardByVertexAlphaAndApplyMaterialAndFog) {
    // In each face case the vertex alpha check runs before any texture read. With a palette the
    // index is checked for zero before the lookup and the looked-up colour's alpha after it.
    // Material multiplies by u_diffuseColor, and fog mixes towards u_fogColor last.
    const FragmentCase cases[] = {
        {"vertex colour", Linkage(false, false, true), false, false, true, false, false,
         "vec4 finalColor;\n"
         "if (o_color.a == 0.0) discard;\n"
         "finalColor = o_color;\n"
         "finalColor *= u_diffuseColor;\n"
         "gl_FragColor = finalColor;\n"
         "}"},
        {"textured, vertex colour, palette", Linkage(false, true, true), true, true, true, false, false,
         "vec4 finalColor;\n"
         "if (o_color.a == 0.0) discard;\n"
         "vec4 base = texture2D(u_texture, o_uv);\n"
         "if (base.r == 0.0) discard;\n"
         "base = texture2D(u_paletteTexture, vec2((base.r * 255.0 + 0.5) / 256.0, 0.5 / 256.0));\n"
         "if (base.a == 0.0) discard;\n"
         "finalColor = base * o_color;\n"
         "finalColor *= u_diffuseColor;\n"
         "gl_FragColor = finalColor;\n"
         "}"},
        {"linear fog", Linkage(true, false, true), false, false, true, true, false,
         "vec4 finalColor;\n"
         "if (o_color.a == 0.0) discard;\n"
         "finalColor = o_color;\n"
         "finalColor *= u_diffuseColor;\n"
         "finalColor = mix(finalColor, u_fogColor, doFogCalc(abs(o_position.z / o_position.w), "
         "u_fogLinearStart, u_fogLinearEnd));\n"
         "gl_FragColor = finalColor;\n"
         "}"},
        {"exponential fog", Linkage(true, true, true), true, false, true, false, true,
         "vec4 finalColor;\n"
         "if (o_color.a == 0.0) discard;\n"
         "vec4 base = texture2D(u_texture, o_uv);\n"
         "if (base.a == 0.0) discard;\n"
         "finalColor = base * o_color;\n"
         "finalColor *= u_diffuseColor;\n"
         "finalColor = mix(finalColor, u_fogColor, doFogCalc(abs(o_position.z / o_position.w), "
         "u_fogDensity));\n"
         "gl_FragColor = finalColor;\n"
         "}"},
    };
    for (const FragmentCase& c : cases) {
        GLShaderLinkage inputs = c.inputs;
        GLShaderUniforms uniforms;
        uniforms.Texture = c.texture;
        uniforms.Palette = c.palette;
        uniforms.Material = c.material;
        uniforms.LinearFog = c.linearFog;
        uniforms.ExpFog = c.expFog;
        std::string main = GLShaderBuilder::BuildFragmentShaderMainFunc(inputs, uniforms);
        size_t start = main.find("void main() {\n");
        ASSERT_NE(start, std::string::npos) << c.name;
        // 14 is the length of "void main() {\n" (13 characters and the newline), so the substring
        // starts at the first body line.
        EXPECT_EQ(main.substr(start + 14), c.body) << c.name;
        bool fog = c.linearFog || c.expFog;
        // With fog on, the helper must start at offset 0, ahead of main; without fog, it must not
        // appear at the start.
        EXPECT_EQ(main.find("float doFogCalc(") == 0, fog) << c.name;
        // Only the linear helper takes an end parameter; the exponential helper takes the density
        // instead.
        EXPECT_EQ(main.find(", float end)") != std::string::npos, c.linearFog) << c.name;
    }
}

TEST(GLShaderBuilderTest, LinearFogWithEqualStartAndEndIsAStepNotADivisionByZero) {
    GLShaderLinkage inputs = Linkage(true, false, true);
    GLShaderUniforms uniforms;
    uniforms.LinearFog = true;
    std::string main = GLShaderBuilder::BuildFragmentShaderMainFunc(inputs, uniforms);
    // With coord 384, coord / 192 is 2, so invZ is 0.5 and 1 - invZ is 0.5. When start equals end
    // the range is 0, and step returns 1 if end is at least 0.5 and 0 otherwise, so there is no
    // division by zero. fogValue times 255 is clamped and used as an index into u_fogTable.
    EXPECT_EQ(main.substr(0, main.find("void main() {")),
              "float doFogCalc(float coord, float start, float end) {\n"
              "float invZ = 1.0 / (coord / 192.0);\n"
              "float range = end - start;\n"
              "float fogValue = range == 0.0 ? step(0.0, end - (1.0 - invZ)) : (end - (1.0 - invZ)) / range;\n"
              "int result = int(clamp(fogValue * 255.0, 0.0, 255.0));\n"
              "return 1.0 - clamp(u_fogTable[result], 0.0, 1.0);\n"
              "}\n");
}

}  // namespace
