// RSDK models. No freely licensed ones exist, so the files come from a small
// generator of the documented layout in Python, which also prints what the
// engine must make of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/io/MemoryStream.h"
#include "core/io/ResourceStream.h"
#include "media/IModel.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/RSDKModel.h"
#include "support/ModelFixture.h"
#include "support/PythonTool.h"

namespace {

// Writes an RSDK model to PATH from random data (seeded) and prints the
// expected 16.16 values: "P frame vertex x y z", "N ...", "T vertex u v",
// "C vertex colour" and "I index". Floats go through 32 bits first, as the
// file holds them; 16.16 truncates toward zero.
const char* GeneratorScript = R"PY(
import random, struct
random.seed(SEED)
def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]
def fixed(x):
    return int(f32(x) * 65536)
flags, face, verts, frames = FLAGS, FACE, VERTS, FRAMES
uvs = [(random.uniform(-2, 2), random.uniform(-2, 2)) for _ in range(verts)]
colors = [random.getrandbits(32) for _ in range(verts)]
indices = INDICES if INDICES is not None else [random.randrange(verts) for _ in range(face * COUNT)]
records = [[[random.uniform(-300, 300) for _ in range(6)] for _ in range(verts)] for _ in range(frames)]
out = struct.pack('>I', 0x4D444C00) + struct.pack('<BBHH', flags, face, verts, frames)
if flags & 2:
    out += b''.join(struct.pack('<2f', *uv) for uv in uvs)
if flags & 4:
    out += b''.join(struct.pack('<I', c) for c in colors)
out += struct.pack('<H', len(indices)) + b''.join(struct.pack('<H', i) for i in indices)
for frame in records:
    for r in frame:
        out += struct.pack('<3f', *r[:3]) + (struct.pack('<3f', *r[3:]) if flags & 1 else b'')
open(PATH, 'wb').write(out[:CUT] if CUT is not None else out)
for f, frame in enumerate(records):
    for v, r in enumerate(frame):
        print('P', f, v, *(fixed(x) for x in r[:3]))
        if flags & 1:
            print('N', f, v, *(fixed(x) for x in r[3:]))
for v in range(verts):
    if flags & 2:
        print('T', v, fixed(uvs[v][0]), fixed(uvs[v][1]))
    if flags & 4:
        print('C', v, colors[v])
for i in indices:
    print('I', i)
)PY";

class RSDKModelTest : public ModelTest {
protected:
    // Writes Resources/<name> and returns the generator's expectations.
    std::string Generate(const std::string& name, int flags, int face, int verts, int frames, int count,
                         const std::string& indices = "None", const std::string& cut = "None") {
        // The generator writes into Resources, so the folder must exist first.
        std::filesystem::create_directories(dir.File("Resources"));
        // The settings become Python assignments ahead of the script. SEED 7 makes calls with the
        // same counts write the same file. "None" for indices or cut means random indices and the
        // whole file.
        return RunPython("SEED = 7\nPATH = '" + dir.File("Resources/" + name) +
                         "'\nFLAGS = " + std::to_string(flags) + "\nFACE = " + std::to_string(face) +
                         "\nVERTS = " + std::to_string(verts) + "\nFRAMES = " + std::to_string(frames) +
                         "\nCOUNT = " + std::to_string(count) + "\nINDICES = " + indices + "\nCUT = " + cut + "\n" +
                         GeneratorScript);
    }

