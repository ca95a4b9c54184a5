// The OpenGL renderer's 2D drawing: lines, circles, ellipses, rectangles and
// triangles in the blend colour, textured quads and sprite frames.
//
// Every operation writes its vertices into the batch (GLBatch.cpp) through
// the model-view matrix, each with the colour it is drawn in, and its
// primitives as indices: a rectangle two triangles, a circle the triangles
// of its fan or the lines of its outline, as many as its size needs. Runs
// of draws of one program and texture so reach GL as one draw, and the
// corners of flat shapes are marked, so that filled shapes between sprites
// join the sprites' draw.
#include "Prelude.h"

#include <cmath>
#include <cstring>

#include "core/math/Matrix4x4.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLShaderContainer.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/SpriteQuad.h"
#include "render/Texture.h"

namespace {

const double DegreesToRadians = 0.017453292519943295;
const float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};

enum {
    // The unit circle's points at every whole degree, 0 and 360 both.
    CIRCLE_POINTS = 361,
};

// (cos i°, sin i°) for i = 0..360.
float s_Circle[CIRCLE_POINTS][2];

void MakeCircle() {
    for (int i = 0; i < CIRCLE_POINTS; i++) {
        s_Circle[i][0] = (float)cos(i * DegreesToRadians);
        s_Circle[i][1] = (float)sin(i * DegreesToRadians);
    }
}

// ==== vertices ===============================================================

// Writes the corner (x, y) through the model-view matrix m, with its
// texture coordinates, colour and mark.
GL_BatchVertex* Emit(GL_BatchVertex* out, const float* m, float x, float y, float u, float v, const float* color,
                     float flat) {
    float w = m[3] * x + m[7] * y + m[15];
    float scale = w == 1.0f || w == 0.0f ? 1.0f : 1.0f / w;
    out->X = (m[0] * x + m[4] * y + m[12]) * scale;
    out->Y = (m[1] * x + m[5] * y + m[13]) * scale;
    out->Z = (m[2] * x + m[6] * y + m[14]) * scale;
    out->U = u;
    out->V = v;
    out->Color[0] = color[0];
    out->Color[1] = color[1];
    out->Color[2] = color[2];
    out->Color[3] = color[3];
    out->Flat = flat;
    return out + 1;
}

// A flat shape's corner (x, y) in the blend colour.
GL_BatchVertex* EmitFlat(GL_BatchVertex* out, const float* m, float x, float y) {
    return Emit(out, m, x, y, 0.0f, 0.0f, Graphics::BlendColors, 1.0f);
}

// A textured quad's corner (x, y) at (u, v).
GL_BatchVertex* EmitTextured(GL_BatchVertex* out, const float* m, float x, float y, float u, float v,
                             const float* color) {
    return Emit(out, m, x, y, u, v, color, 0.0f);
}

// What a shape in the blend colour is drawn with.
GL_BatchState FlatState(GLenum mode, bool smooth) {
    GL_BatchState state = {};
    state.Shader = GLRenderer::ShaderBatch->Get();
    state.Mode = mode;
    state.Smooth = smooth;
    return state;
}

// Room for a flat shape of vertexCount corners in the blend colour. Filled
// shapes are smoothed when fill smoothing is on; lines rely on the line
// smoothing that Init turned on.
struct FlatShape {
    GL_BatchVertex* Vertices;
    uint16_t* Indices;
    uint16_t First;

    FlatShape(GLenum mode, bool smooth, int vertexCount, int indexCount) {
        Vertices = GL_BatchReserve(FlatState(mode, smooth), vertexCount, indexCount, &Indices, &First);
    }
    void Corner(float x, float y) {
        Vertices = EmitFlat(Vertices, Graphics::ModelViewMatrix->Values, x, y);
    }
    void Index(int corner) { *Indices++ = (uint16_t)(First + corner); }
};

