/*
 * Adds 3D draw calls to a vertex buffer as faces. Polygons, tile quads and copied vertex-buffer
 * faces all go through AddPolygon. AddPolygon makes room at the buffer's VertexCount,
 * TransformVertices writes the transformed vertices there, CullAndClip decides how many to keep,
 * and AppendFace commits them. Models are handed to a ModelRenderer built on this renderer, which
 * writes into the same VertexBuf and reuses ClipPolygon and CheckPolygonVisible. SetBuffers, the
 * matrices and the flags must be set before each call.
 */
#include "Prelude.h"

#include "render/PolygonRenderer.h"

#include <cstring>

#include "core/ColorUtils.h"
#include "core/math/Matrix4x4.h"
#include "media/IModel.h"
#include "render/FixedTransform.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/ModelRenderer.h"
#include "render/TileLayer.h"
#include "render/TileTable.h"

namespace {

const int64_t One = 65536;

using FixedTransform::Transform;

// The buffer grows only when short, and then by spare extra slots so that later appends need no
// resize.
void EnsureVertices(VertexBuffer* buffer, uint64_t needed, uint32_t spare) {
    if (buffer->Capacity < needed)
        buffer->Resize((uint32_t)(needed + spare));
}

}  // namespace

const AnimFrame* PolygonRenderer::TileFrame(uint32_t index, Texture** texture) {
    const TileSpriteInfo* info = Graphics::GetDrawableTile(index);
    if (!info)
        return nullptr;
    // Only the sheet number is bounds-checked here; a sheet outside the sprite's list gives null
    // and leaves *texture unset.
    const AnimFrame& frame =
        info->Sprite->Animations[(size_t)info->AnimationIndex].Frames[(size_t)info->FrameIndex];
    if (frame.SheetNumber < 0 || (size_t)frame.SheetNumber >= info->Sprite->Spritesheets.size())
        return nullptr;
    *texture = info->Sprite->Spritesheets[(size_t)frame.SheetNumber];
    return &frame;
}

bool PolygonRenderer::SetBuffers() {
    // Everything is cleared first, so a failure leaves nothing bound.
    BoundScene = nullptr;
    VertexBuf = nullptr;
    ViewMatrix = ProjectionMatrix = nullptr;
    // A negative CurrentVertexBuffer selects the current scene. Otherwise the vertex buffer is
    // used and view and projection stay null.
    if (Graphics::CurrentVertexBuffer < 0) {
        int index = Graphics::CurrentScene3D;
        if (index < 0 || index >= MAX_3D_SCENES || !Graphics::Scene3Ds[index].Initialized)
            return false;
        BoundScene = &Graphics::Scene3Ds[index];
        VertexBuf = BoundScene->Buffer;
        ViewMatrix = &BoundScene->ViewMatrix;
        ProjectionMatrix = &BoundScene->ProjectionMatrix;
        return VertexBuf != nullptr;
    }
    size_t index = (size_t)Graphics::CurrentVertexBuffer;
    if (index < Graphics::VertexBuffers.size())
        VertexBuf = Graphics::VertexBuffers[index];
    return VertexBuf != nullptr;
}

void PolygonRenderer::BuildFrustumPlanes(float nearPlane, float farPlane) {
    NumFrustumPlanes = 2;
    Frustum[0].Point.Z = (int64_t)(nearPlane * One);
    Frustum[0].Normal.Z = One;
    Frustum[1].Point.Z = (int64_t)(farPlane * One);
    Frustum[1].Normal.Z = -One;
}

int PolygonRenderer::ClipPolygon(PolygonClipBuffer& buffer, VertexAttribute* vertices, int count) {
    buffer.NumPoints = 0;
    buffer.MaxPoints = MAX_CLIP_POINTS;
    int clipped = Clipper::FrustumClip(&buffer, Frustum, NumFrustumPlanes, vertices, count);
    // Fewer than 3 points cannot form a polygon, and at MAX_CLIP_POINTS or more the clip filled
    // the buffer; both cases give 0.
    return clipped >= 3 && clipped < MAX_CLIP_POINTS ? clipped : 0;
}

