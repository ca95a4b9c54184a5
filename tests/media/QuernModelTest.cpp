// The engine's own model file: models of every other reader saved with
// QuernModel::Save read back equal, and damaged files are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "core/io/MemoryStream.h"
#include "core/io/ResourceStream.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/Image.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/QuernModel.h"
#include "support/ModelFixture.h"
#include "support/PythonTool.h"

namespace {

// Reads a 32-bit value in host byte order at a byte offset of the saved file. The tests use it to
// follow the offsets the file stores about itself, such as offset 7 for the vertex store. memcpy
// is used because offsets like 7 or 23 are not multiples of four.
uint32_t ReadU32(const std::string& file, size_t at) {
    uint32_t value;
    memcpy(&value, file.data() + at, 4);
    return value;
}

// Overwrites four bytes in place so a copy of a saved file can be damaged at one field. at + 4
// must lie within the file, so callers pass offsets read from the file itself.
void WriteU32(std::string* file, size_t at, uint32_t value) {
    memcpy(&(*file)[at], &value, 4);
}

template <typename T>
void ExpectSameBuffer(const T* a, const T* b, size_t count, const std::string& what) {
    // Both buffers must be present or both absent. The ASSERT returns only from this helper, so
    // the caller goes on with its next check.
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (a) {
        // Raw bytes are compared, so the copy must match bit for bit, not merely within a
        // tolerance.
        EXPECT_EQ(memcmp(a, b, count * sizeof(T)), 0) << what;
    }
}

// What a factor in 0..1 becomes after a trip through a byte.
float ThroughByte(float value) {
    // Values outside 0..1 are clamped first, so 1.7 becomes 1.0 and comes back as 255/255 exactly.
    float clamped = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    // The cast truncates. For 0.5 this gives 127.5, then 127, then 127/255, about 0.498, which is
    // a little below the original.
    return (float)(int)(clamped * 255.0f) / 255.0f;
}

void ExpectSameMaterial(const Material* a, const Material* b) {
    EXPECT_STREQ(a->Name, b->Name);
    const float* colors[][2] = {{a->ColorDiffuse, b->ColorDiffuse},
                                {a->ColorSpecular, b->ColorSpecular},
                                {a->ColorAmbient, b->ColorAmbient},
                                {a->ColorEmissive, b->ColorEmissive}};
    for (auto& pair : colors) {
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(pair[1][i], std::fmin(std::fmax(pair[0][i], 0.0f), 1.0f), 1.0 / 255) << a->Name;
    }
    // Shininess and opacity must equal the truncated byte value within 1e-6, far tighter than the
    // colours' tolerance.
    EXPECT_NEAR(b->Shininess, ThroughByte(a->Shininess), 1e-6) << a->Name;
    EXPECT_NEAR(b->Opacity, ThroughByte(a->Opacity), 1e-6) << a->Name;
    // Only whether a texture is present is compared, not its pixels.
    EXPECT_EQ(a->TextureDiffuse != nullptr, b->TextureDiffuse != nullptr) << a->Name;
    // Names are compared only when both sides carry one. A model whose textures have no names
    // passes this part.
    if (a->TextureDiffuseName && b->TextureDiffuseName) {
        EXPECT_STREQ(a->TextureDiffuseName, b->TextureDiffuseName);
    }
}

// Meshes, frames, animations and materials of the original against what
// was read back.
void ExpectSameModel(IModel* a, IModel* b, const std::string& name) {
    ASSERT_EQ(a->Meshes.size(), b->Meshes.size()) << name;
    // Whatever the original held, the copy must report triangles and vertex animation. These two
    // are checked against fixed values, not against the original.
    EXPECT_EQ(b->FaceVertexCount, 3);
    EXPECT_TRUE(b->UseVertexAnimation);
    EXPECT_EQ(a->VertexCount, b->VertexCount) << name;
    EXPECT_EQ(a->VertexIndexCount, b->VertexIndexCount) << name;
    for (size_t m = 0; m < a->Meshes.size(); m++) {
        Mesh* x = a->Meshes[m];
        Mesh* y = b->Meshes[m];
        EXPECT_STREQ(x->Name, y->Name) << name;
        ASSERT_EQ(x->VertexCount, y->VertexCount) << name;
        ASSERT_EQ(x->FrameCount, y->FrameCount) << name;
        EXPECT_EQ(x->VertexFlag, y->VertexFlag) << name;
        EXPECT_EQ(x->MaterialIndex, y->MaterialIndex) << name;
        // Each buffer holds every frame's vertices one after another. A mesh of 3 frames of 5
        // vertices compares 15 entries per buffer.
        size_t count = (size_t)x->FrameCount * (size_t)x->VertexCount;
        ExpectSameBuffer(x->PositionBuffer, y->PositionBuffer, count, name + " positions");
        ExpectSameBuffer(x->NormalBuffer, y->NormalBuffer, count, name + " normals");
        ExpectSameBuffer(x->UVBuffer, y->UVBuffer, count, name + " coordinates");
        ExpectSameBuffer(x->ColorBuffer, y->ColorBuffer, count, name + " colours");
        ASSERT_EQ(x->VertexIndexCount, y->VertexIndexCount) << name;
        // One entry past the count is compared, so the -1 that ends the index list must match too.
        ExpectSameBuffer(x->VertexIndexBuffer, y->VertexIndexBuffer, (size_t)x->VertexIndexCount + 1,
                         name + " indices");
    }
    ASSERT_EQ(a->Animations.size(), b->Animations.size()) << name;
    for (size_t i = 0; i < a->Animations.size(); i++) {
        EXPECT_STREQ(a->Animations[i]->Name, b->Animations[i]->Name) << name;
        EXPECT_EQ(a->Animations[i]->StartFrame, b->Animations[i]->StartFrame) << name;
        EXPECT_EQ(a->Animations[i]->Length, b->Animations[i]->Length) << name;
    }
    ASSERT_EQ(a->Materials.size(), b->Materials.size()) << name;
    for (size_t i = 0; i < a->Materials.size(); i++)
        ExpectSameMaterial(a->Materials[i], b->Materials[i]);
}

size_t DistinctPositions(IModel* model) {
    // A set of coordinate triples collapses repeats across all meshes and all frames. The result
    // is the count of distinct positions in the whole model.
    std::set<std::tuple<int64_t, int64_t, int64_t>> seen;
    for (Mesh* mesh : model->Meshes) {
        for (size_t i = 0; i < (size_t)mesh->FrameCount * (size_t)mesh->VertexCount; i++)
            seen.insert({mesh->PositionBuffer[i].X, mesh->PositionBuffer[i].Y, mesh->PositionBuffer[i].Z});
    }
    return seen.size();
}

char* Owned(const char* text) {
    return StringUtils::Duplicate(text);
}

// A model of one mesh: count vertices at (i, 0, 0) over one frame, and
// triangles (0, 1, 2) repeated.
IModel* SmallModel(int count, int triangles) {
    // Vertex i lies at i × 65536 on X, so every position is distinct.
    IModel* model = new IModel();
    Mesh* mesh = new Mesh();
    mesh->Name = Owned("Small");
    mesh->VertexCount = count;
    mesh->FrameCount = 1;
    mesh->VertexIndexCount = triangles * 3;
    // The buffers are sized from the counts set just above, so the counts must be filled in before
    // these calls.
    mesh->AllocateFrames();
    mesh->AllocateIndices();
    for (int i = 0; i < count; i++)
        mesh->PositionBuffer[i] = {i * 65536, 0, 0};
    for (int i = 0; i < triangles * 3; i++)
        mesh->VertexIndexBuffer[i] = i % 3;
    model->Meshes.push_back(mesh);
    // The model-wide totals mirror the single mesh, because ExpectSameModel compares them with the
    // copy's.
    model->FaceVertexCount = 3;
    model->VertexCount = count;
    model->VertexIndexCount = triangles * 3;
    model->UseVertexAnimation = true;
    return model;
}

class QuernModelTest : public ModelTest {
protected:
    // Saves the model as Resources/<name> and loads that.
    IModel* SaveAndLoad(IModel* model, const std::string& name) {
        // Names carry subfolders such as models/powerups/instant, so the folder is created before
        // Save writes into it.
        std::filesystem::create_directories(std::filesystem::path(dir.File("Resources/" + name)).parent_path());
        // Save takes the path including Resources, while LoadModel takes the bare name.
        if (!QuernModel::Save(model, ("Resources/" + name).c_str()))
            return nullptr;
        return LoadModel(name);
    }

