// What the 2D drawing of each hardware renderer (OpenGL, SDL's 2D renderer)
// puts in the window, read back from the driver and compared with pictures
// drawn independently: Pillow for
// shapes, the image files' own pixels (decoded by ImageMagick) for images,
// sprites and text.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/io/ResourceManager.h"
#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "media/Image.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/Graphics.h"
#include "render/ImageTexture.h"
#include "render/ISprite.h"
#include "render/Texture.h"
#include "render/View.h"
#include "scene/Entity.h"
#include "scene/Scene.h"
#include "support/GLTestWindow.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"
#include "support/Picture.h"
#include "support/SheetSprite.h"
#include "support/TempDir.h"

namespace {

const uint32_t Black = 0xFF000000;

class DrawingBase : public GLTestWindow {
protected:
    TempDir dir;
    View* view = &Scene::Views[0];

    void SetUp() override {
        GLTestWindow::SetUp();
        std::filesystem::create_directories("Resources/Sprites");
        {
            OutputCapture quiet;
            ResourceManager::Init(nullptr);
        }
        Scene::ViewCurrent = 0;
        view->ProjectionMatrix = Matrix4x4::Create();
        view->BaseProjectionMatrix = Matrix4x4::Create();
        // The window's projection: y grows downwards.
        Graphics::UpdateOrthoFlipped(WindowWidth, WindowHeight);
    }
    void TearDown() override {
        delete view->ProjectionMatrix;
        delete view->BaseProjectionMatrix;
        view->ProjectionMatrix = view->BaseProjectionMatrix = nullptr;
        ResourceManager::Dispose();
        GLTestWindow::TearDown();
    }

    Picture Draw(const std::function<void()>& drawing) { return DrawWindow(drawing); }

    static Picture Pillow(const std::string& statements) {
        return PillowPicture(WindowWidth, WindowHeight, 0, statements);
    }
};

typedef ForEachRenderer<DrawingBase> DrawingTest;
INSTANTIATE_FOR_EACH_RENDERER(DrawingTest);

// What only the OpenGL renderer has.
class GLDrawingTest : public DrawingBase {
protected:
    // The drawing in a 200 x 150 target.
    Picture DrawnInTarget(const std::function<void()>& drawing) {
        Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 200, 150);
        Graphics::SetRenderTarget(target);
        Graphics::UpdateOrtho(200, 150);
        Graphics::Clear();
        drawing();
        Picture picture = TargetPicture(target);
        Graphics::SetRenderTarget(nullptr);
        Graphics::UpdateOrthoFlipped(WindowWidth, WindowHeight);
        Graphics::DisposeTexture(target);
        return picture;
    }
};

// ---- shapes in the blend colour --------------------------------------------------

struct ShapeCase {
    const char* name;
    std::function<void()> draw;
    const char* pillow;
};

TEST_P(DrawingTest, ShapesMatchPillowsAwayFromTheirEdges) {
    const ShapeCase cases[] = {
        {"filled rectangle", [] { Graphics::FillRectangle(5, 6, 20, 10); },
         "draw.rectangle([5, 6, 24, 15], fill=(255, 128, 0))"},
        {"stroked rectangle", [] { Graphics::StrokeRectangle(5.5f, 6.5f, 40, 30); },
         "draw.rectangle([5, 6, 45, 36], outline=(255, 128, 0))"},
        {"filled circle", [] { Graphics::FillCircle(32, 24, 14); },
         "draw.ellipse([18, 10, 45, 37], fill=(255, 128, 0))"},
        {"stroked circle", [] { Graphics::StrokeCircle(32, 24, 14, 5); },
         "draw.ellipse([18, 10, 45, 37], outline=(255, 128, 0))"},
        {"filled ellipse", [] { Graphics::FillEllipse(4, 8, 56, 30); },
         "draw.ellipse([4, 8, 59, 37], fill=(255, 128, 0))"},
        {"stroked ellipse", [] { Graphics::StrokeEllipse(4, 8, 56, 30); },
         "draw.ellipse([4, 8, 59, 37], outline=(255, 128, 0))"},
        {"filled triangle", [] { Graphics::FillTriangle(4, 4, 60, 12, 14, 44); },
         "draw.polygon([(4, 4), (60, 12), (14, 44)], fill=(255, 128, 0))"},
        {"stroked triangle", [] { Graphics::StrokeTriangle(4.5f, 4.5f, 60.5f, 12.5f, 14.5f, 44.5f); },
         "draw.line([(4, 4), (60, 12), (14, 44), (4, 4)], fill=(255, 128, 0))"},
        {"line", [] { Graphics::StrokeLine(3, 40.5f, 61, 20.5f); },
         "draw.line([(3, 40), (60, 20)], fill=(255, 128, 0))"},
    };
    Graphics::SetBlendColor(1, 0.5f, 0, 1);
    for (const ShapeCase& c : cases)
        EXPECT_TRUE(PicturesMatchAwayFromEdges(Draw(c.draw), Pillow(c.pillow), Black)) << c.name;
}

