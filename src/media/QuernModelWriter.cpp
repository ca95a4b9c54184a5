// QuernModel::Save: the meshes, materials and animations of any model as an
// own-format file. Positions, normals, texture coordinates and colours go
// into four stores, each distinct entry once: an entry is known by its full
// bytes (hashed with Murmur), so two entries never share an index by a
// hash collision.
#include "Prelude.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ColorUtils.h"
#include "core/hash/Murmur.h"
#include "core/io/FileStream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/QuernModel.h"

namespace {

// Only the bucket comes from the Murmur hash. The key's size is cast to 32 bits, and the keys here
// are at most sizeof(Vector3) bytes.
struct BytesHash {
    size_t operator()(const std::string& bytes) const {
        return Murmur::EncryptData(bytes.data(), (uint32_t)bytes.size());
    }
};

// The distinct entries of one store in store order, and the index of each.
template <typename T>
struct Store {
    std::vector<T> Entries;
    std::unordered_map<std::string, uint32_t, BytesHash> IDs;

    // The key is the entry's sizeof(T) raw bytes. Indices are given in order of first appearance,
    // and Entries grows in step with them, so entry n is written at index n. For example,
    // positions A, B, A become 0, 1, 0, with Entries = [A, B].
    uint32_t IndexOf(const T& entry) {
        std::string key((const char*)&entry, sizeof(T));
        auto found = IDs.find(key);
        if (found != IDs.end())
            return found->second;
        uint32_t index = (uint32_t)Entries.size();
        IDs.emplace(std::move(key), index);
        Entries.push_back(entry);
        return index;
    }
};

// All meshes and materials share these stores. They fill up while meshes and materials are written
// and are written out afterwards, so the store sections come last in the file.
struct Writer {
    Stream* Out;
    Store<Vector3> Vertices;
    Store<Vector3> Normals;
    Store<Vector2> TexCoords;
    Store<uint32_t> Colors;
};

// ==== checks =========================================================================================

bool Refuse(const char* format, const char* name = "") {
    Log::Print(LOG_ERROR, format, name);
    return false;
}

bool CanWriteMesh(const Mesh* mesh) {
    const char* name = mesh->Name ? mesh->Name : "";
    // These limits match what the reader accepts: a 32-bit vertex count, a 16-bit frame count, and
    // a one-byte material index, where -1 means no material.
    if (mesh->VertexCount <= 0)
        return Refuse("Mesh \"%s\" has no vertices!", name);
    if (mesh->VertexIndexCount <= 0 || mesh->VertexIndexCount % 3 != 0)
        return Refuse("Mesh \"%s\" has no whole triangles!", name);
    if (mesh->FrameCount <= 0 || mesh->FrameCount > 0xFFFF)
        return Refuse("Mesh \"%s\" has a frame count that a QuernModel cannot hold!", name);
    if (mesh->MaterialIndex < -1 || mesh->MaterialIndex > 0xFF)
        return Refuse("Mesh \"%s\" has a material index that a QuernModel cannot hold!", name);
    return true;
}

// All of this is checked before the file is opened, so a refused model creates no file.
bool CanWrite(const IModel* model) {
    // The mesh count is a 16-bit header field, the material count is one byte, and the animation
    // count is 16-bit.
    if (model->FaceVertexCount != 3)
        return Refuse("Only models of triangles can be saved as QuernModel!");
    if (model->Meshes.empty() || model->Meshes.size() > 0xFFFF)
        return Refuse("Model has a mesh count that a QuernModel cannot hold!");
    if (model->Materials.size() > 0xFF || model->Animations.size() > 0xFFFF)
        return Refuse("Model has more materials or animations than a QuernModel can hold!");
    for (const Mesh* mesh : model->Meshes) {
        if (!CanWriteMesh(mesh))
            return false;
    }
    return true;
}

// ==== meshes =========================================================================================

template <typename T>
void WriteIndices(Stream* out, Store<T>& store, const T* entries, size_t count) {
    // Each entry is replaced by its store index, and entries not seen before are added to the
    // store as they are met.
    for (size_t i = 0; i < count; i++)
        out->WriteUInt32(store.IndexOf(entries[i]));
}

void WriteMesh(Writer& writer, const Mesh* mesh) {
    Stream* out = writer.Out;
    out->WriteString(mesh->Name ? mesh->Name : "");
    // A flag without its buffer would promise lists that never follow.
    uint8_t attributes =
        mesh->VertexFlag & ((mesh->NormalBuffer ? VertexType_Normal : 0) | (mesh->UVBuffer ? VertexType_UV : 0) |
                            (mesh->ColorBuffer ? VertexType_Color : 0));
    bool material = mesh->MaterialIndex != -1;
    // The field order here (name, flags, optional material byte, vertices, triangles, 16-bit
    // frames, index lists, then triangle indices) must match ReadMesh.
    out->WriteByte(attributes | (material ? 0x08 : 0));
    if (material)
        out->WriteByte((uint8_t)mesh->MaterialIndex);
    out->WriteUInt32((uint32_t)mesh->VertexCount);
    // CanWriteMesh has ensured that the index count divides by three.
    out->WriteUInt32((uint32_t)(mesh->VertexIndexCount / 3));
    out->WriteUInt16((uint16_t)mesh->FrameCount);

    size_t count = (size_t)mesh->FrameCount * (size_t)mesh->VertexCount;
    WriteIndices(out, writer.Vertices, mesh->PositionBuffer, count);
    if (attributes & VertexType_Normal)
        WriteIndices(out, writer.Normals, mesh->NormalBuffer, count);
    if (attributes & VertexType_UV)
        WriteIndices(out, writer.TexCoords, mesh->UVBuffer, count);
    if (attributes & VertexType_Color)
        WriteIndices(out, writer.Colors, mesh->ColorBuffer, count);
    for (int32_t i = 0; i < mesh->VertexIndexCount; i++)
        out->WriteUInt32((uint32_t)mesh->VertexIndexBuffer[i]);
}

// ==== materials ======================================================================================

struct ColorSlot {
    const char* Label;
    float* Color;
    char* TextureName;
};

// A slot is written only when its colour differs from opaque white or it has a texture.
bool IsWhite(const float* color) {
    return color[0] == 1.0f && color[1] == 1.0f && color[2] == 1.0f && color[3] == 1.0f;
}

// The value is clamped and truncated. For example, 0.5 becomes 127, 1.2 becomes 255, and negative
// values and NaN become 0. The reader divides by 255, so 0.5 comes back as about 0.498.
uint8_t ToByte(float value) {
    float scaled = value * 255.0f;
    return scaled >= 255.0f ? 255 : scaled > 0.0f ? (uint8_t)scaled : 0;
}

void WriteColorSlot(Writer& writer, const ColorSlot& slot, const char* directory) {
    // A lone zero byte stands in for the texture name when the slot has none.
    if (slot.TextureName) {
        char* name = QuernModel::GetMaterialTextureName(slot.TextureName, directory);
        Log::Print(LOG_VERBOSE, " - %s texture: %s", slot.Label, name);
        writer.Out->WriteString(name);
        Memory::Free(name);
    }
    else {
        writer.Out->WriteByte(0);
    }
    const float* c = slot.Color;
    Log::Print(LOG_VERBOSE, " - %s color: %f %f %f %f", slot.Label, c[0], c[1], c[2], c[3]);
    // The slot's colour becomes an index into the shared Colors store, after the name, in the
    // order ReadMaterialInfo reads them.
    writer.Out->WriteUInt32(writer.Colors.IndexOf(ColorUtils::ToRGBA(slot.Color)));
}

void WriteMaterial(Writer& writer, Material* material, const char* directory) {
    ColorSlot slots[4] = {
        {"Diffuse", material->ColorDiffuse, material->TextureDiffuseName},
        {"Specular", material->ColorSpecular, material->TextureSpecularName},
        {"Ambient", material->ColorAmbient, material->TextureAmbientName},
        {"Emissive", material->ColorEmissive, material->TextureEmissiveName},
    };
    uint8_t flags = 0;
    for (int i = 0; i < 4; i++) {
        if (!IsWhite(slots[i].Color) || slots[i].TextureName)
            flags |= (uint8_t)(1 << i);
    }
    // Shininess 0 with strength 1, and opacity 1, are left out of the file.
    if (material->Shininess != 0.0f || material->ShininessStrength != 1.0f)
        flags |= 0x10;
    if (material->Opacity != 1.0f)
        flags |= 0x20;
    Log::Print(LOG_VERBOSE, "Material: %s", material->Name ? material->Name : "");
    Log::Print(LOG_VERBOSE, " - Flags: %d", flags);

    writer.Out->WriteString(material->Name ? material->Name : "");
    writer.Out->WriteByte(flags);
    for (int i = 0; i < 4; i++) {
        if (flags & (1 << i))
            WriteColorSlot(writer, slots[i], directory);
    }
    if (flags & 0x10) {
        Log::Print(LOG_VERBOSE, " - Shininess: %f", material->Shininess);
        Log::Print(LOG_VERBOSE, " - Shininess strength: %f", material->ShininessStrength);
        writer.Out->WriteByte(ToByte(material->Shininess));
        writer.Out->WriteByte(ToByte(material->ShininessStrength));
    }
    if (flags & 0x20) {
        Log::Print(LOG_VERBOSE, " - Opacity: %f", material->Opacity);
        writer.Out->WriteByte(ToByte(material->Opacity));
    }
}

// The directory of path without a leading "./", then without a leading
// "Resources/": where the textures' stored names are taken relative to.
std::string TextureDirectory(const char* path) {
    // A null folder gives an empty directory, so GetMaterialTextureName then keeps whole names.
    // The prefixes are removed in order, so a path starting "./Resources/" loses both.
    char* folder = StringUtils::GetPath(path);
    std::string directory = folder ? folder : "";
    Memory::Free(folder);
    for (const char* prefix : {"./", "Resources/"}) {
        if (directory.compare(0, strlen(prefix), prefix) == 0)
            directory.erase(0, strlen(prefix));
    }
    return directory;
}

// ==== sections =======================================================================================

// Points the header slot at the end of the file, where the section goes.
void BeginSection(Stream* out, size_t slot) {
    // The stream must allow seeking back, and the position must fit in 32 bits. For example, if
    // the mesh section starts at 0x1F4, that value goes into the header field at byte 23.
    size_t position = out->Position();
    out->Seek((int64_t)slot);
    out->WriteUInt32((uint32_t)position);
    out->Seek((int64_t)position);
}

template <typename T, typename F>
void WriteStore(Writer& writer, size_t slot, const char* label, const Store<T>& store, F writeEntry) {
    BeginSection(writer.Out, slot);
    Log::Print(LOG_VERBOSE, "%s size: %d (%08X)", label, (int)store.Entries.size(),
               (unsigned)writer.Out->Position());
    // Each store section is a 32-bit count followed by the entries in index order.
    writer.Out->WriteUInt32((uint32_t)store.Entries.size());
    for (const T& entry : store.Entries)
        writeEntry(writer.Out, entry);
}

void WriteVector3(Stream* out, const Vector3& v) {
    out->WriteInt64(v.X);
    out->WriteInt64(v.Y);
    out->WriteInt64(v.Z);
}

void WriteVector2(Stream* out, const Vector2& v) {
    out->WriteInt64(v.X);
    out->WriteInt64(v.Y);
}

void WriteColor(Stream* out, const uint32_t& argb) {
    // This is the inverse of the reader's ReadColor. For example, 0x280A141E is written as bytes
    // 0A 14 1E 28.
    uint8_t rgba[4] = {(uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24)};
    out->WriteBytes(rgba, 4);
}

// These are the byte positions of the header's offset fields. The magic takes 4 bytes, the version
// 1 and the mesh count 2, so the first field is at 7 and each later one is 4 bytes on. Their order
// matches the reader's section enum.
enum {
    SLOT_VERTICES = 7,
    SLOT_NORMALS = 11,
    SLOT_TEXCOORDS = 15,
    SLOT_COLORS = 19,
    SLOT_MESHES = 23,
    SLOT_MATERIALS = 27,
    SLOT_ANIMATIONS = 31,
};

void WriteSections(Writer& writer, IModel* model, const char* path) {
    Stream* out = writer.Out;
    // Meshes and materials are written before the stores because writing them fills the stores.
    // The reader seeks by offset, so this order in the file does not matter to it.
    BeginSection(out, SLOT_MESHES);
    Log::Print(LOG_VERBOSE, "Mesh count: %d (%08X)", (int)model->Meshes.size(), (unsigned)out->Position());
    for (Mesh* mesh : model->Meshes)
        WriteMesh(writer, mesh);

    BeginSection(out, SLOT_MATERIALS);
    out->WriteByte((uint8_t)model->Materials.size());
    Log::Print(LOG_VERBOSE, "Material count: %d (%08X)", (int)model->Materials.size(), (unsigned)out->Position());
    std::string directory = TextureDirectory(path);
    for (Material* material : model->Materials)
        WriteMaterial(writer, material, directory.c_str());

    BeginSection(out, SLOT_ANIMATIONS);
    out->WriteUInt16((uint16_t)model->Animations.size());
    Log::Print(LOG_VERBOSE, "Animation count: %d (%08X)", (int)model->Animations.size(), (unsigned)out->Position());
    for (ModelAnim* animation : model->Animations) {
        out->WriteString(animation->Name ? animation->Name : "");
        out->WriteUInt32(animation->StartFrame);
        out->WriteUInt32(animation->Length);
    }

    WriteStore(writer, SLOT_VERTICES, "Vertex list", writer.Vertices, WriteVector3);
    WriteStore(writer, SLOT_NORMALS, "Normal list", writer.Normals, WriteVector3);
    WriteStore(writer, SLOT_TEXCOORDS, "Texture coordinate list", writer.TexCoords, WriteVector2);
    WriteStore(writer, SLOT_COLORS, "Color list", writer.Colors, WriteColor);
}

}  // namespace

bool QuernModel::Save(IModel* model, const char* path) {
    if (!CanWrite(model))
        return false;
    Stream* out = FileStream::New(path, FileStream::WRITE_ACCESS);
    if (!out) {
        Log::Print(LOG_ERROR, "Couldn't open \"%s\"!", path);
        return false;
    }
    // The version byte is 0, and the seven zero offsets are placeholders that BeginSection fills
    // in. The mesh count fits in 16 bits because CanWrite has limited it.
    out->WriteUInt32BE(Magic);
    out->WriteByte(0);
    out->WriteUInt16((uint16_t)model->Meshes.size());
    for (int i = 0; i < 7; i++)
        out->WriteUInt32(0);
    Writer writer{out, {}, {}, {}, {}};
    WriteSections(writer, model, path);
    out->Close();
    return true;
}
