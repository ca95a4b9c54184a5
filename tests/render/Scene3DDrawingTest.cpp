// What a 3D scene puts on screen on both paths: the OpenGL renderer read
// back from the driver, and the software renderer's memory target. Each is
// compared with a small reference rasteriser written here from the camera's
// rules alone (a 90-degree field of view scales x / z by the view height,
// y grows upwards, the near plane sits at depth 1), and with the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <SDL2/SDL.h>

#include "core/io/MemoryStream.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Armature.h"
#include "media/IModel.h"
#include "media/Mesh.h"
#include "media/ModelNode.h"
#include "media/QuernModel.h"
#include "render/Enums3D.h"
#include "render/Graphics.h"
#include "render/PolygonRenderer.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "render/View.h"
#include "support/GLTestWindow.h"
#include "support/ImageMagick.h"
#include "support/Picture.h"
#include "support/TempDir.h"

namespace {

const uint32_t Black = 0xFF000000;

struct Point3 {
    double X, Y, Z;
};

struct Face {
    std::vector<Point3> Points;
    uint32_t Color;  // 0xRRGGBB
};

// ==== the reference ==============================================================================

// The part of the polygon at depth 1 or more.
std::vector<Point3> ClipNear(const std::vector<Point3>& in) {
    std::vector<Point3> out;
    for (size_t i = 0; i < in.size(); i++) {
        const Point3& a = in[i];
        const Point3& b = in[(i + 1) % in.size()];
        if (a.Z >= 1.0)
            out.push_back(a);
        if ((a.Z >= 1.0) != (b.Z >= 1.0)) {
            double t = (1.0 - a.Z) / (b.Z - a.Z);
            out.push_back({a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, 1.0});
        }
    }
    return out;
}

bool Covers(const std::vector<std::pair<double, double>>& polygon, double x, double y) {
    int positive = 0, negative = 0;
    for (size_t i = 0; i < polygon.size(); i++) {
        auto a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        double cross = (b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first);
        positive += cross > 0;
        negative += cross < 0;
    }
    return positive == 0 || negative == 0;
}

// Faces painted in the order given.
Picture Reference(const std::vector<Face>& faces, int width, int height) {
    Picture picture(width, height, Black);
    for (const Face& face : faces) {
        std::vector<std::pair<double, double>> screen;
        for (const Point3& p : ClipNear(face.Points))
            screen.push_back({width / 2.0 + height * p.X / p.Z, height / 2.0 - height * p.Y / p.Z});
        if (screen.size() < 3)
            continue;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                if (Covers(screen, x + 0.5, y + 0.5))
                    picture.At(x, y) = 0xFF000000 | face.Color;
            }
        }
    }
    return picture;
}

// ==== the engine =================================================================================

VertexAttribute Vertex(const Point3& p, uint32_t color) {
    VertexAttribute v = {};
    v.Position = {(int64_t)(p.X * 65536.0), (int64_t)(p.Y * 65536.0), (int64_t)(p.Z * 65536.0), 0};
    v.Color = color;
    return v;
}

void Record(const std::vector<Face>& faces) {
    for (const Face& face : faces) {
        std::vector<VertexAttribute> vertices;
        for (const Point3& p : face.Points)
            vertices.push_back(Vertex(p, face.Color));
        Graphics::DrawPolygon3D(vertices.data(), (int)vertices.size(), VertexFlag_Colors, nullptr, nullptr,
                                nullptr);
    }
}

class Scene3DDrawingTest : public GLTestWindow {
protected:
    View view;
    int scene = -1;

    void SetUp() override {
        GLTestWindow::SetUp();
        view.SetSize((float)WindowWidth, (float)WindowHeight);
        Graphics::CurrentView = &view;
        // Slots keep their settings from one use to the next.
        Graphics::Scene3Ds[0] = Scene3D();
        scene = Graphics::CreateScene3D(1);
        ASSERT_GE(scene, 0);
    }
    void TearDown() override {
        Graphics::DeleteScene3D((uint32_t)scene);
        Graphics::CurrentScene3D = -1;
        Graphics::CurrentView = nullptr;
        GLTestWindow::TearDown();
    }

    void BindAndRecord(const std::function<void()>& record) {
        Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        Graphics::ClearScene3D((uint32_t)scene);
        Graphics::BindScene3D((uint32_t)scene);
        record();
    }

    // Records and draws the scene draws times in the window.
    Picture DrawGL(const std::function<void()>& record, uint32_t flags, int draws = 1) {
        return DrawWindow([&] {
            BindAndRecord(record);
            for (int i = 0; i < draws; i++)
                Graphics::DrawScene3D((uint32_t)scene, flags);
        });
    }

