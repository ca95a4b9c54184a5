/*
 * Implements the Draw3D script natives. Each native reads its arguments in a fixed order, converts
 * positions and texture coordinates to fixed point with ToFixed, and builds VertexAttribute arrays
 * or a sprite quad. It then submits them with Graphics::DrawPolygon3D or the layer, vertex buffer
 * and model draw calls. Most draws take two optional trailing arrays, the model and normal
 * matrices. Matrices::Read reads these through LOCAL::GetMatrixArgument, which copies 16 elements
 * under a ScriptLock; an absent or null matrix leaves its pointer null. Argument errors and
 * missing images, sprites or tiles return without drawing, and every native defined here answers
 * null.
 */
#include "Prelude.h"

#include "stdlib/Draw3DNatives.h"

#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "media/Image.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/PolygonRenderer.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "scene/Scene.h"
#include "scene/SceneLayer.h"
#include "script/ScriptLock.h"

namespace {

// The vertex colour used when none is given.
const uint32_t White = 0xFFFFFF;

// The 32-bit float product, truncated; NaN and products past the int64
// range give its smallest value, as the natives' other conversions do.
int64_t ToFixed(float value) {
    // Scaling by 65536 turns 1.0 into 65536 and 0.5 into 32768; the product is computed in float
    // precision.
    return Math::ToInt64(value * 65536.0f);
}

bool IsPresent(int argCount, VMValue* args, int index) {
    // An argument counts as given only if it lies within argCount and is not null, so a script can
    // pass null to skip an optional slot.
    return index < argCount && !IsNull(args[index]);
}

// x, y and z of count vertices from args[first...]; normals and texture
// coordinates cleared.
void ReadPositions(VMValue* args, int first, int count, VertexAttribute* vertices, uint32_t threadID) {
    // Each vertex takes three consecutive arguments at first + 3i; with first = 0, the third
    // vertex reads args 6, 7 and 8.
    for (int i = 0; i < count; i++) {
        VertexAttribute& v = vertices[i];
        // Zeroes the whole attribute, because callers pass uninitialised local arrays.
        v = VertexAttribute{};
        v.Position.X = ToFixed(LOCAL::GetDecimal(args, first + i * 3, threadID));
        v.Position.Y = ToFixed(LOCAL::GetDecimal(args, first + i * 3 + 1, threadID));
        v.Position.Z = ToFixed(LOCAL::GetDecimal(args, first + i * 3 + 2, threadID));
    }
}

void ReadColors(int argCount, VMValue* args, int first, int count, VertexAttribute* vertices, uint32_t threadID) {
    for (int i = 0; i < count; i++) {
        // One colour argument per vertex. A missing or null colour gives White, so passing only
        // the first colour leaves the others white.
        bool given = IsPresent(argCount, args, first + i);
        // The integer's bits are kept as unsigned.
        vertices[i].Color = given ? (uint32_t)LOCAL::GetInteger(args, first + i, threadID) : White;
    }
}

// The default texture coordinates of a triangle or quad, replaced by each
// u or v given.
void ReadUVs(int argCount, VMValue* args, int first, int count, VertexAttribute* vertices, uint32_t threadID) {
    // The corner defaults in fixed point are (0,0), (1,0), (1,1) and (0,1) around the quad; a
    // triangle uses the first three.
    static const int64_t corners[4][2] = {{0, 0}, {65536, 0}, {65536, 65536}, {0, 65536}};
    for (int i = 0; i < count; i++) {
        vertices[i].UV = {corners[i][0], corners[i][1]};
        // u and v are independent: giving only vertex 1's u keeps its default v of 0.
        if (IsPresent(argCount, args, first + i * 2))
            vertices[i].UV.X = ToFixed(LOCAL::GetDecimal(args, first + i * 2, threadID));
        if (IsPresent(argCount, args, first + i * 2 + 1))
            vertices[i].UV.Y = ToFixed(LOCAL::GetDecimal(args, first + i * 2 + 1, threadID));
    }
}

// The model and normal matrices at index and index + 1.
struct Matrices {
    // The storage the pointers below point into when a matrix is given; otherwise the pointers
    // stay null and are passed to the draw calls as null.
    Matrix4x4 ModelStorage, NormalStorage;
    Matrix4x4* Model = nullptr;
    Matrix4x4* Normal = nullptr;

