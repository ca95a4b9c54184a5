/*
 * Runs the renderer's shader programs on a live GL driver and checks that they link, which
 * attribute and uniform locations they expose, and what they draw. The draw fixture renders a full
 * quad into a 2×2 texture target, reads back one pixel, and compares it with the colour the shader
 * maths predicts. Programs come from the GLRenderer containers, whose Get takes texture and
 * palette flags. Programs are bound with Use before uniforms are set or textures are bound. The
 * last tests cover a failed compile, building from streams, and CheckGLError's error draining.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <GL/glew.h>

#include "core/io/MemoryStream.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLShaderBuilder.h"
#include "render/gl/GLShaderContainer.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "support/GLTestWindow.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace {

class GLShaderTest : public GLTestWindow {};

// Reads the link status straight from the driver, separate from the locations the shader object
// cached.
bool Linked(GLShader* shader) {
    GLint linked = GL_FALSE;
    glGetProgramiv(shader->ProgramID, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

// ---- the renderer's programs on the real driver ---------------------------------

struct ProgramCase {
    const char* name;
    GLShader* shader;
    bool texture, palette, color, material, vertexColor, linearFog, expFog;
};

TEST_F(GLShaderTest, EveryGeneratedProgramLinksWithTheLocationsItsFlagsName) {
    GLShaderContainer* shape = GLRenderer::ShaderShape;
    GLShaderContainer* shape3D = GLRenderer::ShaderShape3D;
    GLShaderContainer* linear = GLRenderer::ShaderFogLinear;
    GLShaderContainer* exponential = GLRenderer::ShaderFogExp;
    // A YUV program exists only with a texture, so Get without one returns null whether or not a
    // palette is asked for.
    EXPECT_EQ(GLRenderer::ShaderYUV->Get(), nullptr);
    EXPECT_EQ(GLRenderer::ShaderYUV->Get(true, true), nullptr);
    // The palette flag has effect only together with a texture, so these pairs resolve to the same
    // program.
    EXPECT_EQ(shape->Get(true, false), shape->Get(true));
    EXPECT_EQ(shape->Get(false, true), shape->Get());

    // Shape programs read u_color and no vertex colour. 3D and fog programs read vertex colour and
    // the diffuse material colour instead. Fog programs add the table plus either the linear end
    // or the density.
    const ProgramCase cases[] = {
        {"shape", shape->Get(), false, false, true, false, false, false, false},
        {"shape textured", shape->Get(true), true, false, true, false, false, false, false},
        {"shape palette", shape->Get(true, true), true, true, true, false, false, false, false},
        {"3D", shape3D->Get(), false, false, false, true, true, false, false},
        {"3D textured", shape3D->Get(true), true, false, false, true, true, false, false},
        {"3D palette", shape3D->Get(true, true), true, true, false, true, true, false, false},
        {"linear fog", linear->Get(), false, false, false, true, true, true, false},
        {"linear fog palette", linear->Get(true, true), true, true, false, true, true, true, false},
        {"exponential fog", exponential->Get(), false, false, false, true, true, false, true},
        {"exponential fog textured", exponential->Get(true), true, false, false, true, true, false, true},
    };
    for (const ProgramCase& c : cases) {
        ASSERT_NE(c.shader, nullptr) << c.name;
        EXPECT_TRUE(Linked(c.shader)) << c.name;
        // Position, UV and colour attributes keep fixed locations 0, 1 and 2 when present; an
        // attribute the program lacks reports -1.
        EXPECT_EQ(c.shader->LocPosition, 0) << c.name;
        EXPECT_NE(c.shader->LocProjectionMatrix, -1) << c.name;
        EXPECT_EQ(c.shader->LocTexCoord, c.texture ? 1 : -1) << c.name;
        EXPECT_EQ(c.shader->LocVaryingColor, c.vertexColor ? 2 : -1) << c.name;
        EXPECT_EQ(c.shader->LocTexture != -1, c.texture) << c.name;
        EXPECT_EQ(c.shader->LocPalette != -1, c.palette) << c.name;
        EXPECT_EQ(c.shader->LocColor != -1, c.color) << c.name;
        EXPECT_EQ(c.shader->LocDiffuseColor != -1, c.material) << c.name;
        EXPECT_EQ(c.shader->LocFogTable != -1, c.linearFog || c.expFog) << c.name;
        EXPECT_EQ(c.shader->LocFogLinearEnd != -1, c.linearFog) << c.name;
        EXPECT_EQ(c.shader->LocFogDensity != -1, c.expFog) << c.name;
        // Declared but never read, so the driver drops them.
        EXPECT_EQ(c.shader->LocSpecularColor, -1) << c.name;
    }

    GLShader* yuv = GLRenderer::ShaderYUV->Get(true);
    ASSERT_NE(yuv, nullptr);
    EXPECT_TRUE(Linked(yuv));
    EXPECT_NE(yuv->LocTextureU, -1);
    EXPECT_NE(yuv->LocTextureV, -1);
    EXPECT_NE(yuv->LocColor, -1);
}

// ---- what the programs draw ---------------------------------------------------

class GLShaderDrawTest : public GLShaderTest {
protected:
    Texture* target = nullptr;

    void SetUp() override {
        GLShaderTest::SetUp();
        // A 2×2 target keeps read-back small; the viewport matches it so the quad from -1 to 1
        // covers every pixel.
        target = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_TARGET, 2, 2);
        Graphics::SetRenderTarget(target);
        glViewport(0, 0, 2, 2);
        // With depth testing off, the z passed to DrawQuad affects only the shader's fog input,
        // not which draws pass.
        glDisable(GL_DEPTH_TEST);
    }

    // Sets identity matrices and white colours so the output is the texel or vertex colour
    // unchanged. A uniform the program lacks has location -1, which glUniform ignores, so one
    // helper serves every program.
    void Use(GLShader* shader) {
        Graphics::UseShader(shader, ShaderKind_Program);
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(shader->LocProjectionMatrix, 1, GL_FALSE, identity);
        glUniformMatrix4fv(shader->LocModelViewMatrix, 1, GL_FALSE, identity);
        glUniform4f(shader->LocColor, 1, 1, 1, 1);
        glUniform4f(shader->LocDiffuseColor, 1, 1, 1, 1);
    }

    // A quad over the whole target with one texture coordinate and one
    // vertex colour everywhere; returns the pixel read back.
    uint32_t DrawQuad(float u, float vertexAlpha, float z = 0.0f) {
        // llvmpipe compiles and keeps code for each new draw state.
        DriverAllocations driver;
        // Clearing makes a discarded fragment leave the cleared pixel, which the tests expect to
        // read back as 0.
        glClear(GL_COLOR_BUFFER_BIT);
        const float positions[] = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
        // Every vertex gets the same coordinate, so every fragment samples one texel; v 0.5 is the
        // centre of a one-row texture.
        const float uvs[] = {u, 0.5f, u, 0.5f, u, 0.5f, u, 0.5f};
        std::vector<float> colors;
        for (int i = 0; i < 4; i++)
            colors.insert(colors.end(), {1.0f, 1.0f, 1.0f, vertexAlpha});
        // The attributes read client-side arrays, which must stay alive until glDrawArrays has
        // run.
        glVertexAttribPointer(GL_SHADER_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(GL_SHADER_ATTRIB_UV, 2, GL_FLOAT, GL_FALSE, 0, uvs);
        glVertexAttribPointer(GL_SHADER_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colors.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        uint32_t pixels[4] = {};
        Graphics::GfxFunctions->ReadFramebuffer(pixels, 2, 2);
        // Every pixel was drawn the same way, so the first one stands for all four.
        return pixels[0];
    }
};

TEST_F(GLShaderDrawTest, TexturedFacesDiscardTransparentVerticesAndTexels) {
    // Native order ABGR: bytes R, G, B, A.
    uint32_t texels[2] = {0xFF0000FF, 0x00FF0000};
    Texture* texture = Graphics::CreateTextureFromPixels(2, 1, texels, 8);
    // With the texture flag this 3D program reads vertex alpha and texel alpha but no palette.
    Use(GLRenderer::ShaderShape3D->Get(true));
    glBindTexture(GL_TEXTURE_2D, texture->ID);

    // u 0.25 is the centre of texel 0 and 0.75 the centre of texel 1, whose alpha byte is 0.
    EXPECT_EQ(DrawQuad(0.25f, 1.0f), 0xFF0000FFu);
    EXPECT_EQ(DrawQuad(0.25f, 0.0f), 0u) << "an opaque texel under a transparent vertex";
    EXPECT_EQ(DrawQuad(0.75f, 1.0f), 0u) << "a transparent texel";
}

TEST_F(GLShaderDrawTest, PalettedTexturesLookUpRowZeroAndSkipIndexZero) {
    uint32_t palette[256] = {};
    palette[0] = 0xFF00FF00;
    palette[1] = 0xFFFF0000;
    palette[2] = 0xFF00FFFF;
    palette[254] = 0xFF808080;
    palette[255] = 0xFFFF00FF;
    Texture* paletteTexture = Graphics::CreateTextureFromPixels(256, 1, palette, 1024);
    // The index sits in the red byte.
    uint32_t indices[5] = {0xFF000000, 0xFF000001, 0xFF000002, 0xFF0000FE, 0xFF0000FF};
    Texture* texture = Graphics::CreateTextureFromPixels(5, 1, indices, 20);

    GLShader* shader = GLRenderer::ShaderShape->Get(true, true);
    Use(shader);
    // The palette goes to unit 1 and the index texture to unit 0; the program must already be in
    // use for the sampler uniforms to be set.
    Graphics::GfxFunctions->SetUniformTexture(paletteTexture, shader->LocPalette, 1);
    Graphics::GfxFunctions->SetUniformTexture(texture, shader->LocTexture, 0);

    // u = (i + 0.5) / 5 samples the centre of index texel i; index 0 is discarded, so palette[0]
    // is never drawn.
    EXPECT_EQ(DrawQuad(0.5f / 5, 1.0f), 0u);
    EXPECT_EQ(DrawQuad(1.5f / 5, 1.0f), 0xFFFF0000u);
    EXPECT_EQ(DrawQuad(2.5f / 5, 1.0f), 0xFF00FFFFu);
    EXPECT_EQ(DrawQuad(3.5f / 5, 1.0f), 0xFF808080u);
    // The last entry, not the first again.
    EXPECT_EQ(DrawQuad(4.5f / 5, 1.0f), 0xFFFF00FFu);
}

TEST_F(GLShaderDrawTest, LinearFogWithEqualStartAndEndIsAStep) {
    GLShader* shader = GLRenderer::ShaderFogLinear->Get();
    Use(shader);
    // Depth 384 gives 1 - 192 / 384 = 0.5; the projection keeps it in view.
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(shader->LocProjectionMatrix, 1, GL_FALSE, projection);
    float table[256] = {};
    table[255] = 1.0f;  // no fog at the near end of the table
    glUniform1fv(shader->LocFogTable, 256, table);
    glUniform4f(shader->LocFogColor, 0, 0, 1, 1);
    const struct {
        float edge;
        uint32_t abgr;
    } cases[] = {{0.75f, 0xFFFFFFFF}, {0.5f, 0xFFFFFFFF}, {0.25f, 0xFFFF0000}};
    for (const auto& c : cases) {
        glUniform1f(shader->LocFogLinearStart, c.edge);
        glUniform1f(shader->LocFogLinearEnd, c.edge);
        EXPECT_EQ(DrawQuad(0.5f, 1.0f, 384.0f), c.abgr) << c.edge;
    }
}

void BindUnit(int unit, int location, GLuint texture) {
    // The active unit is selected first so that the bind lands on that unit; the sampler uniform
    // needs the program already in use.
    glActiveTexture(GL_TEXTURE0 + unit);
    glUniform1i(location, unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance) {
    // Compares each of the four bytes separately, so a rounding difference in one channel cannot
    // carry into the next.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = (int)(actual >> shift & 0xFF), e = (int)(expected >> shift & 0xFF);
        EXPECT_NEAR(a, e, tolerance) << std::hex << actual << " vs " << expected;
    }
}

TEST_F(GLShaderDrawTest, YUVPlanesConvertToRGB) {
    struct Case {
        uint8_t y, u, v;
        uint32_t abgr;
    };
    const Case cases[] = {
        {16, 128, 128, 0xFF000000},
        {235, 128, 128, 0xFFFFFFFF},
        {81, 90, 240, 0xFF0000FF},  // red
    };
    GLShader* shader = GLRenderer::ShaderYUV->Get(true);
    // A 2×2 YV12 image has one U and one V sample, so each chroma plane is a single byte with
    // pitch 1, and luma has pitch 2.
    Texture* texture = Graphics::CreateTexture(SDL_PIXELFORMAT_YV12, TEXTURE_ACCESS_STREAMING, 2, 2);
    // The plane textures are reached through the driver data, so the test binds all three units
    // itself.
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    for (const Case& c : cases) {
        uint8_t y[4] = {c.y, c.y, c.y, c.y}, u = c.u, v = c.v;
        Graphics::UpdateYUVTexture(texture, nullptr, y, 2, &u, 1, &v, 1);
        // Use runs on every pass because it resets the matrix and colour uniforms that BindUnit's
        // sampler settings sit beside.
        Use(shader);
        BindUnit(0, shader->LocTexture, data->TextureID);
        BindUnit(1, shader->LocTextureU, data->TextureU);
        BindUnit(2, shader->LocTextureV, data->TextureV);
        // A tolerance of 2 per channel allows for rounding in the conversion.
        ExpectNear(DrawQuad(0.5f, 1.0f), c.abgr, 2);
    }
}

// ---- failures and other sources ------------------------------------------------

TEST_F(GLShaderTest, ACompileFailureIsLoggedAndLeavesAnInertShader) {
    TempDir dir;
    ResetLog();
    OutputCapture console;
    // Only the vertex source fails to compile; the test expects no fragment program and every
    // location left at -1.
    GLShader* broken = new GLShader(std::string("void main() { nonsense }"), std::string("void main() {}"));
    std::string log = console.Take();
    EXPECT_NE(log.find("Unable to compile vertex shader"), std::string::npos) << log;
    EXPECT_EQ(broken->FragmentProgramID, 0u);
    EXPECT_EQ(broken->LocPosition, -1);
    EXPECT_EQ(broken->LocColor, -1);
    // Binding and deleting the failed shader must both return normally.
    Graphics::UseShader(broken, ShaderKind_Program);
    delete broken;
}

TEST_F(GLShaderTest, StreamsCompileLikeStrings) {
    std::string vertex = "attribute vec3 i_position;\nvoid main() { gl_Position = vec4(i_position, 1.0); }";
    std::string fragment = "uniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }";
    MemoryStream* vertexStream = MemoryStream::New(&vertex[0], vertex.size());
    MemoryStream* fragmentStream = MemoryStream::New(&fragment[0], fragment.size());
    // The streams are closed right after construction, so the constructor must have read both
    // sources in full before returning.
    GLShader shader(vertexStream, fragmentStream);
    vertexStream->Close();
    fragmentStream->Close();
    EXPECT_TRUE(Linked(&shader));
    EXPECT_EQ(shader.LocPosition, 0);
    EXPECT_NE(shader.LocColor, -1);
}

TEST_F(GLShaderTest, CheckGLErrorReportsOneErrorAtATime) {
    // Drains earlier errors so the check sees only the one raised here.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Passes a value that is not a capability, which raises an invalid-enum error.
    glEnable(0x1234);
    TempDir dir;
    ResetLog();
    OutputCapture console;
    // The first check reports and consumes the error, tagged with the given line number; the
    // second finds the error queue empty.
    EXPECT_TRUE(GLShader::CheckGLError(42));
    EXPECT_FALSE(GLShader::CheckGLError(43));
    std::string log = console.Take();
    EXPECT_NE(log.find("OpenGL error on line 42: invalid enumerant"), std::string::npos) << log;
}

}  // namespace