    // The same in a memory target through the software renderer.
    Picture DrawSoftware(const std::function<void()>& record, uint32_t flags, int draws = 1) {
        Texture* target = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, WindowWidth, WindowHeight);
        for (uint32_t i = 0; i < target->Width * target->Height; i++)
            target->Pixels[i] = Black;
        Graphics::CurrentRenderTarget = target;
        Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
        BindAndRecord(record);
        for (int i = 0; i < draws; i++)
            Graphics::DrawScene3D((uint32_t)scene, flags);
        Graphics::GfxFunctions = &Graphics::Internal;
        Graphics::CurrentRenderTarget = nullptr;
        Picture picture(WindowWidth, WindowHeight);
        bool swap = Graphics::PreferredPixelFormat == SDL_PIXELFORMAT_ABGR8888;
        for (size_t i = 0; i < picture.Pixels.size(); i++) {
            uint32_t c = target->Pixels[i];
            picture.Pixels[i] = swap ? (c & 0xFF00FF00) | (c >> 16 & 0xFF) | (c & 0xFF) << 16 : c;
        }
        target->Dispose();
        Memory::Free(target);
        return picture;
    }

    // Both paths against the reference and against each other.
    void ExpectBothPaths(const std::vector<Face>& faces, const Picture& expected, uint32_t flags) {
        ExpectBothPaths([&] { Record(faces); }, expected, flags);
    }
    void ExpectBothPaths(const std::function<void()>& record, const Picture& expected, uint32_t flags) {
        Picture gl = DrawGL(record, flags);
        Picture software = DrawSoftware(record, flags);
        EXPECT_TRUE(PicturesMatchAwayFromEdges(gl, expected, Black)) << "OpenGL";
        EXPECT_TRUE(PicturesMatchAwayFromEdges(software, expected, Black)) << "software";
        EXPECT_TRUE(PicturesMatchAwayFromEdges(software, gl, Black)) << "software against OpenGL";
    }
};

struct FrustumCase {
    const char* Name;
    std::vector<Point3> Points;
};

// Polygons at the frustum's edges, one colour each.
const FrustumCase FrustumCases[] = {
    {"quad inside", {{-0.3, -0.2, 2}, {0.3, -0.2, 2}, {0.3, 0.2, 2}, {-0.3, 0.2, 2}}},
    {"triangle reaching off the left", {{-2.0, -0.3, 2}, {0.2, -0.3, 2}, {0.0, 0.3, 2}}},
    {"quad spanning the whole view", {{-500, -500, 10}, {500, -500, 10}, {500, 500, 10}, {-500, 500, 10}}},
    {"quad wholly left of the view", {{-9, -1, 2}, {-5, -1, 2}, {-5, 1, 2}, {-9, 1, 2}}},
    {"quad wholly behind the camera", {{-1, -1, -3}, {1, -1, -3}, {1, 1, -3}, {-1, 1, -3}}},
    {"triangle crossing the near plane", {{-0.5, -0.3, 0.2}, {0.5, -0.3, 4}, {-0.4, 0.4, 4}}},
    {"pentagon", {{0, 0.4, 2}, {0.4, 0.1, 2}, {0.25, -0.35, 2}, {-0.25, -0.35, 2}, {-0.4, 0.1, 2}}},
    {"hexagon", {{-0.2, 0.35, 3}, {0.2, 0.35, 3}, {0.4, 0, 3}, {0.2, -0.35, 3}, {-0.2, -0.35, 3}, {-0.4, 0, 3}}},
};

TEST_F(Scene3DDrawingTest, PolygonsAtTheFrustumEdgesMatchTheReferenceOnBothPaths) {
    for (const FrustumCase& c : FrustumCases) {
        SCOPED_TRACE(c.Name);
        std::vector<Face> faces = {{c.Points, 0x40C0E0}};
        ExpectBothPaths(faces, Reference(faces, WindowWidth, WindowHeight), DrawMode_DEPTH_TEST);
    }
}

TEST_F(Scene3DDrawingTest, ViewSpanningAndHiddenPolygonsAreDrawnOrDroppedWhole) {
    std::vector<Face> spanning = {{FrustumCases[2].Points, 0x20A040}};
    std::vector<Face> hidden = {{FrustumCases[3].Points, 0x20A040}, {FrustumCases[4].Points, 0x20A040}};
    auto count = [](const Picture& p, uint32_t color) {
        return std::count(p.Pixels.begin(), p.Pixels.end(), color);
    };
    for (uint32_t flags : {0u, (uint32_t)DrawMode_DEPTH_TEST}) {
        EXPECT_EQ(count(DrawGL([&] { Record(spanning); }, flags), 0xFF20A040), WindowWidth * WindowHeight);
        EXPECT_EQ(count(DrawSoftware([&] { Record(spanning); }, flags), 0xFF20A040), WindowWidth * WindowHeight);
        EXPECT_EQ(count(DrawGL([&] { Record(hidden); }, flags), Black), WindowWidth * WindowHeight);
        EXPECT_EQ(count(DrawSoftware([&] { Record(hidden); }, flags), Black), WindowWidth * WindowHeight);
    }
}