    bool Read(int argCount, VMValue* args, int index, uint32_t threadID) {
        // The normal matrix is read only if the model matrix succeeded; a failure in either aborts
        // the draw.
        return LOCAL::GetMatrixArgument(argCount, args, index, threadID, &ModelStorage, &Model) &&
               LOCAL::GetMatrixArgument(argCount, args, index + 1, threadID, &NormalStorage, &Normal);
    }
};

// As the Matrix natives read them: integers converted, anything else 0.0.
float ReadElement(VMValue value) {
    // A non-numeric element reads as 0.0 rather than failing the whole matrix.
    if (IsDecimalLike(value))
        return AsDecimalLike(value);
    if (IsIntegerLike(value))
        return (float)AsIntegerLike(value);
    return 0.0f;
}

// ==== polygons =====================================================================================

struct PolygonForm {
    // The number of vertices, 3 or 4.
    int Vertices;
    // When set, args[0] is an image and u,v pairs follow the colours.
    bool Textured;
    // The required argument count: 3 per vertex, plus 1 for the image when textured.
    int Minimum;
};

constexpr PolygonForm Triangle{3, false, 9};
constexpr PolygonForm Quad{4, false, 12};
constexpr PolygonForm TriangleTextured{3, true, 10};
// For example, the textured quad needs 1 + 4 * 3 = 13; colours, UVs and matrices are optional.
constexpr PolygonForm QuadTextured{4, true, 13};

VMValue DrawPolygon(int argCount, VMValue* args, uint32_t threadID, const PolygonForm* polygon) {
    const PolygonForm& form = *polygon;
    if (!LOCAL::CheckAtLeastArgCount(argCount, form.Minimum, threadID))
        return NullVal();
    // at walks the argument list: the image if textured, then positions, colours, UVs if textured,
    // and finally the two matrices.
    int n = form.Vertices, at = form.Textured ? 1 : 0;
    VertexAttribute vertices[4];
    ReadPositions(args, at, n, vertices, threadID);
    // For a textured triangle, at goes 1, then 10 after positions, 13 after colours and 19 after
    // UVs, so the matrices are args 19 and 20.
    at += n * 3;
    ReadColors(argCount, args, at, n, vertices, threadID);
    at += n;
    if (form.Textured) {
        ReadUVs(argCount, args, at, n, vertices, threadID);
        at += n * 2;
    }
    Matrices matrices;
    // The matrices are read before the image is fetched.
    if (!matrices.Read(argCount, args, at, threadID))
        return NullVal();
    Texture* texture = nullptr;
    if (form.Textured) {
        Image* image = LOCAL::GetImage(args, 0, threadID);
        // An image with no loaded texture draws nothing.
        if (!image || !image->LoadedTexture)
            return NullVal();
        texture = image->LoadedTexture;
    }
    // Colours are always flagged, even when every vertex defaulted to White; polygons carry no
    // normals flag.
    int flags = VertexFlag_Colors | (form.Textured ? VertexFlag_UVs : 0);
    Graphics::DrawPolygon3D(vertices, n, flags, texture, matrices.Model, matrices.Normal);
    return NullVal();
}

// ==== images, sprites and tiles ====================================================================

void DrawQuad(VertexAttribute* quad, int flags, Texture* texture, const Matrices& matrices) {
    Graphics::DrawPolygon3D(quad, 4, flags, texture, matrices.Model, matrices.Normal);
}

VMValue DrawImage(int argCount, VMValue* args, uint32_t threadID, bool part) {
    // The image form takes (image, x, y, z, [model, normal]). The part form adds a source
    // rectangle at args 4 to 7, which moves the matrices to 8.
    if (!LOCAL::CheckAtLeastArgCount(argCount, part ? 8 : 4, threadID))
        return NullVal();
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    float z = LOCAL::GetDecimal(args, 3, threadID);
    int rect[4] = {0, 0, 0, 0};
    for (int i = 0; part && i < 4; i++)
        rect[i] = Math::ToInt32(LOCAL::GetDecimal(args, 4 + i, threadID));
    Matrices matrices;
    if (!matrices.Read(argCount, args, part ? 8 : 4, threadID))
        return NullVal();
    Image* image = LOCAL::GetImage(args, 0, threadID);
    Texture* texture = image ? image->LoadedTexture : nullptr;
    if (!texture)
        return NullVal();
    // The whole-image form uses the texture's full width and height from 0,0.
    if (!part) {
        rect[2] = (int)texture->Width;
        rect[3] = (int)texture->Height;
    }
    VertexAttribute quad[4] = {};
    Graphics::MakeSpritePolygon(quad, x, y, z, false, false, 1.0f, 1.0f, texture, rect[0], rect[1], rect[2],
                                rect[3]);
    // Image quads are flagged with normals and UVs, while sprite and tile quads carry UVs only.
    DrawQuad(quad, VertexFlag_Normals | VertexFlag_UVs, texture, matrices);
    return NullVal();
}

// The frame of a sprite, animation and frame, after the range checks
// (SpriteRangeCheck answers true when it has reported one out of range).
const AnimFrame* SpriteFrame(int handle, int animation, int frame, uint32_t threadID, Texture** texture) {
    // Negative handles are rejected before any lookup.
    ISprite* sprite = handle < 0 ? nullptr : LOCAL::GetSpriteIndex(handle, threadID);
    // Short-circuit: the range check never runs on a null sprite.
    if (!sprite || Graphics::SpriteRangeCheck(sprite, animation, frame))
        return nullptr;
    // Indexing is reached only after the range check has passed.
    const AnimFrame& result = sprite->Animations[(size_t)animation].Frames[(size_t)frame];
    *texture = sprite->GetSpritesheet(result.SheetNumber);
    // A frame whose sheet has no texture counts as missing.
    return *texture ? &result : nullptr;
}

// Tiles past the table draw nothing, whatever the empty tile is.
const AnimFrame* TileFrame(int tile, Texture** texture) {
    // The unsigned cast also rejects negative tiles.
    if ((uint32_t)tile >= Scene::TileSpriteInfos.size())
        return nullptr;
    return PolygonRenderer::TileFrame((uint32_t)tile, texture);
}

VMValue DrawSprite(int argCount, VMValue* args, uint32_t threadID, bool part) {
    // A sprite takes (sprite, animation, frame, x, y, z, flipX, flipY, [scaleX, scaleY, model,
    // normal]). The part form inserts a four-value rectangle after z, which shifts everything
    // after it by 4.
    int minimum = part ? 12 : 8;
    if (!LOCAL::CheckAtLeastArgCount(argCount, minimum, threadID))
        return NullVal();
    int handle = LOCAL::GetInteger(args, 0, threadID);
    int animation = LOCAL::GetInteger(args, 1, threadID);
    int frameIndex = LOCAL::GetInteger(args, 2, threadID);
    float x = LOCAL::GetDecimal(args, 3, threadID);
    float y = LOCAL::GetDecimal(args, 4, threadID);
    float z = LOCAL::GetDecimal(args, 5, threadID);
    int rect[4] = {0, 0, 0, 0};
    for (int i = 0; part && i < 4; i++)
        rect[i] = Math::ToInt32(LOCAL::GetDecimal(args, 6 + i, threadID));
    // at indexes flipX: 6 for whole sprites and 10 for parts. The scales follow at at + 2 and at +
    // 3, and the matrices at at + 4 and at + 5.
    int at = part ? 10 : 6;
    bool flipX = LOCAL::GetInteger(args, at, threadID) != 0;
    bool flipY = LOCAL::GetInteger(args, at + 1, threadID) != 0;
    // A missing or null scale defaults to 1.0, for each axis separately.
    float scaleX = IsPresent(argCount, args, at + 2) ? LOCAL::GetDecimal(args, at + 2, threadID) : 1.0f;
    float scaleY = IsPresent(argCount, args, at + 3) ? LOCAL::GetDecimal(args, at + 3, threadID) : 1.0f;
    Matrices matrices;
    if (!matrices.Read(argCount, args, at + 4, threadID))
        return NullVal();
    Texture* texture = nullptr;
    const AnimFrame* frame = SpriteFrame(handle, animation, frameIndex, threadID, &texture);
    // A part with zero or negative width or height draws nothing.
    if (!frame || (part && (rect[2] <= 0 || rect[3] <= 0)))
        return NullVal();
    if (!part) {
        // A whole sprite takes the frame's own rectangle on the sheet.
        rect[0] = frame->X, rect[1] = frame->Y, rect[2] = frame->Width, rect[3] = frame->Height;
    }
    VertexAttribute quad[4] = {};
    // The frame offset is scaled, added to x and subtracted from y: OffsetX -8 and OffsetY -16 at
    // scale 2 move x by -16 and y by +32.
    Graphics::MakeSpritePolygon(quad, x + scaleX * frame->OffsetX, y - scaleY * frame->OffsetY, z, flipX, flipY,
                                scaleX, scaleY, texture, rect[0], rect[1], rect[2], rect[3]);
    DrawQuad(quad, VertexFlag_UVs, texture, matrices);
    return NullVal();
}

VMValue Draw3D_Tile(int argCount, VMValue* args, uint32_t threadID) {
    // A tile takes (tile, x, y, z, flipX, flipY, [model, normal]), with no scale or offset.
    if (!LOCAL::CheckAtLeastArgCount(argCount, 6, threadID))
        return NullVal();
    int tile = LOCAL::GetInteger(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    float z = LOCAL::GetDecimal(args, 3, threadID);
    bool flipX = LOCAL::GetInteger(args, 4, threadID) != 0;
    bool flipY = LOCAL::GetInteger(args, 5, threadID) != 0;
    Matrices matrices;
    if (!matrices.Read(argCount, args, 6, threadID))
        return NullVal();
    Texture* texture = nullptr;
    const AnimFrame* frame = TileFrame(tile, &texture);
    if (!frame)
        return NullVal();
    VertexAttribute quad[4] = {};
    // The tile frame's full rectangle is used.
    Graphics::MakeSpritePolygon(quad, x, y, z, flipX, flipY, 1.0f, 1.0f, texture, frame->X, frame->Y, frame->Width,
                                frame->Height);
    DrawQuad(quad, VertexFlag_UVs, texture, matrices);
    return NullVal();
}

// Four given corners with the frame's texture coordinates.
VMValue DrawPoints(int argCount, VMValue* args, uint32_t threadID, int first, const AnimFrame* frame,
                   Texture* texture, bool flipX, bool flipY) {
    // Four corners of 3 coordinates fill 12 arguments from first. Four optional colours follow,
    // then the matrices at first + 16 and first + 17.
    VertexAttribute quad[4];
    ReadPositions(args, first, 4, quad, threadID);
    ReadColors(argCount, args, first + 12, 4, quad, threadID);
    Matrices matrices;
    // The matrices are read before the frame is tested, so matrix errors surface even when the
    // sprite or tile is missing.
    if (!matrices.Read(argCount, args, first + 16, threadID) || !frame)
        return NullVal();
    // Only the texture coordinates come from the frame; positions stay as the caller gave them.
    Graphics::MakeSpritePolygonUVs(quad, flipX, flipY, texture, frame->X, frame->Y, frame->Width, frame->Height);
    DrawQuad(quad, VertexFlag_UVs | VertexFlag_Colors, texture, matrices);
    return NullVal();
}

VMValue Draw3D_SpritePoints(int argCount, VMValue* args, uint32_t threadID) {
    // 17 = 5 leading arguments plus 12 corner coordinates.
    if (!LOCAL::CheckAtLeastArgCount(argCount, 17, threadID))
        return NullVal();
    int handle = LOCAL::GetInteger(args, 0, threadID);
    int animation = LOCAL::GetInteger(args, 1, threadID);
    int frameIndex = LOCAL::GetInteger(args, 2, threadID);
    bool flipX = LOCAL::GetInteger(args, 3, threadID) != 0;
    bool flipY = LOCAL::GetInteger(args, 4, threadID) != 0;
    Texture* texture = nullptr;
    const AnimFrame* frame = SpriteFrame(handle, animation, frameIndex, threadID, &texture);
    return DrawPoints(argCount, args, threadID, 5, frame, texture, flipX, flipY);
}

VMValue Draw3D_TilePoints(int argCount, VMValue* args, uint32_t threadID) {
    // 15 = 3 leading arguments plus 12 corner coordinates.
    if (!LOCAL::CheckAtLeastArgCount(argCount, 15, threadID))
        return NullVal();
    int tile = LOCAL::GetInteger(args, 0, threadID);
    bool flipX = LOCAL::GetInteger(args, 1, threadID) != 0;
    bool flipY = LOCAL::GetInteger(args, 2, threadID) != 0;
    Texture* texture = nullptr;
    const AnimFrame* frame = TileFrame(tile, &texture);
    return DrawPoints(argCount, args, threadID, 3, frame, texture, flipX, flipY);
}

// ==== layers, buffers and models ===================================================================

SceneLayer* LayerArgument(VMValue* args, uint32_t threadID) {
    int layer = LOCAL::GetInteger(args, 0, threadID);
    int count = (int)Scene::Layers.size();
    if (layer < 0 || layer >= count) {
        LOCAL::Report(threadID, "Layer index %d out of range. (%d - %d)", layer, 0, count - 1);
        return nullptr;
    }
    return &Scene::Layers[(size_t)layer];
}

VMValue Draw3D_SceneLayer(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    SceneLayer* layer = LayerArgument(args, threadID);
    Matrices matrices;
    if (!layer || !matrices.Read(argCount, args, 1, threadID))
        return NullVal();
    // Draws the whole layer, from 0,0 to its width and height.
    Graphics::DrawSceneLayer3D(layer, 0, 0, layer->Width, layer->Height, matrices.Model, matrices.Normal);
    return NullVal();
}

VMValue Draw3D_SceneLayerPart(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 5, threadID))
        return NullVal();
    SceneLayer* layer = LayerArgument(args, threadID);
    // In order: start x, start y, end x and end y, as the clamping below uses them.
    int corners[4];
    for (int i = 0; i < 4; i++)
        corners[i] = Math::ToInt32(LOCAL::GetDecimal(args, 1 + i, threadID));
    Matrices matrices;
    // A zero or negative end coordinate draws nothing, even before clamping.
    if (!layer || !matrices.Read(argCount, args, 5, threadID) || corners[2] <= 0 || corners[3] <= 0)
        return NullVal();
    // Starts clamp up to 0 and ends down to the layer size: (-5, 2, 100, 50) on a 64 by 32 layer
    // draws 0 to 64 by 2 to 32.
    int startX = corners[0] > 0 ? corners[0] : 0, startY = corners[1] > 0 ? corners[1] : 0;
    int endX = corners[2] < layer->Width ? corners[2] : layer->Width;
    int endY = corners[3] < layer->Height ? corners[3] : layer->Height;
    // A range that is empty after clamping draws nothing.
    if (startX >= endX || startY >= endY)
        return NullVal();
    Graphics::DrawSceneLayer3D(layer, startX, startY, endX, endY, matrices.Model, matrices.Normal);
    return NullVal();
}

