// The OpenGL renderer's stream of 2D vertices. Every 2D draw (shape,
// texture, sprite frame, glyph) writes its corners here, already through
// the model-view matrix and each with its own colour, and its triangles or
// lines as indices into them. Draws that share a program, a texture, a
// primitive kind, the fill smoothing and the projection reach GL as one
// indexed draw; anything else that touches GL flushes the batch first
// (GL_FlushBatch), so GL sees the draws in the order they were made.
// Flat shapes between textured quads join them: the plain textured
// program draws their corners in their colour alone, so that a health bar
// over each sprite costs no draw and no program switch of its own.
//
// The vertices and indices wait in memory of our own and reach GL through
// one buffer upload per flush: drawing from client memory made the driver
// copy and allocate for every draw.
#include "Prelude.h"

#include <cstddef>
#include <cstring>

#include "core/math/Matrix4x4.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/gl/GLShader.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "render/View.h"

namespace {

enum {
    // Indices are 16-bit.
    BATCH_VERTICES = 32768,
    // A filled circle takes three indices a vertex, the most of any draw.
    BATCH_INDICES = BATCH_VERTICES * 3,
};

struct Batch {
    GL_BatchState State = {};
    bool HasProjection = false;
    Matrix4x4 Projection = {};
    int VertexCount = 0;
    int IndexCount = 0;
    GLuint VertexBuffer = 0;
    GLuint IndexBuffer = 0;
    GL_BatchVertex Vertices[BATCH_VERTICES];
    uint16_t Indices[BATCH_INDICES];
};

Batch s_Batch;
Matrix4x4 s_Identity;

bool SameState(const GL_BatchState& a, const GL_BatchState& b) {
    return a.Shader == b.Shader && a.Source == b.Source && a.Mode == b.Mode && a.Smooth == b.Smooth &&
           memcmp(a.Color, b.Color, sizeof a.Color) == 0;
}

// Whether the program draws flat corners among the state's textured quads.
bool DrawsFlat(const GL_BatchState& state) {
    return state.Source && state.Shader->LocFlat >= 0;
}

// Whether a draw in the given state can join the batch's draws: in the
// same state, or a flat shape beside textured quads whose program draws
// flat corners, in the same primitive kind, smoothing and colour. A batch
// of flat shapes only takes the program and texture of the first such
// quad that joins it.
bool Joins(const GL_BatchState& state) {
    GL_BatchState& batch = s_Batch.State;
    if (SameState(batch, state))
        return true;
    if (batch.Mode != state.Mode || batch.Smooth != state.Smooth ||
        memcmp(batch.Color, state.Color, sizeof batch.Color) != 0)
        return false;
    if (!state.Source)
        return DrawsFlat(batch);
    if (batch.Source || !DrawsFlat(state))
        return false;
    batch.Shader = state.Shader;
    batch.Source = state.Source;
    return true;
}

bool SameProjection(const Matrix4x4* projection) {
    if (!projection)
        return !s_Batch.HasProjection;
    return s_Batch.HasProjection && memcmp(s_Batch.Projection.Values, projection->Values, sizeof(float) * 16) == 0;
}

Matrix4x4* CurrentProjection() {
    View* view = GL_ProjectionView();
    return view ? view->ProjectionMatrix : nullptr;
}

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

// ==== texture binding ========================================================

void ActivateUnit(GLenum unit) {
    if (GL_ActiveTexture == unit)
        return;
    glActiveTexture(unit);
    GL_ActiveTexture = unit;
}

void SetTextureWrap(GL_TextureData* data, GLint wrapS, GLint wrapT, GLenum bindingQuery) {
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

void BindTexture(Texture* texture, GLint wrapS, GLint wrapT) {
    if (texture == GL_LastTexture)
        return;
    GL_TextureData* data = texture ? (GL_TextureData*)texture->DriverData : nullptr;
    if (data) {
        ActivateUnit(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, data->TextureID);
        if (!data->WrapApplied && wrapS && wrapS != GL_REPEAT)
            SetTextureWrap(data, wrapS, wrapT, GL_TEXTURE_BINDING_2D);
        data->WrapApplied = true;
    }
    else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    GL_LastTexture = texture;
}

void PreparePaletteShader() {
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

// Makes the texture's program current and binds what it samples.
void SetTexture(Texture* texture, GLShader* shader) {
    GL_UseShader(shader);
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    if (data->YUV)
        BindYUVPlanes(shader, data);
    else if (shader->LocPalette >= 0)
        PreparePaletteShader();
    BindTexture(texture, 0, 0);
}

// Flat shapes sample nothing: no texture stays bound for them.
void SetFlat(GLShader* shader) {
    GL_UseShader(shader);
    if (GL_LastTexture) {
        glBindTexture(GL_TEXTURE_2D, 0);
        GL_LastTexture = nullptr;
    }
}

// ==== the batch ==============================================================

// The program, texture and uniforms of the batch's draws.
void ApplyState() {
    GLShader* shader = s_Batch.State.Shader;
    if (s_Batch.State.Source)
        SetTexture(s_Batch.State.Source, shader);
    else
        SetFlat(shader);
    if (shader->LocColor >= 0)
        UploadColor(shader, s_Batch.State.Color);
    // The corners went through the model-view matrix when they were added.
    GL_Upload3DMatrices(s_Batch.HasProjection ? &s_Batch.Projection : nullptr, &s_Identity);
}

void SetAttributes(const GLShader* shader) {
    const GLsizei stride = sizeof(GL_BatchVertex);
    const char* base = nullptr;
    if (shader->LocPosition >= 0)
        glVertexAttribPointer((GLuint)shader->LocPosition, 3, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(GL_BatchVertex, X));
    if (shader->LocTexCoord >= 0)
        glVertexAttribPointer((GLuint)shader->LocTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(GL_BatchVertex, U));
    if (shader->LocVaryingColor >= 0)
        glVertexAttribPointer((GLuint)shader->LocVaryingColor, 4, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(GL_BatchVertex, Color));
    if (shader->LocFlat >= 0)
        glVertexAttribPointer((GLuint)shader->LocFlat, 1, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(GL_BatchVertex, Flat));
}

}  // namespace

void GL_MakeBatchBuffers() {
    s_Batch.VertexCount = s_Batch.IndexCount = 0;
    Matrix4x4::Identity(&s_Identity);
    glGenBuffers(1, &s_Batch.VertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s_Batch.VertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof s_Batch.Vertices, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &s_Batch.IndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_Batch.IndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof s_Batch.Indices, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GL_DeleteBatchBuffers() {
    s_Batch.VertexCount = s_Batch.IndexCount = 0;
    for (GLuint* buffer : {&s_Batch.VertexBuffer, &s_Batch.IndexBuffer}) {
        if (*buffer)
            glDeleteBuffers(1, buffer);
        *buffer = 0;
    }
}

void GL_ForgetBatchBuffers() {
    s_Batch.State = {};
    s_Batch.HasProjection = false;
    s_Batch.VertexCount = s_Batch.IndexCount = 0;
    s_Batch.VertexBuffer = s_Batch.IndexBuffer = 0;
}

GL_BatchVertex* GL_BatchReserve(const GL_BatchState& state, int vertexCount, int indexCount, uint16_t** indices,
                                uint16_t* first) {
    Matrix4x4* projection = CurrentProjection();
    bool fits =
        s_Batch.VertexCount + vertexCount <= BATCH_VERTICES && s_Batch.IndexCount + indexCount <= BATCH_INDICES;
    // An empty batch takes the draw's own state: flat shapes alone keep the
    // program that samples nothing.
    if (!s_Batch.IndexCount || !fits || !SameProjection(projection) || !Joins(state)) {
        GL_FlushBatch();
        s_Batch.State = state;
        s_Batch.HasProjection = projection != nullptr;
        if (projection)
            Matrix4x4::Copy(&s_Batch.Projection, projection);
    }
    *indices = s_Batch.Indices + s_Batch.IndexCount;
    *first = (uint16_t)s_Batch.VertexCount;
    GL_BatchVertex* vertices = s_Batch.Vertices + s_Batch.VertexCount;
    s_Batch.VertexCount += vertexCount;
    s_Batch.IndexCount += indexCount;
    return vertices;
}

void GL_FlushBatch() {
    int indexCount = s_Batch.IndexCount;
    if (!indexCount)
        return;
    int vertexCount = s_Batch.VertexCount;
    s_Batch.VertexCount = s_Batch.IndexCount = 0;
    ApplyState();
    GLShader* shader = s_Batch.State.Shader;
    if (shader->LocPosition < 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, s_Batch.VertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(vertexCount * sizeof(GL_BatchVertex)), s_Batch.Vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_Batch.IndexBuffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)(indexCount * sizeof(uint16_t)), s_Batch.Indices);
    SetAttributes(shader);
    if (s_Batch.State.Smooth)
        glEnable(GL_POLYGON_SMOOTH);
    glDrawElements(s_Batch.State.Mode, indexCount, GL_UNSIGNED_SHORT, nullptr);
    if (s_Batch.State.Smooth)
        glDisable(GL_POLYGON_SMOOTH);
    // The 3D path draws from client memory.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ==== what the 3D path shares =================================================

void GL_Bind3DTexture(Texture* texture) {
    BindTexture(texture, GL_REPEAT, GL_REPEAT);
}

void GL_Prepare3DPalette() {
    PreparePaletteShader();
}

void GL_Upload3DMatrices(Matrix4x4* projection, Matrix4x4* modelView) {
    GLShader* shader = GLRenderer::CurrentShader;
    if (!shader)
        return;
    if (projection)
        UploadMatrix(shader->LocProjectionMatrix, &shader->CachedProjectionMatrix, projection);
    if (modelView)
        UploadMatrix(shader->LocModelViewMatrix, &shader->CachedModelViewMatrix, modelView);
}
