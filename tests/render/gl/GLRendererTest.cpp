/*
 * Tests the OpenGL renderer against the context of a hidden test window. It covers the GL state
 * Init leaves behind, programs compiled on first request, blend and depth settings, texture
 * storage for each pixel format, render targets and frame buffer reads, viewport and clip
 * placement, projection matrices and program switching. Each test calls the Graphics entry points,
 * or the renderer's own functions, and then asks GL directly through glGet calls or texture reads
 * what reached the driver. The tests share the renderer's globals, so those that change
 * RetinaScale, interpolation, the depth switch, CurrentView or the render target set them back
 * before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/hash/HashMap.h"
#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLShaderContainer.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "render/View.h"
#include "scene/Scene.h"
#include "support/GLTestWindow.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace {

// Adds nothing to GLTestWindow. The viewport and clip tests below take its window to be 48 pixels
// high, and the first test checks that the viewport is 64 wide.
class GLRendererTest : public GLTestWindow {};

// Reads level 0 back as RGBA bytes, one uint32 per pixel, so the result compares directly with the
// words that were uploaded. It binds texture 0 afterwards so no later call inherits the binding.
std::vector<uint32_t> ReadBack(Texture* texture) {
    std::vector<uint32_t> pixels(texture->Width * texture->Height);
    glBindTexture(GL_TEXTURE_2D, texture->ID);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

TEST_F(GLRendererTest, TexturesAreUploadedAndMappedByTheirGLName) {
    EXPECT_STREQ(Graphics::Renderer, "opengl");
    EXPECT_EQ(Graphics::PreferredPixelFormat, (uint32_t)SDL_PIXELFORMAT_ABGR8888);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 64.0f);

    uint32_t pixels[4] = {0xFF112233, 0x80445566, 0, 0xFFFFFFFF};
    // The last argument is the row pitch in bytes: 2 pixels of 4 bytes each gives 8.
    Texture* texture = Graphics::CreateTextureFromPixels(2, 2, pixels, 8);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->ID, 0u);
    // The map is keyed by the GL texture name, so a name read back from GL finds its Texture.
    EXPECT_EQ(Graphics::TextureMap->Get(texture->ID), texture);
    EXPECT_EQ(ReadBack(texture), std::vector<uint32_t>(pixels, pixels + 4));

    pixels[2] = 0xFF0000FF;
    // A null rectangle replaces the whole texture, and 0 is the success result. Only the changed
    // pixel is checked again.
    EXPECT_EQ(Graphics::UpdateTexture(texture, nullptr, pixels, 8), 0);
    EXPECT_EQ(ReadBack(texture)[2], 0xFF0000FFu);

    // Memory-only textures have no GL object and stay out of the map.
    Graphics::NoInternalTextures = true;
    // The flag is set around this one call only, so textures made later in this test get GL
    // objects again.
    Texture* memoryOnly = Graphics::CreateTextureFromPixels(2, 2, pixels, 8);
    Graphics::NoInternalTextures = false;
    EXPECT_EQ(memoryOnly->DriverData, nullptr);
    // The count is still 1, so the map holds only the first texture.
    EXPECT_EQ(Graphics::TextureMap->Count, 1);
    Graphics::DisposeTexture(memoryOnly);

    uint32_t id = texture->ID;
    Graphics::DisposeTexture(texture);
    EXPECT_FALSE(Graphics::TextureMap->Exists(id));
    // Once the last texture is disposed, the list headed by TextureHead is empty.
    EXPECT_EQ(Graphics::TextureHead, nullptr);
}

// ---- context and default state -------------------------------------------------

GLint GetInteger(GLenum name) {
    // Starts at 0 so that a query which writes nothing reads as 0 and not as garbage.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(GLRendererTest, InitLeavesBlendingDepthAndTheShapeProgramInGL) {
    EXPECT_TRUE(Graphics::SupportsBatching);
    EXPECT_EQ(Graphics::PixelOffset, 0.0f);
    EXPECT_EQ(Graphics::MaxTextureWidth, GetInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(Graphics::MaxTextureHeight, Graphics::MaxTextureWidth);
    EXPECT_EQ(GLRenderer::RetinaScale, 1.0f);

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Depth testing follows the UseDepthTesting setting rather than a fixed value.
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, Graphics::UseDepthTesting);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetInteger(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(GetInteger(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(GetInteger(GL_LINE_SMOOTH_HINT), GL_NICEST);
    // Filled with ones so that a query which wrote nothing could not pass as the expected zeros.
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), std::vector<float>(4, 0.0f));

    GLShader* shape = GLRenderer::ShaderShape->Get();
    EXPECT_EQ(GLRenderer::CurrentShader, shape);
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), (GLint)shape->ProgramID);
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    GLint positionArray = 0;
    glGetVertexAttribiv(GL_SHADER_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &positionArray);
    EXPECT_TRUE(positionArray);
    EXPECT_EQ(GL_VertexIndexBufferFormat, (GLenum)GL_UNSIGNED_SHORT);
    // 65535 is the largest value an unsigned short index can hold.
    EXPECT_EQ(GL_VertexIndexBufferMaxElements, 65535);

    // The renderer offers neither stencil nor these unnumbered slots: they
    // keep their defaults.
    GraphicsFunctions& gfx = Graphics::Internal;
    // A value-initialized table holds each slot's default, so an equal slot shows that Init left
    // it unset.
    const GraphicsFunctions none;
    EXPECT_EQ(gfx.SetTexturePalette, none.SetTexturePalette);
    EXPECT_EQ(gfx.BindScene3D, none.BindScene3D);
    EXPECT_EQ(gfx.SetStencilEnabled, none.SetStencilEnabled);
    EXPECT_EQ(gfx.ClearStencil, none.ClearStencil);
}

TEST_F(GLRendererTest, ProgramsAreCompiledTheFirstTimeTheyAreAskedFor) {
    // Init needs the flat shape program alone.
    EXPECT_NE(GLRenderer::ShaderShape->Base, nullptr);
    // After Init, none of the three variants of these containers has been compiled.
    for (GLShaderContainer* container : {GLRenderer::ShaderShape3D, GLRenderer::ShaderFogLinear,
                                         GLRenderer::ShaderFogExp, GLRenderer::ShaderYUV}) {
        EXPECT_EQ(container->Base, nullptr);
        EXPECT_EQ(container->Textured, nullptr);
        EXPECT_EQ(container->PalettizedTextured, nullptr);
    }
    EXPECT_EQ(GLRenderer::ShaderShape->Textured, nullptr);
    // Asking for the palettized textured variant compiles that variant alone, fills its slot, and
    // leaves Base unset.
    GLShader* fog = GLRenderer::ShaderFogExp->Get(true, true);
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(GLRenderer::ShaderFogExp->PalettizedTextured, fog);
    // A second request returns the same pointer, so the program is compiled only once.
    EXPECT_EQ(GLRenderer::ShaderFogExp->Get(true, true), fog);
    EXPECT_EQ(GLRenderer::ShaderFogExp->Base, nullptr);
    // The YUV container has its textured program only.
    EXPECT_EQ(GLRenderer::ShaderYUV->Get(), nullptr);
    EXPECT_NE(GLRenderer::ShaderYUV->Get(true), nullptr);
}

class GLRendererMultisampleTest : public GLTestWindow {
protected:
    // The sample count has to be set before the base SetUp creates the window and context, because
    // it cannot be added to a context that already exists.
    void SetUp() override {
        Graphics::MultisamplingEnabled = 4;
        GLTestWindow::SetUp();
    }
};

TEST_F(GLRendererMultisampleTest, FourSamplesAreAskedForBeforeTheWindowExistsAndEnabled) {
    EXPECT_EQ(GetInteger(GL_SAMPLE_BUFFERS), 1);
    EXPECT_EQ(GetInteger(GL_SAMPLES), 4);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
}

// EXPECT_EXIT runs the block in a child process. The window is made without the OpenGL flag, so
// context creation fails. "survived" would only print if Init returned instead of exiting with
// 255.
TEST(GLRendererDeathTest, AWindowWithoutOpenGLEndsTheProcessAtInit) {
    TempDir dir;
    EXPECT_EXIT(
        {
            LogToStderr();
            SDL_Init(SDL_INIT_VIDEO);
            Graphics::ChooseBackend();
            Application::Window = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
            Graphics::Init();
            fprintf(stderr, "survived\n");
        },
        testing::ExitedWithCode(255), "ERROR: Could not create OpenGL context: ");
}

// ---- blending and depth --------------------------------------------------------

TEST_F(GLRendererTest, BlendFactorsAndModesReachGL) {
    // The factors are the renderer's numbers in the order source colour, destination colour,
    // source alpha, destination alpha. expected holds the GL enums that each number should become.
    struct FactorCase {
        int factors[4];
        GLenum expected[4];
    };
    // In the third case 10 and the out-of-range -1 both come out as GL_ZERO.
    const FactorCase factorCases[] = {
        {{4, 5, 1, 0}, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO}},
        {{2, 3, 6, 7}, {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR}},
        {{8, 9, 10, -1}, {GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ZERO, GL_ZERO}},
    };
    for (const FactorCase& c : factorCases) {
        Graphics::SetBlendMode(c.factors[0], c.factors[1], c.factors[2], c.factors[3]);
        EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), (GLint)c.expected[0]) << c.factors[0];
        EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), (GLint)c.expected[1]) << c.factors[1];
        EXPECT_EQ(GetInteger(GL_BLEND_SRC_ALPHA), (GLint)c.expected[2]) << c.factors[2];
        EXPECT_EQ(GetInteger(GL_BLEND_DST_ALPHA), (GLint)c.expected[3]) << c.factors[3];
    }

    struct ModeCase {
        int mode;
        GLenum src, dst;
    };
    // A mode sets only the colour factors. The loop expects the alpha factors to be GL_ONE, GL_ONE
    // for every mode, and MATCH_EQUAL to blend the same way as NORMAL.
    const ModeCase modeCases[] = {
        {BlendMode_NORMAL, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {BlendMode_ADD, GL_SRC_ALPHA, GL_ONE},
        {BlendMode_MAX, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR},
        {BlendMode_SUBTRACT, GL_ZERO, GL_ONE_MINUS_SRC_COLOR},
        {BlendMode_MATCH_EQUAL, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const ModeCase& c : modeCases) {
        GL_SetBlendFuncByMode(c.mode);
        EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), (GLint)c.src) << c.mode;
        EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), (GLint)c.dst) << c.mode;
        EXPECT_EQ(GetInteger(GL_BLEND_SRC_ALPHA), GL_ONE) << c.mode;
        EXPECT_EQ(GetInteger(GL_BLEND_DST_ALPHA), GL_ONE) << c.mode;
    }

    Graphics::SetDepthTesting(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Turning depth off has to reach GL as well as turning it on, otherwise a later draw would
    // still be depth tested.
    Graphics::SetDepthTesting(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // Without its own depth switch the renderer leaves depth alone.
    GLRenderer::UseDepthTesting = false;
    Graphics::SetDepthTesting(true);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // Restored so later tests start with depth control in the renderer's hands.
    GLRenderer::UseDepthTesting = true;

    Graphics::SetLineWidth(1.0f);
    // Only checks that setting a width of 1 raises no GL error.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// ---- textures ------------------------------------------------------------------

struct TextureFormatCase {
    // Labels the failure messages for each case.
    const char* name;
    uint32_t format;
    uint32_t access;
    // The bytes per row the renderer reports for a 5-pixel-wide texture: 20 for 4-byte pixels, 10
    // for 2-byte pixels and for YUY2, 5 for the one-byte luma plane, and 0 for the static
    // textures.
    int32_t pitch;
    // The internal format of the main texture, GL_RED for the single-channel luma planes.
    GLint internalFormat;
    // For a 5 by 3 image each chroma plane is 3 by 2, that is half of each side rounded up.
    int chromaWidth;  // 0: no chroma plane textures
};

GLint LevelParameter(GLuint texture, GLenum name) {
    // Starts at -1 so that a failed query cannot be mistaken for a real size or format.
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

TEST_F(GLRendererTest, EveryTextureFormatGetsItsStorageLayoutAndPlanes) {
    const TextureFormatCase cases[] = {
        {"ABGR8888 static", SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_STATIC, 0, GL_RGBA, 0},
        {"ARGB8888 streaming", SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STREAMING, 20, GL_RGBA, 0},
        {"RGB565 streaming", SDL_PIXELFORMAT_RGB565, TEXTURE_ACCESS_STREAMING, 10, GL_RGBA, 0},
        {"YV12 streaming", SDL_PIXELFORMAT_YV12, TEXTURE_ACCESS_STREAMING, 5, GL_RED, 3},
        {"IYUV static", SDL_PIXELFORMAT_IYUV, TEXTURE_ACCESS_STATIC, 0, GL_RED, 3},
        {"NV12 streaming", SDL_PIXELFORMAT_NV12, TEXTURE_ACCESS_STREAMING, 5, GL_RED, 0},
        {"YUY2 streaming", SDL_PIXELFORMAT_YUY2, TEXTURE_ACCESS_STREAMING, 10, GL_RGBA, 0},
    };
    for (const TextureFormatCase& c : cases) {
        Texture* texture = Graphics::CreateTexture(c.format, c.access, 5, 3);
        ASSERT_NE(texture, nullptr) << c.name;
        GL_TextureData* data = (GL_TextureData*)texture->DriverData;
        // The texture's ID and the driver data's texture name have to agree, since the map and
        // every bind use the ID.
        EXPECT_EQ(texture->ID, data->TextureID) << c.name;
        EXPECT_EQ(Graphics::TextureMap->Get(texture->ID), texture) << c.name;
        EXPECT_EQ(texture->Pitch, c.pitch) << c.name;
        EXPECT_EQ(LevelParameter(data->TextureID, GL_TEXTURE_WIDTH), 5) << c.name;
        EXPECT_EQ(LevelParameter(data->TextureID, GL_TEXTURE_HEIGHT), 3) << c.name;
        EXPECT_EQ(LevelParameter(data->TextureID, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat) << c.name;
        // Only YV12 and IYUV expect separate U and V textures. NV12 keeps a single GL_RED texture,
        // with no chroma planes in the data.
        EXPECT_EQ(data->YUV, c.chromaWidth != 0) << c.name;
        if (c.chromaWidth) {
            for (GLuint plane : {data->TextureU, data->TextureV}) {
                EXPECT_EQ(LevelParameter(plane, GL_TEXTURE_WIDTH), c.chromaWidth) << c.name;
                EXPECT_EQ(LevelParameter(plane, GL_TEXTURE_HEIGHT), 2) << c.name;
            }
        }
        else {
            EXPECT_EQ(data->TextureU, 0u) << c.name;
        }
        Graphics::DisposeTexture(texture);
    }
    // Every case disposes its texture, so the map ends empty if disposal removes each entry.
    EXPECT_EQ(Graphics::TextureMap->Count, 0);
}

std::vector<uint8_t> ReadPlane(GLuint texture, size_t size) {
    std::vector<uint8_t> bytes(size);
    // Plane rows are 5 or 3 bytes, not multiples of 4. With the default pack alignment of 4, a 5
    // by 3 plane would be written at an 8-byte row stride, 21 bytes in all, past the end of a
    // 15-byte buffer. The alignment is left at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return bytes;
}

TEST_F(GLRendererTest, YUVPlanesOfOddSizesUploadTightlyPacked) {
    // The luma plane is 5 by 3 with 15 bytes, and each chroma plane is 3 by 2 with 6 bytes.
    std::vector<uint8_t> y(15), first(6), second(6);
    for (size_t i = 0; i < y.size(); i++)
        y[i] = (uint8_t)(10 + i);
    for (size_t i = 0; i < first.size(); i++) {
        // Each plane gets its own range of byte values, so a swapped plane or a row shifted by
        // padding shows up as a mismatch.
        first[i] = (uint8_t)(100 + i);
        second[i] = (uint8_t)(200 + i);
    }
    // YV12 takes the first chroma plane as U, the other formats as V.
    for (uint32_t format : {SDL_PIXELFORMAT_YV12, SDL_PIXELFORMAT_IYUV}) {
        Texture* texture = Graphics::CreateTexture(format, TEXTURE_ACCESS_STREAMING, 5, 3);
        // The pitches equal the plane widths, so rows are packed with no padding. The planes read
        // back intact only if the upload does not expect 4-byte row alignment.
        ASSERT_EQ(Graphics::UpdateYUVTexture(texture, nullptr, y.data(), 5, first.data(), 3, second.data(), 3), 0);
        GL_TextureData* data = (GL_TextureData*)texture->DriverData;
        bool firstIsU = format == SDL_PIXELFORMAT_YV12;
        EXPECT_EQ(ReadPlane(data->TextureID, 15), y);
        EXPECT_EQ(ReadPlane(data->TextureU, 6), firstIsU ? first : second);
        EXPECT_EQ(ReadPlane(data->TextureV, 6), firstIsU ? second : first);
        Graphics::DisposeTexture(texture);
    }
}

TEST_F(GLRendererTest, TexturesFilterByInterpolationAndCannotBeLocked) {
    for (bool interpolate : {false, true}) {
        Graphics::SetTextureInterpolation(interpolate);
        Texture* texture = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_STATIC, 2, 2);
        GLint mag = 0, min = 0;
        glBindTexture(GL_TEXTURE_2D, texture->ID);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glBindTexture(GL_TEXTURE_2D, 0);
        GLint expected = interpolate ? GL_LINEAR : GL_NEAREST;
        EXPECT_EQ(mag, expected);
        EXPECT_EQ(min, expected);

        // Both outputs are given marker values first. LockTexture reports 0 but writes neither of
        // them, so a GL texture gives no pointer to its pixels.
        void* pixels = &mag;
        int pitch = 7;
        EXPECT_EQ(Graphics::LockTexture(texture, &pixels, &pitch), 0);
        EXPECT_EQ(pixels, (void*)&mag);
        EXPECT_EQ(pitch, 7);
        Graphics::DisposeTexture(texture);
    }
    // Sets interpolation back to off so textures made in later tests filter by nearest.
    Graphics::SetTextureInterpolation(false);
}

TEST_F(GLRendererTest, TexturesDisposedDuringASoftwareViewReleaseTheirGLObjects) {
    Texture* texture = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_STATIC, 2, 2);
    GLuint name = texture->ID;
    // Disposing inside a software view still has to delete the GL texture and its map entry, or
    // both would be left behind.
    Graphics::SoftwareStart();
    Graphics::DisposeTexture(texture);
    Graphics::SoftwareEnd();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(Graphics::TextureMap->Exists(name));
}

TEST_F(GLRendererTest, UploadsAndDisposalForgetTheTextureTheDrawsLastBound) {
    Texture* drawn = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_STATIC, 1, 1);
    Texture* other = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_STATIC, 1, 1);
    // Pretends that the last draw bound drawn.
    GL_LastTexture = drawn;
    uint32_t pixel = 0xFFFFFFFF;
    // The upload binds other, so the cached pointer no longer matches GL's binding. The test
    // expects the cache to be cleared.
    Graphics::UpdateTexture(other, nullptr, &pixel, 4);
    EXPECT_EQ(GL_LastTexture, nullptr);
    GL_LastTexture = drawn;
    // A disposed texture must not stay cached, since its pointer dangles once it is freed.
    Graphics::DisposeTexture(drawn);
    EXPECT_EQ(GL_LastTexture, nullptr);
}

// ---- render targets and frame buffer reads ---------------------------------------

void ReadFramebuffer(void* pixels, int width, int height) {
    DriverAllocations driver;
    // Goes through the function table directly and reads width by height pixels of the current
    // target.
    Graphics::GfxFunctions->ReadFramebuffer(pixels, width, height);
}

// Clears, draws and reads make llvmpipe compile code and keep its blocks:
// they run as driver allocations.
void ClearTo(float r, float g, float b, float a) {
    DriverAllocations driver;
    // Graphics::Clear takes no colour, so the clear colour is set in GL first.
    glClearColor(r, g, b, a);
    Graphics::Clear();
}

// Paints one GL row (counted from the bottom) through the scissor.
void PaintGLRow(int row, float r, float g, float b) {
    DriverAllocations driver;
    glEnable(GL_SCISSOR_TEST);
    // A width of 4096 is wider than any target here, so the scissor covers the whole row.
    glScissor(0, row, 4096, 1);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Scissoring is turned off again so that later clears cover the whole target.
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(GLRendererTest, RenderTargetsClearAndReadBackBottomRowFirst) {
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_TARGET, 4, 3);
    GL_TextureData* data = (GL_TextureData*)target->DriverData;
    // Only TEXTURE_ACCESS_TARGET textures get a frame buffer.
    ASSERT_TRUE(data->Framebuffer);
    Graphics::SetRenderTarget(target);
    EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), (GLint)data->FBO);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    GLint depthType = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
    // The depth buffer is attached as a renderbuffer, not as a texture.
    EXPECT_EQ(depthType, GL_RENDERBUFFER);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Binding the target also fits the viewport to its 4 by 3 size.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 4, 3}));

    ClearTo(1.0f, 0.0f, 0.0f, 1.0f);
    // Row 0 in GL is the bottom row. The rest of the target stays red.
    PaintGLRow(0, 0.0f, 0.0f, 1.0f);
    std::vector<uint32_t> pixels(12);
    ReadFramebuffer(pixels.data(), 4, 3);
    // Targets are read without flipping. pixels[0] is the first pixel of the blue bottom row, and
    // pixels[11] is the last pixel of the red top row.
    EXPECT_EQ(pixels[0], 0xFFFF0000u) << "a render target is returned as read";
    EXPECT_EQ(pixels[11], 0xFF0000FFu);
    // The texture holds what was drawn.
    EXPECT_EQ(ReadBack(target), pixels);

    // A plain texture is no target: the binding stays.
    Texture* plain = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_STATIC, 4, 3);
    // Called through the table directly: a texture without a frame buffer leaves the current
    // binding alone.
    Graphics::GfxFunctions->SetRenderTarget(plain);
    EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), (GLint)data->FBO);

    Graphics::SetRenderTarget(nullptr);
    // A null target goes back to the window's frame buffer, which need not be 0.
    EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), GLRenderer::DefaultFramebuffer);
}

TEST_F(GLRendererTest, RenderTargetStorageScalesWithTheDrawableButNotItsDepthBuffer) {
    // The scale applies only while the target is created.
    GLRenderer::RetinaScale = 2.0f;
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_TARGET, 320, 240);
    GLRenderer::RetinaScale = 1.0f;
    GL_TextureData* data = (GL_TextureData*)target->DriverData;
    EXPECT_EQ(target->Width, 320u);
    // The width stays 320 in window pixels, while the colour storage is 640 by 480 at scale 2.
    EXPECT_EQ(LevelParameter(data->TextureID, GL_TEXTURE_WIDTH), 640);
    EXPECT_EQ(LevelParameter(data->TextureID, GL_TEXTURE_HEIGHT), 480);
    GLint width = 0, height = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, data->RBO);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    // The depth renderbuffer keeps the unscaled 320 by 240.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

// A target that fits the maximum in window pixels may not at the drawable's
// density; GL is never asked for it.
TEST_F(GLRendererTest, ARenderTargetPastTheMaximumAtTheDrawablesScaleIsNotMade) {
    TempDir dir;
    ResetLog();
    // At scale 2, half of the maximum doubles to at most the maximum, so it fits. half + 1 doubles
    // to more than the maximum.
    uint32_t half = (uint32_t)Graphics::MaxTextureWidth / 2;
    GLRenderer::RetinaScale = 2.0f;
    struct Case {
        uint32_t width, height;
        bool made;
    } cases[] = {{half, 4, true}, {half + 1, 4, false}, {4, half + 1, false}};
    for (const Case& c : cases) {
        // Captures log output during creation so that the refusal message can be looked for.
        OutputCapture output;
        Texture* target =
            Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_TARGET, c.width, c.height);
        std::string log = output.Take();
        EXPECT_EQ(target != nullptr, c.made) << c.width << " x " << c.height;
        // The message names the requested size in window pixels and the scale, not the scaled
        // size.
        bool refused = log.find("Render target of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                " pixels at a scale of 2 is larger than maximum size of") != std::string::npos;
        EXPECT_EQ(refused, !c.made) << log;
        Graphics::DisposeTexture(target);
    }
    GLRenderer::RetinaScale = 1.0f;
    // No GL error means GL was never asked for the oversized storage.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    Log::Close();
}

TEST_F(GLRendererTest, WindowReadsAreFlippedSoRowZeroIsTheTop) {
    ClearTo(1.0f, 0.0f, 0.0f, 1.0f);
    // Rows 0 and 1 are the two bottom rows of the window in GL's counting.
    PaintGLRow(0, 0.0f, 0.0f, 1.0f);
    PaintGLRow(1, 0.0f, 1.0f, 0.0f);
    const uint32_t red = 0xFF0000FF, green = 0xFF00FF00, blue = 0xFFFF0000;

    uint32_t one[2];
    // Reads 2 pixels by 1 row. Only the first pixel is checked, and it is blue from GL row 0.
    ReadFramebuffer(one, 2, 1);
    EXPECT_EQ(one[0], blue) << "a single row flips nothing";

    uint32_t three[3];
    ReadFramebuffer(three, 1, 3);
    // Three rows are read from the bottom of the window and come back top row first: red from row
    // 2, green from row 1, blue from row 0.
    EXPECT_EQ(std::vector<uint32_t>(three, three + 3), (std::vector<uint32_t>{red, green, blue}));
}

// ---- viewport, clip and projections ----------------------------------------------

std::vector<GLint> GetIntegers(GLenum name) {
    // Both the viewport and the scissor box are four integers.
    GLint values[4] = {};
    glGetIntegerv(name, values);
    return std::vector<GLint>(values, values + 4);
}

TEST_F(GLRendererTest, ViewportsAndClipsAreFlippedToGLsOriginOnTheWindowOnly) {
    Graphics::SetViewport(10, 20, 30, 5);
    // On the window y is flipped: 48 - 20 - 5 gives 23 for the bottom edge in GL.
    EXPECT_EQ(GetIntegers(GL_VIEWPORT), (std::vector<GLint>{10, 48 - 20 - 5, 30, 5}));

    // Outside a scene view the clip is in window pixels.
    Graphics::SetClip(1, 2, 3, 4);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The clip is relative to the viewport origin: x is 10 + 1 = 11, and y is 48 - (20 + 2 + 4) =
    // 22.
    EXPECT_EQ(GetIntegers(GL_SCISSOR_BOX), (std::vector<GLint>{11, 48 - (2 + 4 + 20), 3, 4}));
    // A view half the window's size doubles the clip.
    View view;
    view.Width = 32;
    view.Height = 24;
    Graphics::CurrentView = &view;
    Graphics::SetClip(1, 2, 3, 4);
    // A 32 by 24 view on the 64 by 48 window scales by 2, including the viewport offset. x is 2 *
    // (10 + 1) = 22, y is 48 - 2 * (20 + 2 + 4) = -4, and the size is 6 by 8.
    EXPECT_EQ(GetIntegers(GL_SCISSOR_BOX), (std::vector<GLint>{22, 48 - 26 * 2, 6, 8}));
    Graphics::CurrentView = nullptr;
    Graphics::ClearClip();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // A second ClearClip, with the scissor already off, leaves it off.
    Graphics::ClearClip();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_TARGET, 64, 64);
    Graphics::SetRenderTarget(target);
    Graphics::SetViewport(10, 20, 30, 5);
    // A render target is not flipped, so the viewport reaches GL as given.
    EXPECT_EQ(GetIntegers(GL_VIEWPORT), (std::vector<GLint>{10, 20, 30, 5}));
    Graphics::SetClip(1, 2, 3, 4);
    // On a target the clip is still offset by the viewport, 10 + 1 and 20 + 2, but is not flipped.
    EXPECT_EQ(GetIntegers(GL_SCISSOR_BOX), (std::vector<GLint>{11, 22, 3, 4}));
    Graphics::ClearClip();
    // Returns to the window so later tests draw there.
    Graphics::SetRenderTarget(nullptr);
}

TEST_F(GLRendererTest, ProjectionsAreBuiltIntoTheCurrentViewsMatrices) {
    View& view = Scene::Views[2];
    // The projection functions write into the matrices of the current view, so view 2 is made
    // current.
    Scene::ViewCurrent = 2;
    view.ProjectionMatrix = Matrix4x4::Create();
    view.BaseProjectionMatrix = Matrix4x4::Create();

    // Top and bottom swap places, so y grows upward unless flipped.
    Graphics::UpdateOrtho(64, 48);
    EXPECT_FLOAT_EQ(view.BaseProjectionMatrix->Values[5], 2.0f / 48);
    // UpdateOrtho leaves the base matrix and the working matrix equal.
    EXPECT_TRUE(Matrix4x4::Equals(view.ProjectionMatrix, view.BaseProjectionMatrix));
    Graphics::UpdateOrthoFlipped(64, 48);
    EXPECT_FLOAT_EQ(view.ProjectionMatrix->Values[5], -2.0f / 48);
    // The depth term corresponds to a depth range of 1000 units.
    EXPECT_FLOAT_EQ(view.ProjectionMatrix->Values[10], -2.0f / 1000);

    // tan(fov / 2) = 1, aspect 2, near 1, far 3.
    Graphics::UpdatePerspective((float)Math::Pi / 2, 2.0f, 1.0f, 3.0f);
    // The inputs are chosen so that every expected term is a short exact number. EXPECT_NEAR
    // allows for rounding in the float value of pi / 2.
    const float expected[16] = {1, 0, 0, 0, 0, -2, 0, 0, 0, 0, -0.5f, -1, 0, 0, -1.5f, 0};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(view.ProjectionMatrix->Values[i], expected[i], 1e-6) << i;
    Matrix4x4 made;
    // MakePerspectiveMatrix takes near and far before the aspect, unlike UpdatePerspective.
    // Equality shows the base matrix holds the same result.
    Graphics::MakePerspectiveMatrix(&made, (float)Math::Pi / 2, 1.0f, 3.0f, 2.0f);
    EXPECT_TRUE(Matrix4x4::Equals(&made, view.BaseProjectionMatrix));

    delete view.ProjectionMatrix;
    delete view.BaseProjectionMatrix;
    // Scene::Views is shared by all tests, so the freed matrices must not be left there as
    // dangling pointers.
    view.ProjectionMatrix = view.BaseProjectionMatrix = nullptr;
}

// ---- shaders ---------------------------------------------------------------------

bool ArrayEnabled(GLuint index) {
    GLint enabled = 0;
    // glGetVertexAttribiv writes an integer, and any value other than 0 means the array is
    // enabled.
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

TEST_F(GLRendererTest, SwitchingProgramsSwitchesTheirAttributeArraysAndSamplerUnit) {
    GLShader* textured = GLRenderer::ShaderShape3D->Get(true);
    // The textured 3D program also turns on the UV and colour attribute arrays.
    Graphics::UseShader(textured, ShaderKind_Program);
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), (GLint)textured->ProgramID);
    EXPECT_TRUE(ArrayEnabled(GL_SHADER_ATTRIB_UV));
    EXPECT_TRUE(ArrayEnabled(GL_SHADER_ATTRIB_COLOR));

    Texture* texture = Graphics::CreateTexture(SDL_PIXELFORMAT_ABGR8888, TEXTURE_ACCESS_STATIC, 2, 2);
    // Binds the texture on unit 3, leaves unit 3 active and points the sampler uniform at 3.
    Graphics::GfxFunctions->SetUniformTexture(texture, textured->LocTexture, 3);
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), (GLint)texture->ID);
    GLint unit = -1;
    glGetUniformiv(textured->ProgramID, textured->LocTexture, &unit);
    EXPECT_EQ(unit, 3);

    float diffuse[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // A count of 4 uploads the values as one four-component uniform. The read-back values must
    // match exactly.
    Graphics::GfxFunctions->SetUniformF(textured->LocDiffuseColor, 4, diffuse);
    float read[4] = {};
    glGetUniformfv(textured->ProgramID, textured->LocDiffuseColor, read);
    EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(diffuse, diffuse + 4));

    // Back to the flat program: its sampler and unit 0, and only the
    // position array.
    GLShader* plain = GLRenderer::ShaderShape->Get();
    // Switching programs sets the active unit back to 0 and turns off the arrays the flat program
    // does not use.
    Graphics::UseShader(plain, ShaderKind_Program);
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_TRUE(ArrayEnabled(GL_SHADER_ATTRIB_POSITION));
    EXPECT_FALSE(ArrayEnabled(GL_SHADER_ATTRIB_UV));
    EXPECT_FALSE(ArrayEnabled(GL_SHADER_ATTRIB_COLOR));
    Graphics::UseShader(nullptr, ShaderKind_Program);
    // A null program keeps the current program rather than unbinding it.
    EXPECT_EQ(GLRenderer::CurrentShader, plain);
}

TEST_F(GLRendererTest, AScriptArrayHandedToUseShaderIsNeverTakenForAProgram) {
    GLShader* plain = GLRenderer::ShaderShape->Get();
    // What Shader.Set passes: a script array, here any memory at all.
    uint64_t array[16] = {};
    // The one-argument form records the pointer and its kind in Graphics but does not hand it to
    // GL.
    Graphics::UseShader(array);
    EXPECT_EQ(Graphics::CurrentShader, (void*)array);
    EXPECT_EQ(Graphics::CurrentShaderKind, ShaderKind_ScriptArray);
    EXPECT_EQ(GLRenderer::CurrentShader, plain);
    // The GL program stays the flat one, so the array's memory is never read as a program.
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), (GLint)plain->ProgramID);
    Graphics::UseShader(nullptr);
    EXPECT_EQ(GLRenderer::CurrentShader, plain);
    // No GL error means nothing derived from the array reached a GL call.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
