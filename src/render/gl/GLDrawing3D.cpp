/*
 * Turns a scene's vertex buffer of fixed-point faces into float vertex entries with 16-bit
 * indices, and draws them with GL. Recording through s_Recorder keeps faces in model space and
 * sets the buffer's GL_VertexBuffer, held in DriverData, to changed. GL_DrawScene3D converts again
 * when the buffer changed or the draw mode differs from the last conversion. It then flushes the
 * 2D batch, builds the matrices and draws each run of faces with equal state in one call.
 * Afterwards it restores the GL state that 2D drawing expects. The fog table is shared by every
 * scene and is rebuilt only when a scene's smoothness differs from the last one built.
 */
#include "Prelude.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ColorUtils.h"
#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "render/Enums3D.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLShaderContainer.h"
#include "render/Graphics.h"
#include "render/GraphicsFunctions.h"
#include "render/PolygonRecorder.h"
#include "render/SceneLighting.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "render/View.h"

namespace {

// Each vertex is 12 floats, a 48-byte stride; an entry holds at most 65536 vertices so every index
// fits a uint16_t.
enum {
    GL_VERTEX_FLOATS = 12,  // x, y, z, u, v, r, g, b, a, nx, ny, nz
    GL_VERTEX_STRIDE = GL_VERTEX_FLOATS * sizeof(float),
    GL_ENTRY_VERTICES = 65536,  // what 16-bit indices address
};

// One face of the converted buffer: its draw state and its run of indices.
struct GL_VertexBufferFace {
    // The entry whose vertices and indices the face uses; FirstIndex is an offset into that
    // entry's index vector.
    uint32_t Entry;
    uint32_t FirstIndex;
    uint32_t IndexCount;
    bool UseMaterial;
    FaceMaterial Material;
    Texture* FaceTexture;
    uint8_t Opacity;
    uint8_t BlendMode;
    uint32_t DrawFlags;
    GLenum Primitive;
    bool CullOn;
    GLenum CullFace;
};

// Held in VertexBuffer::DriverData.
struct GL_VertexBuffer {
    // Faces in drawing order, holding only faces that produced at least one index.
    std::vector<GL_VertexBufferFace> Faces;
    // Vertex entries of up to 65536 vertices each, and the indices of every
    // face in face order, each face's into its own entry.
    std::vector<std::vector<float>> Entries;
    std::vector<std::vector<uint16_t>> Indices;
    // Starts true, so the first draw of a new buffer always converts it.
    bool Changed = true;
    // The draw mode of the last conversion: another one converts again.
    uint32_t DrawMode = 0;
};

// A null buffer gives null, as does a buffer not made by GL_CreateVertexBuffer.
GL_VertexBuffer* DriverOf(VertexBuffer* buffer) {
    return buffer ? (GL_VertexBuffer*)buffer->DriverData : nullptr;
}

// Buffers without driver data are ignored.
void MarkChanged(VertexBuffer* buffer) {
    if (GL_VertexBuffer* data = DriverOf(buffer))
        data->Changed = true;
}

// ==== recording ==============================================================

// Faces stay in model space and unclipped: GL projects and clips them when
// it draws the scene, which converts its buffer again once it has changed.
void ConfigureRecording(PolygonRenderer& p) {
    // Without a bound scene, face culling is off.
    p.FaceCullMode = p.BoundScene ? p.BoundScene->FaceCullMode : 0;
    // The colour recorded faces take is the blend colour when recording begins.
    p.CurrentColor = ColorUtils::ToRGB(Graphics::BlendColors);
    // GL projects and clips at draw time, so the recorder keeps raw model-space faces.
    p.DoProjection = p.DoClipping = p.ClipPolygons = false;
    // Marks the scene's buffer, or the vertex buffer being recorded into, so its next draw
    // converts again.
    MarkChanged(p.BoundScene ? p.BoundScene->Buffer : p.VertexBuf);
}

PolygonRecorder s_Recorder = {{}, ConfigureRecording};

// Only marks the buffer for conversion; an index past MAX_3D_SCENES does nothing.
void GL_ClearScene3D(uint32_t index) {
    if (index < MAX_3D_SCENES)
        MarkChanged(Graphics::Scene3Ds[index].Buffer);
}

VertexBuffer* GL_CreateVertexBuffer(uint32_t capacity) {
    VertexBuffer* buffer = new VertexBuffer(capacity);
    // Driver data is made with the buffer so DriverOf never returns null for buffers created here.
    buffer->DriverData = new GL_VertexBuffer();
    return buffer;
}

void GL_DeleteVertexBuffer(void* pointer) {
    VertexBuffer* buffer = (VertexBuffer*)pointer;
    // The driver data is deleted first because DriverOf reads it through the buffer.
    delete DriverOf(buffer);
    delete buffer;
}

// ==== conversion =============================================================

// Flipping y and z turns the engine's y-down, z-forward space into GL's.
void FlipMatrix(Matrix4x4* m) {
    // Element i lies in the index pair (i & 3, i >> 2); it is negated when exactly one of the pair
    // is 1 or 2, which conjugates the matrix by diag(1, -1, -1, 1). For example i = 14 (2, 3) is
    // negated and i = 6 (2, 1) is kept.
    for (int i = 0; i < 16; i++) {
        int row = i & 3, column = i >> 2;
        bool flipRow = row == 1 || row == 2, flipColumn = column == 1 || column == 2;
        if (flipRow != flipColumn)
            m->Values[i] = -m->Values[i];
    }
}

// The distance of a vertex from the camera, for sorting.
float ViewDepth(const Matrix4x4& view, const VertexAttribute& v) {
    // Elements 8 to 11 of the view matrix are applied to the 16.16 fixed-point position, scaled by
    // 1/65536, plus the fourth element.
    const float* m = view.Values + 8;
    return (float)(m[0] * v.Position.X + m[1] * v.Position.Y + m[2] * v.Position.Z) / 65536.0f + m[3];
}

// Face indices in drawing order: far to near when the faces need sorting.
std::vector<uint32_t> FaceOrder(Scene3D* scene, VertexBuffer* buffer, bool sort) {
    std::vector<uint32_t> order(buffer->FaceCount);
    for (uint32_t i = 0; i < buffer->FaceCount; i++)
        order[i] = i;
    if (!sort)
        return order;
    std::vector<float> depth(buffer->FaceCount);
    for (uint32_t i = 0; i < buffer->FaceCount; i++) {
        const FaceInfo& face = buffer->Faces[i];
        float sum = 0.0f;
        for (uint32_t v = 0; v < face.NumVertices; v++)
            sum += ViewDepth(scene->ViewMatrix, buffer->Vertices[face.VertexIndex + v]);
        // A face with no vertices sorts at depth 0.
        depth[i] = face.NumVertices ? sum / (float)face.NumVertices : 0.0f;
    }
    // Sorts by descending depth; stable, so faces of equal depth keep their buffer order.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
    return order;
}

bool IsTranslucent(const FaceInfo& face) {
    // Opacity 255 is opaque. Opacity 0 is translucent only with a blend mode other than normal,
    // because Convert drops normal faces of opacity 0.
    return face.Blend.Opacity != 255 && (face.Blend.Opacity > 0 || face.Blend.Mode != BlendMode_NORMAL);
}

bool WantsSorting(VertexBuffer* buffer, uint32_t drawMode) {
    // Fewer than two faces have no order to fix.
    if (buffer->FaceCount < 2)
        return false;
    // Without depth testing, painter's order is always needed. With it, only translucent faces
    // under texture blending need sorting.
    if (!(drawMode & DrawMode_DEPTH_TEST))
        return true;
    if (!Graphics::TextureBlend)
        return false;
    for (uint32_t i = 0; i < buffer->FaceCount; i++) {
        if (IsTranslucent(buffer->Faces[i]))
            return true;
    }
    return false;
}

uint32_t LitColor(Scene3D* scene, const FaceInfo& face, const VertexAttribute* vertices, uint32_t i,
                  uint32_t flags) {
    // Flat lighting lights the first vertex's colour with the whole face's light, so every vertex
    // gets the same colour. Smooth lighting lights each vertex on its own. Otherwise every vertex
    // takes the first vertex's unlit colour.
    switch (flags & DrawMode_LightingMask) {
    case DrawMode_FLAT_LIGHTING:
        return SceneLighting::CalcVertexColor(scene, vertices[0].Color,
                                              SceneLighting::FaceLight(vertices, (int)face.NumVertices));
    case DrawMode_SMOOTH_LIGHTING:
        return SceneLighting::CalcVertexColor(scene, vertices[i].Color, SceneLighting::VertexLight(vertices[i]));
    default:
        return vertices[0].Color;
    }
}

void WriteVertex(float* out, const VertexAttribute& v, uint32_t color, float alpha) {
    const float scale = 1.0f / 65536.0f;
    // 16.16 fixed point to float: for example a position X of 131072 becomes 2.0.
    out[0] = (float)v.Position.X * scale;
    // y and z are negated into GL's axes, as FlipMatrix does for the view matrix.
    out[1] = -(float)v.Position.Y * scale;
    out[2] = -(float)v.Position.Z * scale;
    out[3] = (float)v.UV.X * scale;
    out[4] = (float)v.UV.Y * scale;
    // Fills r, g and b at offsets 5 to 7; alpha at 8 is the face opacity.
    ColorUtils::SeparateRGB(color, out + 5);
    out[8] = alpha;
    out[9] = (float)v.Normal.X * scale;
    out[10] = (float)v.Normal.Y * scale;
    out[11] = (float)v.Normal.Z * scale;
}

GLenum PrimitiveOf(uint32_t flags) {
    // Any primitive other than polygons or lines is drawn as points.
    switch (flags & DrawMode_PrimitiveMask) {
    case DrawMode_POLYGONS:
        return GL_TRIANGLES;
    case DrawMode_LINES:
        return GL_LINES;
    default:
        return GL_POINTS;
    }
}

// Polygons become a fan of triangles, outlines their closed loop of
// segments, points one index per vertex.
void EmitIndices(std::vector<uint16_t>& out, GLenum primitive, uint32_t base, uint32_t n) {
    // A fan of n - 2 triangles; under three vertices none. For example n = 4 at base 10 gives (10,
    // 11, 12) and (10, 12, 13).
    if (primitive == GL_TRIANGLES) {
        for (uint32_t k = 1; k + 1 < n; k++) {
            out.push_back((uint16_t)base);
            out.push_back((uint16_t)(base + k));
            out.push_back((uint16_t)(base + k + 1));
        }
    }
    else if (primitive == GL_LINES) {
        // A closed loop of n segments: n = 3 gives 0-1, 1-2, 2-0. n = 2 gives 0-1 and 1-0, and n =
        // 1 gives none.
        for (uint32_t k = 0; n >= 2 && k < n; k++) {
            out.push_back((uint16_t)(base + k));
            out.push_back((uint16_t)(base + (k + 1) % n));
        }
    }
    else {
        for (uint32_t k = 0; k < n; k++)
            out.push_back((uint16_t)(base + k));
    }
}

// Appends each face's vertices to the last entry; EntryVertices counts the vertices already in
// that entry and is the base of the face's indices.
struct Converter {
    Scene3D* Scene = nullptr;
    VertexBuffer* Buffer = nullptr;
    GL_VertexBuffer* Data = nullptr;
    uint32_t DrawMode = 0;
    uint32_t EntryVertices = 0;

