/*
 * Reads MD3 models. Convert checks the file header, then walks the surfaces in a chain, each one
 * starting where the previous one's end offset points. ReadSurface checks every offset and count
 * against the stream length before it allocates a mesh and fills its frames, texture coordinates,
 * indices and shader names. The shader names gather in the static MaterialNames, and MakeMaterials
 * turns them into materials once every surface has been read. The static fields carry the state of
 * the file being read between these helpers, so Convert resets them at the start and clears the
 * names on failure.
 */
#include "Prelude.h"

#include "media/MD3Model.h"

#include <cmath>
#include <cstring>

#include "core/io/Stream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/math/Math.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Image.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelFixed.h"

int32_t MD3Model::Version = 0;
bool MD3Model::UseUVKeyframes = false;
int32_t MD3Model::DataEndOffset = 0;
std::vector<std::string> MD3Model::MaterialNames;

namespace {

// The two accepted versions. 2038 stores a set of texture coordinates per frame.
const int32_t VERSION_STANDARD = 15;
const int32_t VERSION_UV_KEYFRAMES = 2038;
// These USUAL counts only trigger warnings. Larger files are still read.
const int32_t USUAL_FRAMES = 1024;
const int32_t USUAL_TAGS = 16;
const int32_t USUAL_SURFACES = 32;
const int32_t USUAL_SHADERS = 256;
// The surface header is 108 bytes: magic 4, name 64, one skipped field 4, and nine int32 fields
// 36.
const uint64_t SURFACE_HEADER_SIZE = 108;
// Each shader record is 68 bytes, of which only the first 64 (the name) are read.
const uint64_t SHADER_SIZE = 68;

// The fields of a surface header that the reader uses.
struct SurfaceHeader {
    char Name[65];
    int32_t Frames;
    int32_t Shaders;
    int32_t Vertices;
    int32_t Triangles;
    int32_t TrianglesOffset;
    int32_t ShadersOffset;
    int32_t UVsOffset;
    int32_t VerticesOffset;
    int32_t EndOffset;
};

SurfaceHeader ReadSurfaceHeader(Stream* stream) {
    SurfaceHeader header;
    stream->ReadBytes(header.Name, 64);
    // The name field may fill all 64 bytes, so the 65th byte ensures termination.
    header.Name[64] = 0;
    stream->Skip(4);
    header.Frames = stream->ReadInt32();
    header.Shaders = stream->ReadInt32();
    header.Vertices = stream->ReadInt32();
    header.Triangles = stream->ReadInt32();
    header.TrianglesOffset = stream->ReadInt32();
    header.ShadersOffset = stream->ReadInt32();
    header.UVsOffset = stream->ReadInt32();
    header.VerticesOffset = stream->ReadInt32();
    header.EndOffset = stream->ReadInt32();
    return header;
}

// This returns false so that a caller can write "return Fail(...)".
bool Fail(const char* message) {
    LoadingFile::Report(LOG_ERROR, "%s", message);
    return false;
}

Mesh* Refuse(const char* message) {
    Fail(message);
    return nullptr;
}

// Whether size bytes at offset from the surface lie inside the file.
bool BlockFits(uint64_t start, int32_t offset, uint64_t size, uint64_t length) {
    // Each comparison is made before the subtraction it guards, so the subtraction never wraps.
    // For example, with start 100, offset 108 and length 1000, 792 bytes remain, and a 800-byte
    // block is refused.
    return offset >= 0 && start + (uint64_t)offset <= length && size <= length - start - (uint64_t)offset;
}

bool CheckSurface(const SurfaceHeader& h, uint64_t start, uint64_t length) {
    if (h.Frames < 1 || h.Vertices < 0 || h.Triangles < 0 || h.Shaders < 0)
        return Fail("MD3 surface has no frames or a negative count!");
    uint64_t verts = (uint64_t)h.Vertices;
    uint64_t uvSets = MD3Model::UseUVKeyframes ? (uint64_t)h.Frames : 1;
    // EndOffset must be at least the header size, so each surface advances the chain by at least
    // 108 bytes.
    bool fits = h.EndOffset >= (int32_t)SURFACE_HEADER_SIZE && BlockFits(start, h.EndOffset, 0, length) &&
                BlockFits(start, h.VerticesOffset, (uint64_t)h.Frames * verts * 8, length) &&
                BlockFits(start, h.UVsOffset, uvSets * verts * 8, length) &&
                BlockFits(start, h.TrianglesOffset, (uint64_t)h.Triangles * 12, length) &&
                BlockFits(start, h.ShadersOffset, (uint64_t)h.Shaders * SHADER_SIZE, length);
    if (!fits)
        return Fail("MD3 surface data lies outside the file!");
    return true;
}

void ReadFrames(Mesh* mesh, Stream* stream, uint64_t start, const SurfaceHeader& h) {
    for (int32_t f = 0; f < h.Frames; f++) {
        // Frames are stored one after another. For example, with 10 vertices, frame 2 starts at
        // entry 20, which is byte 160 past VerticesOffset.
        size_t offset = (size_t)f * (size_t)h.Vertices;
        stream->Seek((int64_t)(start + (uint64_t)h.VerticesOffset + offset * 8));
        MD3Model::ReadVerticesAndNormals(mesh->PositionBuffer + offset, mesh->NormalBuffer + offset, h.Vertices,
                                         stream);
    }
}

void ReadTexCoords(Mesh* mesh, Stream* stream, uint64_t start, const SurfaceHeader& h) {
    stream->Seek((int64_t)(start + (uint64_t)h.UVsOffset));
    if (MD3Model::UseUVKeyframes) {
        MD3Model::ReadUVs(mesh->UVBuffer, h.Frames * h.Vertices, stream);
        return;
    }
    MD3Model::ReadUVs(mesh->UVBuffer, h.Vertices, stream);
    // One UV set is copied into every frame, so the buffer has the same frames-by-vertices layout
    // as with per-frame UVs.
    for (int32_t f = 1; f < h.Frames; f++)
        memcpy(mesh->UVBuffer + (size_t)f * (size_t)h.Vertices, mesh->UVBuffer,
               (size_t)h.Vertices * sizeof(Vector2));
}

void ReadShaders(Mesh* mesh, Stream* stream, uint64_t start, const SurfaceHeader& h) {
    if (h.Shaders == 0)
        return;
    if (h.Shaders > USUAL_SHADERS)
        LoadingFile::Report(
            LOG_WARN, "MD3 surface has a shader count higher than the usual (maximum is %d, but surface has %d)",
            USUAL_SHADERS, h.Shaders);
    // The mesh's material index is where this surface's first shader name will sit in the shared
    // list.
    mesh->MaterialIndex = (int32_t)MD3Model::MaterialNames.size();
    for (int32_t j = 0; j < h.Shaders; j++) {
        // The seek goes to each 68-byte record in turn, which passes over the 4 unread bytes after
        // each name.
        stream->Seek((int64_t)(start + (uint64_t)h.ShadersOffset + (uint64_t)j * SHADER_SIZE));
        MD3Model::ReadShader(stream);
    }
}

void MakeMaterials(IModel* model, const char* path) {
    char* directory = StringUtils::GetPath(path);
    for (const std::string& name : MD3Model::MaterialNames) {
        Material* material = Material::Create(StringUtils::Duplicate(name.c_str()));
        if (Image* image = Material::LoadForModel(name.c_str(), directory)) {
            material->TextureDiffuse = image;
            material->TextureDiffuseName = StringUtils::Duplicate(image->Filename);
        }
        // A material is added only if no matching one is already present, so repeated shader names
        // do not duplicate materials.
        model->AddUniqueMaterial(material);
    }
    // The list is cleared once used, so the next file starts empty. The directory string from
    // GetPath is freed here as well.
    MD3Model::MaterialNames.clear();
    Memory::Free(directory);
}

void AddAnimation(IModel* model, uint32_t length) {
    ModelAnim* animation = new ModelAnim();
    animation->Name = StringUtils::Duplicate("Vertex Animation");
    animation->StartFrame = 0;
    animation->Length = length;
    model->Animations.push_back(animation);
}

void WarnAboveUsual(const char* what, int32_t usual, int32_t count) {
    if (count > usual)
        LoadingFile::Report(LOG_WARN,
                            "MD3 model has a %s count higher than the usual (maximum is %d, but model has %d)",
                            what, usual, count);
}

void FreeMeshes(IModel* model) {
    for (Mesh* mesh : model->Meshes)
        delete mesh;
    // On failure this deletes only the meshes already pushed, and empties the list.
    model->Meshes.clear();
}

}  // namespace

