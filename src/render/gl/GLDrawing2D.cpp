// The OpenGL renderer's 2D drawing: lines, circles, ellipses, rectangles and
// triangles in the blend colour, textured quads and sprite frames, and the
// per-sprite buffer of baked frame vertices.
//
// Shapes draw at once from client-side arrays. Textured quads go into one
// batch instead, their corners already through the model-view matrix, and
// reach GL as one draw when the texture, program, colour or projection
// changes, or when anything else touches GL (GL_FlushBatch). A frame of many
// sprites from one sheet so costs a few draws rather than one per sprite.
#include "Prelude.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/Matrix4x4.h"
#include "media/ISprite.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLShaderContainer.h"
#include "render/Graphics.h"
#include "render/SpriteQuad.h"
#include "render/Texture.h"
#include "scene/View.h"

namespace {

const double DegreesToRadians = 0.017453292519943295;
const float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};

enum {
    CIRCLE_FILL_POINTS = 362,
    CIRCLE_STROKE_POINTS = 361,
    // x, y, u, v of four corners in four flip variants.
    SPRITE_FRAME_BYTES = 256,
    // The indices of a full batch stay below 65536.
    BATCH_QUADS = 4096,
    BATCH_VERTEX_FLOATS = 5,  // x, y, z, u, v
};

// ==== uniforms ===============================================================

void UploadColor(GLShader* shader, const float color[4]) {
    if (memcmp(shader->CachedBlendColors, color, sizeof shader->CachedBlendColors) == 0)
        return;
    memcpy(shader->CachedBlendColors, color, sizeof shader->CachedBlendColors);
    glUniform4fv(shader->LocColor, 1, color);
}

void UploadMatrix(int location, Matrix4x4** cached, Matrix4x4* matrix) {
    if (!*cached)
        *cached = Matrix4x4::Create();
    else if (Matrix4x4::Equals(*cached, matrix))
        return;
    Matrix4x4::Copy(*cached, matrix);
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix->Values);
}

void GL_SetProjectionMatrix(Matrix4x4* matrix) {
    GLShader* shader = GLRenderer::CurrentShader;
    if (shader && matrix)
        UploadMatrix(shader->LocProjectionMatrix, &shader->CachedProjectionMatrix, matrix);
}

void GL_SetModelViewMatrix(Matrix4x4* matrix) {
    GLShader* shader = GLRenderer::CurrentShader;
    if (shader && matrix)
        UploadMatrix(shader->LocModelViewMatrix, &shader->CachedModelViewMatrix, matrix);
}

Matrix4x4* CurrentProjection() {
    View* view = GL_ProjectionView();
    return view ? view->ProjectionMatrix : nullptr;
}

// ==== texture binding ========================================================

void ActivateUnit(GLenum unit) {
    if (GL_ActiveTexture == unit)
        return;
    glActiveTexture(unit);
    GL_ActiveTexture = unit;
}

void GL_SetTextureWrap(GL_TextureData* data, GLint wrapS, GLint wrapT, GLenum bindingQuery) {
    if (!wrapT)
        wrapT = wrapS;
    GLint previous = 0;
    glGetIntegerv(bindingQuery, &previous);
    GLuint textures[3] = {data->TextureID, data->TextureU, data->TextureV};
    for (int i = 0; i < (data->YUV ? 3 : 1); i++) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)previous);
}

void GL_BindTexture(Texture* texture, GLint wrapS, GLint wrapT) {
    if (texture == GL_LastTexture)
        return;
    GL_TextureData* data = texture ? (GL_TextureData*)texture->DriverData : nullptr;
    if (data) {
        ActivateUnit(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, data->TextureID);
        if (!data->WrapApplied && wrapS && wrapS != GL_REPEAT)
            GL_SetTextureWrap(data, wrapS, wrapT, GL_TEXTURE_BINDING_2D);
        data->WrapApplied = true;
    }
    else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    GL_LastTexture = texture;
}