// A face split along its diagonal into two triangles, moved by sixteenths
// of a pixel and drawn additively: each pixel of the face is filled once,
// as when the face is drawn as one quad. A pixel filled by both triangles
// would show brighter, one filled by neither black.
TEST_F(Scene3DDrawingTest, TrianglesSharingAnEdgeFillEachPixelOnceOnBothPaths) {
    // A long, thin face seen at a slant, where the triangles are slivers.
    const double corners[4][3] = {{56.9, 39.8, 2.4}, {21.7, 45.9, 2.0}, {18.4, 27.8, 2.1}, {38.8, 34.1, 2.3}};
    Graphics::TextureBlend = true;
    Graphics::SetBlendMode(BlendMode_ADD);
    for (int step = 0; step < 16; step++) {
        double shift = step / 16.0;
        std::vector<Point3> points;
        for (const auto& c : corners) {
            double z = c[2];
            points.push_back({(c[0] + shift - WindowWidth / 2.0) * z / WindowHeight,
                              (WindowHeight / 2.0 - c[1] - shift / 2) * z / WindowHeight, z});
        }
        std::vector<Face> whole = {{points, 0x404040}};
        std::vector<Face> parts = {{{points[0], points[1], points[2]}, 0x404040},
                                   {{points[0], points[2], points[3]}, 0x404040}};
        auto record = [](const std::vector<Face>& faces) { return [faces] { Record(faces); }; };
        EXPECT_TRUE(PicturesMatch(DrawGL(record(parts), 0), DrawGL(record(whole), 0))) << "OpenGL, " << shift;
        EXPECT_TRUE(PicturesMatch(DrawSoftware(record(parts), 0), DrawSoftware(record(whole), 0)))
            << "software, " << shift;
    }
    Graphics::SetBlendMode(BlendMode_NORMAL);
    Graphics::TextureBlend = false;
}

// A near red quad recorded before a far blue one: the depth buffer, or
// the far-to-near sort without it, keeps red in front.
TEST_F(Scene3DDrawingTest, NearFacesCoverFarOnesWithAndWithoutTheDepthBuffer) {
    Face nearQuad = {{{-0.2, -0.2, 2}, {0.3, -0.2, 2}, {0.3, 0.2, 2}, {-0.2, 0.2, 2}}, 0xE02020};
    Face farTriangle = {{{-3, -2, 6}, {2, -2, 6}, {0, 2, 6}}, 0x2020E0};
    Picture expected = Reference({farTriangle, nearQuad}, WindowWidth, WindowHeight);
    for (uint32_t flags : {0u, (uint32_t)DrawMode_DEPTH_TEST})
        ExpectBothPaths({nearQuad, farTriangle}, expected, flags);
}

// Depths far out, whose sum overflows 32 bits, still sort far to near.
TEST_F(Scene3DDrawingTest, FacesFarAwaySortFarToNear) {
    Face nearQuad = {{{-3000, -3000, 20000}, {3000, -3000, 20000}, {3000, 3000, 20000}, {-3000, 3000, 20000}},
                     0xE02020};
    Face farQuad = {{{-9000, -9000, 30000}, {9000, -9000, 30000}, {9000, 9000, 30000}, {-9000, 9000, 30000}},
                    0x2020E0};
    ExpectBothPaths({nearQuad, farQuad}, Reference({farQuad, nearQuad}, WindowWidth, WindowHeight), 0);
}

// Drawing a scene again without recording it anew gives the same frame,
// also after a sorted draw and with faces of different vertex counts.
TEST_F(Scene3DDrawingTest, DrawingASceneTwiceGivesTheSameFrame) {
    std::vector<Face> faces = {
        {{{-0.5, -0.3, 3}, {0.1, -0.3, 3}, {-0.2, 0.3, 3}}, 0xC08020},
        {{{0.0, -0.2, 2}, {0.4, -0.2, 2}, {0.4, 0.2, 2}, {0.0, 0.2, 2}}, 0x2080C0},
        {{{-1.5, -1, 6}, {1.5, -1, 6}, {1.5, -0.5, 6}, {0, -0.2, 6}, {-1.5, -0.5, 6}}, 0x80C020},
    };
    Picture expected = Reference({faces[2], faces[0], faces[1]}, WindowWidth, WindowHeight);
    auto record = [&] { Record(faces); };
    uint32_t format = Graphics::PreferredPixelFormat;
    // In the other pixel order the software path converts colours, which
    // must happen once however often the scene is drawn.
    for (uint32_t order : {(uint32_t)SDL_PIXELFORMAT_ARGB8888, (uint32_t)SDL_PIXELFORMAT_ABGR8888}) {
        Graphics::PreferredPixelFormat = order;
        EXPECT_TRUE(PicturesMatchAwayFromEdges(DrawSoftware(record, 0, 3), expected, Black)) << order;
    }
    Graphics::PreferredPixelFormat = format;
    EXPECT_TRUE(PicturesMatchAwayFromEdges(DrawGL(record, 0, 3), expected, Black));
}