// The degrees between the outline points a stroke of the ellipse steps
// by: a divisor of 360, the largest whose chords stay within an eighth of
// a pixel of the curve. Outline points closer than a pixel apart only add
// line segments for the rasterizer to set up, each blended over its
// neighbours' smoothed ends.
int StrokeStep(float cx, float cy, float rx, float ry) {
    static const int steps[] = {30, 24, 20, 18, 15, 12, 10, 9, 8, 6, 5, 4, 3, 2};
    const double maxDepthPixels = 0.125;
    double radius = GL_WindowRadius(cx, cy, rx, ry);
    if (!(radius > 0.0))
        return 1;
    for (int step : steps) {
        if (radius * (1.0 - std::cos(0.5 * step * DegreesToRadians)) <= maxDepthPixels)
            return step;
    }
    return 1;
}

// The outline of the unit circle scaled to the radii about the centre: the
// lines between every step-th of its points.
void StrokeCircle(float cx, float cy, float rx, float ry) {
    int step = StrokeStep(cx, cy, rx, ry), lines = 360 / step;
    FlatShape shape(GL_LINES, false, lines + 1, lines * 2);
    const float* m = Graphics::ModelViewMatrix->Values;
    GL_BatchVertex* out = shape.Vertices;
    for (int i = 0; i < CIRCLE_POINTS; i += step)
        out = EmitFlat(out, m, cx + rx * s_Circle[i][0], cy + ry * s_Circle[i][1]);
    for (int i = 0; i < lines; i++) {
        shape.Index(i);
        shape.Index(i + 1);
    }
}

// The fan from the centre of the unit circle scaled to the radii: the
// triangles between the outline points that the pixels need.
void FillCircle(float cx, float cy, float rx, float ry) {
    uint16_t kept[CIRCLE_POINTS];
    int count = GL_FanCover(cx, cy, rx, ry, s_Circle, kept);
    FlatShape shape(GL_TRIANGLES, Graphics::SmoothFill, count + 1, (count - 1) * 3);
    const float* m = Graphics::ModelViewMatrix->Values;
    GL_BatchVertex* out = EmitFlat(shape.Vertices, m, cx, cy);
    for (int i = 0; i < count; i++) {
        const float* point = s_Circle[kept[i]];
        out = EmitFlat(out, m, cx + rx * point[0], cy + ry * point[1]);
    }
    for (int i = 1; i < count; i++) {
        shape.Index(0);
        shape.Index(i);
        shape.Index(i + 1);
    }
}

// ==== textures ===============================================================

// The program a texture draws with: planar YUV, palette indices while
// palettes are on, or plain colours.
GLShader* TexturedShaderFor(Texture* texture, GL_TextureData* data) {
    if (data->YUV)
        return GLRenderer::ShaderYUV->Get(true);
    if (texture->Paletted && Graphics::UsePalettes)
        return GLRenderer::ShaderBatch->Get(true, true);
    return GLRenderer::ShaderBatch->Get(true);
}

// A textured quad with corners (x0, y0) top left to (x1, y1) bottom right
// and texture coordinates (u0, v0) to (u1, v1), under the model-view
// matrix. Textures are drawn unmodulated unless texture blending is on.
void AppendQuad(Texture* texture, float x0, float y0, float x1, float y1, const float uv[4]) {
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    GLShader* shader = data ? TexturedShaderFor(texture, data) : nullptr;
    if (!shader)
        return;
    const float* color = Graphics::TextureBlend ? Graphics::BlendColors : White;
    GL_BatchState state = {};
    state.Shader = shader;
    state.Source = texture;
    state.Mode = GL_TRIANGLES;
    // Only a program without vertex colours reads the colour as a uniform.
    if (shader->LocVaryingColor < 0)
        memcpy(state.Color, color, sizeof state.Color);
    uint16_t* indices;
    uint16_t first;
    GL_BatchVertex* out = GL_BatchReserve(state, 4, 6, &indices, &first);
    const float* m = Graphics::ModelViewMatrix->Values;
    out = EmitTextured(out, m, x0, y0, uv[0], uv[1], color);
    out = EmitTextured(out, m, x1, y0, uv[2], uv[1], color);
    out = EmitTextured(out, m, x0, y1, uv[0], uv[3], color);
    EmitTextured(out, m, x1, y1, uv[2], uv[3], color);
    // Two triangles over the corners in strip order.
    static const uint16_t corners[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; i++)
        indices[i] = (uint16_t)(first + corners[i]);
}