    // Checks every value the generator printed.
    static void ExpectData(IModel* model, const std::string& expected) {
        ASSERT_EQ(model->Meshes.size(), 1u);
        Mesh* mesh = model->Meshes[0];
        std::istringstream lines(expected);
        std::string kind;
        int index = 0, values = 0;
        // Each printed line starts with its kind letter, and the values that follow depend on that
        // kind.
        while (lines >> kind) {
            values++;
            if (kind == "P" || kind == "N") {
                int frame, v;
                int64_t x, y, z;
                lines >> frame >> v >> x >> y >> z;
                const Vector3& actual =
                    (kind == "P" ? mesh->PositionBuffer : mesh->NormalBuffer)[frame * mesh->VertexCount + v];
                EXPECT_EQ(actual.X, x) << kind << frame << " " << v;
                EXPECT_EQ(actual.Y, y) << kind << frame << " " << v;
                EXPECT_EQ(actual.Z, z) << kind << frame << " " << v;
            }
            else if (kind == "T" || kind == "C") {
                int v;
                int64_t a, b = 0;
                lines >> v >> a;
                if (kind == "T")
                    lines >> b;
                // The file holds coordinates and colours once per vertex, but the mesh must carry
                // them in every frame, so each printed value is checked in all frames.
                for (int frame = 0; frame < mesh->FrameCount; frame++) {
                    size_t at = (size_t)(frame * mesh->VertexCount + v);
                    if (kind == "T") {
                        EXPECT_EQ(mesh->UVBuffer[at].X, a) << v;
                        EXPECT_EQ(mesh->UVBuffer[at].Y, b) << v;
                    }
                    else {
                        EXPECT_EQ(mesh->ColorBuffer[at], (uint32_t)a) << v;
                    }
                }
            }
            else {
                int value;
                lines >> value;
                // Index lines come in file order, so a running counter matches each one to its
                // place in the buffer.
                EXPECT_EQ(mesh->VertexIndexBuffer[index++], value);
            }
        }
        // After the last printed index, the buffer must hold -1 and the count must equal the
        // number of indices seen.
        EXPECT_EQ(mesh->VertexIndexBuffer[index], -1);
        EXPECT_EQ(mesh->VertexIndexCount, index);
        // Without this check, a generator that printed nothing would pass.
        EXPECT_GT(values, 0);
    }
};

TEST_F(RSDKModelTest, ReadsWhatTheGeneratorWrote) {
    const struct {
        int Flags, Face, Verts, Frames, Faces;
    } cases[] = {
        {0x06, 3, 3, 2, 1},  // coordinates and colours in both frames, 12-byte records
        {0x01, 3, 5, 3, 4},  // normals: 24-byte records
        {0x07, 4, 6, 4, 2},  // quads: 8 indices
        {0x00, 3, 4, 1, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "model" + std::to_string(n++) + ".bin";
        std::string expected = Generate(name, c.Flags, c.Face, c.Verts, c.Frames, c.Faces);
        IModel* model = LoadModel(name);
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->FaceVertexCount, c.Face);
        EXPECT_EQ(model->VertexCount, c.Verts);
        EXPECT_EQ(model->VertexIndexCount, c.Face * c.Faces);
        EXPECT_TRUE(model->UseVertexAnimation);
        // The reader creates no materials and no armature, and mesh index -1 below means no
        // material.
        EXPECT_TRUE(model->Materials.empty());
        EXPECT_EQ(model->BaseArmature, nullptr);
        Mesh* mesh = model->Meshes[0];
        EXPECT_STREQ(mesh->Name, "Mesh");
        EXPECT_EQ(mesh->FrameCount, c.Frames);
        // The header's flags byte is kept as the mesh's vertex flag. Bits 1, 2 and 4 each decide
        // whether one buffer exists.
        EXPECT_EQ(mesh->VertexFlag, c.Flags);
        EXPECT_EQ(mesh->MaterialIndex, -1);
        EXPECT_EQ(mesh->NormalBuffer != nullptr, (c.Flags & 1) != 0);
        EXPECT_EQ(mesh->UVBuffer != nullptr, (c.Flags & 2) != 0);
        EXPECT_EQ(mesh->ColorBuffer != nullptr, (c.Flags & 4) != 0);
        ASSERT_EQ(model->Animations.size(), 1u);
        EXPECT_STREQ(model->Animations[0]->Name, "Vertex Animation");
        // All frames form a single animation whose length is the frame count.
        EXPECT_EQ(model->Animations[0]->Length, (uint32_t)c.Frames);
        ExpectData(model, expected);
    }
}