// A flat-lit quad facing up: the ambient light scales each channel, a
// full diffuse light adds nothing to it and a zero one darkens nothing.
TEST_F(Scene3DDrawingTest, FlatLightingScalesChannelsByTheAmbientLight) {
    Scene3D& slot = Graphics::Scene3Ds[scene];
    const float ambient[3] = {0.5f, 1.0f, 0.25f};
    for (int i = 0; i < 3; i++) {
        slot.Ambient[i] = ambient[i];
        slot.Diffuse[i] = 1.0f;
        slot.Specular[i] = 0.0f;
    }
    std::vector<Point3> quad = {{-0.3, -0.2, 2}, {0.3, -0.2, 2}, {0.3, 0.2, 2}, {-0.3, 0.2, 2}};
    auto record = [&] {
        std::vector<VertexAttribute> vertices;
        for (const Point3& p : quad) {
            vertices.push_back(Vertex(p, 0xC8A0F0));
            vertices.back().Normal = {0, 65536, 0, 0};
        }
        Graphics::DrawPolygon3D(vertices.data(), 4, VertexFlag_Normals | VertexFlag_Colors, nullptr, nullptr,
                                nullptr);
    };
    Picture expected = Reference({{quad, 0x64A03C}}, WindowWidth, WindowHeight);
    uint32_t flags = DrawMode_DEPTH_TEST | DrawMode_FLAT_LIGHTING;
    EXPECT_TRUE(PicturesMatchAwayFromEdges(DrawGL(record, flags), expected, Black)) << "OpenGL";
    EXPECT_TRUE(PicturesMatchAwayFromEdges(DrawSoftware(record, flags), expected, Black)) << "software";
}

// Orthographic scenes put one unit on one pixel, y downwards, around the
// view's centre, under a projection that keeps view coordinates.
TEST_F(Scene3DDrawingTest, OrthographicScenesDrawInViewPixels) {
    Scene3D& slot = Graphics::Scene3Ds[scene];
    Matrix4x4::Identity(&slot.ProjectionMatrix);
    slot.ProjectionMatrix.Values[15] = 1000.0f;
    slot.UseCustomProjection = true;
    std::vector<Face> faces = {{{{-20, -10, 5}, {4, -10, 5}, {4, 12, 5}, {-20, 12, 5}}, 0xD0D040}};
    Picture expected(WindowWidth, WindowHeight, Black);
    for (int y = 24 - 10; y < 24 + 12; y++) {
        for (int x = 32 - 20; x < 32 + 4; x++)
            expected.At(x, y) = 0xFFD0D040;
    }
    ExpectBothPaths(faces, expected, DrawMode_ORTHOGRAPHIC | DrawMode_DEPTH_TEST);
}