TEST_P(DrawingTest, BothColourFormsAreDrawnAsTheStoredClampedColour) {
    // The script's 0xRRGGBB form arrives as its three bytes over 255.
    const uint32_t rgb = 0x4080C0;
    Picture packed = Draw([&] {
        Graphics::SetBlendColor((rgb >> 16 & 0xFF) / 255.0f, (rgb >> 8 & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1);
        Graphics::FillRectangle(0, 0, 64, 48);
    });
    EXPECT_TRUE(PicturesMatch(packed, Picture(64, 48, 0xFF4080C0), 1));
    // Out-of-range components reach the renderer as given but draw clamped.
    Picture clamped = Draw([] {
        Graphics::SetBlendColor(2, 0.5f, -1, 1);
        Graphics::FillRectangle(0, 0, 64, 48);
    });
    EXPECT_TRUE(PicturesMatch(clamped, Picture(64, 48, 0xFFFF8000), 1));
}

// ---- alpha blending and the blend modes -------------------------------------------

struct BlendCase {
    int mode;
    // The colour over the base, each channel from source s, its alpha a and
    // destination d, as GL's blend equation computes it for the mode.
    std::function<float(float s, float a, float d)> blend;
};

uint32_t Blended(const BlendCase& c, const float source[4], const float base[3]) {
    uint32_t out = 0xFF000000;
    for (int i = 0; i < 3; i++) {
        float value = c.blend(source[i], source[3], base[i]);
        value = value < 0 ? 0 : value > 1 ? 1 : value;
        out |= (uint32_t)std::lround(value * 255) << (16 - 8 * i);
    }
    return out;
}

TEST_P(DrawingTest, AlphaBlendingAndEachBlendModeMixAsTheirFactorsSay) {
    const float base[3] = {0.2f, 0.4f, 0.6f};
    const float source[4] = {0.8f, 0.6f, 0.2f, 0.5f};
    const BlendCase cases[] = {
        {BlendMode_NORMAL, [](float s, float a, float d) { return s * a + d * (1 - a); }},
        {BlendMode_ADD, [](float s, float a, float d) { return s * a + d; }},
        {BlendMode_MAX, [](float s, float a, float d) { return s * a + d * (1 - s); }},
        {BlendMode_SUBTRACT, [](float s, float, float d) { return d * (1 - s); }},
        {BlendMode_MATCH_EQUAL, [](float s, float a, float d) { return s * a + d * (1 - a); }},
    };
    for (const BlendCase& c : cases) {
        Picture picture = Draw([&] {
            Graphics::SetBlendMode(BlendMode_NORMAL);
            Graphics::SetBlendColor(base[0], base[1], base[2], 1);
            Graphics::FillRectangle(0, 0, 64, 48);
            Graphics::SetBlendMode(c.mode);
            Graphics::SetBlendColor(source[0], source[1], source[2], source[3]);
            Graphics::FillRectangle(16, 12, 32, 24);
        });
        Picture expected(64, 48, 0xFF336699);
        for (int y = 12; y < 36; y++)
            for (int x = 16; x < 48; x++)
                expected.At(x, y) = Blended(c, source, base);
        EXPECT_TRUE(PicturesMatch(picture, expected, 2)) << "mode " << c.mode;
    }
    // Explicit factors: everything added.
    Picture sum = Draw([] {
        Graphics::SetBlendMode(BlendMode_NORMAL);
        Graphics::SetBlendColor(0.2f, 0.4f, 0.6f, 1);
        Graphics::FillRectangle(0, 0, 64, 48);
        Graphics::SetBlendMode(BlendFactor_ONE, BlendFactor_ONE, BlendFactor_ONE, BlendFactor_ONE);
        Graphics::SetBlendColor(0.4f, 0.4f, 0.2f, 1);
        Graphics::FillRectangle(0, 0, 64, 48);
    });
    EXPECT_TRUE(PicturesMatch(sum, Picture(64, 48, 0xFF99CCCC), 2));
    Graphics::SetBlendMode(BlendMode_NORMAL);
}

// ---- images ----------------------------------------------------------------------

// A 20 x 12 gradient with a transparent 5 x 4 hole at (2, 3).
std::string MakeImage() {
    Magick(
        "-size 20x12 gradient:'#ff2000-#0040ff' \\( -size 20x12 xc:white -fill black -draw 'rectangle 2,3 6,6' \\) "
        "-alpha off -compose CopyOpacity -composite PNG32:Resources/Image.png");
    return "Resources/Image.png";
}

// What a picture shows over black: transparent pixels are skipped.
Picture OverBlack(const Picture& image, int x, int y, int width = 64, int height = 48) {
    Picture out(width, height, Black);
    out.Paste(image, x, y);
    return out;
}

Picture ScaledUp(const Picture& image, int factor) {
    Picture out(image.Width * factor, image.Height * factor);
    for (int y = 0; y < out.Height; y++)
        for (int x = 0; x < out.Width; x++)
            out.At(x, y) = image.At(x / factor, y / factor);
    return out;
}

TEST_P(DrawingTest, ImagesShowTheFilesOwnPixels) {
    Picture file = FilePicture(MakeImage());
    Image image("Image.png");
    ImageTexture::Load(image);
    Texture* texture = image.LoadedTexture;
    ASSERT_NE(texture, nullptr);

    Picture whole = Draw([&] { Graphics::DrawTexture(texture, -1, 0, 0, 0, 10, 8, 20, 12); });
    EXPECT_TRUE(PicturesMatch(whole, OverBlack(file, 10, 8)));

    Picture doubled = Draw([&] { Graphics::DrawTexture(texture, -1, 0, 0, 0, 4, 6, 40, 24); });
    EXPECT_TRUE(PicturesMatch(doubled, OverBlack(ScaledUp(file, 2), 4, 6)));

    Picture part = Draw([&] { Graphics::DrawTexture(texture, 4, 2, 8, 6, 30, 30, 8, 6); });
    EXPECT_TRUE(PicturesMatch(part, OverBlack(file.Crop(4, 2, 8, 6), 30, 30)));

    // Texture blending modulates the image by the blend colour.
    Picture modulated = Draw([&] {
        Graphics::TextureBlend = true;
        Graphics::SetBlendColor(1, 0, 1, 1);
        Graphics::DrawTexture(texture, -1, 0, 0, 0, 10, 8, 20, 12);
        Graphics::TextureBlend = false;
        Graphics::SetBlendColor(1, 1, 1, 1);
    });
    Picture magenta = file;
    for (uint32_t& pixel : magenta.Pixels)
        pixel &= 0xFFFF00FF;
    EXPECT_TRUE(PicturesMatch(modulated, OverBlack(magenta, 10, 8), 1));
}

// ---- sprites -------------------------------------------------------------------

// Two 16 x 16 frames side by side, each with a different corner marked and
// a transparent hole in the first.
std::string MakeSheet() {
    Magick(
        "-size 32x16 xc:'#204060' -fill '#ff0000' -draw 'rectangle 0,0 5,3' -fill '#00ff00' "
        "-draw 'rectangle 26,10 31,15' -fill '#ffff00' -draw 'rectangle 16,0 17,15' "
        "\\( -size 32x16 xc:white -fill black -draw 'rectangle 7,7 9,9' \\) "
        "-alpha off -compose CopyOpacity -composite PNG32:Resources/Sprites/Sheet.png");
    return "Resources/Sprites/Sheet.png";
}

TEST_P(DrawingTest, SpriteFramesAreTheSheetsPixelsMirroredAboutThePosition) {
    Picture sheet = FilePicture(MakeSheet());
    Picture left = sheet.Crop(0, 0, 16, 16), right = sheet.Crop(16, 0, 16, 16);
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, -8, -8}, {16, 0, 16, 16, 0, 0}});

    struct Case {
        int frame;
        bool flipX, flipY;
        Picture expected;
        int x, y;
    };
    const Case cases[] = {
        {0, false, false, left, 12, 12},
        {0, true, false, left.FlippedX(), 12, 12},
        {0, false, true, left.FlippedY(), 12, 12},
        {0, true, true, left.FlippedX().FlippedY(), 12, 12},
        // Offset (0, 0): a flip mirrors the frame to the other side.
        {1, false, false, right, 20, 20},
        {1, true, false, right.FlippedX(), 4, 20},
        {1, false, true, right.FlippedY(), 20, 4},
    };
    for (const Case& c : cases) {
        Picture drawn = Draw([&] { Graphics::DrawSprite(sprite, 0, c.frame, 20, 20, c.flipX, c.flipY, 1, 1, 0); });
        EXPECT_TRUE(PicturesMatch(drawn, OverBlack(c.expected, c.x, c.y)))
            << "frame " << c.frame << " flips " << c.flipX << c.flipY;
    }

    // Parts of a frame, cut to the frame, mirrored by the flips.
    Picture part = Draw([&] {
        Graphics::DrawSpritePart(sprite, 0, 0, 2, 1, 9, 5, 20, 20, false, false, 1, 1, 0);
        Graphics::DrawSpritePart(sprite, 0, 0, 10, 12, 40, 40, 40, 20, true, true, 1, 1, 0);
    });
    Picture expectedPart(64, 48, Black);
    expectedPart.Paste(left.Crop(2, 1, 9, 5), 14, 13);
    // Columns 10..15 and rows 12..15 of the frame, mirrored about (40, 20).
    expectedPart.Paste(left.Crop(10, 12, 6, 4).FlippedX().FlippedY(), 40 + 8 - 16, 20 + 8 - 16);
    EXPECT_TRUE(PicturesMatch(part, expectedPart));
    delete sprite;
}