void GL_PreparePaletteShader() {
    GLShader* shader = GLRenderer::CurrentShader;
    ActivateUnit(GL_TEXTURE1);
    glUniform1i(shader->LocPalette, 1);
    Texture* palette = Graphics::PaletteTexture;
    GL_TextureData* data = palette ? (GL_TextureData*)palette->DriverData : nullptr;
    glBindTexture(GL_TEXTURE_2D, data ? data->TextureID : 0);
    ActivateUnit(GL_TEXTURE0);
}

void BindYUVPlanes(GLShader* shader, GL_TextureData* data) {
    const GLuint planes[3] = {data->TextureID, data->TextureU, data->TextureV};
    const int locations[3] = {shader->LocTexture, shader->LocTextureU, shader->LocTextureV};
    for (int unit = 0; unit < 3; unit++) {
        ActivateUnit(GL_TEXTURE0 + (GLenum)unit);
        glUniform1i(locations[unit], unit);
        glBindTexture(GL_TEXTURE_2D, planes[unit]);
    }
    // Unit 0 no longer holds what the 2D path last bound there.
    GL_LastTexture = nullptr;
}

// The program a texture draws with: planar YUV, palette indices while
// palettes are on, or plain colours.
GLShader* TexturedShaderFor(Texture* texture, GL_TextureData* data) {
    if (data->YUV)
        return GLRenderer::ShaderYUV->Get(true);
    if (texture->Paletted && Graphics::UsePalettes)
        return GLRenderer::ShaderShape->Get(true, true);
    return GLRenderer::ShaderShape->Get(true);
}

// Makes the texture's program current and binds what it samples.
void GL_SetTexture(Texture* texture, GLShader* shader) {
    GL_UseShader(shader);
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    if (data->YUV)
        BindYUVPlanes(shader, data);
    else if (shader == GLRenderer::ShaderShape->PalettizedTextured)
        GL_PreparePaletteShader();
    GL_BindTexture(texture, 0, 0);
}

// ==== flat shapes ============================================================

// Before every shape: the flat program with no texture, the blend colour,
// the view's projection and the model-view matrix.
GLShader* GL_PredrawFlat() {
    GL_FlushBatch();
    GL_UseShader(GLRenderer::ShaderShape->Get());
    if (GL_LastTexture) {
        glBindTexture(GL_TEXTURE_2D, 0);
        GL_LastTexture = nullptr;
    }
    GLShader* shader = GLRenderer::CurrentShader;
    UploadColor(shader, Graphics::BlendColors);
    GL_SetProjectionMatrix(CurrentProjection());
    GL_SetModelViewMatrix(Graphics::ModelViewMatrix);
    return shader;
}

// Points of size floats each, from client memory.
void DrawFlat(GLenum mode, const float* points, int count, int size) {
    GLShader* shader = GL_PredrawFlat();
    if (shader->LocPosition < 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer((GLuint)shader->LocPosition, size, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, count);
}

void BeginSmoothFill() {
    if (Graphics::SmoothFill)
        glEnable(GL_POLYGON_SMOOTH);
}

void EndSmoothFill() {
    if (Graphics::SmoothFill)
        glDisable(GL_POLYGON_SMOOTH);
}

// The unit circle from a static buffer, scaled to the radii and moved to
// the centre through the matrix stack.
void DrawCircleBuffer(GLuint buffer, GLenum mode, int count, float cx, float cy, float rx, float ry) {
    Graphics::Save();
    Graphics::Translate(cx, cy, 0.0f);
    Graphics::Scale(rx, ry, 1.0f);
    GLShader* shader = GL_PredrawFlat();
    if (shader->LocPosition >= 0) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer((GLuint)shader->LocPosition, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(mode, 0, count);
    }
    Graphics::Restore();
}

GLuint MakeStaticBuffer(const float* data, size_t count) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(count * sizeof(float)), data, GL_STATIC_DRAW);
    return buffer;
}

// Points (cos i°, sin i°, 0) for i = 0..360.
void WriteCirclePoints(float* out) {
    for (int i = 0; i <= 360; i++) {
        out[i * 3] = (float)cos(i * DegreesToRadians);
        out[i * 3 + 1] = (float)sin(i * DegreesToRadians);
        out[i * 3 + 2] = 0.0f;
    }
}