// A texture of four coloured quarters made by ImageMagick, on a quad facing
// the camera.
TEST_F(Scene3DDrawingTest, TexturedQuadsShowTheirTexture) {
    TempDir dir;
    Magick(
        "-size 8x8 xc:'#E03020' -fill '#20C040' -draw 'rectangle 4,0 7,3' -fill '#3050E0' "
        "-draw 'rectangle 0,4 3,7' -fill '#F0F0F0' -draw 'rectangle 4,4 7,7' quarters.png");
    std::vector<uint32_t> pixels = MagickPixels("quarters.png");
    ASSERT_EQ(pixels.size(), 64u);
    // Textures hold the renderer's own pixel order.
    std::vector<uint32_t> native = pixels;
    Graphics::ConvertFromARGBtoNative(native.data(), (int)native.size());
    Texture* texture = Graphics::CreateTextureFromPixels(8, 8, native.data(), 32);
    ASSERT_NE(texture, nullptr);
    const double x0 = -0.4, x1 = 0.4, y0 = 0.3, y1 = -0.3, z = 2;
    auto record = [&] {
        const Point3 corners[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        VertexAttribute quad[4];
        const int64_t uvs[4][2] = {{0, 0}, {65536, 0}, {65536, 65536}, {0, 65536}};
        for (int i = 0; i < 4; i++) {
            quad[i] = Vertex(corners[i], 0xFFFFFF);
            quad[i].UV = {uvs[i][0], uvs[i][1]};
        }
        Graphics::DrawPolygon3D(quad, 4, VertexFlag_UVs | VertexFlag_Colors, texture, nullptr, nullptr);
    };
    // Screen rectangle of the quad; each pixel shows the texel under it.
    Picture expected(WindowWidth, WindowHeight, Black);
    double left = 32 + 48 * x0 / z, right = 32 + 48 * x1 / z, top = 24 - 48 * y0 / z, bottom = 24 - 48 * y1 / z;
    for (int y = 0; y < WindowHeight; y++) {
        for (int x = 0; x < WindowWidth; x++) {
            double u = (x + 0.5 - left) / (right - left), v = (y + 0.5 - top) / (bottom - top);
            if (u >= 0 && u < 1 && v >= 0 && v < 1)
                expected.At(x, y) = pixels[(size_t)(int)(v * 8) * 8 + (size_t)(int)(u * 8)] | 0xFF000000;
        }
    }
    uint32_t flags = DrawMode_TEXTURED | DrawMode_DEPTH_TEST;
    Picture gl = DrawGL(record, flags);
    Picture software = DrawSoftware(record, flags);
    EXPECT_TRUE(PicturesMatchAwayFromEdges(gl, expected, Black, 8)) << "OpenGL";
    EXPECT_TRUE(PicturesMatchAwayFromEdges(software, expected, Black, 8)) << "software";
    Graphics::DisposeTexture(texture);
}

// More vertices than 16-bit indices address: the faces past the first
// entry land where they belong, also when the scene is drawn again.
TEST_F(Scene3DDrawingTest, ScenesOfMoreThan65535VerticesDrawWhole) {
    Face under = {{{-0.5, -0.3, 3}, {0.5, -0.3, 3}, {0.5, 0.3, 3}, {-0.5, 0.3, 3}}, 0xA02020};
    Face over = {{{0.0, -0.2, 2}, {0.4, -0.2, 2}, {0.4, 0.2, 2}, {0.0, 0.2, 2}}, 0x2020A0};
    auto record = [&] {
        for (int i = 0; i < 17000; i++)
            Record({under});
        Record({over});
    };
    Picture expected = Reference({under, over}, WindowWidth, WindowHeight);
    EXPECT_TRUE(PicturesMatchAwayFromEdges(DrawGL(record, DrawMode_DEPTH_TEST, 2), expected, Black));
}

// Faces of one and two vertices draw as points and segments on the
// hardware path, at the scene's point size.
TEST_F(Scene3DDrawingTest, PointAndLineFacesDrawTheirVertices) {
    Graphics::Scene3Ds[scene].PointSize = 3.0f;
    auto points = [&] { Record({{{{0, 0, 2}}, 0xFFFFFF}, {{{0.5, 0.25, 2}}, 0xFFFFFF}}); };
    Picture picture = DrawGL(points, DrawMode_POINTS);
    EXPECT_EQ(std::count(picture.Pixels.begin(), picture.Pixels.end(), 0xFFFFFFFF), 18);
    EXPECT_EQ(picture.At(32, 24), 0xFFFFFFFFu);
    EXPECT_EQ(picture.At(44, 18), 0xFFFFFFFFu);

    auto segment = [&] { Record({{{{-0.5, 0, 2}, {0.5, 0, 2}}, 0xFFFFFF}}); };
    picture = DrawGL(segment, DrawMode_LINES);
    int lit = 0;
    for (int x = 20; x < 44; x++)
        lit += picture.At(x, 24) != Black || picture.At(x, 23) != Black;
    EXPECT_GE(lit, 22);
}

// Faces the renderers cannot hold (no vertices, more than 16) are
// skipped; the faces around them still draw.
TEST_F(Scene3DDrawingTest, FacesOfNoOrTooManyVerticesAreSkipped) {
    Face quad = {{{-0.3, -0.2, 2}, {0.3, -0.2, 2}, {0.3, 0.2, 2}, {-0.3, 0.2, 2}}, 0x40C0E0};
    auto record = [&] {
        VertexBuffer* buffer = Graphics::Scene3Ds[scene].Buffer;
        buffer->Resize(buffer->VertexCount + 17);
        buffer->ReserveFaces(buffer->FaceCount + 2);
        FaceInfo* faces = buffer->Faces + buffer->FaceCount;
        faces[0] = faces[1] = FaceInfo{};
        faces[1].NumVertices = 17;
        for (int i = 0; i < 17; i++)
            buffer->Vertices[buffer->VertexCount + i] = Vertex({0, 0, 2}, 0xFFFFFF);
        buffer->FaceCount += 2;
        buffer->VertexCount += 17;
        Record({quad});
    };
    Picture expected = Reference({quad}, WindowWidth, WindowHeight);
    EXPECT_TRUE(PicturesMatchAwayFromEdges(DrawSoftware(record, 0), expected, Black));
    EXPECT_TRUE(PicturesMatchAwayFromEdges(DrawSoftware(record, DrawMode_DEPTH_TEST), expected, Black));
}

// Scripts' matrices keep a row in four consecutive elements, the
// translation last: a model matrix and the scene's view matrix both move
// the quad, and a rotation about z by a quarter turn turns it.
TEST_F(Scene3DDrawingTest, ModelAndViewMatricesPlaceTheFaces) {
    Matrix4x4 model, turn;
    Matrix4x4::Identity(&model);
    model.Values[3] = 0.2f;
    model.Values[7] = 0.1f;
    model.Values[11] = 1.0f;
    Matrix4x4::Identity(&turn);
    turn.Values[0] = turn.Values[5] = 0.0f;
    turn.Values[1] = -1.0f;  // x' = -y
    turn.Values[4] = 1.0f;   // y' = x
    Scene3D& slot = Graphics::Scene3Ds[scene];
    std::vector<Point3> quad = {{-0.1, -0.3, 2}, {0.3, -0.3, 2}, {0.3, 0.0, 2}, {-0.1, 0.0, 2}};
    auto recordWith = [&](Matrix4x4* matrix) {
        return [&, matrix] {
            Matrix4x4::Identity(&slot.ViewMatrix);
            slot.ViewMatrix.Values[3] = -0.1f;
            slot.ViewMatrix.Values[11] = 1.0f;
            std::vector<VertexAttribute> vertices;
            for (const Point3& p : quad)
                vertices.push_back(Vertex(p, 0xE0A040));
            Graphics::DrawPolygon3D(vertices.data(), 4, VertexFlag_Colors, nullptr, matrix, nullptr);
        };
    };
    std::vector<Point3> moved, turned;
    for (const Point3& p : quad) {
        moved.push_back({p.X + 0.2 - 0.1, p.Y + 0.1, p.Z + 2.0});
        turned.push_back({-p.Y - 0.1, p.X, p.Z + 1.0});
    }
    for (auto c : {std::make_pair(&model, moved), std::make_pair(&turn, turned)}) {
        Picture expected = Reference({{c.second, 0xE0A040}}, WindowWidth, WindowHeight);
        Picture gl = DrawGL(recordWith(c.first), DrawMode_DEPTH_TEST);
        Picture software = DrawSoftware(recordWith(c.first), DrawMode_DEPTH_TEST);
        EXPECT_TRUE(PicturesMatchAwayFromEdges(gl, expected, Black)) << "OpenGL";
        EXPECT_TRUE(PicturesMatchAwayFromEdges(software, expected, Black)) << "software";
    }
}

// ==== models =====================================================================================

// A cube of side 1 about the origin, each side its own colour and its own
// four vertices, made as a model file would bring it: one frame of one
// mesh, two triangles per side.
const uint32_t SideColors[6] = {0xE03020, 0x20C040, 0x3050E0, 0xE0C020, 0x20C0C0, 0xC040C0};

struct CubeSide {
    int Axis;
    double Sign;
};
const CubeSide CubeSides[6] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};