    // Loads the file as Resources/<name>, saves it and checks what reads back.
    void ExpectRoundTrip(const std::string& source, const std::string& name) {
        Place(source, name);
        IModel* original = LoadModel(name);
        ASSERT_NE(original, nullptr) << name;
        // The copy is written beside its source under the source name plus .qmdl, so each round
        // trip has its own file.
        IModel* copy = SaveAndLoad(original, name + ".qmdl");
        ASSERT_NE(copy, nullptr) << name;
        ExpectSameModel(original, copy, name);
    }

    // Loads bytes as a model; false when refused.
    bool LoadBytes(const std::string& bytes) {
        IModel model;
        MemoryStream* stream = MemoryStream::New((void*)bytes.data(), bytes.size());
        // The name given to Load is the one the log messages end with, as the damaged-file test
        // checks.
        bool loaded = model.Load(stream, "bytes.qmdl");
        stream->Close();
        return loaded;
    }
};

TEST_F(QuernModelTest, ModelsOfEveryReaderReadBackEqual) {
    // MD3 models, and imported ones: their meshes, materials and
    // animation ranges.
    for (const std::string name : {"models/powerups/instant/enviro.md3", "models/weapons2/shotgun/shotgun.md3",
                                   "models/mapobjects/banner/banner5.md3"})
        ExpectRoundTrip(OpenArenaModels + "/" + name, name);
    for (const std::string name : {"Collada/teapots.DAE", "glTF2/simple_skin/simple_skin.gltf", "PLY/cube.ply"})
        ExpectRoundTrip(AssimpModels + "/" + name, name);
    // With images for the shaders, the texture names travel too, stored
    // relative to the model.
    IModel* plain = LoadModel("models/powerups/instant/enviro.md3");
    ASSERT_FALSE(plain->Materials.empty());
    for (Material* material : plain->Materials)
        Place(AssimpModels + "/glTF2/BoxTextured-glTF/CesiumLogoFlat.png", std::string(material->Name) + ".png");
    // The same MD3 is placed again under another name and loaded only after the images exist.
    Place(OpenArenaModels + "/models/powerups/instant/enviro.md3", "models/powerups/instant/textured.md3");
    IModel* textured = LoadModel("models/powerups/instant/textured.md3");
    ASSERT_NE(textured, nullptr);
    ASSERT_NE(textured->Materials[0]->TextureDiffuseName, nullptr);
    IModel* texturedCopy = SaveAndLoad(textured, "models/powerups/instant/textured.qmdl");
    ASSERT_NE(texturedCopy, nullptr);
    ExpectSameModel(textured, texturedCopy, "textured");
    // Texture names are compared directly here, since ExpectSameModel skips that check when either
    // side has none.
    EXPECT_STREQ(texturedCopy->Materials[0]->TextureDiffuseName, textured->Materials[0]->TextureDiffuseName);
    // An RSDK model with coordinates and colours.
    RunPython(
        "import struct, random\nrandom.seed(3)\nv, f = 5, 3\n"
        "out = struct.pack('>I', 0x4D444C00) + struct.pack('<BBHH', 7, 3, v, f)\n"
        "out += b''.join(struct.pack('<2f', random.random(), random.random()) for _ in range(v))\n"
        "out += b''.join(struct.pack('<I', random.getrandbits(32)) for _ in range(v))\n"
        "out += struct.pack('<H', 6) + struct.pack('<6H', 0, 1, 2, 2, 3, 4)\n"
        "out += b''.join(struct.pack('<f', random.uniform(-9, 9)) for _ in range(v * f * 6))\n"
        "open('" +
        dir.File("Resources/rsdk.bin") + "', 'wb').write(out)\n");
    IModel* rsdk = LoadModel("rsdk.bin");
    ASSERT_NE(rsdk, nullptr);
    IModel* rsdkCopy = SaveAndLoad(rsdk, "rsdk.qmdl");
    ASSERT_NE(rsdkCopy, nullptr);
    ExpectSameModel(rsdk, rsdkCopy, "rsdk.bin");
}

// Every distinct position is stored once, wherever it occurs.
TEST_F(QuernModelTest, StoresHoldEachDistinctEntryOnce) {
    const std::string name = "models/weapons2/shotgun/shotgun.md3";
    Place(OpenArenaModels + "/" + name, name);
    IModel* model = LoadModel(name);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QuernModel::Save(model, "saved.qmdl"));
    std::string file = ReadWholeFile(dir.File("saved.qmdl"));
    // Offset 7 holds where the vertex store begins, and the store's first four bytes are its entry
    // count.
    uint32_t vertexStore = ReadU32(file, 7);
    EXPECT_EQ(ReadU32(file, vertexStore), DistinctPositions(model));
    // The shotgun repeats positions across its vertices or frames. The store must therefore be
    // smaller than one entry per vertex per frame for the test to show any sharing.
    EXPECT_LT(DistinctPositions(model), (size_t)model->VertexCount * (size_t)model->Meshes[0]->FrameCount);
}

