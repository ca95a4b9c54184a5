/*
 * Draws a bound 3D scene's vertex buffer into the current view in software, and installs the 3D
 * entry points into BackendFunctions. Polygons are recorded through one shared PolygonRecorder,
 * which projects and clips only while a scene is bound. SW_DrawScene3D maps the view into 16.16
 * screen space and may sort faces back to front by mean depth. Each face then gets its blend
 * index, fog, lit colours and projected vertices before going to a PolygonRasterizer fill or to
 * StrokeLine. The rasterizer's fog, depth-test and depth-buffer switches are global, so they are
 * set again for every face just before it is drawn.
 */
#include "Prelude.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ColorUtils.h"
#include "core/math/Matrix4x4.h"
#include "render/Enums3D.h"
#include "render/Graphics.h"
#include "render/PolygonRecorder.h"
#include "render/SceneLighting.h"
#include "render/software/PolygonRasterizer.h"
#include "render/software/SoftwareRenderer.h"
#include "render/software/SoftwareRendererInternal.h"
#include "render/View.h"

namespace {

// 1.0 in 16.16 fixed point, the unit of screen positions and depths; a depth of 0xFFFF or less is
// below 1.0.
const int64_t One = 65536;

// ==== recording ==============================================================

// Faces of a bound scene arrive projected and clipped, ready to rasterize.
void ConfigureRecording(PolygonRenderer& p) {
    // Both switches follow the bound scene, so recording with no scene bound neither projects nor
    // clips; the polygon colour comes from the current draw colour channels.
    p.DoProjection = p.DoClipping = p.BoundScene != nullptr;
    p.CurrentColor = ColorUtils::ToRGB((int)SW_ColR, (int)SW_ColG, (int)SW_ColB);
}

// One recorder serves every scene, so binding a scene changes the clip settings for everything
// recorded afterwards.
PolygonRecorder s_Recorder = {{}, ConfigureRecording};

// Out-of-range indices change nothing; the frustum planes are rebuilt only for a scene that clips.
void SW_BindScene3D(uint32_t index) {
    if (index >= MAX_3D_SCENES)
        return;
    Scene3D& scene = Graphics::Scene3Ds[index];
    s_Recorder.Polygons.ClipPolygons = scene.ClipPolygons;
    if (scene.ClipPolygons)
        s_Recorder.Polygons.BuildFrustumPlanes(scene.NearClippingPlane, scene.FarClippingPlane);
}

// ==== drawing ================================================================

// Where the scene lands: the view's size and origin in 16.16 pixels.
struct Screen {
    // Doubles, so the projection can scale by them without integer overflow.
    double Width, Height;
    int64_t W16, H16;
    int64_t OriginX, OriginY;  // W16 / 2 - view x, H16 / 2 - view y
    bool Ortho;
};

// A face as the rasterizer takes it: at most 16 projected vertices.
struct ProjectedFace {
    // X and Y in 16.16 view pixels, Z the untouched depth.
    Vector3 Positions[MAX_POLYGON_VERTICES];
    Vector2 UVs[MAX_POLYGON_VERTICES];
    int32_t Colors[MAX_POLYGON_VERTICES];
    int Count;
};

// Screen coordinates stay far inside what the edge walkers can multiply.
int64_t Saturate(double value) {
    // 2^46 in 16.16 is 2^30 pixels; NaN fails value == value and becomes 0.
    const double limit = (double)((int64_t)1 << 46);
    if (!(value == value))
        return 0;
    return (int64_t)std::max(-limit, std::min(limit, value));
}

// False when the vertex lies in front of depth 1.0 in perspective.
bool Project(const Screen& screen, const VertexAttribute& v, Vector3& out) {
    // Depth is truncated to 32 bits. Example: X 32768 (0.5), width 320, Z 131072 (2.0) gives
    // 5242880, which is 80 px right of the origin.
    int32_t z = (int32_t)v.Position.Z;
    if (screen.Ortho) {
        out = {Saturate((double)v.Position.X + screen.OriginX), Saturate((double)v.Position.Y + screen.OriginY), z};
        return true;
    }
    if (z <= 0xFFFF)
        return false;
    out.X = Saturate((double)v.Position.X * One * screen.Width / z + screen.OriginX);
    out.Y = Saturate((double)v.Position.Y * One * screen.Height / z + screen.OriginY);
    out.Z = z;
    return true;
}

// Off screen only when every vertex lies beyond the same edge: a face
// larger than the view still covers it.
bool AllBeyondOneEdge(const Screen& screen, const Vector3* points, int count) {
    // Counts the vertices past each edge separately. A face with vertices off both the left and
    // the right is kept, because it may span the view.
    int left = 0, right = 0, top = 0, bottom = 0;
    for (int i = 0; i < count; i++) {
        left += points[i].X < 0;
        right += points[i].X > screen.W16;
        top += points[i].Y < 0;
        bottom += points[i].Y > screen.H16;
    }
    return left == count || right == count || top == count || bottom == count;
}

uint32_t Native(uint32_t color) {
    // Alpha is forced to opaque before the ARGB colour is converted to the target's channel order.
    uint32_t value = color | 0xFF000000u;
    Graphics::ConvertFromARGBtoNative(&value, 1);
    return value;
}

void SetFog(const Scene3D* scene, uint32_t mode) {
    // The rasterizer's fog state persists between faces, so it is switched off explicitly. Start
    // and end are pushed only for the linear equation, and density only for the exponential one.
    if (!(mode & DrawMode_FOG)) {
        PolygonRasterizer::SetUseFog(false);
        return;
    }
    PolygonRasterizer::SetUseFog(true);
    PolygonRasterizer::SetFogColor(scene->FogColor[0], scene->FogColor[1], scene->FogColor[2]);
    PolygonRasterizer::SetFogSmoothness(scene->FogSmoothness);
    PolygonRasterizer::SetFogEquation(scene->FogEquation);
    if (scene->FogEquation == FogEquation_Linear) {
        PolygonRasterizer::SetFogStart(scene->FogStart);
        PolygonRasterizer::SetFogEnd(scene->FogEnd);
    }
    else if (scene->FogEquation == FogEquation_Exp) {
        PolygonRasterizer::SetFogDensity(scene->FogDensity);
    }
}

// The face's blend state as a pixel-function index; false when invisible.
bool FaceBlend(const FaceInfo& face, uint32_t flags, BlendState& state, bool& useDepth) {
    // With texture blending off, every face is opaque at full opacity (index 0), and the depth
    // test follows the flag alone.
    if (!Graphics::TextureBlend) {
        state = {255, 0, false, 0, 0, 0, nullptr};
        useDepth = (flags & DrawMode_DEPTH_TEST) != 0;
        return true;
    }
    state = face.Blend;
    if (!SoftwareRenderer::AlterBlendState(state))
        return false;
    // Depth is used only for index function 0, so faces with any other function neither test nor
    // write depth.
    state.TintEnabled = state.TintEnabled && Graphics::UseTinting;
    useDepth = (flags & DrawMode_DEPTH_TEST) && (state.Mode & SW_INDEX_FUNCTION_MASK) == 0;
    return true;
}

void Fill(const FaceInfo& face, uint32_t mode, ProjectedFace& p, BlendState state, bool useDepth) {
    // Texturing needs the mode bit, a material and a texture. Per-vertex colour needs smooth
    // lighting. The single-colour fills use vertex 0's colour.
    bool textured = (mode & DrawMode_TEXTURED) && face.UseMaterial && face.Texture;
    bool affine = (mode & DrawMode_AFFINE) != 0;
    bool perVertex = (mode & DrawMode_FillTypeMask) == DrawMode_SMOOTH_LIGHTING;
    uint32_t color = (uint32_t)p.Colors[0];
    if (textured && perVertex) {
        if (affine)
            PolygonRasterizer::DrawBlendAffine(face.Texture, p.Positions, p.UVs, p.Colors, p.Count, state);
        else
            PolygonRasterizer::DrawBlendPerspective(face.Texture, p.Positions, p.UVs, p.Colors, p.Count, state);
    }
    else if (textured) {
        if (affine)
            PolygonRasterizer::DrawAffine(face.Texture, p.Positions, p.UVs, color, p.Count, state);
        else
            PolygonRasterizer::DrawPerspective(face.Texture, p.Positions, p.UVs, color, p.Count, state);
    }
    else if (perVertex) {
        // Textured fills ignore useDepth here; they take the depth-buffer switch that
        // DrawPolygonFace sets.
        if (useDepth)
            PolygonRasterizer::DrawBlendDepth(p.Positions, p.Colors, p.Count, state);
        else
            PolygonRasterizer::DrawBlendShaded(p.Positions, p.Colors, p.Count, state);
    }
    else if (useDepth) {
        PolygonRasterizer::DrawDepth(p.Positions, color, p.Count, state);
    }
    else {
        PolygonRasterizer::DrawShaded(p.Positions, color, p.Count, state);
    }
}

// A perspective-textured smooth face divides its colours by depth.
bool DepthUsable(uint32_t mode, const ProjectedFace& p) {
    // A zero depth would divide. Project already rejects depths under 1.0 in perspective, so this
    // catches orthographic scenes, whose depths pass through unchecked.
    bool divides = (mode & DrawMode_FillTypeMask) == DrawMode_SMOOTH_LIGHTING && (mode & DrawMode_TEXTURED) &&
                   !(mode & DrawMode_AFFINE);
    for (int i = 0; divides && i < p.Count; i++) {
        if (p.Positions[i].Z == 0)
            return false;
    }
    return true;
}

uint32_t FaceColor(const Scene3D* scene, uint32_t mode, const VertexAttribute* vertices, int count, int i) {
    // The primitive bits are masked off so line faces resolve their lighting too. Flat lighting
    // gives every vertex vertex 0's colour lit by the face light. Unlit faces take vertex 0's
    // colour for all vertices.
    switch (mode & DrawMode_FillTypeMask & ~DrawMode_PrimitiveMask) {
    case DrawMode_FLAT_LIGHTING:
        return SceneLighting::CalcVertexColor(scene, vertices[0].Color, SceneLighting::FaceLight(vertices, count));
    case DrawMode_SMOOTH_LIGHTING:
        return SceneLighting::CalcVertexColor(scene, vertices[i].Color, SceneLighting::VertexLight(vertices[i]));
    default:
        return vertices[0].Color;
    }
}

void DrawPolygonFace(const Scene3D* scene, const Screen& screen, const FaceInfo& face, const VertexAttribute* v,
                     uint32_t mode, BlendState state, bool useDepth) {
    ProjectedFace p;
    p.Count = (int)face.NumVertices;
    // There is no near clipping here: one vertex in front of depth 1.0 drops the whole face.
    for (int i = 0; i < p.Count; i++) {
        if (!Project(screen, v[i], p.Positions[i]))
            return;
        p.UVs[i] = v[i].UV;
        p.Colors[i] = (int32_t)Native(FaceColor(scene, mode, v, p.Count, i));
    }
    if (AllBeyondOneEdge(screen, p.Positions, p.Count) || !DepthUsable(mode, p))
        return;
    // Set per face because the switch is global to the rasterizer.
    PolygonRasterizer::SetUseDepthBuffer(useDepth);
    Fill(face, mode, p, state, useDepth);
}

// Line end points in view pixels, unrounded: StrokeLine places them.
bool LinePoint(const Screen& screen, const VertexAttribute& v, float& x, float& y) {
    // The same mapping as Project, but in float pixels and without saturation.
    double z = (double)(int32_t)v.Position.Z;
    if (screen.Ortho) {
        x = (float)(((double)v.Position.X + screen.OriginX) / One);
        y = (float)(((double)v.Position.Y + screen.OriginY) / One);
        return true;
    }
    if (z <= 0xFFFF)
        return false;
    x = (float)(((double)v.Position.X * One * screen.Width / z + screen.OriginX) / One);
    y = (float)(((double)v.Position.Y * One * screen.Height / z + screen.OriginY) / One);
    return true;
}

void DrawLineFace(const Scene3D* scene, const Screen& screen, const FaceInfo& face, const VertexAttribute* v,
                  uint32_t mode, const BlendState& blend) {
    int n = (int)face.NumVertices;
    bool lit = (mode & DrawMode_LightingMask) != 0;
    // A lit line face gets one flat-lit colour for all its segments; an unlit one colours each
    // segment with its starting vertex.
    uint32_t faceColor = lit ? FaceColor(scene, DrawMode_FLAT_LIGHTING, v, n, 0) : 0;
    // StrokeLine draws with the global state, so the face's blend replaces it and stays after the
    // face is drawn.
    SW_CurrentBlendState = blend;
    // Closes the outline: segment i runs to vertex (i + 1) % n, so two vertices draw the same
    // segment twice. The first end that cannot be projected stops the remaining segments.
    for (int i = 0; i < n; i++) {
        float x1, y1, x2, y2;
        // A segment with an end in front of depth 1.0 would reach infinity.
        if (!LinePoint(screen, v[i], x1, y1) || !LinePoint(screen, v[(i + 1) % n], x2, y2))
            break;
        SoftwareRenderer::SetColor(lit ? faceColor : v[i].Color);
        SoftwareRenderer::StrokeLine(x1, y1, x2, y2);
    }
}

// Built once per SW_DrawScene3D call.
struct SceneDrawing {
    Scene3D* Scene;
    VertexBuffer* Buffer;
    uint32_t Flags;
    Screen View;
    std::vector<uint32_t> Starts;  // each face's first vertex, in array order
    std::vector<uint32_t> Order;   // faces in drawing order