std::vector<Point3> SideCorners(const CubeSide& side) {
    std::vector<Point3> corners;
    const double square[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    for (const auto& c : square) {
        double p[3];
        p[side.Axis] = 0.5 * side.Sign;
        p[(side.Axis + 1) % 3] = c[0];
        p[(side.Axis + 2) % 3] = c[1];
        corners.push_back({p[0], p[1], p[2]});
    }
    return corners;
}

// Each stored frame after the first moves the cube on by step.
IModel* CubeModel(uint8_t vertexFlag, int frames = 1, const Point3& step = {0, 0, 0}) {
    IModel* model = new IModel();
    Mesh* mesh = new Mesh();
    model->Meshes.push_back(mesh);
    mesh->VertexCount = 24;
    mesh->FrameCount = frames;
    mesh->VertexFlag = vertexFlag;
    mesh->VertexIndexCount = 36;
    if (!mesh->AllocateFrames() || !mesh->AllocateIndices())
        return model;
    for (int s = 0; s < 6; s++) {
        std::vector<Point3> corners = SideCorners(CubeSides[s]);
        for (int c = 0; c < 4; c++) {
            int v = s * 4 + c;
            for (int f = 0; f < frames; f++) {
                const Point3 p = {corners[c].X + step.X * f, corners[c].Y + step.Y * f, corners[c].Z + step.Z * f};
                mesh->PositionBuffer[f * 24 + v] = {(int64_t)(p.X * 65536), (int64_t)(p.Y * 65536),
                                                    (int64_t)(p.Z * 65536)};
            }
            if (mesh->NormalBuffer)
                mesh->NormalBuffer[v] = {0, 65536, 0};
            if (mesh->UVBuffer)
                mesh->UVBuffer[v] = {(c == 1 || c == 2) * 65536, (c >= 2) * 65536};
            if (mesh->ColorBuffer)
                mesh->ColorBuffer[v] = 0xFF000000 | SideColors[s];
        }
        const int triangles[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; i++)
            mesh->VertexIndexBuffer[s * 6 + i] = s * 4 + triangles[i];
    }
    model->VertexCount = 24;
    model->VertexIndexCount = 36;
    model->FaceVertexCount = 3;
    model->UseVertexAnimation = true;
    return model;
}

// A turn about y, then one about x, then a move away from the camera, as
// a script's model matrix: rows of four, the translation last.
Matrix4x4 CubePlacement(double yaw, double pitch, double distance) {
    double cy = std::cos(yaw), sy = std::sin(yaw), cx = std::cos(pitch), sx = std::sin(pitch);
    const double rows[3][3] = {{cy, 0, sy}, {sx * sy, cx, -sx * cy}, {-cx * sy, sx, cx * cy}};
    Matrix4x4 m;
    Matrix4x4::Identity(&m);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            m.Values[4 * r + c] = (float)rows[r][c];
    }
    m.Values[11] = (float)distance;
    return m;
}