bool PolygonRenderer::CheckPolygonVisible(VertexAttribute* vertices, int count) {
    int left = 0, right = 0, top = 0, bottom = 0, behind = 0;
    for (int i = 0; i < count; i++) {
        const Vector4& p = vertices[i].Position;
        // Each counter counts the vertices outside one side of the view volume.
        left += p.X < -p.W;
        right += p.X > p.W;
        top += p.Y < -p.W;
        bottom += p.Y > p.W;
        behind += p.Z <= 0;
    }
    if (count <= 0)
        return false;
    // The polygon is hidden only when all vertices lie outside the same side. For example, a
    // triangle with two vertices at X < -W has left 2 < 3 and stays visible.
    return left < count && right < count && top < count && bottom < count && behind < count;
}

void PolygonRenderer::CopyVertices(VertexAttribute* source, VertexAttribute* destination, int count) {
    for (int i = 0; i < count; i++) {
        destination[i].Position = source[i].Position;
        // The copied normal's W is forced to 0.
        destination[i].Normal = {source[i].Normal.X, source[i].Normal.Y, source[i].Normal.Z, 0};
        destination[i].UV = source[i].UV;
        destination[i].Color = source[i].Color;
    }
}

int PolygonRenderer::FaceSortFunction(const void* a, const void* b) {
    int32_t depthA = ((const FaceInfo*)a)->Depth;
    int32_t depthB = ((const FaceInfo*)b)->Depth;
    // Sorts by descending depth, using comparisons rather than subtraction, which could overflow.
    // For example, with A at depth 10 and B at 5 the result is (5>10)-(5<10) = -1, so A comes
    // first.
    return (depthB > depthA) - (depthB < depthA);
}

// ==== transform ==============================================================

void PolygonRenderer::MakeMatrix(Matrix4x4* out) {
    if (DoProjection)
        Graphics::CalculateMVPMatrix(out, ModelMatrix, ViewMatrix, ProjectionMatrix);
    else
        Graphics::CalculateMVPMatrix(out, ModelMatrix, nullptr, nullptr);
}

void PolygonRenderer::TransformVertices(VertexBuffer* buffer, uint32_t first, VertexAttribute* vertices, int count,
                                        int flags, int& nearCount) {
    Matrix4x4 matrix;
    MakeMatrix(&matrix);
    nearCount = 0;
    VertexAttribute* out = buffer->Vertices + first;
    for (int i = 0; i < count; i++, out++) {
        const VertexAttribute& in = vertices[i];
        out->Position = Transform(matrix.Values, in.Position);
        // Counts the vertices at or in front of Z' 1.0 for the near-plane rule in CullAndClip.
        nearCount += out->Position.Z <= One;
        if (!(flags & VertexFlag_Normals))
            out->Normal = {0, 0, 0, 0};
        else if (NormalMatrix)
            out->Normal = Transform(NormalMatrix->Values, in.Normal);
        else
            out->Normal = {in.Normal.X, in.Normal.Y, in.Normal.Z, 0};
        if (flags & VertexFlag_UVs)
            out->UV = in.UV;
        // Flagged colours are multiplied by CurrentColor. Vertices without colours take
        // CurrentColor.
        out->Color = (flags & VertexFlag_Colors) ? ColorUtils::Multiply(in.Color, CurrentColor) : CurrentColor;
    }
}

int PolygonRenderer::CullAndClip(VertexBuffer* buffer, uint32_t first, int count, int nearCount, uint32_t spare) {
    if (!DoClipping)
        return count;
    VertexAttribute* polygon = buffer->Vertices + first;
    // Drops empty or wholly off-screen polygons.
    if (count == 0 || !CheckPolygonVisible(polygon, count))
        return 0;
    if (!ClipPolygons)
        return nearCount > 0 ? 0 : count;
    PolygonClipBuffer clip;
    int clipped = ClipPolygon(clip, polygon, count);
    if (clipped == 0)
        return 0;
    // The clipped polygon may have more vertices than the original, so room is made before the
    // copy over it.
    EnsureVertices(buffer, (uint64_t)first + (uint32_t)clipped, spare);
    CopyVertices(clip.Points, buffer->Vertices + first, clipped);
    return clipped;
}