// The texture's rectangle (sx, sy, sw, sh) onto (x, y, w, h); a negative
// sx takes the whole texture. Negative w or h mirror the quad.
void GL_DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w, float h) {
    float uv[4];
    SpriteQuad::SourceCoords(texture, sx, sy, sw, sh, uv);
    AppendQuad(texture, x, y, x + w, y + h, uv);
}

}  // namespace

void GL_Make2DTables() {
    MakeCircle();
}

// ==== primitives =============================================================

void GL_StrokeLine(float x1, float y1, float x2, float y2) {
    FlatShape line(GL_LINES, false, 2, 2);
    line.Corner(x1, y1);
    line.Corner(x2, y2);
    line.Index(0);
    line.Index(1);
}

// The thickness is not used: only the line width changes strokes.
void GL_StrokeCircle(float x, float y, float radius, float) {
    StrokeCircle(x, y, radius, radius);
}

void GL_StrokeEllipse(float x, float y, float width, float height) {
    float rx = width * 0.5f, ry = height * 0.5f;
    StrokeCircle(x + rx, y + ry, rx, ry);
}

// Top, bottom, left and right, each drawn from its first corner.
void GL_StrokeRectangle(float x, float y, float width, float height) {
    FlatShape outline(GL_LINES, false, 4, 8);
    outline.Corner(x, y);
    outline.Corner(x + width, y);
    outline.Corner(x, y + height);
    outline.Corner(x + width, y + height);
    for (int corner : {0, 1, 2, 3, 0, 2, 1, 3})
        outline.Index(corner);
}

void GL_FillCircle(float x, float y, float radius) {
    FillCircle(x, y, radius, radius);
}

void GL_FillEllipse(float x, float y, float width, float height) {
    float rx = width * 0.5f, ry = height * 0.5f;
    FillCircle(x + rx, y + ry, rx, ry);
}

void GL_FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    FlatShape triangle(GL_TRIANGLES, Graphics::SmoothFill, 3, 3);
    triangle.Corner(x1, y1);
    triangle.Corner(x2, y2);
    triangle.Corner(x3, y3);
    for (int corner : {0, 1, 2})
        triangle.Index(corner);
}

// The corners in strip order, as two triangles.
void GL_FillRectangle(float x, float y, float width, float height) {
    FlatShape rectangle(GL_TRIANGLES, Graphics::SmoothFill, 4, 6);
    rectangle.Corner(x, y);
    rectangle.Corner(x + width, y);
    rectangle.Corner(x, y + height);
    rectangle.Corner(x + width, y + height);
    for (int corner : {0, 1, 2, 2, 1, 3})
        rectangle.Index(corner);
}

// ==== textures and sprites ===================================================

void GL_DrawTextureSlot(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
                        float h) {
    if (!texture)
        return;
    float scale = GLRenderer::RetinaScale;
    GL_DrawTexture(texture, sx, sy, sw, sh, x * scale, y * scale, w * scale, h * scale);
}

// Scale, rotation and palette are not used by this renderer.
void GL_DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY, float, float,
                   float, unsigned) {
    SpriteQuad q;
    if (!SpriteQuad::OfFrame(sprite, animation, frame, x, y, flipX, flipY, &q))
        return;
    float uv[4];
    SpriteQuad::SourceCoords(q.Sheet, q.SourceX, q.SourceY, q.SourceWidth, q.SourceHeight, uv);
    AppendQuad(q.Sheet, q.X0, q.Y0, q.X1, q.Y1, uv);
}

void GL_DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y,
                       bool flipX, bool flipY, float, float, float, unsigned) {
    SpriteQuad q;
    if (!SpriteQuad::OfPart(sprite, animation, frame, sx, sy, sw, sh, x, y, flipX, flipY, &q))
        return;
    float scale = GLRenderer::RetinaScale;
    GL_DrawTexture(q.Sheet, q.SourceX, q.SourceY, q.SourceWidth, q.SourceHeight, scale * q.X0, scale * q.Y0,
                   scale * (q.X1 - q.X0), scale * (q.Y1 - q.Y0));
}