// ==== the batch of textured quads ============================================

struct QuadBatch {
    Texture* Source = nullptr;
    GLShader* Shader = nullptr;
    float Color[4] = {};
    bool HasProjection = false;
    Matrix4x4 Projection = {};
    int Quads = 0;
    float Vertices[BATCH_QUADS * 4 * BATCH_VERTEX_FLOATS];
};

QuadBatch s_Batch;
// Two triangles per quad over its corners in strip order.
uint16_t s_QuadIndices[BATCH_QUADS * 6];
Matrix4x4 s_Identity;

void MakeQuadIndices() {
    static const uint16_t corners[6] = {0, 1, 2, 2, 1, 3};
    for (int quad = 0; quad < BATCH_QUADS; quad++) {
        for (int i = 0; i < 6; i++)
            s_QuadIndices[quad * 6 + i] = (uint16_t)(quad * 4 + corners[i]);
    }
    Matrix4x4::Identity(&s_Identity);
}

bool BatchTakes(Texture* texture, GLShader* shader, const float color[4], Matrix4x4* projection) {
    if (s_Batch.Source != texture || s_Batch.Shader != shader || s_Batch.Quads == BATCH_QUADS)
        return false;
    if (memcmp(s_Batch.Color, color, sizeof s_Batch.Color) != 0)
        return false;
    if (!projection)
        return !s_Batch.HasProjection;
    return s_Batch.HasProjection && memcmp(s_Batch.Projection.Values, projection->Values, sizeof(float) * 16) == 0;
}

// Readies the batch for a quad of the texture, flushing what it holds when
// that was drawn differently. False for a texture GL never received.
bool PrepareBatch(Texture* texture) {
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    if (!data)
        return false;
    GLShader* shader = TexturedShaderFor(texture, data);
    if (!shader)
        return false;
    // Textures are drawn unmodulated unless texture blending is on.
    const float* color = Graphics::TextureBlend ? Graphics::BlendColors : White;
    Matrix4x4* projection = CurrentProjection();
    if (s_Batch.Quads && BatchTakes(texture, shader, color, projection))
        return true;
    GL_FlushBatch();
    s_Batch.Source = texture;
    s_Batch.Shader = shader;
    memcpy(s_Batch.Color, color, sizeof s_Batch.Color);
    s_Batch.HasProjection = projection != nullptr;
    if (projection)
        Matrix4x4::Copy(&s_Batch.Projection, projection);
    return true;
}

float* EmitVertex(float* out, const float* m, float x, float y, float u, float v) {
    float w = m[3] * x + m[7] * y + m[15];
    float scale = w == 1.0f || w == 0.0f ? 1.0f : 1.0f / w;
    out[0] = (m[0] * x + m[4] * y + m[12]) * scale;
    out[1] = (m[1] * x + m[5] * y + m[13]) * scale;
    out[2] = (m[2] * x + m[6] * y + m[14]) * scale;
    out[3] = u;
    out[4] = v;
    return out + BATCH_VERTEX_FLOATS;
}

// A textured quad with corners (x0, y0) top left to (x1, y1) bottom right
// and texture coordinates (u0, v0) to (u1, v1), under the model-view matrix.
void AppendQuad(Texture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    if (!PrepareBatch(texture))
        return;
    const float* m = Graphics::ModelViewMatrix->Values;
    float* out = s_Batch.Vertices + (size_t)s_Batch.Quads * 4 * BATCH_VERTEX_FLOATS;
    out = EmitVertex(out, m, x0, y0, u0, v0);
    out = EmitVertex(out, m, x1, y0, u1, v0);
    out = EmitVertex(out, m, x0, y1, u0, v1);
    EmitVertex(out, m, x1, y1, u1, v1);
    s_Batch.Quads++;
}

