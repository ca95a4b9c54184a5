// MD3 models: the real ones of Debian's openarena-data (unpacked into the
// build's fixtures by scripts/fetch-fixtures.sh) against a reader of the
// documented layout written with Python's struct, and small files written
// by a Python writer of the same layout for the cases they do not show.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/hash/CRC32.h"
#include "core/io/File.h"
#include "core/io/MemoryStream.h"
#include "core/io/ResourceStream.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/MD3Model.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "support/ModelFixture.h"
#include "support/PythonTool.h"

namespace {

// Per file: "FILE name frames surfaces"; per surface: "SURFACE name frames
// vertices triangles shader-count first-shader", then CRC-32s of the
// positions as the engine stores them (x, z, y times 1024, little-endian
// 64-bit), of the texture coordinates (times 65536, truncated, one set per
// frame) and of the triangle indices (32-bit), then a few normals decoded
// in double precision and stored as the engine stores them.
const char* ReaderScript = R"PY(
import math, os, struct, zlib
for name in NAMES:
    data = open(os.path.join(ROOT, name), 'rb').read()
    magic, version = struct.unpack_from('<4si', data, 0)
    frames, tags, surfaces = struct.unpack_from('<3i', data, 76)
    start = struct.unpack_from('<i', data, 100)[0]
    print('FILE', name, frames, surfaces)
    for s in range(surfaces):
        sname = data[start + 4:start + 68].split(b'\0')[0].decode('latin-1')
        sframes, shaders, verts, tris, otris, oshaders, ost, oxyz, oend = struct.unpack_from('<9i', data, start + 72)
        first = data[start + oshaders:start + oshaders + 64].split(b'\0')[0].decode('latin-1') if shaders else '-'
        positions = []
        normals = []
        for f in range(sframes):
            for v in range(verts):
                x, y, z, n = struct.unpack_from('<3hH', data, start + oxyz + (f * verts + v) * 8)
                positions.append(struct.pack('<3q', x * 1024, z * 1024, y * 1024))
                if f == 0 and v % 7 == 0:
                    lat, lng = (n >> 8) * math.pi / 128, (n & 0xFF) * math.pi / 128
                    nx, ny, nz = math.cos(lat) * math.sin(lng), math.sin(lat) * math.sin(lng), math.cos(lng)
                    normals.append((v, int(32767 * nx), int(32767 * nz), int(32767 * ny)))
        sets = sframes if version == 2038 else 1
        uvs = []
        for i in range(sets * verts):
            u, t = struct.unpack_from('<2f', data, start + ost + i * 8)
            uvs.append(struct.pack('<2q', int(u * 65536), int(t * 65536)))
        uvs = b''.join(uvs) * (sframes if sets == 1 else 1)
        positions = b''.join(positions)
        indices = data[start + otris:start + otris + tris * 12]
        print('SURFACE', sname.replace(' ', '_') or '-', sframes, verts, tris, shaders, first.replace(' ', '_') or '-',
              zlib.crc32(positions), zlib.crc32(uvs), zlib.crc32(indices), len(normals))
        for normal in normals:
            print(*normal)
        start += oend
)PY";

// CRC-32 of a buffer, compared with the zlib.crc32 values the reader script prints; the size is
// narrowed to 32 bits for CRC32::EncryptData.
uint32_t Crc(const void* data, size_t size) {
    return CRC32::EncryptData(data, (uint32_t)size);
}

std::string OrDash(const char* text) {
    // Null or empty names become "-", as the script's `or '-'` does for empty surface and shader
    // names, so each field is always a token that stream extraction can read.
    std::string name = text && *text ? text : "-";
    // Spaces become underscores, as the script's replace(' ', '_') does; otherwise operator>>
    // would split one name into two tokens and misalign every later field.
    for (char& c : name)
        c = c == ' ' ? '_' : c;
    return name;
}