VMValue Draw3D_VertexBuffer(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    uint32_t buffer = (uint32_t)LOCAL::GetInteger(args, 0, threadID);
    Matrices matrices;
    // An out-of-range buffer returns here without a report, unlike in BindVertexBuffer.
    if (!matrices.Read(argCount, args, 1, threadID) || buffer >= MAX_VERTEX_BUFFERS)
        return NullVal();
    Graphics::DrawVertexBuffer(buffer, matrices.Model, matrices.Normal);
    return NullVal();
}

VMValue Draw3D_Model(int argCount, VMValue* args, uint32_t threadID) {
    // Exactly five arguments: model, animation, frame, model matrix and normal matrix; either
    // matrix may be null.
    if (!LOCAL::CheckArgCount(argCount, 5, threadID))
        return NullVal();
    int animation = LOCAL::GetInteger(args, 1, threadID);
    float frame = LOCAL::GetDecimal(args, 2, threadID);
    Matrices matrices;
    if (!matrices.Read(argCount, args, 3, threadID))
        return NullVal();
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    if (model)
        Graphics::DrawModel(model, (uint16_t)animation, (uint32_t)Math::ToInt32(frame * 256.0f), matrices.Model,
                            matrices.Normal);
    return NullVal();
}

VMValue Draw3D_ModelSkinned(int argCount, VMValue* args, uint32_t threadID) {
    // Exactly four arguments: model, armature, model matrix and normal matrix.
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    int armature = LOCAL::GetInteger(args, 1, threadID);
    Matrices matrices;
    if (!matrices.Read(argCount, args, 2, threadID))
        return NullVal();
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    if (model)
        Graphics::DrawModelSkinned(model, (uint16_t)armature, matrices.Model, matrices.Normal);
    return NullVal();
}