TEST_P(DrawingTest, PartsStartingOutsideTheFrameDrawNothing) {
    MakeSheet();
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, 0, 0}});
    const int parts[][4] = {{16, 0, 4, 4}, {20, 0, 4, 4}, {0, 16, 4, 4},
                            {-1, 0, 4, 4}, {0, -3, 4, 4}, {0, 0, 0, 4}};
    for (const auto& p : parts) {
        Picture drawn = Draw(
            [&] { Graphics::DrawSpritePart(sprite, 0, 0, p[0], p[1], p[2], p[3], 20, 20, false, false, 1, 1, 0); });
        EXPECT_TRUE(PicturesMatch(drawn, Picture(64, 48, Black))) << p[0] << " " << p[1] << " " << p[2];
    }
    delete sprite;
}

TEST_P(DrawingTest, TextWithASpriteFontLaysItsGlyphsSideBySide) {
    // Glyphs A and B, 6 x 8 each, as a font sheet holds them.
    Magick(
        "-size 12x8 xc:none -fill white -draw 'rectangle 0,2 5,3' -draw 'rectangle 0,0 1,7' "
        "-draw 'rectangle 4,0 5,7' -fill '#ff8080' -draw 'rectangle 6,0 7,7' -draw 'rectangle 6,0 10,1' "
        "-draw 'rectangle 6,6 10,7' PNG32:Resources/Sprites/Font.png");
    Picture font = FilePicture("Resources/Sprites/Font.png");
    ISprite* sprite = SheetSprite("Sprites/Font.png", {{0, 0, 6, 8, 0, 0}, {6, 0, 6, 8, 0, 0}});
    const char* text = "ABBA";
    Picture drawn = Draw([&] {
        int x = 5;
        for (const char* c = text; *c; c++, x += 6)
            Graphics::DrawSprite(sprite, 0, *c - 'A', x, 10, false, false, 1, 1, 0);
    });
    Picture expected(64, 48, Black);
    for (int i = 0; text[i]; i++)
        expected.Paste(font.Crop((text[i] - 'A') * 6, 0, 6, 8), 5 + i * 6, 10);
    EXPECT_TRUE(PicturesMatch(drawn, expected));
    delete sprite;
}