// Reuses ModelTest's Place, PlaceBytes, LoadModel and LoadRefused, and adds a check of one loaded
// model against the reader's output.
class MD3ModelTest : public ModelTest {
protected:
    // Checks one model against the reader's lines for it.
    void CheckAgainstReader(IModel* model, std::istringstream& lines, int frames, int surfaces,
                            const std::string& name) {
        // The script prints one SURFACE line per surface in file order, followed by its normal
        // lines, and the loop below reads them in mesh order, so the counts must agree before
        // anything is read.
        ASSERT_EQ(model->Meshes.size(), (size_t)surfaces) << name;
        EXPECT_TRUE(model->UseVertexAnimation);
        EXPECT_FALSE(model->HasBones());
        // A vertex-animated MD3 model is expected to have exactly one animation, which is checked
        // below for its name and its length.
        ASSERT_EQ(model->Animations.size(), 1u);
        // The expected length starts from the header's frame count and becomes the largest of that
        // and every surface's count; for example, a header of 10 with surfaces of 1 and 12 frames
        // gives 12.
        int longest = frames;
        int vertices = 0, indices = 0;
        size_t shaders = 0;
        for (Mesh* mesh : model->Meshes) {
            std::string tag, meshName, firstShader;
            int meshFrames, verts, tris, shaderCount;
            uint32_t positions, uvs, triangles;
            int normals;
            // Reads the eleven tokens of one SURFACE line in the order the script prints them.
            lines >> tag >> meshName >> meshFrames >> verts >> tris >> shaderCount >> firstShader >> positions >>
                uvs >> triangles >> normals;
            ASSERT_EQ(tag, "SURFACE") << name;
            EXPECT_EQ(OrDash(mesh->Name), meshName) << name;
            EXPECT_EQ(mesh->FrameCount, meshFrames) << name;
            EXPECT_EQ(mesh->VertexCount, verts) << name;
            EXPECT_EQ(mesh->VertexIndexCount, tris * 3) << name;
            // The index buffer holds one entry past its tris * 3 indices, and that entry is
            // expected to be -1.
            EXPECT_EQ(mesh->VertexIndexBuffer[tris * 3], -1) << name;
            // Positions and coordinates are both compared over frames × vertices entries, because
            // the script repeats a single coordinate set once per frame for files that are not
            // version 2038.
            size_t count = (size_t)meshFrames * (size_t)verts;
            // The CRC covers the raw bytes, so it matches only if the engine stores x, z, y in
            // that order, scaled by 1024, as three little-endian 64-bit values per vertex.
            EXPECT_EQ(Crc(mesh->PositionBuffer, count * sizeof(Vector3)), positions) << name << " " << meshName;
            EXPECT_EQ(Crc(mesh->UVBuffer, count * sizeof(Vector2)), uvs) << name << " " << meshName;
            // Indices are compared as file bytes, 12 per triangle, so the engine must keep them as
            // unchanged 32-bit values.
            EXPECT_EQ(Crc(mesh->VertexIndexBuffer, (size_t)tris * 12), triangles) << name << " " << meshName;
            // The script prints the normal of every seventh vertex of frame 0 as an index and
            // three components; a tolerance of 1 absorbs the difference between its
            // double-precision truncation and the engine's decoding.
            for (int i = 0; i < normals; i++) {
                int v;
                int64_t n[3];
                lines >> v >> n[0] >> n[1] >> n[2];
                for (int c = 0; c < 3; c++)
                    EXPECT_NEAR((double)(&mesh->NormalBuffer[v].X)[c], (double)n[c], 1.0) << name << " " << v;
            }
            // Materials are appended for each shader of each surface in turn, so a surface's first
            // shader sits at the running total of shaders before it; surfaces with 2 and 1 shaders
            // start at 0 and 2.
            if (shaderCount > 0) {
                ASSERT_EQ(mesh->MaterialIndex, (int)shaders) << name;
                // Only a prefix is compared because a repeated name may get a "_copy" suffix, as
                // the two-surface test below shows.
                EXPECT_EQ(OrDash(model->Materials[shaders]->Name).substr(0, firstShader.size()), firstShader);
            }
            else {
                EXPECT_EQ(mesh->MaterialIndex, -1);
            }
            shaders += (size_t)shaderCount;
            longest = std::max(longest, meshFrames);
            vertices += verts;
            indices += tris * 3;
        }
        // The material count must equal the sum of all the shader counts, so no shader is dropped
        // or merged.
        EXPECT_EQ(model->Materials.size(), shaders) << name;
        EXPECT_EQ(model->VertexCount, vertices) << name;
        EXPECT_EQ(model->VertexIndexCount, indices) << name;
        EXPECT_STREQ(model->Animations[0]->Name, "Vertex Animation");
        EXPECT_EQ(model->Animations[0]->Length, (uint32_t)longest) << name;
    }
};