    // Faces are addressed by index: the buffer itself is never reordered,
    // so drawing it again gives every face its own vertices.
    void Prepare(bool sort) {
        // Starts is a running sum of vertex counts kept in 64 bits. The stable sort draws deeper
        // faces first and keeps buffer order for ties: depths 300, 500, 300 give order 1, 0, 2.
        uint32_t count = Buffer->FaceCount;
        Starts.resize(count);
        Order.resize(count);
        std::vector<int64_t> depth(sort ? count : 0);
        uint64_t start = 0;
        for (uint32_t i = 0; i < count; i++) {
            const FaceInfo& face = Buffer->Faces[i];
            Starts[i] = (uint32_t)start;
            Order[i] = i;
            if (sort)
                depth[i] = MeanDepth(face, start);
            start += face.NumVertices;
        }
        if (sort)
            std::stable_sort(Order.begin(), Order.end(),
                             [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
    }

    int64_t MeanDepth(const FaceInfo& face, uint64_t start) const {
        // Empty faces, and faces running past the vertex array, sort as depth 0.
        if (!face.NumVertices || start + face.NumVertices > Buffer->VertexCount)
            return 0;
        int64_t sum = 0;
        // Example: depths 65536, 131072, 196608 shift to 256, 512, 768, so the mean is 512.
        for (uint32_t v = 0; v < face.NumVertices; v++)
            sum += Buffer->Vertices[start + v].Position.Z >> 8;
        return sum / (int64_t)face.NumVertices;
    }

    void DrawFace(uint32_t i) {
        const FaceInfo& face = Buffer->Faces[i];
        uint32_t n = face.NumVertices;
        // Skips faces the rasterizer cannot take or whose vertices run past the buffer. The depth
        // test in FaceBlend reads only the call's flags, not the face's own mode.
        if (n == 0 || n > MAX_POLYGON_VERTICES || (uint64_t)Starts[i] + n > Buffer->VertexCount)
            return;
        uint32_t mode = face.DrawMode | Flags;
        BlendState state;
        bool useDepth = false;
        if (!FaceBlend(face, Flags, state, useDepth))
            return;
        SetFog(Scene, mode);
        const VertexAttribute* v = Buffer->Vertices + Starts[i];
        // Plain, flat and smooth faces are filled; line variants are stroked; every other fill
        // type draws nothing.
        switch (mode & DrawMode_FillTypeMask) {
        case 0:
        case DrawMode_FLAT_LIGHTING:
        case DrawMode_SMOOTH_LIGHTING:
            DrawPolygonFace(Scene, View, face, v, mode, state, useDepth);
            break;
        case DrawMode_LINES:
        case DrawMode_LINES | DrawMode_FLAT_LIGHTING:
        case DrawMode_LINES | DrawMode_SMOOTH_LIGHTING:
            PolygonRasterizer::SetUseDepthBuffer(useDepth);
            DrawLineFace(Scene, View, face, v, mode, LineBlend(face));
            break;
        default:  // points are not drawn in software
            break;
        }
    }

    // Unlike polygon faces, the face's blend is passed with its mode unconverted to a
    // pixel-function index.
    BlendState LineBlend(const FaceInfo& face) const {
        if (!Graphics::TextureBlend)
            return {255, BlendMode_NORMAL, false, 0, 0, 0, nullptr};
        return face.Blend;
    }
};

Screen MakeScreen(const View* view, uint32_t flags) {
    Screen screen;
    screen.Width = view->Width;
    screen.Height = view->Height;
    screen.W16 = (int64_t)view->Width * One;
    screen.H16 = (int64_t)view->Height * One;
    // Example: width 320 and view X 10.7 give 160 px minus 10 px, so world X 0 lands at pixel 150.
    screen.OriginX = (screen.W16 >> 1) - (int64_t)floor(view->X) * One;
    screen.OriginY = (screen.H16 >> 1) - (int64_t)floor(view->Y) * One;
    screen.Ortho = (flags & DrawMode_ORTHOGRAPHIC) != 0;
    return screen;
}

void SW_DrawScene3D(uint32_t index, uint32_t flags) {
    if (index >= MAX_3D_SCENES || !Graphics::CurrentView)
        return;
    Scene3D* scene = &Graphics::Scene3Ds[index];
    if (!scene->Initialized || !scene->Buffer)
        return;
    // Set once per scene; the faces then set fog and the depth-buffer switch themselves.
    PolygonRasterizer::SetDepthTest((flags & DrawMode_DEPTH_TEST) != 0);
    SceneDrawing drawing{scene, scene->Buffer, flags, MakeScreen(Graphics::CurrentView, flags), {}, {}};
    // Faces are sorted whenever texture blending is on, and otherwise only when depth testing is
    // off and there are several faces.
    bool sort = (!(flags & DrawMode_DEPTH_TEST) && scene->Buffer->FaceCount > 1) || Graphics::TextureBlend;
    drawing.Prepare(sort);
    for (uint32_t i : drawing.Order)
        drawing.DrawFace(i);
}

}  // namespace

void SoftwareRenderer::MakePerspectiveMatrix(Matrix4x4* out, float fov, float, float, float aspect) {
    // Depth stays the view distance, so the near and far planes clip where
    // the scene puts them and sizes match the hardware path.
    float c = 1.0f / tanf(fov * 0.5f);
    // fov is in radians, as tanf takes it: pi/2 gives c = 1, so aspect 16/9 makes m[0] 0.5625.
    // m[5] is negative, flipping Y. Near and far are ignored.
    float* m = out->Values;
    for (int i = 0; i < 16; i++)
        m[i] = 0.0f;
    m[0] = c / aspect;
    m[5] = -c;
    m[10] = 1.0f;
    m[14] = 1.0f;
}

void SW_Set3DFunctions(GraphicsFunctions& gfx) {
    gfx.MakePerspectiveMatrix = SoftwareRenderer::MakePerspectiveMatrix;
    // Fills the recording entry points with ones bound to s_Recorder; binding and drawing are
    // installed after them.
    PolygonRecorder::FillSlots<s_Recorder>(gfx);
    gfx.BindScene3D = SW_BindScene3D;
    gfx.DrawScene3D = SW_DrawScene3D;
}
