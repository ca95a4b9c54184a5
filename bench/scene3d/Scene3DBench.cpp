// Faces per second of a scene of 100,000 small triangles in front of the
// camera, depth-tested, at 640 x 480: recorded (Draw3D's path into the
// scene's face list) and drawn, on the OpenGL renderer with the driver
// finished before the clock stops, and on the software renderer into a
// memory target. A second figure draws the recorded scene again without
// recording it, as a scene that does not change is drawn.
#include "Prelude.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "app/Application.h"
#include "core/Memory.h"
#include "render/Enums3D.h"
#include "render/Graphics.h"
#include "render/PolygonRenderer.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "render/View.h"

#include "../support/BenchWindow.h"

namespace {

const int Width = 640, Height = 480;
const int Triangles = 100000;
const int Runs = 5;

uint32_t s_Seed = 1;
double Random() {
    s_Seed = s_Seed * 214013 + 2531011;
    return (double)(s_Seed >> 16 & 0x7FFF) / 32768.0;
}

std::vector<VertexAttribute> MakeTriangles() {
    std::vector<VertexAttribute> vertices((size_t)Triangles * 3);
    for (int i = 0; i < Triangles; i++) {
        double x = Random() * 8 - 4, y = Random() * 6 - 3, z = 5 + Random() * 45;
        uint32_t color = (uint32_t)(Random() * 0xFFFFFF);
        const double corners[3][2] = {{0, 0}, {0.15, 0}, {0, 0.15}};
        for (int k = 0; k < 3; k++) {
            VertexAttribute& v = vertices[(size_t)i * 3 + k];
            v = VertexAttribute{};
            v.Position = {(int64_t)((x + corners[k][0]) * 65536), (int64_t)((y + corners[k][1]) * 65536),
                          (int64_t)(z * 65536), 0};
            v.Color = color;
        }
    }
    return vertices;
}

void Record(std::vector<VertexAttribute>& vertices) {
    for (int i = 0; i < Triangles; i++)
        Graphics::DrawPolygon3D(&vertices[(size_t)i * 3], 3, VertexFlag_Colors, nullptr, nullptr, nullptr);
}

// The best of a few runs, in faces per second.
double FacesPerSecond(const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < Runs; i++) {
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = spent.count() < best ? spent.count() : best;
    }
    return Triangles / best;
}

void Frame(int scene, std::vector<VertexAttribute>* vertices) {
    if (vertices) {
        Graphics::ClearScene3D((uint32_t)scene);
        Graphics::BindScene3D((uint32_t)scene);
        Record(*vertices);
    }
    Graphics::DrawScene3D((uint32_t)scene, DrawMode_DEPTH_TEST);
}

bool Start() {
    return OpenBenchWindow(Width, Height);
}

}  // namespace

int main() {
    if (!Start()) {
        fprintf(stderr, "bench_scene3d: no window\n");
        return 1;
    }
    View view;
    view.SetSize((float)Width, (float)Height);
    Graphics::CurrentView = &view;
    int scene = Graphics::CreateScene3D(1);
    std::vector<VertexAttribute> vertices = MakeTriangles();
    Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);

    auto glFrame = [&](bool record) {
        Graphics::Clear();
        Frame(scene, record ? &vertices : nullptr);
        glFinish();
    };
    glFrame(true);
    printf("opengl   record and draw: %.0f faces/s\n", FacesPerSecond([&] { glFrame(true); }));
    printf("opengl   redraw:          %.0f faces/s\n", FacesPerSecond([&] { glFrame(false); }));

    Texture* target = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, Width, Height);
    Graphics::CurrentRenderTarget = target;
    Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
    Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    printf("software record and draw: %.0f faces/s\n", FacesPerSecond([&] { Frame(scene, &vertices); }));
    printf("software redraw:          %.0f faces/s\n", FacesPerSecond([&] { Frame(scene, nullptr); }));
    Graphics::GfxFunctions = &Graphics::Internal;
    Graphics::CurrentRenderTarget = nullptr;
    target->Dispose();
    Memory::Free(target);

    Graphics::DeleteScene3D((uint32_t)scene);
    Graphics::CurrentView = nullptr;
    Graphics::Dispose();
    SDL_Quit();
    return 0;
}