TEST_F(MD3ModelTest, OpenArenaModelsMatchAnIndependentReader) {
    // Stops with the fetch command when the fixtures are absent, instead of passing over zero
    // files.
    ASSERT_TRUE(File::Exists(OpenArenaModels.c_str()))
        << "the openarena models are missing: run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(OpenArenaModels)) {
        if (entry.path().extension() == ".md3")
            names.push_back(std::filesystem::relative(entry.path(), OpenArenaModels).string());
    }
    // Directory iteration has no fixed order; sorting keeps the script's input and the run
    // repeatable.
    std::sort(names.begin(), names.end());
    // A lower bound on the count catches a partial fetch that would leave only a few files
    // checked.
    ASSERT_GE(names.size(), 100u);
    std::string list = "[";
    for (const std::string& name : names) {
        list += "'" + name + "', ";
        // Each file is placed under its relative path, which is the name the script prints and the
        // name LoadModel is given.
        Place(OpenArenaModels + "/" + name, name);
    }
    // ROOT and NAMES are prepended as Python assignments, so the script reads them as globals; its
    // printed output is then read token by token.
    std::istringstream lines(RunPython("ROOT = '" + OpenArenaModels + "'\nNAMES = " + list + "]\n" + ReaderScript));
    std::string tag, name;
    int frames, surfaces, files = 0;
    // Each pass reads one FILE line; CheckAgainstReader consumes that file's SURFACE and normal
    // lines, which leaves the stream at the next FILE line.
    while (lines >> tag >> name >> frames >> surfaces) {
        ASSERT_EQ(tag, "FILE");
        IModel* model = LoadModel(name);
        files++;
        // Tag-only models (the weapons' hands) have no surface to draw.
        if (surfaces == 0) {
            EXPECT_EQ(model, nullptr) << name;
            continue;
        }
        ASSERT_NE(model, nullptr) << name;
        CheckAgainstReader(model, lines, frames, surfaces, name);
    }
    // Every sorted name must have produced a FILE line, so a script that stopped early fails here.
    EXPECT_EQ(files, (int)names.size());
}

// ==== small files ====================================================================================

// A writer of the layout: SURFACES is a list of dicts with frames, a list
// of (x, y, z, normal) per frame, uv sets, triangles and shaders; any
// header field can be overridden to damage the file.
const char* WriterScript = R"PY(
import struct, sys
def surface(s, version):
    frames = s.get('frames', len(s['xyz']))
    verts = len(s['xyz'][0]) if s['xyz'] else 0
    xyz = b''.join(struct.pack('<3hH', *v) for frame in s['xyz'] for v in frame)
    st = b''.join(struct.pack('<2f', *uv) for uv in s['uv'])
    tris = b''.join(struct.pack('<3I', *t) for t in s['tris'])
    shaders = b''.join(struct.pack('<64si', n.encode(), 0) for n in s.get('shaders', []))
    head = 108
    o_sh = head; o_tri = o_sh + len(shaders); o_st = o_tri + len(tris); o_xyz = o_st + len(st)
    end = o_xyz + len(xyz)
    fields = dict(magic=b'IDP3', frames=frames, shaders=len(s.get('shaders', [])), verts=verts,
                  tris=len(s['tris']), o_tri=o_tri, o_sh=o_sh, o_st=o_st, o_xyz=o_xyz, end=end)
    fields.update(s.get('override', {}))
    header = struct.pack('<4s64si9i', fields['magic'], s.get('name', 'mesh').encode(), 0, fields['frames'],
                         fields['shaders'], fields['verts'], fields['tris'], fields['o_tri'], fields['o_sh'],
                         fields['o_st'], fields['o_xyz'], fields['end'])
    return header + shaders + tris + st + xyz
def model(surface_list, version=15, **override):
    body = b''.join(surface(s, version) for s in surface_list)
    fields = dict(magic=b'IDP3', version=version, frames=max(len(s['xyz']) for s in surface_list),
                  tags=0, surfaces=len(surface_list), o_surf=108)
    fields.update(override)
    return struct.pack('<4si64si8i', fields['magic'], fields['version'], b'model', 0, fields['frames'], fields['tags'],
                       fields['surfaces'], 0, 108, 108, fields['o_surf'], 108 + len(body)) + body
sys.stdout.buffer.write(model(SURFACES, **OPTIONS))
)PY";

// Both arguments are Python literals pasted in as globals; the result is the bytes the writer
// sends to standard output.
std::string WriteMD3(const std::string& surfaces, const std::string& options = "{}") {
    return RunPython("SURFACES = " + surfaces + "\nOPTIONS = " + options + "\n" + WriterScript);
}