TEST_F(QuernModelTest, TwelveTrianglesAndADefaultMaterial) {
    IModel* model = SmallModel(3, 12);
    model->AddUniqueMaterial(Material::Create(Owned("Plain")));
    // Index 0 names the Plain material just added, the only one in the model.
    model->Meshes[0]->MaterialIndex = 0;
    ASSERT_TRUE(QuernModel::Save(model, "small.qmdl"));
    std::string file = ReadWholeFile(dir.File("small.qmdl"));
    // The material section: a count of 1, the name and a zero flags byte.
    uint32_t materials = ReadU32(file, 27);
    EXPECT_EQ(file.substr(materials, 8), std::string("\x01Plain\0\0", 8));
    PlaceBytes(file, "small.qmdl");
    IModel* copy = LoadModel("small.qmdl");
    ASSERT_NE(copy, nullptr);
    // Twelve triangles give 36 indices, and the list is ended by -1 at position 36.
    EXPECT_EQ(copy->Meshes[0]->VertexIndexCount, 36);
    EXPECT_EQ(copy->Meshes[0]->VertexIndexBuffer[36], -1);
    ExpectSameModel(model, copy, "small");
    delete model;
}

TEST_F(QuernModelTest, DamagedFilesAreRefusedWithAMessage) {
    IModel* model = SmallModel(5, 2);
    ASSERT_TRUE(QuernModel::Save(model, "small.qmdl"));
    delete model;
    const std::string file = ReadWholeFile(dir.File("small.qmdl"));
    // Offset 23 holds where the mesh section begins.
    uint32_t meshes = ReadU32(file, 23);
    // The mesh entry: "Small\0", flags, then vertex, triangle and frame
    // counts, then five position indices and six triangle indices.
    size_t counts = meshes + 7, positions = counts + 10, triangles = positions + 20;
    ASSERT_EQ(file.substr(meshes, 6), std::string("Small\0", 6));

    std::string version = file, store = file, vertices = file, index = file, section = file;
    // Byte 4 holds the version, and 1 is a version the reader refuses.
    version[4] = 1;
    // The store's entry count becomes 0x7FFFFFFF, far more entries than the file could hold.
    WriteU32(&store, ReadU32(file, 7), 0x7FFFFFFF);
    // The mesh's vertex count becomes 0x40000000, which asks for more data than remains in the
    // file.
    WriteU32(&vertices, counts, 0x40000000);
    // The first triangle index becomes 5, one past the last of the five vertices.
    WriteU32(&index, triangles, 5);
    // Offset 11 holds a section offset, and pointing it 100 bytes past the end must be refused.
    WriteU32(&section, 11, (uint32_t)file.size() + 100);
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Message;
    } cases[] = {
        {"version", version, "Unsupported Quern model version!"},
        {"store count", store, "Model vertex store of 2147483647 entries is larger than the file!"},
        {"vertex count", vertices, "Mesh \"Small\" holds more data than the file!"},
        {"triangle index", index, "Mesh \"Small\" has vertex index 5, but only 5 vertices!"},
        {"section offset", section, "lies outside the file!"},
    };
    for (const auto& c : cases) {
        // This first call drops whatever earlier steps logged, so the second call returns only
        // this load's messages.
        NewLog();
        EXPECT_FALSE(LoadBytes(c.Bytes)) << c.Name;
        std::string log = NewLog();
        // Each message must be followed by the file name in parentheses.
        EXPECT_NE(log.find(std::string(c.Message) + " (bytes.qmdl)"), std::string::npos) << c.Name << "\n" << log;
        EXPECT_NE(log.find("Could not load model \"bytes.qmdl\"!"), std::string::npos) << c.Name;
    }
    // Cut anywhere before its last store, the file is refused.
    for (size_t length = 0; length < ReadU32(file, 19); length++)
        EXPECT_FALSE(LoadBytes(file.substr(0, length))) << length;
}