VMValue Draw3D_ModelSimple(int argCount, VMValue* args, uint32_t threadID) {
    // Nine arguments: model, animation, then frame, x, y, scale, and rotations about x, y and z;
    // no matrix arguments are taken.
    if (!LOCAL::CheckArgCount(argCount, 9, threadID))
        return NullVal();
    int animation = LOCAL::GetInteger(args, 1, threadID);
    float values[7];
    for (int i = 0; i < 7; i++)
        values[i] = LOCAL::GetDecimal(args, 2 + i, threadID);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    if (!model)
        return NullVal();
    // values[0] is the frame, [1] and [2] are x and y, [3] is the scale, and [4] to [6] are the x,
    // y and z rotations.
    float scale = values[3];
    Matrix4x4 matrix, rotation, normal, rotationX;
    // The model matrix gets scale, translation and the y and z rotations; the x rotation
    // (values[4]) goes into the normal matrix only.
    Matrix4x4::IdentityScale(&matrix, scale, scale, scale);
    Matrix4x4::Translate(&matrix, &matrix, values[1], values[2], 0.0f);
    Matrix4x4::IdentityRotationXYZ(&rotation, 0.0f, values[5], values[6]);
    Matrix4x4::Multiply(&matrix, &rotation, &matrix);
    Matrix4x4::IdentityRotationXYZ(&normal, 0.0f, values[5], values[6]);
    Matrix4x4::IdentityRotationX(&rotationX, values[4]);
    Matrix4x4::Multiply(&normal, &normal, &rotationX);
    Graphics::DrawModel(model, (uint16_t)animation, (uint32_t)Math::ToInt32(values[0] * 256.0f), &matrix, &normal);
    return NullVal();
}