bool MD3Model::IsMagic(Stream* stream) {
    return IModel::PeekMagic(stream) == Magic;
}

void MD3Model::DecodeNormal(uint16_t encoded, float& x, float& y, float& z) {
    // The step is pi / 128, so 256 steps make a full turn. For example, encoded 0x0000 gives (0,
    // 0, 1), and 0x0040 (longitude pi / 2) gives (1, 0, 0).
    const float step = (float)Math::Pi / 128.0f;
    float latitude = (float)(encoded >> 8) * step;
    float longitude = (float)(encoded & 0xFF) * step;
    x = cosf(latitude) * sinf(longitude);
    y = sinf(latitude) * sinf(longitude);
    z = cosf(longitude);
}

void MD3Model::ReadVerticesAndNormals(Vector3* positions, Vector3* normals, int count, Stream* stream) {
    for (int i = 0; i < count; i++) {
        int64_t x = stream->ReadInt16(), y = stream->ReadInt16(), z = stream->ReadInt16();
        // The file's y and z are exchanged. Multiplying by 1024 turns a file value of 64 into
        // 65536, which is 1.0 in 16.16.
        positions[i] = {x * 1024, z * 1024, y * 1024};
        float nx, ny, nz;
        DecodeNormal(stream->ReadUInt16(), nx, ny, nz);
        // The normal's components are also exchanged so that they match the positions.
        normals[i] = {(int64_t)(32767.0f * nx), (int64_t)(32767.0f * nz), (int64_t)(32767.0f * ny)};
    }
}