// Three frames of the triangle 0 1 2 over four vertices.
const std::string FourVertices =
    "'xyz': [[(64, -128, 32, 0x0000), (1, 2, 3, 0x0040), (0, 0, 0, 0), (5, 5, 5, 0)]] * 3,"
    " 'tris': [(0, 1, 2), (1, 2, 3)]";

TEST_F(MD3ModelTest, ConvertsPositionsNormalsAndCoordinates) {
    // Version 2038 carries one coordinate set per frame: twelve pairs for 4 vertices × 3 frames.
    PlaceBytes(WriteMD3("[{" + FourVertices + ", 'uv': [(i * 0.25, 1 - i * 0.25) for i in range(12)]}]",
                        "{'version': 2038}"),
               "keyframed.md3");
    // With the writer's default version of 15, the four pairs form a single set that the engine is
    // expected to repeat for each of the three frames.
    PlaceBytes(WriteMD3("[{" + FourVertices + ", 'uv': [(0.5, -0.25)] * 4}]"), "plain.md3");

    IModel* keyframed = LoadModel("keyframed.md3");
    ASSERT_NE(keyframed, nullptr);
    Mesh* mesh = keyframed->Meshes[0];
    EXPECT_EQ(mesh->VertexFlag, VertexType_Normal | VertexType_UV);
    // x is 64 × 1024 = 65536; Y takes the file's z, 32 × 1024 = 32768; Z takes the file's y, -128
    // × 1024 = -131072.
    EXPECT_EQ(mesh->PositionBuffer[0].X, 65536);
    EXPECT_EQ(mesh->PositionBuffer[0].Y, 32768);
    EXPECT_EQ(mesh->PositionBuffer[0].Z, -131072);
    // 0x0000 points along z, stored in y; 0x0040 along x.
    EXPECT_EQ(mesh->NormalBuffer[0].X, 0);
    EXPECT_EQ(mesh->NormalBuffer[0].Y, 32767);
    EXPECT_EQ(mesh->NormalBuffer[0].Z, 0);
    // 0x0040 has lat 0 and lng 64 × π / 128 = π / 2, giving x = 32767, while z = cos(π / 2) is
    // only near zero in floating point, hence the tolerance on Y.
    EXPECT_EQ(mesh->NormalBuffer[1].X, 32767);
    EXPECT_NEAR((double)mesh->NormalBuffer[1].Y, 0.0, 1.0);
    EXPECT_EQ(mesh->NormalBuffer[1].Z, 0);
    // Version 2038 keeps twelve pairs: one set per frame.
    for (int i = 0; i < 12; i++) {
        // Pair i is (i × 0.25, 1 - i × 0.25) times 65536; for example, i = 3 gives 49152 and
        // 16384.
        EXPECT_EQ(mesh->UVBuffer[i].X, i * 16384) << i;
        EXPECT_EQ(mesh->UVBuffer[i].Y, 65536 - i * 16384) << i;
    }

    IModel* plain = LoadModel("plain.md3");
    ASSERT_NE(plain, nullptr);
    for (int i = 0; i < 12; i++) {
        // 0.5 × 65536 = 32768 and -0.25 × 65536 = -16384, and all 12 entries hold them.
        EXPECT_EQ(plain->Meshes[0]->UVBuffer[i].X, 32768) << i;
        EXPECT_EQ(plain->Meshes[0]->UVBuffer[i].Y, -16384) << i;
    }
}

TEST_F(MD3ModelTest, SurfacesShareTheAnimationAndNameTheirMaterials) {
    std::string one = "{'xyz': [[(0, 0, 0, 0)] * 3], 'uv': [(0, 0)] * 3, 'tris': [(0, 1, 2)], 'shaders': ['A']}";
    std::string twelve =
        "{'xyz': [[(0, 0, 0, 0)] * 3] * 12, 'uv': [(0, 0)] * 3, 'tris': [(0, 1, 2)], 'shaders': ['A']}";
    // The header claims 10 frames, but the second surface has 12; the animation length follows the
    // surfaces, not the header.
    PlaceBytes(WriteMD3("[" + one + ", " + twelve + "]", "{'frames': 10}"), "pair.md3");
    IModel* model = LoadModel("pair.md3");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Animations[0]->Length, 12u);
    EXPECT_EQ(model->Animations[0]->StartFrame, 0u);
    ASSERT_EQ(model->Materials.size(), 2u);
    EXPECT_STREQ(model->Materials[0]->Name, "A");
    // Both surfaces name shader "A", yet each gets its own material: the second is renamed rather
    // than shared.
    EXPECT_STREQ(model->Materials[1]->Name, "A_copy");
    EXPECT_EQ(model->Meshes[0]->MaterialIndex, 0);
    EXPECT_EQ(model->Meshes[1]->MaterialIndex, 1);
    // The counts are summed over surfaces: 3 + 3.
    EXPECT_EQ(model->VertexCount, 6);
}