// ==== binding and drawing scenes ===================================================================

bool CheckScene(uint32_t scene, uint32_t threadID) {
    // scene is unsigned, so a negative script value also fails this single test.
    if (scene < MAX_3D_SCENES)
        return true;
    LOCAL::Report(threadID, "Scene3D %d out of range. (%d - %d)", (int)scene, 0, MAX_3D_SCENES - 1);
    return false;
}

VMValue Draw3D_BindScene(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    uint32_t scene = (uint32_t)LOCAL::GetInteger(args, 0, threadID);
    if (CheckScene(scene, threadID))
        Graphics::BindScene3D(scene);
    return NullVal();
}

VMValue Draw3D_BindVertexBuffer(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    uint32_t buffer = (uint32_t)LOCAL::GetInteger(args, 0, threadID);
    if (buffer >= MAX_VERTEX_BUFFERS) {
        LOCAL::Report(threadID, "Vertex index %d out of range. (%d - %d)", (int)buffer, 0, MAX_VERTEX_BUFFERS - 1);
        return NullVal();
    }
    Graphics::BindVertexBuffer(buffer);
    return NullVal();
}

VMValue Draw3D_RenderScene(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    uint32_t scene = (uint32_t)LOCAL::GetInteger(args, 0, threadID);
    // The draw mode defaults to 0 when omitted.
    uint32_t drawMode = argCount > 1 ? (uint32_t)LOCAL::GetInteger(args, 1, threadID) : 0;
    if (CheckScene(scene, threadID))
        Graphics::DrawScene3D(scene, drawMode);
    return NullVal();
}

}  // namespace