// ---- the matrix stack and the clip ---------------------------------------------------

TEST_P(DrawingTest, ShapesAndSpritesFollowTheMatrixStack) {
    Graphics::SetBlendColor(1, 1, 1, 1);
    Picture shapes = Draw([] {
        Graphics::Save();
        Graphics::Translate(10, 5, 0);
        Graphics::Scale(2, 2, 1);
        Graphics::FillRectangle(0, 0, 8, 4);
        Graphics::Restore();
        Graphics::Save();
        Graphics::Translate(50, 20, 0);
        Graphics::Rotate(0, 0, (float)Math::Pi / 2);
        Graphics::FillRectangle(0, 0, 10, 4);
        Graphics::Restore();
        Graphics::FillRectangle(0, 40, 4, 4);
    });
    EXPECT_TRUE(PicturesMatchAwayFromEdges(shapes,
                                           Pillow("draw.rectangle([10, 5, 25, 12], fill='white')\n"
                                                  "draw.rectangle([46, 20, 49, 29], fill='white')\n"
                                                  "draw.rectangle([0, 40, 3, 43], fill='white')"),
                                           Black, 2));

    Picture sheet = FilePicture(MakeSheet());
    Picture frame = sheet.Crop(0, 0, 16, 16);
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, 0, 0}});
    Picture sprites = Draw([&] {
        Graphics::Save();
        Graphics::Translate(2, 4, 0);
        Graphics::Scale(2, 2, 1);
        Graphics::DrawSprite(sprite, 0, 0, 0, 0, false, false, 1, 1, 0);
        Graphics::Restore();
        Graphics::Save();
        Graphics::Translate(56, 4, 0);
        Graphics::Rotate(0, 0, (float)Math::Pi / 2);
        Graphics::DrawSprite(sprite, 0, 0, 0, 0, false, false, 1, 1, 0);
        Graphics::Restore();
    });
    Picture expected = OverBlack(ScaledUp(frame, 2), 2, 4);
    // A quarter turn: frame pixel (u, v) lands at (56 - 1 - v, 4 + u).
    Picture turned(16, 16);
    for (int v = 0; v < 16; v++)
        for (int u = 0; u < 16; u++)
            turned.At(15 - v, u) = frame.At(u, v);
    expected.Paste(turned, 40, 4);
    EXPECT_TRUE(PicturesMatch(sprites, expected));
    delete sprite;
}

TEST_P(DrawingTest, TheClipKeepsDrawingInsideItsRectangle) {
    Graphics::SetBlendColor(0, 1, 0, 1);
    Picture clipped = Draw([] {
        Graphics::SetClip(10, 8, 20, 16);
        Graphics::FillRectangle(0, 0, 64, 48);
        Graphics::ClearClip();
        Graphics::FillRectangle(60, 44, 4, 4);
    });
    EXPECT_TRUE(PicturesMatch(clipped, Pillow("draw.rectangle([10, 8, 29, 23], fill=(0, 255, 0))\n"
                                              "draw.rectangle([60, 44, 63, 47], fill=(0, 255, 0))")));
    // A clip of negative size is empty, not off.
    Picture empty = Draw([] {
        Graphics::SetClip(10, 8, -5, 16);
        Graphics::FillRectangle(0, 0, 64, 48);
        Graphics::ClearClip();
    });
    EXPECT_TRUE(PicturesMatch(empty, Picture(WindowWidth, WindowHeight, Black)));
}

// Scripts set the clip: Draw.SetClip converts 2^31 - 1 to -2^31, as it
// converts every decimal past the int range. Such a clip, or one far past
// the window, is empty in the window and in a target alike, whatever the
// window's scale makes of its sides.
TEST_F(GLDrawingTest, ClipsOfHugeSizeDrawNothing) {
    const int clips[][4] = {{INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {2147483520, 2147483520, 2147483520, 2147483520}};
    Graphics::SetBlendColor(0, 1, 0, 1);
    for (const auto& clip : clips) {
        auto drawing = [&] {
            Graphics::SetClip(clip[0], clip[1], clip[2], clip[3]);
            Graphics::FillRectangle(0, 0, 200, 150);
            Graphics::ClearClip();
        };
        EXPECT_TRUE(PicturesMatch(Draw(drawing), Picture(WindowWidth, WindowHeight, Black))) << clip[2];
        EXPECT_TRUE(PicturesMatch(DrawnInTarget(drawing), Picture(200, 150, 0))) << clip[2];
    }
}

// ---- render targets --------------------------------------------------------------

TEST_P(DrawingTest, RenderTargetsHoldWhatWasDrawnIntoThemTopRowFirst) {
    Picture sheet = FilePicture(MakeSheet());
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, 0, 0}});
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 32, 24);
    {
        DriverAllocations driver;
        Graphics::SetRenderTarget(target);
        Graphics::UpdateOrtho(32, 24);
        Graphics::Clear();
        Graphics::SetBlendColor(0, 0, 1, 1);
        Graphics::FillRectangle(20, 2, 10, 5);
        Graphics::DrawSprite(sprite, 0, 0, 2, 6, false, false, 1, 1, 0);
    }
    Picture expected(32, 24, 0);
    for (int y = 2; y < 7; y++)
        for (int x = 20; x < 30; x++)
            expected.At(x, y) = 0xFF0000FF;
    expected.Paste(sheet.Crop(0, 0, 16, 16), 2, 6);
    EXPECT_TRUE(PicturesMatch(TargetPicture(target), expected));

    // Back on the window, the target draws upright like any texture.
    Graphics::SetRenderTarget(nullptr);
    Graphics::UpdateOrthoFlipped(WindowWidth, WindowHeight);
    Picture shown = Draw([&] { Graphics::DrawTexture(target, -1, 0, 0, 0, 8, 8, 32, 24); });
    EXPECT_TRUE(PicturesMatch(shown, OverBlack(expected, 8, 8)));
    delete sprite;
}