// Each damaged file is refused with its message and leaves no model.
TEST_F(MD3ModelTest, DamagedFilesAreRefusedWithAMessage) {
    // Two frames of one triangle over three vertices, which loads when nothing is overridden.
    std::string good = "{'xyz': [[(0, 0, 0, 0)] * 3] * 2, 'uv': [(0, 0)] * 3, 'tris': [(0, 1, 2)]}";
    // Merges the good surface dict with an 'override' entry, which the writer applies to the
    // header fields after computing the real ones.
    auto with = [&good](const std::string& override) { return "{**" + good + ", 'override': " + override + "}"; };
    const struct {
        const char* Name;
        std::string Surfaces;
        std::string Options;
        const char* Message;
    } cases[] = {
        {"version", "[" + good + "]", "{'version': 16}", "Unknown MD3 model version!"},
        {"no surfaces", "[" + good + "]", "{'surfaces': 0}", "MD3 model has no surfaces!"},
        {"negative surfaces", "[" + good + "]", "{'surfaces': -1}", "MD3 model has no surfaces!"},
        {"second magic", "[" + good + ", " + with("{'magic': b'IDP4'}") + "]", "{}",
         "Invalid magic for MD3 surface!"},
        {"no frames", "[" + with("{'frames': 0}") + "]", "{}", "MD3 surface has no frames or a negative count!"},
        {"negative triangles", "[" + with("{'tris': -5}") + "]", "{}",
         "MD3 surface has no frames or a negative count!"},
        {"frames past the end", "[" + with("{'frames': 100000}") + "]", "{}",
         "MD3 surface data lies outside the file!"},
        {"triangles outside", "[" + with("{'o_tri': 1 << 30}") + "]", "{}",
         "MD3 surface data lies outside the file!"},
        {"negative offset", "[" + with("{'o_xyz': -8}") + "]", "{}", "MD3 surface data lies outside the file!"},
        // An end offset of 0 would read the same surface forever.
        {"end offset 0", "[" + with("{'end': 0}") + "]", "{'surfaces': 1000000}",
         "MD3 surface data lies outside the file!"},
        {"surfaces past the end", "[" + good + "]", "{'surfaces': 3}", "MD3 surface data lies outside the file!"},
        {"index", "[{**" + good + ", 'tris': [(0, 1, 3)]}]", "{}",
         "Mesh \"mesh\" has vertex index 3, but only 3 vertices!"},
    };
    // Every case reuses one file name; its log must contain the specific message followed by the
    // file name in parentheses, and also the general refusal line.
    for (const auto& c : cases) {
        PlaceBytes(WriteMD3(c.Surfaces, c.Options), "damaged.md3");
        std::string log = LoadRefused("damaged.md3");
        EXPECT_NE(log.find(std::string(c.Message) + " (damaged.md3)"), std::string::npos) << c.Name << "\n" << log;
        EXPECT_NE(log.find("Could not load model \"damaged.md3\"!"), std::string::npos) << c.Name;
    }
}

// A cut file reads as far as it goes and is refused, never read past its end.
TEST_F(MD3ModelTest, EveryCutOfAFileIsRefused) {
    // Four vertices, three frames and one shader, so the header, shader, triangle, coordinate and
    // position sections are all present and the cuts land in each of them.
    std::string file = WriteMD3("[{" + FourVertices + ", 'uv': [(0, 0)] * 4, 'shaders': ['skin']}]");
    // Every length from 0 up to one byte short of the whole file is tried.
    for (size_t length = 0; length < file.size(); length++) {
        IModel model;
        MemoryStream* stream = MemoryStream::New((void*)file.data(), length);
        // Lengths for which New gives no stream are skipped.
        if (!stream)
            continue;
        // Load must report failure for every cut, wherever it falls.
        EXPECT_FALSE(model.Load(stream, "cut.md3")) << length;
        stream->Close();
    }
}

}  // namespace