// The texture's rectangle (sx, sy, sw, sh) onto (x, y, w, h); a negative
// sx takes the whole texture. Negative w or h mirror the quad.
void GL_DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w, float h) {
    float uv[4];
    SpriteQuad::SourceCoords(texture, sx, sy, sw, sh, uv);
    AppendQuad(texture, x, y, x + w, y + h, uv[0], uv[1], uv[2], uv[3]);
}

}  // namespace

void GL_FlushBatch() {
    int quads = s_Batch.Quads;
    if (!quads)
        return;
    s_Batch.Quads = 0;
    GLShader* shader = s_Batch.Shader;
    GL_SetTexture(s_Batch.Source, shader);
    UploadColor(shader, s_Batch.Color);
    if (s_Batch.HasProjection)
        GL_SetProjectionMatrix(&s_Batch.Projection);
    // The corners went through the model-view matrix when they were added.
    GL_SetModelViewMatrix(&s_Identity);
    if (shader->LocPosition < 0 || shader->LocTexCoord < 0)
        return;
    const GLsizei stride = BATCH_VERTEX_FLOATS * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray((GLuint)shader->LocPosition);
    glEnableVertexAttribArray((GLuint)shader->LocTexCoord);
    glVertexAttribPointer((GLuint)shader->LocPosition, 3, GL_FLOAT, GL_FALSE, stride, s_Batch.Vertices);
    glVertexAttribPointer((GLuint)shader->LocTexCoord, 2, GL_FLOAT, GL_FALSE, stride, s_Batch.Vertices + 3);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, s_QuadIndices);
}

// ==== shape buffers ==========================================================