    void Begin() {
        Data->Faces.clear();
        // Keeps exactly one entry and one index vector, both emptied.
        Data->Entries.resize(1);
        Data->Indices.resize(1);
        Data->Entries[0].clear();
        Data->Indices[0].clear();
    }

    // Moves to a new entry when this face would pass the 16-bit range.
    void MakeRoom(uint32_t n) {
        // For example, with 65534 vertices in the entry a face of 4 would reach 65538, so it
        // starts a new entry at base 0.
        if (EntryVertices + n <= GL_ENTRY_VERTICES)
            return;
        Data->Entries.emplace_back();
        Data->Indices.emplace_back();
        EntryVertices = 0;
    }

    void Convert(const FaceInfo& face) {
        uint32_t n = face.NumVertices;
        // Skips empty faces, faces too large for one entry, and faces reaching past the vertex
        // count. The sum is widened so it cannot wrap.
        if (n == 0 || n > GL_ENTRY_VERTICES || (uint64_t)face.VertexIndex + n > Buffer->VertexCount)
            return;
        uint8_t opacity = 255;
        // Without texture blending every face is opaque. With it, a normal face of opacity 0 is
        // dropped.
        if (Graphics::TextureBlend) {
            if (face.Blend.Opacity == 0 && face.Blend.Mode == BlendMode_NORMAL)
                return;
            opacity = face.Blend.Opacity;
        }
        MakeRoom(n);
        // The face's own draw mode adds to the scene's.
        uint32_t flags = DrawMode | face.DrawMode;
        const VertexAttribute* vertices = Buffer->Vertices + face.VertexIndex;
        std::vector<float>& entry = Data->Entries.back();
        for (uint32_t i = 0; i < n; i++) {
            // Grows the entry one vertex at a time and writes into the new last 12 floats.
            entry.resize(entry.size() + GL_VERTEX_FLOATS);
            WriteVertex(&entry[entry.size() - GL_VERTEX_FLOATS], vertices[i],
                        LitColor(Scene, face, vertices, i, flags), opacity / 255.0f);
        }
        GL_VertexBufferFace record = {};
        record.Entry = (uint32_t)Data->Entries.size() - 1;
        std::vector<uint16_t>& indices = Data->Indices.back();
        record.FirstIndex = (uint32_t)indices.size();
        record.Primitive = PrimitiveOf(flags);
        // Indices are relative to the entry, starting at the vertices this face just appended.
        EmitIndices(indices, record.Primitive, EntryVertices, n);
        record.IndexCount = (uint32_t)indices.size() - record.FirstIndex;
        EntryVertices += n;
        record.UseMaterial = face.UseMaterial;
        record.Material = face.MaterialInfo;
        record.FaceTexture = face.Texture;
        record.Opacity = opacity;
        record.BlendMode = face.Blend.Mode;
        // Keeps only the flags that StateOf reads.
        record.DrawFlags = flags & (DrawMode_PrimitiveMask | DrawMode_TEXTURED | DrawMode_FOG);
        record.CullOn = face.CullMode != FaceCull_None;
        record.CullFace = face.CullMode == FaceCull_Front ? GL_FRONT : GL_BACK;
        // A face with no indices, such as a two-vertex polygon, keeps its vertices in the entry
        // but gets no record.
        if (record.IndexCount)
            Data->Faces.push_back(record);
    }
};

void UpdateVertexBuffer(Scene3D* scene, VertexBuffer* buffer, GL_VertexBuffer* data, uint32_t drawMode) {
    uint32_t start = 0;
    // Rewrites every face's VertexIndex as the running sum of vertex counts, so faces of 3 and 4
    // vertices start at 0 and 3. The vertices are taken as laid out consecutively in face order.
    for (uint32_t i = 0; i < buffer->FaceCount; i++) {
        buffer->Faces[i].VertexIndex = start;
        start += buffer->Faces[i].NumVertices;
    }
    Converter converter;
    converter.Scene = scene;
    converter.Buffer = buffer;
    converter.Data = data;
    converter.DrawMode = drawMode;
    converter.Begin();
    // The order is computed from the view matrix at conversion time and kept until the next
    // conversion.
    for (uint32_t i : FaceOrder(scene, buffer, WantsSorting(buffer, drawMode)))
        converter.Convert(buffer->Faces[i]);
}

// ==== drawing ================================================================

float s_FogSmoothness = -1.0f;
// 256 fog factors, shared by all scenes. s_FogSmoothness starts at -1, so the first UploadFog
// builds the table.
float s_FogTable[256];

void BuildFogTable(float smoothness) {
    // Smoothness 1 or more gives s = 0, a plain linear ramp i / 255. Otherwise the table steps:
    // with smoothness 0.5, s = 0.5 and x grows by 1/127, so entries are 0 until about i = 127, 0.5
    // until about 254, then 1.
    float s = Math::Clamp(1.0f - smoothness, 0.0f, 1.0f);
    if (s == 0.0f) {
        for (int i = 0; i < 256; i++)
            s_FogTable[i] = i / 255.0f;
        return;
    }
    float step = (1.0f / 254.0f) / s, x = 0.0f;
    for (int i = 0; i < 256; i++, x += step)
        s_FogTable[i] = Math::Clamp((float)(int)(floorf(x) * 256.0f * s) / 256.0f, 0.0f, 1.0f);
}

// 8.8 fixed point: 256 becomes 1.0 and 128 becomes 0.5. Without a material every channel is 1.
void ToFloats(float* out, const int32_t* fixed88, bool use) {
    for (int i = 0; i < 4; i++)
        out[i] = use ? fixed88[i] / 256.0f : 1.0f;
}

GL_State StateOf(const GL_VertexBufferFace& face, Scene3D* scene, GLenum frontFace) {
    GL_State state = {};
    state.Entry = face.Entry;
    state.CullOn = face.CullOn;
    state.CullFace = face.CullFace;
    // The front face only matters with culling, so unculled faces all take GL_CCW and can still
    // compare equal.
    state.FrontFace = face.CullOn ? frontFace : GL_CCW;
    // Texturing needs a material, the textured flag and a texture on the face.
    bool textured = face.UseMaterial && (face.DrawFlags & DrawMode_TEXTURED) && face.FaceTexture;
    state.StateTexture = textured ? face.FaceTexture : nullptr;
    state.UsePalette = textured && Graphics::UsePalettes && face.FaceTexture->Paletted;
    if (face.DrawFlags & DrawMode_FOG) {
        GLShaderContainer* fog =
            scene->FogEquation == FogEquation_Exp ? GLRenderer::ShaderFogExp : GLRenderer::ShaderFogLinear;
        state.Program = fog->Get(textured, state.UsePalette);
    }
    else {
        state.Program = GLRenderer::ShaderShape3D->Get(textured, state.UsePalette);
    }
    // Only opaque faces write depth, so translucent ones don't hide what is drawn behind them.
    state.DepthWrite = face.Opacity == 255;
    state.BlendMode = face.BlendMode;
    state.Primitive = face.Primitive;
    ToFloats(state.Diffuse, face.Material.Diffuse, face.UseMaterial);
    ToFloats(state.Specular, face.Material.Specular, face.UseMaterial);
    ToFloats(state.Ambient, face.Material.Ambient, face.UseMaterial);
    return state;
}

// Sets only the uniforms the program has. The density is passed squared, and the fog colour's
// alpha is always 1.
void UploadFog(GLShader* shader, Scene3D* scene) {
    float color[4] = {scene->FogColor[0], scene->FogColor[1], scene->FogColor[2], 1.0f};
    if (shader->LocFogColor >= 0)
        glUniform4fv(shader->LocFogColor, 1, color);
    if (shader->LocFogLinearStart >= 0)
        glUniform1f(shader->LocFogLinearStart, scene->FogStart);
    if (shader->LocFogLinearEnd >= 0)
        glUniform1f(shader->LocFogLinearEnd, scene->FogEnd);
    if (shader->LocFogDensity >= 0)
        glUniform1f(shader->LocFogDensity, scene->FogDensity * scene->FogDensity);
    if (s_FogSmoothness != scene->FogSmoothness) {
        s_FogSmoothness = scene->FogSmoothness;
        BuildFogTable(s_FogSmoothness);
    }
    if (shader->LocFogTable >= 0)
        glUniform1fv(shader->LocFogTable, 256, s_FogTable);
}

// Current and Applied cache the last applied state so Draw can skip Apply for runs in the same
// state.
struct SceneDraw {
    Scene3D* Scene = nullptr;
    GL_VertexBuffer* Data = nullptr;
    Matrix4x4 Projection;
    Matrix4x4 ModelView;
    bool Applied = false;
    GL_State Current = {};

