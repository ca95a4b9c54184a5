/*
 * Reads an RSDK model stream into an IModel as a single mesh. Convert reads the header, and
 * CheckSizes looks ahead to the index count so that the whole file's size can be checked before
 * anything is allocated. Coordinates and colours are then copied into every frame, the indices are
 * read, and the per-frame positions and normals follow. Floats become fixed-point values through
 * ToFixed. One animation spanning all frames is added last.
 */
#include "Prelude.h"

#include "media/RSDKModel.h"

#include "core/io/Stream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "media/IModel.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelFixed.h"

namespace {

// Vertices and Frames come from 16-bit fields. Indices is filled in by CheckSizes.
struct Header {
    uint8_t Flags;
    uint8_t FaceVertexCount;
    uint32_t Vertices;
    uint32_t Frames;
    uint32_t Indices;
};

bool Fail(const char* message) {
    LoadingFile::Report(LOG_ERROR, "%s", message);
    return false;
}

uint64_t BytesLeft(Stream* stream) {
    size_t length = stream->Length(), position = stream->Position();
    return position < length ? length - position : 0;
}

uint64_t SharedBytes(const Header& h) {
    // Each vertex takes 8 bytes of coordinates and 4 of colour when flagged. For example, 100
    // vertices with both take 1200 bytes.
    return (uint64_t)h.Vertices * (((h.Flags & VertexType_UV) ? 8 : 0) + ((h.Flags & VertexType_Color) ? 4 : 0));
}

uint64_t FrameBytes(const Header& h) {
    // For example, 10 frames of 100 vertices with normals take 10*100*24 = 24000 bytes.
    return (uint64_t)h.Frames * h.Vertices * ((h.Flags & VertexType_Normal) ? 24 : 12);
}

// Reads the index count, which follows the shared data, and checks that the
// file holds everything; the stream is back where it was.
bool CheckSizes(Stream* stream, Header* h) {
    size_t start = stream->Position();
    uint64_t left = BytesLeft(stream);
    // The first check only ensures that the index count itself can be read. The second check
    // covers everything the counts promise.
    if (SharedBytes(*h) + 2 > left)
        return Fail("RSDK model is cut short!");
    stream->Skip((int64_t)SharedBytes(*h));
    h->Indices = stream->ReadUInt16();
    // Seeking back to start lets Convert read the shared data in file order.
    stream->Seek((int64_t)start);
    if (SharedBytes(*h) + 2 + (uint64_t)h->Indices * 2 + FrameBytes(*h) > left)
        return Fail("RSDK model is cut short!");
    // A face size of 0 skips this check, which avoids dividing by zero.
    if (h->FaceVertexCount > 0 && h->Indices % h->FaceVertexCount != 0)
        return Fail("RSDK model's indices do not make whole faces!");
    return true;
}

// The stored coordinates and colours, copied into every frame.
void ReadShared(Stream* stream, Mesh* mesh) {
    size_t count = (size_t)mesh->VertexCount;
    // Testing the flag in the loop condition reads no bytes when the attribute is absent. Vertex i
    // of frame f sits at i + f*count. For example, with 100 vertices, vertex 5 goes to 5, 105, 205
    // and so on.
    for (size_t i = 0; (mesh->VertexFlag & VertexType_UV) && i < count; i++) {
        Vector2 uv;
        uv.X = ToFixed(stream->ReadFloat());
        uv.Y = ToFixed(stream->ReadFloat());
        for (size_t f = 0; f < (size_t)mesh->FrameCount; f++)
            mesh->UVBuffer[i + f * count] = uv;
    }
    for (size_t i = 0; (mesh->VertexFlag & VertexType_Color) && i < count; i++) {
        uint32_t color = stream->ReadUInt32();
        for (size_t f = 0; f < (size_t)mesh->FrameCount; f++)
            mesh->ColorBuffer[i + f * count] = color;
    }
}

Vector3 ReadVector(Stream* stream) {
    Vector3 v;
    v.X = ToFixed(stream->ReadFloat());
    v.Y = ToFixed(stream->ReadFloat());
    v.Z = ToFixed(stream->ReadFloat());
    return v;
}

void ReadFrames(Stream* stream, Mesh* mesh) {
    size_t count = (size_t)mesh->FrameCount * (size_t)mesh->VertexCount;
    // A vertex's position and its normal are interleaved, frame after frame, so the order of these
    // two reads matters.
    for (size_t i = 0; i < count; i++) {
        mesh->PositionBuffer[i] = ReadVector(stream);
        if (mesh->NormalBuffer)
            mesh->NormalBuffer[i] = ReadVector(stream);
    }
}

void AddAnimation(IModel* model, uint32_t length) {
    ModelAnim* animation = new ModelAnim();
    animation->Name = StringUtils::Duplicate("Vertex Animation");
    // The animation's length is the frame count.
    animation->Length = length;
    model->Animations.push_back(animation);
}

}  // namespace

bool RSDKModel::IsMagic(Stream* stream) {
    return IModel::PeekMagic(stream) == Magic;
}

bool RSDKModel::Convert(IModel* model, Stream* stream) {
    if (stream->ReadUInt32BE() != Magic)
        return Fail("Model not of RSDK type!");
    Header h;
    h.Flags = stream->ReadByte();
    h.FaceVertexCount = stream->ReadByte();
    h.Vertices = stream->ReadUInt16();
    h.Frames = stream->ReadUInt16();
    h.Indices = 0;
    if (h.Frames == 0)
        return Fail("RSDK model has no frames!");
    if (!CheckSizes(stream, &h))
        return false;
    model->FaceVertexCount = h.FaceVertexCount;
    model->VertexCount = (int32_t)h.Vertices;

    Mesh* mesh = new Mesh();
    mesh->Name = StringUtils::Duplicate("Mesh");
    mesh->VertexCount = (int32_t)h.Vertices;
    mesh->FrameCount = (int32_t)h.Frames;
    mesh->VertexFlag = h.Flags & 7;
    mesh->VertexIndexCount = (int32_t)h.Indices;
    if (!mesh->AllocateFrames() || !mesh->AllocateIndices()) {
        delete mesh;
        return false;
    }
    ReadShared(stream, mesh);
    // This skips the index count, which CheckSizes has already read.
    stream->ReadUInt16();
    for (uint32_t i = 0; i < h.Indices; i++)
        mesh->VertexIndexBuffer[i] = stream->ReadUInt16();
    ReadFrames(stream, mesh);
    if (!mesh->CheckIndices()) {
        delete mesh;
        return false;
    }
    model->Meshes.push_back(mesh);
    model->VertexIndexCount = (int32_t)h.Indices;
    model->UseVertexAnimation = true;
    AddAnimation(model, h.Frames);
    return true;
}