FaceInfo* PolygonRenderer::AppendFace(VertexBuffer* buffer, int count) {
    buffer->ReserveFaces(buffer->FaceCount + 1);
    FaceInfo* face = &buffer->Faces[buffer->FaceCount];
    // Zeroed first, so the material and other unset fields start clear; the caller sets the
    // material afterwards.
    memset(face, 0, sizeof *face);
    face->DrawMode = DrawMode;
    face->CullMode = FaceCullMode;
    face->NumVertices = (uint32_t)count;
    face->SetBlendState(Graphics::GetBlendState());
    buffer->VertexCount += (uint32_t)count;
    buffer->FaceCount++;
    return face;
}

bool PolygonRenderer::AddPolygon(VertexBuffer* buffer, VertexAttribute* vertices, int count, int flags,
                                 uint32_t spare) {
    if (count < 0)
        return false;
    // Vertices are written past the committed count. A dropped polygon's vertices are overwritten
    // by the next one.
    uint32_t first = buffer->VertexCount;
    EnsureVertices(buffer, (uint64_t)first + (uint32_t)count, spare);
    int nearCount = 0;
    TransformVertices(buffer, first, vertices, count, flags, nearCount);
    int kept = CullAndClip(buffer, first, count, nearCount, spare);
    if (DoClipping && kept == 0)
        return false;
    AppendFace(buffer, kept);
    return true;
}

// ==== draw calls =============================================================

void PolygonRenderer::DrawPolygon3D(VertexAttribute* vertices, int count, int vertexFlags, Texture* texture) {
    if (!VertexBuf || count > MAX_POLYGON_VERTICES)
        return;
    // On success the new face is the last one, so it receives the texture.
    if (AddPolygon(VertexBuf, vertices, count, vertexFlags, 0))
        VertexBuf->Faces[VertexBuf->FaceCount - 1].SetMaterial(texture);
}

void PolygonRenderer::DrawVertexBuffer() {
    VertexBuffer* source = VertexBuf;
    VertexBuffer* destination = BoundScene ? BoundScene->Buffer : nullptr;
    // A buffer cannot be the destination of its own faces while they are being read.
    if (!source || !destination || source == destination)
        return;
    // Room for the whole source, plus 256 spare, is reserved once instead of per face.
    EnsureVertices(destination, (uint64_t)destination->VertexCount + source->VertexCount, 256);
    uint32_t start = 0;
    for (uint32_t i = 0; i < source->FaceCount; i++) {
        const FaceInfo& face = source->Faces[i];
        uint32_t count = face.NumVertices;
        // The walk stops at the first face whose vertices would run past the source or exceed the
        // per-face limit.
        if ((uint64_t)start + count > source->VertexCount || count > MAX_POLYGON_VERTICES)
            break;
        int flags = VertexFlag_Normals | VertexFlag_UVs;
        uint32_t color = CurrentColor;
        // Colours are copied unchanged: a white current colour keeps them.
        CurrentColor = 0xFFFFFF;
        bool added = AddPolygon(destination, source->Vertices + start, (int)count, flags | VertexFlag_Colors, 256);
        CurrentColor = color;
        // start advances even for dropped faces, so the next face reads its own vertices.
        start += count;
        if (!added)
            continue;
        FaceInfo* out = &destination->Faces[destination->FaceCount - 1];
        // Material data is copied only when the source face uses a material.
        out->UseMaterial = face.UseMaterial;
        if (face.UseMaterial) {
            out->MaterialInfo = face.MaterialInfo;
            out->Texture = face.Texture;
        }
    }
}