void GL_MakeShapeBuffers() {
    s_Batch.Quads = 0;
    MakeQuadIndices();

    const float square[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    GLRenderer::BufferSquareFill = MakeStaticBuffer(square, 8);

    float fill[CIRCLE_FILL_POINTS * 3] = {};
    WriteCirclePoints(fill + 3);  // after the centre
    GLRenderer::BufferCircleFill = MakeStaticBuffer(fill, CIRCLE_FILL_POINTS * 3);

    float stroke[CIRCLE_STROKE_POINTS * 3];
    WriteCirclePoints(stroke);
    GLRenderer::BufferCircleStroke = MakeStaticBuffer(stroke, CIRCLE_STROKE_POINTS * 3);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ==== primitives =============================================================

void GL_StrokeLine(float x1, float y1, float x2, float y2) {
    const float points[6] = {x1, y1, 0.0f, x2, y2, 0.0f};
    DrawFlat(GL_LINES, points, 2, 3);
}

// The thickness is not used: only the line width changes strokes.
void GL_StrokeCircle(float x, float y, float radius, float) {
    DrawCircleBuffer(GLRenderer::BufferCircleStroke, GL_LINE_STRIP, CIRCLE_STROKE_POINTS, x, y, radius, radius);
}

void GL_StrokeEllipse(float x, float y, float width, float height) {
    float rx = width * 0.5f, ry = height * 0.5f;
    DrawCircleBuffer(GLRenderer::BufferCircleStroke, GL_LINE_STRIP, CIRCLE_STROKE_POINTS, x + rx, y + ry, rx, ry);
}

void GL_StrokeRectangle(float x, float y, float width, float height) {
    GL_StrokeLine(x, y, x + width, y);
    GL_StrokeLine(x, y + height, x + width, y + height);
    GL_StrokeLine(x, y, x, y + height);
    GL_StrokeLine(x + width, y, x + width, y + height);
}

void GL_FillCircle(float x, float y, float radius) {
    BeginSmoothFill();
    DrawCircleBuffer(GLRenderer::BufferCircleFill, GL_TRIANGLE_FAN, CIRCLE_FILL_POINTS, x, y, radius, radius);
    EndSmoothFill();
}

void GL_FillEllipse(float x, float y, float width, float height) {
    float rx = width * 0.5f, ry = height * 0.5f;
    BeginSmoothFill();
    DrawCircleBuffer(GLRenderer::BufferCircleFill, GL_TRIANGLE_FAN, CIRCLE_FILL_POINTS, x + rx, y + ry, rx, ry);
    EndSmoothFill();
}

void GL_FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    const float points[6] = {x1, y1, x2, y2, x3, y3};
    BeginSmoothFill();
    DrawFlat(GL_TRIANGLES, points, 3, 2);
    EndSmoothFill();
}

void GL_FillRectangle(float x, float y, float width, float height) {
    const float points[8] = {x, y, x + width, y, x, y + height, x + width, y + height};
    BeginSmoothFill();
    DrawFlat(GL_TRIANGLE_STRIP, points, 4, 2);
    EndSmoothFill();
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
    AppendQuad(q.Sheet, q.X0, q.Y0, q.X1, q.Y1, uv[0], uv[1], uv[2], uv[3]);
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

// ==== the sprite's frame buffer ==============================================

namespace {

// The four flip variants of the frame: x, y, u, v of each corner in strip
// order, x negated for flip X and y for flip Y.
void BakeFrame(const AnimFrame& frame, const Texture* sheet, float out[64]) {
    float width = (float)sheet->Width, height = (float)sheet->Height;
    float u0 = frame.X / width, u1 = (frame.X + frame.Width) / width;
    float v0 = frame.Y / height, v1 = (frame.Y + frame.Height) / height;
    float x0 = (float)frame.OffsetX, x1 = (float)(frame.OffsetX + frame.Width);
    float y0 = (float)frame.OffsetY, y1 = (float)(frame.OffsetY + frame.Height);
    for (int variant = 0; variant < 4; variant++) {
        float sx = variant & 1 ? -1.0f : 1.0f, sy = variant & 2 ? -1.0f : 1.0f;
        const float corners[16] = {sx * x0, sy * y0, u0, v0, sx * x1, sy * y0, u1, v0,
                                   sx * x0, sy * y1, u0, v1, sx * x1, sy * y1, u1, v1};
        memcpy(out + variant * 16, corners, sizeof corners);
    }
}

// Frames whose sheet exists: the ones the buffer holds.
int CountBakedFrames(const ISprite* sprite) {
    int count = 0;
    for (const Animation& animation : sprite->Animations) {
        for (const AnimFrame& frame : animation.Frames)
            count += sprite->GetSpritesheet(frame.SheetNumber) ? 1 : 0;
    }
    return count;
}

}  // namespace

// The buffer is sized by the frames it will hold, counted here: the
// sprite's own frame count need not match its animations.
void GL_MakeFrameBufferID(ISprite* sprite) {
    if (!sprite)
        return;
    int frames = CountBakedFrames(sprite);
    if (!sprite->ID)
        glGenBuffers(1, &sprite->ID);
    glBindBuffer(GL_ARRAY_BUFFER, sprite->ID);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)frames * SPRITE_FRAME_BYTES, nullptr, GL_STATIC_DRAW);
    int counter = 0;
    float vertices[64];
    for (Animation& animation : sprite->Animations) {
        for (AnimFrame& frame : animation.Frames) {
            Texture* sheet = sprite->GetSpritesheet(frame.SheetNumber);
            if (!sheet)
                continue;
            BakeFrame(frame, sheet, vertices);
            frame.BufferOffset = counter * SPRITE_FRAME_BYTES;
            glBufferSubData(GL_ARRAY_BUFFER, frame.BufferOffset, SPRITE_FRAME_BYTES, vertices);
            counter++;
        }
    }
}

void GL_DeleteFrameBufferID(ISprite* sprite) {
    if (!sprite || !sprite->ID)
        return;
    glDeleteBuffers(1, &sprite->ID);
    sprite->ID = 0;
}

// ==== what the 3D path shares =================================================

void GL_Bind3DTexture(Texture* texture) {
    GL_BindTexture(texture, GL_REPEAT, GL_REPEAT);
}

void GL_Prepare3DPalette() {
    GL_PreparePaletteShader();
}

void GL_Upload3DMatrices(Matrix4x4* projection, Matrix4x4* modelView) {
    GL_SetProjectionMatrix(projection);
    GL_SetModelViewMatrix(modelView);
}