void MD3Model::ReadUVs(Vector2* out, int count, Stream* stream) {
    for (int i = 0; i < count; i++) {
        out[i].X = ToFixed(stream->ReadFloat());
        out[i].Y = ToFixed(stream->ReadFloat());
    }
}

void MD3Model::ReadVertexIndices(int32_t* out, int triangleCount, Stream* stream) {
    for (int i = 0; i < triangleCount * 3; i++)
        out[i] = (int32_t)stream->ReadUInt32();
    // The -1 ends the list, so out must hold triangleCount * 3 + 1 entries.
    out[triangleCount * 3] = -1;
}

void MD3Model::ReadShader(Stream* stream) {
    char name[65];
    stream->ReadBytes(name, 64);
    name[64] = 0;
    MaterialNames.push_back(name);
}

Mesh* MD3Model::ReadSurface(IModel* model, Stream* stream, size_t surfaceStart) {
    uint64_t length = stream->Length();
    // The 108 header bytes must fit before any of them is read.
    if (surfaceStart > length || length - surfaceStart < SURFACE_HEADER_SIZE)
        return Refuse("MD3 surface data lies outside the file!");
    stream->Seek((int64_t)surfaceStart);
    // Each surface repeats the file's magic.
    if (stream->ReadUInt32BE() != Magic)
        return Refuse("Invalid magic for MD3 surface!");
    SurfaceHeader h = ReadSurfaceHeader(stream);
    if (!CheckSurface(h, surfaceStart, length))
        return nullptr;
    // DataEndOffset is set only after the checks pass, because Convert adds it to reach the next
    // surface.
    DataEndOffset = h.EndOffset;

    Mesh* mesh = new Mesh();
    mesh->Name = StringUtils::Duplicate(h.Name);
    mesh->FrameCount = h.Frames;
    mesh->VertexCount = h.Vertices;
    mesh->VertexFlag = VertexType_Normal | VertexType_UV;
    mesh->VertexIndexCount = h.Triangles * 3;
    if (!mesh->AllocateFrames() || !mesh->AllocateIndices()) {
        delete mesh;
        return nullptr;
    }
    ReadFrames(mesh, stream, surfaceStart, h);
    ReadTexCoords(mesh, stream, surfaceStart, h);
    stream->Seek((int64_t)(surfaceStart + (uint64_t)h.TrianglesOffset));
    ReadVertexIndices(mesh->VertexIndexBuffer, h.Triangles, stream);
    // Indices are checked after reading because their values come from the file and could point
    // past the vertices.
    if (!mesh->CheckIndices()) {
        delete mesh;
        return nullptr;
    }
    ReadShaders(mesh, stream, surfaceStart, h);
    // The index count is added only for a surface that was read in full.
    model->VertexIndexCount += mesh->VertexIndexCount;
    return mesh;
}