    void SetAttributes(GLShader* shader, const GL_State& state) {
        // Attribute pointers into client memory: GL_DrawScene3D unbinds the array buffer first.
        // UVs sit at float 3 and colours at float 5; the normals at float 9 are not bound here.
        const float* base = Data->Entries[state.Entry].data();
        glVertexAttribPointer(GL_SHADER_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, GL_VERTEX_STRIDE, base);
        if (shader->LocTexCoord >= 0)
            glVertexAttribPointer(GL_SHADER_ATTRIB_UV, 2, GL_FLOAT, GL_FALSE, GL_VERTEX_STRIDE, base + 3);
        glVertexAttribPointer(GL_SHADER_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, GL_VERTEX_STRIDE, base + 5);
    }

    void Apply(const GL_State& state) {
        GLShader* shader = state.Program;
        // The program must be in use before its matrices and uniforms are set.
        GL_UseShader(shader);
        GL_Upload3DMatrices(&Projection, &ModelView);
        SetAttributes(shader, state);
        if (state.UsePalette)
            GL_Prepare3DPalette();
        GL_Bind3DTexture(state.StateTexture);
        if (shader->LocDiffuseColor >= 0)
            glUniform4fv(shader->LocDiffuseColor, 1, state.Diffuse);
        if (shader->LocSpecularColor >= 0)
            glUniform4fv(shader->LocSpecularColor, 1, state.Specular);
        if (shader->LocAmbientColor >= 0)
            glUniform4fv(shader->LocAmbientColor, 1, state.Ambient);
        if (state.CullOn) {
            glEnable(GL_CULL_FACE);
            glCullFace(state.CullFace);
            // Records the cull face that was set for code outside this file.
            GL_ActiveCullMode = state.CullFace;
        }
        else {
            glDisable(GL_CULL_FACE);
        }
        glFrontFace(state.FrontFace);
        glDepthMask(state.DepthWrite ? GL_TRUE : GL_FALSE);
        GL_SetBlendFuncByMode(state.BlendMode);
        // Fog uniforms go only to programs with a fog table.
        if (shader->LocFogTable >= 0)
            UploadFog(shader, Scene);
        Current = state;
        Applied = true;
    }