// A view drawn in software writes its target's pixels in memory; at its end
// they reach the hardware renderer's texture, which then draws like any.
TEST_P(DrawingTest, ASoftwareViewsPixelsShowThroughTheHardwareTarget) {
    // The software renderer writes opaque pixels.
    Picture pattern = FilePicture(MakeImage());
    for (uint32_t& pixel : pattern.Pixels)
        pixel |= 0xFF000000;
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 20, 12);
    ASSERT_NE(target, nullptr);
    Graphics::SetRenderTarget(target);
    Graphics::SoftwareStart();
    for (size_t i = 0; i < pattern.Pixels.size(); i++)
        target->Pixels[i] = pattern.Pixels[i];
    Graphics::ConvertFromARGBtoNative((uint32_t*)target->Pixels, (int)pattern.Pixels.size());
    Graphics::SoftwareEnd();
    Graphics::SetRenderTarget(nullptr);
    Graphics::UpdateOrthoFlipped(WindowWidth, WindowHeight);
    Picture shown = Draw([&] { Graphics::DrawTexture(target, -1, 0, 0, 0, 30, 20, 20, 12); });
    EXPECT_TRUE(PicturesMatch(shown, OverBlack(pattern, 30, 20)));
}

TEST_P(DrawingTest, ATextureWithoutFrameBufferIsRefusedAsATarget) {
    Graphics::NoInternalTextures = true;
    Texture* memoryOnly = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 16, 16);
    Graphics::NoInternalTextures = false;
    {
        OutputCapture quiet;
        Graphics::SetRenderTarget(memoryOnly);
    }
    EXPECT_EQ(Graphics::CurrentRenderTarget, nullptr);
    EXPECT_EQ(Graphics::CurrentViewport.Width, (float)WindowWidth);
    if (!IsSDL2()) {
        GLint binding = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
        EXPECT_EQ(binding, GLRenderer::DefaultFramebuffer);
    }
    // Drawing goes on into the window.
    Graphics::SetBlendColor(1, 0, 0, 1);
    Picture drawn = Draw([] { Graphics::FillRectangle(0, 0, 64, 48); });
    EXPECT_EQ(drawn.At(5, 5), 0xFFFF0000u);
}

// ---- batching keeps the order of the draws -----------------------------------------

TEST_P(DrawingTest, BatchedQuadsKeepTheirPlaceAmongOtherDraws) {
    Picture sheet = FilePicture(MakeSheet());
    Picture frame = sheet.Crop(0, 0, 16, 16);
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, 0, 0}});
    Picture drawn = Draw([&] {
        Graphics::DrawSprite(sprite, 0, 0, 4, 4, false, false, 1, 1, 0);
        Graphics::SetBlendColor(1, 1, 1, 1);
        Graphics::FillRectangle(10, 10, 20, 20);
        Graphics::DrawSprite(sprite, 0, 0, 24, 24, false, false, 1, 1, 0);
        // An upload between two draws of one texture: the first shows the
        // pixels it had.
        Texture* texture = sprite->Spritesheets[0];
        Graphics::DrawSprite(sprite, 0, 0, 44, 4, false, false, 1, 1, 0);
        std::vector<uint32_t> red(16 * 16, 0xFFFF0000);
        Graphics::ConvertFromARGBtoNative(red.data(), (int)red.size());
        SDL_Rect rect = {0, 0, 16, 16};
        Graphics::UpdateTexture(texture, &rect, red.data(), 64);
        Graphics::DrawSprite(sprite, 0, 0, 44, 28, false, false, 1, 1, 0);
    });
    Picture expected = OverBlack(frame, 4, 4);
    for (int y = 10; y < 30; y++)
        for (int x = 10; x < 30; x++)
            expected.At(x, y) = 0xFFFFFFFF;
    expected.Paste(frame, 24, 24);
    expected.Paste(frame, 44, 4);
    expected.Paste(Picture(16, 16, 0xFFFF0000), 44, 28);
    EXPECT_TRUE(PicturesMatch(drawn, expected));
    delete sprite;
}

// Sprites and translucent shapes drawn in turn, each over the one before:
// every draw blends over what the draws before it left.
TEST_P(DrawingTest, SpritesAndTranslucentShapesInTurnBlendInTheirOrder) {
    MakeSheet();
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, 0, 0}});
    Picture drawn = Draw([&] {
        Graphics::DrawSprite(sprite, 0, 0, 4, 6, false, false, 1, 1, 0);
        Graphics::SetBlendColor(1, 0, 0, 0.5f);
        Graphics::FillRectangle(12, 10, 24, 12);
        Graphics::DrawSprite(sprite, 0, 0, 26, 14, false, false, 1, 1, 0);
        Graphics::SetBlendColor(0, 0.5f, 1, 0.5f);
        Graphics::FillCircle(36, 26, 9);
        Graphics::DrawSprite(sprite, 0, 0, 40, 28, true, false, 1, 1, 0);
    });
    Picture expected = Pillow(
        "frame = Image.open('Resources/Sprites/Sheet.png').convert('RGBA').crop((0, 0, 16, 16))\n"
        "image = image.convert('RGBA')\n"
        "def shape(draw_it):\n"
        "    layer = Image.new('RGBA', image.size)\n"
        "    draw_it(ImageDraw.Draw(layer))\n"
        "    image.alpha_composite(layer)\n"
        "image.alpha_composite(frame, (4, 6))\n"
        "shape(lambda d: d.rectangle([12, 10, 35, 21], fill=(255, 0, 0, 128)))\n"
        "image.alpha_composite(frame, (26, 14))\n"
        "shape(lambda d: d.ellipse([27, 17, 44, 34], fill=(0, 128, 255, 128)))\n"
        "image.alpha_composite(frame.transpose(Image.FLIP_LEFT_RIGHT), (24, 28))\n"
        "image = image.convert('RGB')");
    EXPECT_TRUE(PicturesMatchAwayFromEdges(drawn, expected, Black));
    delete sprite;
}