// A store index past the store reads as a zero vector, as the format says.
TEST_F(QuernModelTest, AStoreIndexPastTheStoreReadsAsZero) {
    IModel* model = SmallModel(5, 1);
    ASSERT_TRUE(QuernModel::Save(model, "small.qmdl"));
    delete model;
    std::string file = ReadWholeFile(dir.File("small.qmdl"));
    // The store holds the five distinct positions of SmallModel(5, 1).
    ASSERT_EQ(ReadU32(file, ReadU32(file, 7)), 5u);
    // The mesh section offset plus 17 skips 7 bytes of name and flags and 10 bytes of counts, as
    // worked out in the damaged-file test.
    size_t positions = ReadU32(file, 23) + 17;
    // The second position index points at store entry 1, which holds vertex 1's position.
    ASSERT_EQ(ReadU32(file, positions + 4), 1u);
    // Index 10 lies past the 5-entry store, so vertex 1 must come back as zero.
    WriteU32(&file, positions + 4, 10);
    PlaceBytes(file, "zero.qmdl");
    IModel* loaded = LoadModel("zero.qmdl");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Meshes[0]->PositionBuffer[1].X, 0);
    // Vertex 2 is untouched and keeps its 2 × 65536.
    EXPECT_EQ(loaded->Meshes[0]->PositionBuffer[2].X, 2 * 65536);
}