void PolygonRenderer::DrawSceneLayer3D(TileLayer* layer, int startX, int startY, int endX, int endY) {
    if (!VertexBuf || !layer || !layer->Tiles)
        return;
    // Clamped to the layer, end exclusive. Rows are 1 << WidthShift tiles apart in Tiles.
    startX = startX < 0 ? 0 : startX;
    startY = startY < 0 ? 0 : startY;
    endX = endX > layer->Width ? layer->Width : endX;
    endY = endY > layer->Height ? layer->Height : endY;
    for (int y = startY; y < endY; y++) {
        for (int x = startX; x < endX; x++) {
            uint32_t tile = layer->Tiles[x + (y << layer->WidthShift)];
            Texture* texture = nullptr;
            const AnimFrame* frame = TileFrame(tile & TILE_IDENT_MASK, &texture);
            if (frame)
                DrawTile(frame, texture, tile, (int64_t)(x - startX) * TileTable::TileWidth,
                         (int64_t)(y - startY) * TileTable::TileHeight);
        }
    }
}

// Layers of big tiles reach past the int range in pixels; 16.16 positions
// hold them.
void PolygonRenderer::DrawTile(const AnimFrame* frame, Texture* texture, uint32_t tile, int64_t x, int64_t z) {
    const int64_t corners[4][2] = {{x, z},
                                   {x + TileTable::TileWidth, z},
                                   {x + TileTable::TileWidth, z + TileTable::TileHeight},
                                   {x, z + TileTable::TileHeight}};
    VertexAttribute quad[4] = {};
    for (int i = 0; i < 4; i++)
        quad[i].Position = {corners[i][0] * One, 0, corners[i][1] * One, 0};
    Graphics::MakeSpritePolygonUVs(quad, (tile & TILE_FLIPX_MASK) != 0, (tile & TILE_FLIPY_MASK) != 0, texture,
                                   frame->X, frame->Y, frame->Width, frame->Height);
    // Only UVs are flagged, so normals are zero and the colour is CurrentColor.
    if (AddPolygon(VertexBuf, quad, 4, VertexFlag_UVs, 0))
        VertexBuf->Faces[VertexBuf->FaceCount - 1].SetMaterial(texture);
}

void PolygonRenderer::DrawModel(IModel* model, uint16_t animation, uint32_t frame) {
    if (!VertexBuf || !model)
        return;
    // Out-of-range animations are rejected only when the model has some. With none, ModelRenderer
    // forces the index to 0.
    if (!model->Animations.empty() && animation >= model->Animations.size())
        return;
    DrawModelWith(model, nullptr, animation, frame);
}

void PolygonRenderer::DrawModelSkinned(IModel* model, uint16_t armature) {
    if (!VertexBuf || !model)
        return;
    if (model->UseVertexAnimation) {
        // Vertex-animated models have no armature to pose, so they draw animation 0 at frame 0.
        DrawModel(model, 0, 0);
        return;
    }
    // A deleted armature leaves an empty slot.
    if (armature < model->ArmatureList.size() && model->ArmatureList[armature])
        DrawModelWith(model, model->ArmatureList[armature], 0, 0);
}

void PolygonRenderer::DrawModelWith(IModel* model, Armature* armature, uint16_t animation, uint32_t frame) {
    if (model->VertexIndexCount > 0)
        EnsureVertices(VertexBuf, (uint64_t)VertexBuf->VertexCount + (uint32_t)model->VertexIndexCount, 0);
    ModelRenderer renderer(this);
    renderer.DrawMode = BoundScene ? BoundScene->DrawMode : 0;
    renderer.FaceCullMode = BoundScene ? BoundScene->FaceCullMode : 0;
    renderer.CurrentColor = CurrentColor;
    // Face clipping follows DoProjection, not DoClipping. A null armature means the model's base
    // armature.
    renderer.DoProjection = renderer.ClipFaces = DoProjection;
    renderer.CurrentArmature = armature;
    renderer.SetMatrices(ModelMatrix, ViewMatrix, ProjectionMatrix, NormalMatrix);
    renderer.DrawModel(model, animation, frame);
}