    void Draw(const GL_State& state, uint32_t entry, uint32_t first, uint32_t count) {
        // Re-applies only when nothing has been applied yet or the state differs.
        if (!Applied || !GL_SameState(state, Current))
            Apply(state);
        glDrawElements(state.Primitive, (GLsizei)count, GL_UNSIGNED_SHORT, Data->Indices[entry].data() + first);
    }

    // Runs of faces with equal state in one entry draw as one call: their
    // indices are consecutive.
    void DrawAll(GLenum frontFace) {
        // Faces with equal state share an entry, because Entry is part of the state. Within an
        // entry their indices were appended in face order, so one offset and a summed count cover
        // the whole run.
        std::vector<GL_VertexBufferFace>& faces = Data->Faces;
        size_t i = 0;
        while (i < faces.size()) {
            GL_State state = StateOf(faces[i], Scene, frontFace);
            size_t end = i + 1;
            uint32_t count = faces[i].IndexCount;
            while (end < faces.size()) {
                GL_State next = StateOf(faces[end], Scene, frontFace);
                if (!GL_SameState(next, state))
                    break;
                count += faces[end++].IndexCount;
            }
            Draw(state, faces[i].Entry, faces[i].FirstIndex, count);
            i = end;
        }
    }
};

// One unit per view pixel, y downwards, depth 0..far mapped to GL's range:
// what the software path draws for ORTHOGRAPHIC.
void MakeOrthographic(Matrix4x4* m, const View* view, float farPlane) {
    for (float& value : m->Values)
        value = 0.0f;
    // One unit per view pixel: a width of 640 gives 2/640 = 0.003125.
    m->Values[0] = 2.0f / view->Width;
    m->Values[5] = 2.0f / view->Height;
    // A far plane of 0 or less gives a fixed depth scale of -1.
    m->Values[10] = farPlane > 0.0f ? -2.0f / farPlane : -1.0f;
    m->Values[14] = -1.0f;
    m->Values[15] = 1.0f;
}

// The scene's projection, moved by the view origin in pixels, and its view
// matrix in GL's axes.
void SceneMatrices(SceneDraw& draw, View* view, bool orthographic) {
    Matrix4x4 translate;
    Matrix4x4::Identity(&translate);
    // The model-view translation less the view origin, in normalized device units. For example, a
    // translation of 100, an origin of 0 and a width of 800 give 0.25. y is negated because GL's y
    // points up.
    float tx = 2.0f * (Graphics::ModelViewMatrix->Values[12] - view->X) / view->Width;
    float ty = -2.0f * (Graphics::ModelViewMatrix->Values[13] - view->Y) / view->Height;
    Matrix4x4::Translate(&translate, &translate, tx, ty, 0.0f);
    if (view->UseDrawTarget)
        Matrix4x4::Scale(&translate, &translate, 1.0f, -1.0f, 1.0f);
    Matrix4x4 projection = draw.Scene->ProjectionMatrix;
    if (orthographic)
        MakeOrthographic(&projection, view, draw.Scene->FarClippingPlane);
    // The view translation is applied after the scene's projection.
    Matrix4x4::Multiply(&draw.Projection, &translate, &projection);
    // Scripts' matrices keep a row in consecutive elements, GL a column.
    Matrix4x4::Copy(&draw.ModelView, &draw.Scene->ViewMatrix);
    FlipMatrix(&draw.ModelView);
    Matrix4x4::Transpose(&draw.ModelView);
}

void RestoreState() {
    // Puts back what 2D drawing expects: no culling, depth writes on, CCW, point size 1 and normal
    // blending.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glPointSize(1.0f);
    GL_SetBlendFuncByMode(BlendMode_NORMAL);
    if (Graphics::SmoothFill)
        glDisable(GL_POLYGON_SMOOTH);
    // The depth test follows the graphics setting again, but only when the renderer uses depth
    // testing at all.
    if (GLRenderer::UseDepthTesting) {
        if (Graphics::UseDepthTesting)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
}

void GL_DrawScene3D(uint32_t index, uint32_t drawMode) {
    // Needs a valid, initialized scene and a current view.
    if (index >= MAX_3D_SCENES || !Graphics::Scene3Ds[index].Initialized || !Graphics::CurrentView)
        return;
    Scene3D* scene = &Graphics::Scene3Ds[index];
    GL_VertexBuffer* data = DriverOf(scene->Buffer);
    if (!data)
        return;
    // Converts again after recording changed the buffer or when the draw mode differs from the
    // last conversion.
    if (data->Changed || data->DrawMode != drawMode) {
        UpdateVertexBuffer(scene, scene->Buffer, data, drawMode);
        data->Changed = false;
        data->DrawMode = drawMode;
    }
    if (data->Faces.empty())
        return;
    // Pending 2D draws must reach GL before the scene, and the scene's state must not mix with the
    // batch's.
    GL_FlushBatch();
    // Unbinding the array buffer makes the attribute pointers read client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (Graphics::SmoothFill)
        glEnable(GL_POLYGON_SMOOTH);
    glPointSize(scene->PointSize > 0.0f ? scene->PointSize : 1.0f);
    SceneDraw draw;
    draw.Scene = scene;
    draw.Data = data;
    SceneMatrices(draw, Graphics::CurrentView, (drawMode & DrawMode_ORTHOGRAPHIC) != 0);
    bool depth = GLRenderer::UseDepthTesting && (drawMode & DrawMode_DEPTH_TEST);
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        // Each depth-tested scene starts with a cleared depth buffer.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    else if (GLRenderer::UseDepthTesting) {
        glDisable(GL_DEPTH_TEST);
    }
    // The y flip for draw targets reverses winding, so the front face swaps with it.
    draw.DrawAll(Graphics::CurrentView->UseDrawTarget ? GL_CCW : GL_CW);
    RestoreState();
}

}  // namespace