TEST_F(QuernModelTest, ModelsTheFormatCannotHoldAreNotSaved) {
    IModel* quads = SmallModel(4, 1);
    quads->FaceVertexCount = 4;
    NewLog();
    EXPECT_FALSE(QuernModel::Save(quads, "quads.qmdl"));
    EXPECT_NE(NewLog().find("Only models of triangles can be saved as QuernModel!"), std::string::npos);
    // A refused save leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("quads.qmdl")));
    delete quads;

    // Zero triangles give a mesh with no indices at all.
    IModel* noTriangles = SmallModel(4, 0);
    EXPECT_FALSE(QuernModel::Save(noTriangles, "none.qmdl"));
    EXPECT_NE(NewLog().find("Mesh \"Small\" has no whole triangles!"), std::string::npos);
    delete noTriangles;
}

TEST_F(QuernModelTest, TextureNamesAreStoredRelativeToTheModel) {
    auto stored = [](const char* name, const char* directory) {
        // The returned text is heap memory, released here with Memory::Free once it has been
        // copied.
        char* text = QuernModel::GetMaterialTextureName(name, directory);
        std::string result = text;
        Memory::Free(text);
        return result;
    };
    EXPECT_EQ(stored("Models/Chair/wood.png", "Models/Chair"), "wood.png");
    // A doubled separator after the folder is dropped as well.
    EXPECT_EQ(stored("Models/Chair//wood.png", "Models/Chair"), "wood.png");
    // Only a whole folder name counts.
    EXPECT_EQ(stored("Models/Chairs/wood.png", "Models/Chair"), "Models/Chairs/wood.png");
    // With an empty directory the name is returned unchanged.
    EXPECT_EQ(stored("wood.png", ""), "wood.png");
}

}  // namespace