Point3 Place(const Matrix4x4& m, const Point3& p) {
    const float* v = m.Values;
    return {v[0] * p.X + v[1] * p.Y + v[2] * p.Z + v[3], v[4] * p.X + v[5] * p.Y + v[6] * p.Z + v[7],
            v[8] * p.X + v[9] * p.Y + v[10] * p.Z + v[11]};
}

// The placed cube's sides, those facing away first: the ones facing the
// camera cover them and never each other.
std::vector<Face> PlacedCube(const Matrix4x4& m) {
    std::vector<Face> away, facing;
    for (int s = 0; s < 6; s++) {
        Face face = {{}, SideColors[s]};
        for (const Point3& p : SideCorners(CubeSides[s]))
            face.Points.push_back(Place(m, p));
        Point3 centre = Place(m, {0, 0, 0}), a = face.Points[0];
        double outward = 0;
        for (const Point3& p : face.Points)
            outward += (p.X - centre.X) * a.X / 4 + (p.Y - centre.Y) * a.Y / 4 + (p.Z - centre.Z) * a.Z / 4;
        (outward < 0 ? facing : away).push_back(face);
    }
    away.insert(away.end(), facing.begin(), facing.end());
    return away;
}

// The model as the engine's own model file holds it, read back; null
// when it does not save or load.
IModel* ThroughModelFile(IModel* model) {
    TempDir dir(false);
    std::string path = dir.File("cube.qmdl");
    if (!QuernModel::Save(model, path.c_str()))
        return nullptr;
    std::string bytes = ReadWholeFile(path);
    IModel* loaded = new IModel();
    MemoryStream* stream = MemoryStream::New((void*)bytes.data(), bytes.size());
    bool ok = loaded->Load(stream, path.c_str());
    stream->Close();
    if (!ok) {
        delete loaded;
        return nullptr;
    }
    return loaded;
}

// A model read from a model file, whose mesh brings colours with or without
// normals and texture coordinates, draws its sides where the reference puts
// them, on both paths.
TEST_F(Scene3DDrawingTest, ModelsDrawTheirFacesOnBothPaths) {
    Matrix4x4 placement = CubePlacement(0.5, 0.35, 3.0);
    std::vector<Face> expectedFaces = PlacedCube(placement);
    Picture expected = Reference(expectedFaces, WindowWidth, WindowHeight);
    const uint8_t sets[] = {VertexType_Color, VertexType_Color | VertexType_UV,
                            VertexType_Color | VertexType_Normal,
                            VertexType_Color | VertexType_Normal | VertexType_UV};
    for (uint8_t set : sets) {
        SCOPED_TRACE((int)set);
        IModel* made = CubeModel(set);
        IModel* model = ThroughModelFile(made);
        delete made;
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->Meshes.size(), 1u);
        ASSERT_EQ(model->Meshes[0]->VertexFlag, set);
        ExpectBothPaths([&] { Graphics::DrawModel(model, 0, 0, &placement, nullptr); }, expected,
                        DrawMode_DEPTH_TEST);
        delete model;
    }
}

ModelNode* NewNode(const char* name, ModelNode* parent) {
    ModelNode* node = new ModelNode();
    node->Name = StringUtils::Create(std::string(name));
    node->LocalTransform = Matrix4x4::Create();
    node->TransformMatrix = Matrix4x4::Create();
    node->GlobalTransform = Matrix4x4::Create();
    if (parent) {
        node->Parent = parent;
        parent->Children.push_back(node);
    }
    return node;
}

void SetTranslation(Matrix4x4* m, const Point3& t) {
    m->Values[3] = (float)t.X;
    m->Values[7] = (float)t.Y;
    m->Values[11] = (float)t.Z;
}