bool MD3Model::Convert(IModel* model, Stream* stream, const char* path) {
    if (stream->ReadUInt32BE() != Magic)
        return Fail("Model not of MD3 (Quake III) type!");
    Version = stream->ReadInt32();
    if (Version != VERSION_STANDARD && Version != VERSION_UV_KEYFRAMES)
        return Fail("Unknown MD3 model version!");
    UseUVKeyframes = Version == VERSION_UV_KEYFRAMES;
    // Skips 68 header bytes that are not used, to reach the three counts.
    stream->Skip(68);
    int32_t frames = stream->ReadInt32(), tags = stream->ReadInt32(), surfaces = stream->ReadInt32();
    if (surfaces <= 0)
        return Fail("MD3 model has no surfaces!");
    WarnAboveUsual("frame", USUAL_FRAMES, frames);
    WarnAboveUsual("tag", USUAL_TAGS, tags);
    WarnAboveUsual("surface", USUAL_SURFACES, surfaces);
    // Skips three int32 fields to reach the offset of the first surface.
    stream->Skip(12);
    int32_t surfacesOffset = stream->ReadInt32();
    if (surfacesOffset < 0)
        return Fail("MD3 surface data lies outside the file!");

    model->FaceVertexCount = 3;
    model->VertexCount = 0;
    model->UseVertexAnimation = true;
    // Static state left by an earlier file is reset here.
    MaterialNames.clear();
    DataEndOffset = 0;
    // The animation length starts at the header's frame count (0 if negative) and rises to the
    // longest surface. For example, a header of 10 with surfaces of 10 and 12 frames gives 12.
    uint32_t animationLength = frames > 0 ? (uint32_t)frames : 0;
    size_t start = (size_t)surfacesOffset;
    for (int32_t i = 0; i < surfaces; i++) {
        Mesh* mesh = ReadSurface(model, stream, start);
        if (!mesh) {
            FreeMeshes(model);
            MaterialNames.clear();
            return false;
        }
        model->Meshes.push_back(mesh);
        model->VertexCount += mesh->VertexCount;
        if ((uint32_t)mesh->FrameCount > animationLength)
            animationLength = (uint32_t)mesh->FrameCount;
        // Each surface's end offset counts from its own start. For example, with the first surface
        // at 1000 and an end offset of 500, the next surface starts at 1500.
        start += (size_t)DataEndOffset;
    }
    // Materials and the animation are made only after every surface has been read without failure.
    MakeMaterials(model, path);
    AddAnimation(model, animationLength);
    return true;
}