// ---- a scene view ----------------------------------------------------------------

// Draws a sprite at a place in the world.
class SpriteEntity : public Entity {
public:
    ISprite* Sprite = nullptr;
    void Render(int, int) override { Graphics::DrawSprite(Sprite, 0, 0, 30, 20, true, false, 1, 1, 0); }
};

// The scene draws a view into its target through the camera's projection
// and puts the target on the window: the world moves against the camera.
TEST_P(DrawingTest, AScrolledViewShowsTheWorldMovedAgainstItsCamera) {
    Picture sheet = FilePicture(MakeSheet());
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, -4, -2}});
    View saved = *view;
    Application::WindowWidth = WindowWidth;
    Application::WindowHeight = WindowHeight;
    view->Width = view->OutputWidth = WindowWidth;
    view->Height = view->OutputHeight = WindowHeight;
    view->UseDrawTarget = true;
    view->DrawTarget =
        Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, WindowWidth, WindowHeight);
    view->X = 10;
    view->Y = 5;
    Scene::ResetViews();
    Scene::ObjectViewRenderFlag = Scene::TileViewRenderFlag = -1;
    Scene::SetPriorityPerLayer(1);
    SpriteEntity entity;
    entity.Sprite = sprite;
    Scene::PriorityLists[0].Add(&entity);

    Picture drawn = Draw([] { Scene::Render(); });
    // Mirrored about (30, 20), seen from (10, 5).
    EXPECT_TRUE(PicturesMatch(drawn, OverBlack(sheet.Crop(0, 0, 16, 16).FlippedX(), 30 - 10 - 12, 20 - 5 - 2)));

    Scene::FreePriorityLists();
    Graphics::DisposeTexture(view->DrawTarget);
    *view = saved;
    delete sprite;
}

// ---- palettes ----------------------------------------------------------------------

TEST_P(DrawingTest, PalettedSheetsDrawThroughTheGlobalPaletteUpToItsLastEntry) {
    MakeSheet();
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 4, 1, 0, 0}});
    Texture* texture = sprite->Spritesheets[0];
    // Indices 0 (transparent), 1, 254 and 255 in the frame's first row.
    uint32_t indices[4] = {0, 1, 254, 255};
    uint32_t* colors = (uint32_t*)Memory::Malloc(256 * 4);
    memcpy(colors, Graphics::PaletteColors[0], 256 * 4);
    Graphics::SetTexturePalette(texture, colors, 256);
    SDL_Rect rect = {0, 0, 4, 1};
    Graphics::UpdateTexture(texture, &rect, indices, 16);
    Graphics::PaletteColors[0][1] = 0xFFFF0000;
    Graphics::PaletteColors[0][254] = 0xFF00FF00;
    Graphics::PaletteColors[0][255] = 0xFF0000FF;
    Graphics::PaletteColors[0][0] = 0xFFFFFFFF;
    Graphics::ConvertFromARGBtoNative(Graphics::PaletteColors[0], 256);
    Graphics::UsePalettes = true;
    Graphics::UpdateGlobalPalette();
    Picture drawn = Draw([&] { Graphics::DrawSprite(sprite, 0, 0, 10, 10, false, false, 1, 1, 0); });
    Graphics::UsePalettes = false;
    EXPECT_EQ(drawn.At(10, 10), Black);
    EXPECT_EQ(drawn.At(11, 10), 0xFFFF0000u);
    EXPECT_EQ(drawn.At(12, 10), 0xFF00FF00u);
    EXPECT_EQ(drawn.At(13, 10), 0xFF0000FFu) << "index 255 reads the last entry";
    delete sprite;
}

// A picture loaded while palettes are on keeps its indices; with its colour
// table made the global palette (as a scene's tileset makes it), it shows
// the file's colours, those of index 0 transparent.
TEST_P(DrawingTest, ImagesLoadedWithPalettesOnShowTheirColoursThroughThePalette) {
    Magick(
        "-size 20x12 xc:'#204060' -fill '#ff0000' -draw 'rectangle 2,2 9,5' -fill '#00ff00' "
        "-draw 'rectangle 10,6 17,10' -fill '#ffff00' -draw 'rectangle 0,11 19,11' Resources/Paletted.gif");
    Picture file = FilePicture("Resources/Paletted.gif");
    Graphics::UsePalettes = true;
    Image image("Paletted.gif");
    ImageTexture::Load(image);
    Texture* texture = image.LoadedTexture;
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->Paletted);
    memcpy(Graphics::PaletteColors[0], texture->PaletteColors, texture->NumPaletteColors * 4);
    Graphics::UpdateGlobalPalette();
    Picture drawn = Draw([&] { Graphics::DrawTexture(texture, -1, 0, 0, 0, 10, 8, 20, 12); });
    Graphics::UsePalettes = false;

    uint32_t transparent = texture->PaletteColors[0];
    Graphics::ConvertFromNativeToARGB(&transparent, 1);
    for (uint32_t& pixel : file.Pixels)
        pixel = pixel == (transparent | 0xFF000000) ? 0 : pixel;
    EXPECT_TRUE(PicturesMatch(drawn, OverBlack(file, 10, 8)));
}