// Returns true with *matrix null when the argument is absent or null, so callers treat an omitted
// matrix as none; false means an error.
bool LOCAL::GetMatrixArgument(int argCount, VMValue* args, int index, uint32_t threadID, Matrix4x4* storage,
                              Matrix4x4** matrix) {
    *matrix = nullptr;
    if (!IsPresent(argCount, args, index))
        return true;
    ObjArray* array = LOCAL::GetArray(args, index, threadID);
    if (!array)
        return false;
    // The array's contents are read under the script lock; if the lock is not held, the matrix is
    // refused.
    ScriptLock lock;
    if (!lock.Held())
        return false;
    // A null value list counts as size 0 and is reported as too small.
    size_t size = array->Values ? array->Values->size() : 0;
    // Arrays longer than 16 are accepted, and only their first 16 elements are used.
    if (size < 16) {
        LOCAL::Report(threadID, "Matrix has unexpected size (expected 16 elements, but has %d)", (int)size);
        return false;
    }
    for (size_t i = 0; i < 16; i++)
        storage->Values[i] = ReadElement((*array->Values)[i]);
    *matrix = storage;
    return true;
}

// BindScene and RenderScene share the scene range check, and UnbindVertexBuffer takes no
// arguments.
NativeList Draw3DNativeList() {
    static const NativeEntry natives[] = {
        {"BindVertexBuffer", Draw3D_BindVertexBuffer},
        {"UnbindVertexBuffer", FamilyNative<LOCAL::NoArgumentAction, Graphics::UnbindVertexBuffer>},
        {"BindScene", Draw3D_BindScene},
        {"Model", Draw3D_Model},
        {"ModelSkinned", Draw3D_ModelSkinned},
        {"ModelSimple", Draw3D_ModelSimple},
        {"Triangle", FamilyNative<DrawPolygon, &Triangle>},
        {"Quad", FamilyNative<DrawPolygon, &Quad>},
        {"Sprite", FamilyNative<DrawSprite, false>},
        {"SpritePart", FamilyNative<DrawSprite, true>},
        {"Image", FamilyNative<DrawImage, false>},
        {"ImagePart", FamilyNative<DrawImage, true>},
        {"Tile", Draw3D_Tile},
        {"TriangleTextured", FamilyNative<DrawPolygon, &TriangleTextured>},
        {"QuadTextured", FamilyNative<DrawPolygon, &QuadTextured>},
        {"SpritePoints", Draw3D_SpritePoints},
        {"TilePoints", Draw3D_TilePoints},
        {"SceneLayer", Draw3D_SceneLayer},
        {"SceneLayerPart", Draw3D_SceneLayerPart},
        {"VertexBuffer", Draw3D_VertexBuffer},
        {"RenderScene", Draw3D_RenderScene},
    };
    return MakeNativeList(natives);
}