TEST_F(RSDKModelTest, ExactValuesConvertByTruncation) {
    // After the four magic bytes come flags 0 and face size 3, then 3 vertices and 1 frame as
    // little-endian 16-bit counts. An index count of 3 and the indices 0, 1, 2 follow.
    std::string file = std::string("MDL\0", 4) + std::string("\x00\x03\x03\x00\x01\x00", 6) +
                       std::string("\x03\x00\x00\x00\x01\x00\x02\x00", 8);
    // Nine floats make three vertices of three coordinates each. There are no normals because
    // flags is 0.
    const float positions[] = {1.5f, -0.5f, -0.00001f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f};
    file.append((const char*)positions, sizeof positions);
    PlaceBytes(file, "exact.bin");
    IModel* model = LoadModel("exact.bin");
    ASSERT_NE(model, nullptr);
    // 1.5 × 65536 gives 98304, and -0.5 gives -32768.
    EXPECT_EQ(model->Meshes[0]->PositionBuffer[0].X, 98304);
    EXPECT_EQ(model->Meshes[0]->PositionBuffer[0].Y, -32768);
    // -0.00001 × 65536 is about -0.655, which truncates to 0; rounding down would give -1.
    EXPECT_EQ(model->Meshes[0]->PositionBuffer[0].Z, 0);
}

// Counts of 32768 and more are unsigned: 33000 indices into 40000 vertices.
TEST_F(RSDKModelTest, LargeCountsAreUnsigned) {
    std::string expected =
        Generate("large.bin", 0, 3, 40000, 1, 11000, "[39999 - (i % 40000) for i in range(33000)]");
    IModel* model = LoadModel("large.bin");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->VertexIndexCount, 33000);
    EXPECT_EQ(model->Meshes[0]->VertexIndexBuffer[0], 39999);
    ExpectData(model, expected);
}

TEST_F(RSDKModelTest, DamagedFilesAreRefusedWithAMessage) {
    const struct {
        const char* Name;
        int Verts, Frames, Faces;
        const char* Indices;
        const char* Message;
    } cases[] = {
        {"no frames", 3, 0, 1, "None", "RSDK model has no frames!"},
        {"index past the vertices", 3, 2, 1, "[0, 1, 3]", "Mesh \"Mesh\" has vertex index 3, but only 3 vertices!"},
        {"part of a face", 3, 1, 1, "[0, 1, 2, 0]", "RSDK model's indices do not make whole faces!"},
    };
    for (const auto& c : cases) {
        // Flags 3 is passed for every case, so each damaged file carries normals and coordinates.
        // Face size 3 makes four indices one too many for a whole face.
        Generate("damaged.bin", 3, 3, c.Verts, c.Frames, c.Faces, c.Indices);
        // LoadRefused returns the log of a load that is expected to fail.
        std::string log = LoadRefused("damaged.bin");
        EXPECT_NE(log.find(std::string(c.Message) + " (damaged.bin)"), std::string::npos) << c.Name << "\n" << log;
    }
}

// A cut file is refused at every length, before anything is allocated for
// the data it lacks.
TEST_F(RSDKModelTest, EveryCutOfAFileIsRefused) {
    Generate("whole.bin", 7, 3, 4, 2, 2);
    std::string file = ReadWholeFile(dir.File("Resources/whole.bin"));
    // Every length from 4 up to one byte short of the whole is fed to Convert directly, and each
    // must fail.
    for (size_t length = 4; length < file.size(); length++) {
        IModel model;
        MemoryStream* stream = MemoryStream::New((void*)file.data(), length);
        EXPECT_FALSE(RSDKModel::Convert(&model, stream)) << length;
        stream->Close();
    }
    // A header promising 65535 frames of 65535 vertices in a tiny file.
    std::string huge = std::string("MDL\0", 4) + "\x01\x03\xFF\xFF\xFF\xFF" + std::string(16, '\0');
    IModel model;
    MemoryStream* stream = MemoryStream::New((void*)huge.data(), huge.size());
    NewLog();
    EXPECT_FALSE(RSDKModel::Convert(&model, stream));
    stream->Close();
    EXPECT_NE(NewLog().find("RSDK model is cut short!"), std::string::npos);
}

}  // namespace