// ---- filled circles -----------------------------------------------------------

// Circles and ellipses of every size from a third of a pixel to wider than
// the target, at fractional places, some turned and stretched, some half
// outside, each in its own colour at half opacity so that a pixel filled
// twice would show.
void DrawCircles() {
    uint32_t seed = 7;
    auto next = [&seed](double low, double high) {
        seed = seed * 214013 + 2531011;
        return low + (high - low) * ((seed >> 16 & 0x7FFF) / 32767.0);
    };
    for (int i = 0; i < 300; i++) {
        Graphics::SetBlendColor((float)next(0, 1), (float)next(0, 1), (float)next(0, 1), 0.5f);
        float x = (float)next(-30, 230), y = (float)next(-30, 180);
        float radius = (float)std::exp(next(std::log(0.3), std::log(120.0)));
        switch (i % 4) {
        case 0:
            Graphics::FillCircle(x, y, radius);
            break;
        case 1:
            Graphics::FillEllipse(x, y, radius, radius * (float)next(0.1, 3));
            break;
        default:
            Graphics::Save();
            Graphics::Translate(x, y, 0);
            Graphics::Rotate(0, 0, (float)next(0, 6.3));
            Graphics::Scale((float)next(0.2, 2), (float)next(0.2, 2), 1);
            Graphics::FillCircle((float)next(-3, 3), (float)next(-3, 3), radius * 0.5f);
            Graphics::Restore();
            break;
        }
    }
}

// The drawing with the depth test on, whose depths each triangle
// interpolates: a fan keeps all its points then.
void WithDepthTest(const std::function<void()>& drawing) {
    Graphics::UseDepthTesting = true;
    Graphics::SetDepthTesting(true);
    drawing();
    Graphics::UseDepthTesting = false;
    Graphics::SetDepthTesting(false);
}

GLuint PrimitivesDrawn(const std::function<void()>& drawing) {
    GLuint query = 0, count = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    drawing();
    GL_FlushBatch();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

TEST_F(GLDrawingTest, FilledCirclesDrawOnlyTheTrianglesTheirPixelsNeed) {
    auto circle = [] { Graphics::FillCircle(32, 24, 14); };
    GLuint fewer = PrimitivesDrawn(circle);
    EXPECT_LT(fewer, 90u);
    EXPECT_GT(fewer, 8u);
    EXPECT_EQ(PrimitivesDrawn([&] { WithDepthTest(circle); }), 360u);

    // The same pixels in a target and in the window, whose projection
    // turns y over.
    EXPECT_TRUE(PicturesMatch(DrawnInTarget(DrawCircles), DrawnInTarget([] { WithDepthTest(DrawCircles); })));
    auto smaller = [] {
        Graphics::Save();
        Graphics::Scale(0.3f, 0.3f, 1);
        DrawCircles();
        Graphics::Restore();
    };
    EXPECT_TRUE(PicturesMatch(Draw(smaller), Draw([&] { WithDepthTest(smaller); })));
    // Smoothed fills keep every point too.
    Graphics::SmoothFill = true;
    EXPECT_EQ(PrimitivesDrawn(circle), 360u);
    Graphics::SmoothFill = false;
}

// Outlines step round the curve by chords within an eighth of a pixel of it:
// a small circle needs a few dozen lines, a huge one all 360.
TEST_F(GLDrawingTest, StrokedCirclesDrawOnlyTheLinesTheirSizeNeeds) {
    const struct {
        const char* name;
        std::function<void()> draw;
        GLuint fewest, most;
    } cases[] = {
        {"circle of radius 14", [] { Graphics::StrokeCircle(32, 24, 14, 1); }, 12, 40},
        {"ellipse 56 x 30", [] { Graphics::StrokeEllipse(4, 8, 56, 30); }, 24, 72},
        {"circle of radius 14 scaled by 8",
         [] {
             Graphics::Save();
             Graphics::Scale(8, 8, 1);
             Graphics::StrokeCircle(4, 3, 14, 1);
             Graphics::Restore();
         },
         60, 180},
        {"circle of radius 4000", [] { Graphics::StrokeCircle(32, 24, 4000, 1); }, 360, 360},
    };
    for (const auto& c : cases) {
        GLuint lines = PrimitivesDrawn(c.draw);
        EXPECT_GE(lines, c.fewest) << c.name;
        EXPECT_LE(lines, c.most) << c.name;
    }
}

// A circle far off the window costs what a near one does: the pixel
// centres near its outline are sought in the viewport's rows only, however
// far past the int range its centre lands.
TEST_F(GLDrawingTest, CirclesFarOffTheWindowDrawNothingAtOnce) {
    Graphics::SetBlendColor(0, 1, 0, 1);
    auto start = std::chrono::steady_clock::now();
    Picture far = Draw([] {
        Graphics::FillCircle(32, 1e12f, 100);
        Graphics::FillCircle(1e12f, 24, 100);
        Graphics::FillCircle(-1e12f, -1e12f, 100);
    });
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    EXPECT_TRUE(PicturesMatch(far, Picture(WindowWidth, WindowHeight, Black)));
}

// ---- sprites keep no buffer of their own --------------------------------------------

// Frames draw through the batch from the frame's rectangle: nothing is
// uploaded per sprite when it loads, made while a view is drawn in software
// or not.
TEST_F(GLDrawingTest, SpritesLoadWithoutAFrameBufferAndStillDraw) {
    Picture sheet = FilePicture(MakeSheet());
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, -8, -4}});
    sprite->AddFrame(0, 1, 16, 8, 16, 8, 0, 0, 0, 0);
    sprite->RefreshGraphicsID();
    EXPECT_EQ(sprite->ID, 0u);
    Graphics::SoftwareStart();
    sprite->RefreshGraphicsID();
    Graphics::SoftwareEnd();
    EXPECT_EQ(sprite->ID, 0u);
    Picture drawn = Draw([&] {
        Graphics::DrawSprite(sprite, 0, 0, 20, 20, false, false, 1, 1, 0);
        Graphics::DrawSprite(sprite, 0, 1, 40, 30, true, true, 1, 1, 0);
    });
    Picture expected = OverBlack(sheet.Crop(0, 0, 16, 16), 12, 16);
    expected.Paste(sheet.Crop(16, 8, 16, 8).FlippedX().FlippedY(), 24, 22);
    EXPECT_TRUE(PicturesMatch(drawn, expected));
    Graphics::DeleteFrameBufferID(sprite);
    EXPECT_EQ(sprite->ID, 0u);
    delete sprite;
}

