/*
 * Reads a QMDL stream into an empty IModel. ReadHeader checks the magic, version and mesh count
 * and collects the seven section offsets. Each section is then reached by seeking to its offset,
 * so the sections may lie in any order in the file. The four stores are read whole into memory
 * first, because material colours and every mesh vertex are indices into them. Materials and
 * animations come next, and meshes last. If any mesh is refused, all meshes are deleted and the
 * materials are discarded.
 */
#include "Prelude.h"

#include "media/QuernModel.h"

#include <cstring>
#include <vector>

#include "core/io/Stream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Image.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"

// ReadHeader stores the version byte before testing it, so a refused version still stays here.
uint8_t QuernModel::Version = 0;

namespace {

// The stores of the file being read; an index outside one reads as zero.
struct Stores {
    std::vector<Vector3> Vertices;
    std::vector<Vector3> Normals;
    std::vector<Vector2> TexCoords;
    std::vector<uint32_t> Colors;

    // The bounds check turns a bad index from a damaged file into a value-initialised T{} instead
    // of a read past the vector. For example, index 7 in a five-entry store yields T{}.
    template <typename T>
    static T Get(const std::vector<T>& store, uint32_t index) {
        return index < store.size() ? store[index] : T{};
    }
};

// The enumerators follow the order of the header's offset fields, so offsets[SECTION_x] is the
// x-th 32-bit value after the mesh count.
enum {
    SECTION_VERTICES,
    SECTION_NORMALS,
    SECTION_TEXCOORDS,
    SECTION_COLORS,
    SECTION_MESHES,
    SECTION_MATERIALS,
    SECTION_ANIMATIONS,
    SECTION_COUNT,
};

// Mesh flags keep the vertex-type bits in 0x07, so the material bit sits just above them. Material
// flags use bits 0 to 3 for the four colour slots, so shininess and opacity take 0x10 and 0x20.
const uint8_t MESH_MATERIAL = 0x08;
const uint8_t MATERIAL_SHININESS = 0x10;
const uint8_t MATERIAL_OPACITY = 0x20;

// Returns 0 rather than wrapping when a seek has put the position at or past the end.
uint64_t BytesLeft(Stream* stream) {
    size_t length = stream->Length(), position = stream->Position();
    return position < length ? length - position : 0;
}

// ==== stores =========================================================================================

bool StoreFits(Stream* stream, uint32_t count, uint64_t entrySize, const char* kind) {
    // The product is taken in 64 bits, so even a count of 4294967295 times 24 cannot overflow. For
    // example, 1000 vertices need 24000 bytes left.
    if ((uint64_t)count * entrySize <= BytesLeft(stream))
        return true;
    LoadingFile::Report(LOG_ERROR, "Model %s store of %u entries is larger than the file!", kind, count);
    return false;
}

Vector3 ReadVector3(Stream* stream) {
    Vector3 v;
    // Each component takes eight bytes, which is why the vertex and normal stores use an entry
    // size of 24 and texture coordinates use 16.
    v.X = stream->ReadInt64();
    v.Y = stream->ReadInt64();
    v.Z = stream->ReadInt64();
    return v;
}

Vector2 ReadVector2(Stream* stream) {
    Vector2 v;
    v.X = stream->ReadInt64();
    v.Y = stream->ReadInt64();
    return v;
}

// Red, green, blue and alpha bytes as 0xAARRGGBB.
uint32_t ReadColor(Stream* stream) {
    uint8_t rgba[4] = {0, 0, 0, 0};
    stream->ReadBytes(rgba, 4);
    // The file keeps R, G, B, A while the store keeps 0xAARRGGBB. For example, bytes 0A 14 1E 28
    // become 0x280A141E.
    return (uint32_t)rgba[3] << 24 | (uint32_t)rgba[0] << 16 | (uint32_t)rgba[1] << 8 | rgba[2];
}

// A count, then that many entries of entrySize bytes each.
template <typename T>
bool ReadStore(Stream* stream, std::vector<T>* store, uint64_t entrySize, const char* kind,
               T (*readEntry)(Stream*)) {
    uint32_t count = stream->ReadUInt32();
    // The count is checked before the resize, so a damaged count is refused instead of causing a
    // huge allocation.
    if (!StoreFits(stream, count, entrySize, kind))
        return false;
    store->resize(count);
    for (T& entry : *store)
        entry = readEntry(stream);
    return true;
}

// Any failing store stops the read. Stores already filled stay in the vectors, but Convert returns
// false before it touches the model.
bool ReadStores(Stream* stream, const uint32_t* offsets, Stores* stores) {
    stream->Seek(offsets[SECTION_VERTICES]);
    if (!ReadStore(stream, &stores->Vertices, 24, "vertex", ReadVector3))
        return false;
    stream->Seek(offsets[SECTION_NORMALS]);
    if (!ReadStore(stream, &stores->Normals, 24, "normal", ReadVector3))
        return false;
    stream->Seek(offsets[SECTION_TEXCOORDS]);
    if (!ReadStore(stream, &stores->TexCoords, 16, "texture coordinate", ReadVector2))
        return false;
    stream->Seek(offsets[SECTION_COLORS]);
    return ReadStore(stream, &stores->Colors, 4, "colour", ReadColor);
}

// ==== materials ======================================================================================

struct MaterialSlot {
    // These point into one Material's fields, so a single loop can fill the diffuse, specular,
    // ambient and emissive colour and texture of each slot.
    float* Color;
    Image** Texture;
    char** TextureName;
};

// The result is RGBA floats from 0 to 1. For example, 0x80FF0000 gives 1, 0, 0 and 128/255, which
// is about 0.502.
void SetColor(float* color, uint32_t argb) {
    color[0] = (float)((argb >> 16) & 0xFF) / 255.0f;
    color[1] = (float)((argb >> 8) & 0xFF) / 255.0f;
    color[2] = (float)(argb & 0xFF) / 255.0f;
    color[3] = (float)(argb >> 24) / 255.0f;
}

// One texture path and colour index of a material.
void ReadMaterialInfo(Stream* stream, const Stores& stores, const char* directory, MaterialSlot slot) {
    // The path comes before the colour index, the same order in which WriteColorSlot writes them.
    char* path = stream->ReadString();
    SetColor(slot.Color, Stores::Get(stores.Colors, stream->ReadUInt32()));
    // An empty or null path means no texture. If the load fails, the material's texture fields are
    // left as they were. The stored name is copied from image->Filename, not from the path in the
    // file.
    if (path && *path) {
        if (Image* image = Material::LoadForModel(path, directory)) {
            *slot.Texture = image;
            *slot.TextureName = StringUtils::Duplicate(image->Filename);
        }
    }
    Memory::Free(path);
}

Material* ReadMaterial(Stream* stream, const Stores& stores, const char* directory) {
    Material* material = Material::Create(stream->ReadString());
    // Bits 0 to 3 select the slots in the order of the array below. This order must match the
    // slots in the writer's WriteMaterial.
    uint8_t flags = stream->ReadByte();
    MaterialSlot slots[4] = {
        {material->ColorDiffuse, &material->TextureDiffuse, &material->TextureDiffuseName},
        {material->ColorSpecular, &material->TextureSpecular, &material->TextureSpecularName},
        {material->ColorAmbient, &material->TextureAmbient, &material->TextureAmbientName},
        {material->ColorEmissive, &material->TextureEmissive, &material->TextureEmissiveName},
    };
    for (int i = 0; i < 4; i++) {
        if (flags & (1 << i))
            ReadMaterialInfo(stream, stores, directory, slots[i]);
    }
    if (flags & MATERIAL_SHININESS) {
        // Each byte maps to 0..1. For example, 128 gives about 0.502.
        material->Shininess = stream->ReadByte() / 255.0f;
        material->ShininessStrength = stream->ReadByte() / 255.0f;
    }
    if (flags & MATERIAL_OPACITY)
        material->Opacity = stream->ReadByte() / 255.0f;
    return material;
}

void ReadMaterials(IModel* model, Stream* stream, const Stores& stores, const char* path) {
    // Texture paths are resolved against the directory of the model's own path. The directory
    // string is freed once every material is read.
    char* directory = StringUtils::GetPath(path);
    // The material count is a single byte, so at most 255 materials are read.
    unsigned count = stream->ReadByte();
    for (unsigned i = 0; i < count; i++)
        model->AddUniqueMaterial(ReadMaterial(stream, stores, directory));
    Memory::Free(directory);
}

void ReadAnimations(IModel* model, Stream* stream) {
    unsigned count = stream->ReadUInt16();
    // The loop also stops once the stream is at or past its end, so a large damaged count cannot
    // keep creating empty animations.
    for (unsigned i = 0; i < count && BytesLeft(stream) > 0; i++) {
        ModelAnim* animation = new ModelAnim();
        animation->Name = stream->ReadString();
        animation->StartFrame = stream->ReadUInt32();
        animation->Length = stream->ReadUInt32();
        model->Animations.push_back(animation);
    }
}

// ==== meshes =========================================================================================

bool RefuseMesh(Mesh* mesh, const char* format) {
    char message[512];
    // The name is substituted here and the result is then passed as "%s", so any '%' in a mesh
    // name is not taken as a format specifier by Report. Long messages are cut to 511 characters.
    // The mesh is deleted, so callers can just return this result.
    snprintf(message, sizeof message, format, mesh->Name ? mesh->Name : "");
    LoadingFile::Report(LOG_ERROR, "%s", message);
    delete mesh;
    return false;
}

// Every index list the mesh stores, and its triangles, must lie in the file.
bool MeshFits(Stream* stream, uint32_t vertices, uint32_t triangles, uint32_t frames, uint8_t flags) {
    // Positions always make one list. Each of normals, coordinates and colours adds another. Each
    // list holds one 4-byte index per vertex per frame, and each triangle holds three 4-byte
    // indices. For example, 100 vertices, 2 frames, normals and UVs, and 50 triangles need
    // 100*2*3*4 + 50*12 = 3000 bytes.
    uint64_t lists = 1;
    for (uint8_t bit : {VertexType_Normal, VertexType_UV, VertexType_Color})
        lists += (flags & bit) ? 1 : 0;
    uint64_t bytes = (uint64_t)vertices * frames * lists * 4 + (uint64_t)triangles * 12;
    // The vertex limit keeps the later cast to int32_t VertexCount from going negative.
    return vertices <= INT32_MAX && bytes <= BytesLeft(stream);
}

template <typename T>
void ReadIndexed(Stream* stream, T* out, size_t count, const std::vector<T>& store) {
    for (size_t i = 0; i < count; i++)
        out[i] = Stores::Get(store, stream->ReadUInt32());
}

void ReadFrames(Stream* stream, Mesh* mesh, const Stores& stores) {
    // The lists follow one another in this order: positions, normals, coordinates, colours. Each
    // list covers all frames and takes count indices.
    size_t count = (size_t)mesh->FrameCount * (size_t)mesh->VertexCount;
    ReadIndexed(stream, mesh->PositionBuffer, count, stores.Vertices);
    if (mesh->NormalBuffer)
        ReadIndexed(stream, mesh->NormalBuffer, count, stores.Normals);
    if (mesh->UVBuffer)
        ReadIndexed(stream, mesh->UVBuffer, count, stores.TexCoords);
    if (mesh->ColorBuffer)
        ReadIndexed(stream, mesh->ColorBuffer, count, stores.Colors);
}

bool ReadMesh(IModel* model, Stream* stream, const Stores& stores) {
    Mesh* mesh = new Mesh();
    mesh->Name = stream->ReadString();
    uint8_t flags = stream->ReadByte();
    // Only the three vertex-type bits are kept. Bit 0x08 says that a one-byte material index
    // follows.
    mesh->VertexFlag = flags & 7;
    if (flags & MESH_MATERIAL)
        mesh->MaterialIndex = stream->ReadByte();
    uint32_t vertices = stream->ReadUInt32();
    uint32_t triangles = stream->ReadUInt32();
    uint32_t frames = stream->ReadUInt16();
    // All of these checks and the size check run before anything is allocated.
    if (vertices == 0)
        return RefuseMesh(mesh, "Mesh \"%s\" has no vertices!");
    if (triangles == 0)
        return RefuseMesh(mesh, "Mesh \"%s\" has no triangles!");
    if (frames == 0)
        return RefuseMesh(mesh, "Mesh \"%s\" has no frames!");
    if (!MeshFits(stream, vertices, triangles, frames, mesh->VertexFlag))
        return RefuseMesh(mesh, "Mesh \"%s\" holds more data than the file!");

    mesh->VertexCount = (int32_t)vertices;
    mesh->FrameCount = (int32_t)frames;
    // The file stores triangles, and the index buffer holds three entries per triangle.
    mesh->VertexIndexCount = (int32_t)(triangles * 3);
    if (!mesh->AllocateFrames() || !mesh->AllocateIndices()) {
        delete mesh;
        return false;
    }
    ReadFrames(stream, mesh, stores);
    // Triangle indices are raw vertex numbers within the mesh, not store indices, so they bypass
    // Stores::Get. CheckIndices then decides whether to keep the mesh.
    for (int32_t i = 0; i < mesh->VertexIndexCount; i++)
        mesh->VertexIndexBuffer[i] = (int32_t)stream->ReadUInt32();
    if (!mesh->CheckIndices()) {
        delete mesh;
        return false;
    }
    model->Meshes.push_back(mesh);
    // The model's totals grow only after the mesh is accepted, which is why Convert resets
    // VertexCount to 0 first.
    model->VertexCount += mesh->VertexCount;
    model->VertexIndexCount += mesh->VertexIndexCount;
    return true;
}

bool ReadMeshes(IModel* model, Stream* stream, const Stores& stores, unsigned count) {
    for (unsigned i = 0; i < count; i++) {
        if (!ReadMesh(model, stream, stores)) {
            // The failing mesh has already been deleted by ReadMesh. This deletes the earlier ones
            // and empties the vector, so the model keeps no pointers to freed meshes.
            for (Mesh* mesh : model->Meshes)
                delete mesh;
            model->Meshes.clear();
            return false;
        }
    }
    return true;
}

// ==== header =========================================================================================

bool ReadHeader(Stream* stream, unsigned* meshCount, uint32_t* offsets) {
    // The magic is compared big-endian, so the four characters match in file order. Every later
    // value is little-endian.
    if (stream->ReadUInt32BE() != QuernModel::Magic) {
        LoadingFile::Report(LOG_ERROR, "Model not of Quern type!");
        return false;
    }
    QuernModel::Version = stream->ReadByte();
    if (QuernModel::Version != 0) {
        LoadingFile::Report(LOG_ERROR, "Unsupported Quern model version!");
        return false;
    }
    *meshCount = stream->ReadUInt16();
    if (*meshCount == 0) {
        LoadingFile::Report(LOG_ERROR, "Model has no meshes!");
        return false;
    }
    for (int i = 0; i < SECTION_COUNT; i++)
        offsets[i] = stream->ReadUInt32();
    for (int i = 0; i < SECTION_COUNT; i++) {
        // This only checks that each section starts inside the file. Whether a section's contents
        // fit is checked later, by StoreFits and MeshFits.
        if (offsets[i] >= stream->Length()) {
            LoadingFile::Report(LOG_ERROR, "Model section at %08X lies outside the file!", offsets[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

bool QuernModel::IsMagic(Stream* stream) {
    // This compares the same magic value that ReadHeader requires.
    return IModel::PeekMagic(stream) == Magic;
}

bool QuernModel::Convert(IModel* model, Stream* stream, const char* path) {
    unsigned meshCount = 0;
    uint32_t offsets[SECTION_COUNT];
    if (!ReadHeader(stream, &meshCount, offsets))
        return false;
    Stores stores;
    if (!ReadStores(stream, offsets, &stores))
        return false;

    // The format only holds triangles, so the face size is fixed at three.
    model->FaceVertexCount = 3;
    model->VertexCount = 0;
    model->UseVertexAnimation = true;
    // Materials are read after the stores because their colours are indices into the Colors store.
    // If the meshes are refused, the animations added here stay in the model and only the
    // materials are discarded.
    stream->Seek(offsets[SECTION_MATERIALS]);
    ReadMaterials(model, stream, stores, path);
    stream->Seek(offsets[SECTION_ANIMATIONS]);
    ReadAnimations(model, stream);
    stream->Seek(offsets[SECTION_MESHES]);
    if (!ReadMeshes(model, stream, stores, meshCount)) {
        model->DiscardMaterials();
        return false;
    }
    return true;
}

char* QuernModel::GetMaterialTextureName(const char* name, const char* directory) {
    size_t length = directory ? strlen(directory) : 0;
    // For example, name "models/tex/a.png" with directory "models" gives "tex/a.png", and
    // "models//a.png" gives "a.png". "modelsX/a.png" is returned whole because name[length] is not
    // '/'. A null or empty directory copies the whole name. The strncmp check ends before
    // name[length] is read when name is shorter than directory.
    if (length > 0 && strncmp(name, directory, length) == 0 && name[length] == '/') {
        const char* rest = name + length;
        while (*rest == '/')
            rest++;
        return StringUtils::Duplicate(rest);
    }
    return StringUtils::Duplicate(name);
}
