// What a 3D scene puts on screen on both paths: the OpenGL renderer read
// back from the driver, and the software renderer's memory target. Each is
// compared with a small reference rasteriser written here from the camera's
// rules alone (a 90-degree field of view scales x / z by the view height,
// y grows upwards, the near plane sits at depth 1), and with the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <SDL2/SDL.h>

#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "render/Enums3D.h"
#include "render/Graphics.h"
#include "render/PolygonRenderer.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "scene/View.h"
#include "support/GLTestWindow.h"
#include "support/Picture.h"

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
        auto record = [&] { Record(faces); };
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

}  // namespace