// The cube as an imported model brings it: a root node with a "bone" node
// below it, moved by offset. The cube hangs from the bone node, or lies at
// the root with every vertex skinned wholly to the bone.
IModel* SkeletalCube(bool skinned, const Point3& offset) {
    IModel* model = CubeModel(VertexType_Color);
    model->UseVertexAnimation = false;
    Mesh* mesh = model->Meshes[0];
    Armature* armature = model->BaseArmature = new Armature();
    armature->RootNode = NewNode("root", nullptr);
    ModelNode* boneNode = NewNode("bone", armature->RootNode);
    SetTranslation(boneNode->LocalTransform, offset);
    Matrix4x4::Copy(boneNode->TransformMatrix, boneNode->LocalTransform);
    if (!skinned) {
        boneNode->Meshes.push_back(mesh);
        model->Pose();
        return model;
    }
    armature->RootNode->Meshes.push_back(mesh);
    mesh->SkeletonIndex = 0;
    Skeleton* skeleton = new Skeleton();
    skeleton->NumVertices = mesh->VertexCount;
    skeleton->BindPositions = mesh->PositionBuffer;
    skeleton->VertexWeights = (uint32_t*)Memory::Calloc((size_t)mesh->VertexCount, sizeof(uint32_t));
    MeshBone* bone = new MeshBone();
    bone->Name = StringUtils::Create(std::string("bone"));
    bone->OffsetMatrix = Matrix4x4::Create();
    bone->FinalTransform = Matrix4x4::Create();
    for (int32_t v = 0; v < mesh->VertexCount; v++) {
        bone->Weights.push_back({v, 65536});
        skeleton->VertexWeights[v] = 65536;
    }
    skeleton->Bones = new MeshBone* [1] { bone };
    skeleton->NumBones = 1;
    armature->SetSkeletons({skeleton});
    armature->LinkBones();
    model->Pose();
    if (skeleton->AllocateSkinned())
        model->SkinArmature(armature);
    return model;
}

// Skeletal models draw each mesh where its node, or the bones skinning it,
// put it: a rigid mesh under a moved node, a skinned one in its bind pose,
// and a pose instance posed elsewhere.
TEST_F(Scene3DDrawingTest, SkeletalModelsDrawWhereTheirNodesAndBonesPutThem) {
    Matrix4x4 placement = CubePlacement(-0.4, 0.3, 4.0);
    const Point3 offset = {0.6, -0.3, 0.5}, posed = {-0.7, 0.4, 0.0};
    auto expectCube = [&](const std::function<void()>& record, const Point3& at) {
        Matrix4x4 moved = placement;
        Matrix4x4 shift;
        Matrix4x4::Identity(&shift);
        SetTranslation(&shift, at);
        Matrix4x4::Multiply(&moved, &shift, &placement);
        Picture expected = Reference(PlacedCube(moved), WindowWidth, WindowHeight);
        ExpectBothPaths(record, expected, DrawMode_DEPTH_TEST);
    };
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned" : "rigid");
        IModel* model = SkeletalCube(skinned, offset);
        expectCube([&] { Graphics::DrawModel(model, 0, 0, &placement, nullptr); }, offset);
        delete model;
    }
    IModel* model = SkeletalCube(true, offset);
    int index = model->NewArmature();
    ASSERT_GE(index, 0);
    Armature* instance = model->ArmatureList[(size_t)index];
    ModelNode* boneNode = instance->RootNode->Search("bone");
    ASSERT_NE(boneNode, nullptr);
    SetTranslation(boneNode->TransformMatrix, posed);
    instance->RootNode->Transform(nullptr);
    model->SkinArmature(instance);
    expectCube([&] { Graphics::DrawModelSkinned(model, (uint16_t)index, &placement, nullptr); }, posed);
    // The base armature keeps its own pose.
    expectCube([&] { Graphics::DrawModel(model, 0, 0, &placement, nullptr); }, offset);
    delete model;
}

// A vertex-animated model shows the frame asked for, and between two stored
// frames the blend of both.
TEST_F(Scene3DDrawingTest, VertexAnimatedModelsShowTheFrameAskedFor) {
    Matrix4x4 placement = CubePlacement(0.3, -0.25, 4.0);
    const Point3 step = {0.6, 0.3, 0.0};
    IModel* model = CubeModel(VertexType_Color, 2, step);
    // Frames are 24.8: 256 is the second stored frame, 128 the way between.
    const std::pair<uint32_t, double> frames[] = {{0, 0.0}, {256, 1.0}, {128, 128 / 255.0}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.first);
        Matrix4x4 shift, moved;
        Matrix4x4::Identity(&shift);
        SetTranslation(&shift, {step.X * frame.second, step.Y * frame.second, 0});
        Matrix4x4::Multiply(&moved, &shift, &placement);
        Picture expected = Reference(PlacedCube(moved), WindowWidth, WindowHeight);
        ExpectBothPaths([&] { Graphics::DrawModel(model, 0, frame.first, &placement, nullptr); }, expected,
                        DrawMode_DEPTH_TEST);
    }
    delete model;
}

}  // namespace