// Field by field: padding between the fields holds whatever a copy left
// there, and a material channel of -0 is one of 0.
bool GL_SameState(const GL_State& a, const GL_State& b) {
    // Equal states let DrawAll merge faces and let Draw skip Apply. Since Entry is compared, a
    // merged run never crosses entries.
    for (int i = 0; i < 4; i++) {
        if (a.Diffuse[i] != b.Diffuse[i] || a.Specular[i] != b.Specular[i] || a.Ambient[i] != b.Ambient[i])
            return false;
    }
    return a.Entry == b.Entry && a.CullOn == b.CullOn && a.CullFace == b.CullFace && a.FrontFace == b.FrontFace &&
           a.Program == b.Program && a.StateTexture == b.StateTexture && a.UsePalette == b.UsePalette &&
           a.DepthWrite == b.DepthWrite && a.BlendMode == b.BlendMode && a.Primitive == b.Primitive;
}

void GL_Set3DFunctions(GraphicsFunctions& gfx) {
    // Installs the recorder's slots and this file's four scene and buffer entry points into the
    // renderer's function table.
    PolygonRecorder::FillSlots<s_Recorder>(gfx);
    gfx.ClearScene3D = GL_ClearScene3D;
    gfx.DrawScene3D = GL_DrawScene3D;
    gfx.CreateVertexBuffer = GL_CreateVertexBuffer;
    gfx.DeleteVertexBuffer = GL_DeleteVertexBuffer;
}