// ---- sprites and shapes in one draw ------------------------------------------------

int s_DrawCalls = 0;

int DrawCalls(const std::function<void()>& drawing) {
    GL_FlushBatch();
    int before = s_DrawCalls;
    drawing();
    GL_FlushBatch();
    return s_DrawCalls - before;
}

// A sprite's image with fills of the blend colour over it, a health bar
// and a marker over each of many enemies, reaches GL as one draw; what
// another program, primitive or smoothing needs still splits the draws.
TEST_F(GLDrawingTest, FillsBetweenSpritesJoinTheSpritesDraw) {
    MakeSheet();
    ISprite* sprite = SheetSprite("Sprites/Sheet.png", {{0, 0, 16, 16, 0, 0}});
    MakeImage();
    Image other("Image.png");
    ImageTexture::Load(other);
    ASSERT_NE(other.LoadedTexture, nullptr);
    const int items = 50;
    auto spriteAt = [&](int i) { Graphics::DrawSprite(sprite, 0, 0, i % 48, i % 32, false, false, 1, 1, 0); };
    // Sprite, translucent rectangle, sprite, translucent circle, with
    // something done after each.
    auto enemy = [&](int i, const std::function<void()>& after) {
        spriteAt(i);
        after();
        Graphics::SetBlendColor(1, 0, 0, 0.5f);
        Graphics::FillRectangle(i % 48, i % 32 + 12, 16, 4);
        after();
        spriteAt(i + 7);
        after();
        Graphics::SetBlendColor(0, 1, 0, 0.5f);
        Graphics::FillCircle(i % 48 + 8, i % 32, 5);
        after();
    };
    auto nothing = [] {};
    const struct {
        const char* name;
        std::function<void(int)> item;
        int draws;
    } cases[] = {
        {"sprite, translucent rectangle, sprite, circle", [&](int i) { enemy(i, nothing); }, 1},
        {"fills first, then sprites",
         [&](int i) {
             Graphics::FillTriangle(0, 0, 10, 0, 0, 10);
             Graphics::FillEllipse(i % 48, 4, 12, 6);
             spriteAt(i);
         },
         1},
        {"stroked rectangles between sprites",
         [&](int i) {
             spriteAt(i);
             Graphics::StrokeRectangle(i % 48, 4, 12, 6);
         },
         2 * items},
        {"sprites of two images with a fill after each",
         [&](int i) {
             spriteAt(i);
             Graphics::FillRectangle(0, 0, 4, 4);
             Graphics::DrawTexture(other.LoadedTexture, -1, 0, 0, 0, 20, 20, 20, 12);
             Graphics::FillRectangle(0, 0, 4, 4);
         },
         2 * items},
        {"smoothed fills between sprites",
         [&](int i) {
             spriteAt(i);
             Graphics::SmoothFill = true;
             Graphics::FillRectangle(0, 0, 4, 4);
             Graphics::SmoothFill = false;
         },
         2 * items},
    };
    Draw([&] {
        for (const auto& c : cases) {
            int draws = DrawCalls([&] {
                for (int i = 0; i < items; i++)
                    c.item(i);
            });
            EXPECT_EQ(draws, c.draws) << c.name;
        }
    });
    // Every pixel as when each draw reaches GL on its own.
    Picture joined = Draw([&] {
        for (int i = 0; i < items; i++)
            enemy(i, nothing);
    });
    Picture apart = Draw([&] {
        for (int i = 0; i < items; i++)
            enemy(i, GL_FlushBatch);
    });
    EXPECT_TRUE(PicturesMatch(joined, apart));
    delete sprite;
}

}  // namespace

// Every glDrawElements of the engine passes through here on its way to the
// driver, so that the tests can count the draws that reach it. The driver's
// entry comes from SDL, which asks the GL library itself: looking past this
// definition with dlsym(RTLD_NEXT) left the leak checker's thread unable to
// walk the thread-local blocks at exit.
extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    typedef void (*DrawElements)(GLenum, GLsizei, GLenum, const void*);
    static DrawElements driver = (DrawElements)SDL_GL_GetProcAddress("glDrawElements");
    s_DrawCalls++;
    driver(mode, count, type, indices);
}
