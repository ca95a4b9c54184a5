// Models from Debian's assimp-testmodels through the engine, checked against
// assimp's own command-line tool: `assimp info` for the counts, and
// `assimp dump` run with the engine's own post-processing steps for the
// counts that info's heavier post-processing changes and for the data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <assimp/scene.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/hash/CRC32.h"
#include "core/hash/HashMap.h"
#include "core/Host.h"
#include "core/io/MemoryStream.h"
#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "core/math/Matrix4x4.h"
#include "media/Armature.h"
#include "media/AssimpLibrary.h"
#include "media/Image.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "media/ModelImporter.h"
#include "media/ModelImportTrial.h"
#include "media/ModelNode.h"
#include "platform/PlatformProcess.h"
#include "render/Graphics.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "support/EngineProcess.h"
#include "support/ModelFixture.h"
#include "support/PackMaker.h"
#include "support/PythonTool.h"

namespace {

// The counts as `assimp info` prints them, or as `assimp dump` with the
// engine's steps gives them (faces of three or more indices only).
const char* CountsScript = R"PY(
import os, re, subprocess, sys, tempfile
import xml.etree.ElementTree as ET
STEPS = ['-cts', '-jiv', '-lh', '-tri', '-gn', '-sbpt', '-guv', '-fuv', '-fwo']
KEYS = ['Meshes', 'Vertices', 'Faces', 'Nodes', 'Bones', 'Animations', 'Materials']

def info(path):
    out = subprocess.run(['assimp', 'info', path], capture_output=True, text=True).stdout
    return [int(re.search(r'^%s:\s+(\d+)' % key, out, re.M).group(1)) for key in KEYS]

def dump(path):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'dump.xml')
        subprocess.run(['assimp', 'dump', path, out] + STEPS, capture_output=True, check=True)
        scene = ET.parse(out).getroot().find('Scene')
    counts = dict.fromkeys(KEYS, 0)
    counts['Nodes'] = len(scene.findall('.//Node'))
    for mesh in scene.find('MeshList').findall('Mesh'):
        counts['Meshes'] += 1
        counts['Vertices'] += int(mesh.find('Positions').get('num'))
        counts['Faces'] += sum(1 for f in mesh.find('FaceList') if int(f.get('num')) >= 3)
        bones = mesh.find('BoneList')
        counts['Bones'] += int(bones.get('num')) if bones is not None else 0
    for key, tag in (('Animations', 'AnimationList'), ('Materials', 'MaterialList')):
        found = scene.find(tag)
        counts[key] = int(found.get('num')) if found is not None else 0
    return [counts[key] for key in KEYS]

for name in NAMES:
    numbers = (info if TOOL == 'info' else dump)(os.path.join(ROOT, name))
    print(name, *numbers)
)PY";

std::string PythonList(const std::vector<std::string>& names) {
    std::string list = "[";
    for (const std::string& name : names)
        list += "'" + name + "', ";
    return list + "]";
}

// name -> counts, as the tool gives them.
std::vector<std::pair<std::string, ModelCounts>> ToolCounts(const std::string& tool,
                                                            const std::vector<std::string>& names) {
    std::string script =
        "ROOT = '" + AssimpModels + "'\nTOOL = '" + tool + "'\nNAMES = " + PythonList(names) + "\n" + CountsScript;
    std::istringstream lines(RunPython(script));
    std::vector<std::pair<std::string, ModelCounts>> result;
    std::string name;
    ModelCounts c;
    while (lines >> name >> c.Meshes >> c.Vertices >> c.Faces >> c.Nodes >> c.Bones >> c.Animations >> c.Materials)
        result.push_back({name, c});
    return result;
}

class ModelImporterTest : public ModelTest {
protected:
    // Copies the model's folder (not its subfolders) into Resources, under
    // the same relative path, and loads it.
    IModel* LoadTestModel(const std::string& name) {
        std::filesystem::path source = AssimpModels + "/" + name;
        std::string folder = std::filesystem::path(name).parent_path().string();
        for (const auto& entry : std::filesystem::directory_iterator(source.parent_path())) {
            if (entry.is_regular_file())
                Place(entry.path().string(), folder + "/" + entry.path().filename().string());
        }
        return LoadModel(name);
    }

    void ExpectCounts(const std::string& tool, const std::vector<std::string>& names) {
        auto expected = ToolCounts(tool, names);
        ASSERT_EQ(expected.size(), names.size());
        for (const auto& [name, counts] : expected) {
            IModel* model = LoadTestModel(name);
            ASSERT_NE(model, nullptr) << name;
            EXPECT_EQ(CountModel(model), counts) << name;
        }
    }
};

// Seven formats whose counts the info tool's own post-processing leaves as
// the engine's steps make them; among them two skinned, animated models.
TEST_F(ModelImporterTest, LoadsWithTheCountsThatAssimpInfoReports) {
    ExpectCounts("info", {"glTF2/simple_skin/simple_skin.gltf", "X/BCN_Epileptic.X", "X/anim_test.x",
                          "MD5/SimpleCube.md5mesh", "PLY/Wuson.ply", "3DS/fels.3ds", "Collada/teapots.DAE",
                          "OpenGEX/Example.ogex"});
}

// Where info's steps differ from the engine's (it merges and splits meshes,
// drops unused materials and bones, makes smooth normals), the dump tool run
// with the engine's steps is the reference.
TEST_F(ModelImporterTest, LoadsWithTheCountsOfAssimpRunWithTheEnginesSteps) {
    ExpectCounts("dump", {"FBX/animation_with_skeleton.fbx", "OBJ/spider.obj", "STL/Spider_binary.stl",
                          "B3D/WusonBlitz.b3d", "MS3D/jeep1.ms3d", "SMD/WusonSMD.smd", "Collada/duck.dae",
                          "glTF2/BoxTextured-glTF/BoxTextured.gltf", "OBJ/testmixed.obj", "OBJ/testline.obj",
                          "OBJ/testpoints.obj"});
}

// Positions, normals and texture coordinates of every mesh, as the dump
// prints them (six decimals), against the engine's 16.16 values.
TEST_F(ModelImporterTest, VerticesMatchWhatAssimpGives) {
    for (const std::string name : {"Collada/teapots.DAE", "glTF2/BoxTextured-glTF/BoxTextured.gltf"}) {
        std::string script = "PATH = '" + AssimpModels + "/" + name + "'\n" + R"PY(
import os, subprocess, tempfile
import xml.etree.ElementTree as ET
STEPS = ['-cts', '-jiv', '-lh', '-tri', '-gn', '-sbpt', '-guv', '-fuv', '-fwo']
with tempfile.TemporaryDirectory() as folder:
    out = os.path.join(folder, 'dump.xml')
    subprocess.run(['assimp', 'dump', PATH, out] + STEPS, capture_output=True, check=True)
    scene = ET.parse(out).getroot().find('Scene')
for m, mesh in enumerate(scene.find('MeshList').findall('Mesh')):
    for tag in ('Positions', 'Normals', 'TextureCoords'):
        found = mesh.find(tag)
        if found is None:
            continue
        values = found.text.split()
        width = int(found.get('num_components'))
        for v in range(int(found.get('num'))):
            print(m, tag, v, *values[v * width:v * width + 2 if tag == 'TextureCoords' else v * width + 3])
)PY";
        std::istringstream lines(RunPython(script));
        IModel* model = LoadTestModel(name);
        ASSERT_NE(model, nullptr) << name;
        int checked = 0;
        size_t m;
        std::string tag;
        int v;
        while (lines >> m >> tag >> v) {
            ASSERT_LT(m, model->Meshes.size());
            Mesh* mesh = model->Meshes[m];
            ASSERT_LT(v, mesh->VertexCount);
            int components = tag == "TextureCoords" ? 2 : 3;
            const int64_t* actual = tag == "Positions" ? &mesh->PositionBuffer[v].X
                                    : tag == "Normals" ? &mesh->NormalBuffer[v].X
                                                       : &mesh->UVBuffer[v].X;
            for (int c = 0; c < components; c++) {
                double expected;
                lines >> expected;
                EXPECT_NEAR((double)actual[c] / 65536.0, expected, 2e-5 + 1e-6 * std::fabs(expected))
                    << name << " mesh " << m << " " << tag << " " << v;
            }
            checked++;
        }
        EXPECT_GE(checked, 72) << name;
    }
}

// ==== skinning =======================================================================================

// The skinned positions of every vertex at each frame, from the dump of the
// model alone: node matrices, animation keys, bone offsets and weights,
// computed in double precision. Keys are taken per frame number (key k at
// frame k, wrapping); between two frames positions and scales are blended
// linearly and rotations by normalised linear blending along the short way.
// A vertex passes through the inverse of the root's transform, the bone's
// offset, then the bone node's transform; rotations are scaled row by row.
const char* SkinningScript = R"PY(
import math, os, subprocess, tempfile
import xml.etree.ElementTree as ET
STEPS = ['-cts', '-jiv', '-lh', '-tri', '-gn', '-sbpt', '-guv', '-fuv', '-fwo']
with tempfile.TemporaryDirectory() as folder:
    out = os.path.join(folder, 'dump.xml')
    subprocess.run(['assimp', 'dump', PATH, out] + STEPS, capture_output=True, check=True)
    scene = ET.parse(out).getroot().find('Scene')

def matrix(element):
    v = [float(x) for x in element.find('Matrix4').text.split()]
    return [v[0:4], v[4:8], v[8:12], v[12:16]]

def mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]

def invert(m):
    n = 4
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        d = a[c][c]
        a[c] = [x / d for x in a[c]]
        for r in range(n):
            if r != c:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [row[n:] for row in a]

nodes = []
def walk(element, parent):
    nodes.append((element.get('name'), matrix(element), parent))
    index = len(nodes) - 1
    children = element.find('NodeList')
    if children is not None:
        for child in children.findall('Node'):
            walk(child, index)
walk(scene.find('Node'), None)

channels = {}
animation = scene.find('AnimationList').findall('Animation')[0]
for channel in animation.find('NodeAnimList').findall('NodeAnim'):
    def keys(tag):
        found = channel.find(tag + 'List')
        return [[float(x) for x in k.text.split()] for k in found.findall(tag)] if found is not None else []
    channels[channel.get('node')] = (keys('PositionKey'), keys('RotationKey'), keys('ScalingKey'))

def pick(keys, k, neutral):
    return keys[k % len(keys)] if keys else neutral

def local(name, frame):
    k, t = frame >> 8, (frame & 0xFF) * 257.0039367675781 / 65536.0
    t = min(math.floor(t * 65536.0), 65536) / 65536.0
    p, q, s = channels[name]
    if t >= 1.0:
        k, t = k + 1, 0.0
    pos = pick(p, k, [0, 0, 0]); rot = pick(q, k, [0, 0, 0, 1]); scl = pick(s, k, [1, 1, 1])
    if t > 0.0:
        pos = [a + (b - a) * t for a, b in zip(pos, pick(p, k + 1, [0, 0, 0]))]
        scl = [a + (b - a) * t for a, b in zip(scl, pick(s, k + 1, [1, 1, 1]))]
        r1 = pick(q, k + 1, [0, 0, 0, 1])
        if sum(a * b for a, b in zip(rot, r1)) < 0:
            rot = [-a for a in rot]
        rot = [a + (b - a) * t for a, b in zip(rot, r1)]
        length = math.sqrt(sum(a * a for a in rot))
        rot = [a / length for a in rot]
    x, y, z, w = rot
    sx, sy, sz = scl
    return [[sx * (1 - 2 * (y * y + z * z)), 2 * sx * (x * y - z * w), 2 * sx * (x * z + y * w), pos[0]],
            [2 * sy * (x * y + z * w), sy * (1 - 2 * (x * x + z * z)), 2 * sy * (y * z - x * w), pos[1]],
            [2 * sz * (x * z - y * w), 2 * sz * (y * z + x * w), sz * (1 - 2 * (x * x + y * y)), pos[2]],
            [0, 0, 0, 1]]

for frame in FRAMES:
    world = []
    for name, bind, parent in nodes:
        m = local(name, frame) if name in channels else bind
        world.append(mul(world[parent], m) if parent is not None else m)
    inverse_root = invert(nodes[0][1])
    by_name = {}
    for i, (name, _, _) in enumerate(nodes):
        by_name.setdefault(name, world[i])
    for m, mesh in enumerate(scene.find('MeshList').findall('Mesh')):
        bones = mesh.find('BoneList')
        if bones is None:
            continue
        values = [float(x) for x in mesh.find('Positions').text.split()]
        count = len(values) // 3
        total = [0.0] * count
        parts = []
        for bone in bones.findall('Bone'):
            offset = matrix(bone)
            node = by_name.get(bone.get('name'))
            final = mul(mul(node, offset) if node else offset, inverse_root)
            weights = [(int(w.get('index')), float(w.text)) for w in bone.find('WeightList').findall('Weight')]
            for v, weight in weights:
                total[v] += weight
            parts.append((final, weights))
        skinned = [[0.0, 0.0, 0.0] for _ in range(count)]
        for final, weights in parts:
            for v, weight in weights:
                p = values[3 * v:3 * v + 3] + [1.0]
                for r in range(3):
                    skinned[v][r] += sum(final[r][c] * p[c] for c in range(4)) * weight / total[v]
        for v in range(count):
            print(frame, m, v, *('%.6f' % c for c in skinned[v]))
)PY";

// Poses an armature of the model at each frame and compares every skinned
// vertex with the independent computation.
void ExpectSkinningMatches(IModel* model, const std::string& path, const std::vector<uint32_t>& frames,
                           double tolerance) {
    std::string list = "[";
    for (uint32_t frame : frames)
        list += std::to_string(frame) + ", ";
    std::istringstream lines(RunPython("PATH = '" + path + "'\nFRAMES = " + list + "]\n" + SkinningScript));
    int armatureIndex = model->NewArmature();
    ASSERT_GE(armatureIndex, 0);
    Armature* armature = model->ArmatureList[(size_t)armatureIndex];
    uint32_t posed = UINT32_MAX;
    int checked = 0;
    uint32_t frame;
    size_t mesh;
    int v;
    while (lines >> frame >> mesh >> v) {
        if (frame != posed) {
            model->Animate(armature, model->Animations[0], frame);
            posed = frame;
        }
        ASSERT_LT(mesh, model->Meshes.size());
        int32_t skeleton = model->Meshes[mesh]->SkeletonIndex;
        ASSERT_GE(skeleton, 0);
        const Vector3& actual = armature->Skeletons[skeleton]->SkinnedPositions[v];
        double expected[3];
        lines >> expected[0] >> expected[1] >> expected[2];
        const int64_t* components = &actual.X;
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR((double)components[c] / 65536.0, expected[c], tolerance * (1.0 + std::fabs(expected[c])))
                << path << " frame " << frame << " mesh " << mesh << " vertex " << v;
        }
        checked++;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(ModelImporterTest, SkinnedVerticesMatchAnIndependentComputation) {
    IModel* model = LoadTestModel("glTF2/simple_skin/simple_skin.gltf");
    ASSERT_NE(model, nullptr);
    // Every key, and blends between them (t = 257, 32896 and 65278).
    ExpectSkinningMatches(model, AssimpModels + "/glTF2/simple_skin/simple_skin.gltf",
                          {0, 0x100, 0x200, 0x380, 0x401, 0x700, 0x8FE, 0xB00, 0xB80, 0x1000}, 1e-4);

    model = LoadTestModel("X/BCN_Epileptic.X");
    ASSERT_NE(model, nullptr);
    ExpectSkinningMatches(model, AssimpModels + "/X/BCN_Epileptic.X", {0, 0x500, 0x1480, 0x3000}, 1e-3);
}

TEST_F(ModelImporterTest, AFreshArmatureShowsTheBindPose) {
    IModel* model = LoadTestModel("glTF2/simple_skin/simple_skin.gltf");
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->HasBones());
    Skeleton* base = model->BaseArmature->Skeletons[0];
    // Posing the base leaves the armatures made later untouched.
    std::vector<Vector3> bind(base->SkinnedPositions, base->SkinnedPositions + base->NumVertices);
    int index = model->NewArmature();
    ASSERT_EQ(index, 0);
    model->Animate(nullptr, model->Animations[0], 0x300);
    Skeleton* copy = model->ArmatureList[0]->Skeletons[0];
    ASSERT_NE(copy->SkinnedPositions, base->SkinnedPositions);
    int moved = 0;
    for (int v = 0; v < copy->NumVertices; v++) {
        EXPECT_EQ(copy->SkinnedPositions[v].X, bind[(size_t)v].X) << v;
        EXPECT_EQ(copy->SkinnedPositions[v].Y, bind[(size_t)v].Y) << v;
        moved += base->SkinnedPositions[v].X != bind[(size_t)v].X;
    }
    EXPECT_GT(moved, 0);
}

// ==== damaged files ==================================================================================

TEST_F(ModelImporterTest, DamagedFilesAreRefusedWithAMessage) {
    const char* files[] = {"invalid/empty.obj",
                           "invalid/empty.3ds",
                           "invalid/empty.x",
                           "invalid/empty.smd",
                           "glTF2/MissingBin/BoxTextured.gltf",
                           "glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf"};
    for (const char* file : files) {
        NewLog();
        EXPECT_EQ(LoadTestModel(file), nullptr) << file;
        std::string log = NewLog();
        EXPECT_NE(log.find(std::string("Could not load model \"") + file + "\"!"), std::string::npos) << log;
    }
    EXPECT_TRUE(Scene::ModelList.empty() || Scene::ModelList[0] == nullptr);

    // A binary PLY cut inside its faces: assimp fills the missing indices
    // with garbage, which crashed its later steps until the import asked for
    // validation. A cut binary glTF is not taken for one.
    PlaceBytes(ReadWholeFile(AssimpModels + "/PLY/cube_binary.ply").substr(0, 300), "cut.ply");
    PlaceBytes(ReadWholeFile(AssimpModels + "/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb").substr(0, 1000),
               "cut.glb");
    PlaceBytes(
        "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [{\"primitives\": [{\"attributes\": "
        "{\"POSITION\": 7}}]}]}",
        "bad.gltf");
    for (const char* file : {"cut.ply", "cut.glb", "bad.gltf"}) {
        NewLog();
        EXPECT_EQ(LoadModel(file), nullptr) << file;
        EXPECT_NE(NewLog().find("Could not load model"), std::string::npos) << file;
    }
}

// What of an import may be left running once its load has returned: the
// processes this one started that are still there, and its threads.
std::string ChildProcesses() {
    std::string self = std::to_string(Platform::CurrentProcessId());
    return ReadWholeFile("/proc/" + self + "/task/" + self + "/children");
}

int ThreadCount() {
    std::string status = ReadWholeFile("/proc/self/status");
    size_t at = status.find("\nThreads:");
    return at == std::string::npos ? -1 : atoi(status.c_str() + at + 9);
}

// The processes this thread started that are still there.
std::vector<int> ThreadsChildren() {
    std::istringstream list(ReadWholeFile("/proc/self/task/" + std::to_string(Platform::CurrentThreadId()) +
                                          "/children"));
    std::vector<int> children;
    for (int child; list >> child;)
        children.push_back(child);
    return children;
}

// Stand-ins for the host's quit test, which the trial asks while it waits.
int s_QuitPolls = 0;

bool QuitOnThirdLook() {
    return ++s_QuitPolls >= 3;
}

// Stops the import's copy as a machine that gives it no processor would.
bool StopTheCopy() {
    for (int child : ThreadsChildren())
        kill(child, SIGSTOP);
    return false;
}

// Files on which assimp never returns, as a mutation campaign over the test
// models found them: a PLY cut inside its header, one whose header is
// followed by 20 MiB of spaces, and a binary .x that lost one byte inside
// its mesh, on which it takes memory without end; and a PLY whose header
// promises a billion vertices. Each load fails once the import has used its
// processor time (at most three times the base however large the file) or
// its memory, and the game goes on with nothing of the import left running;
// the same file later fails at once, for the reason found the first time.
TEST_F(ModelImporterTest, AnImportThatNeverEndsFailsAtItsDeadline) {
    std::string lostByte = ReadWholeFile(AssimpModels + "/X/test_cube_binary.x");
    lostByte.erase(944, 1);
    PlaceBytes(ReadWholeFile(AssimpModels + "/PLY/cube.ply").substr(0, 16), "Models/cut.ply");
    PlaceBytes(lostByte, "Models/lost.x");
    PlaceBytes("ply\nformat ascii 1.0\n" + std::string(20 << 20, ' '), "Models/spaces.ply");
    PlaceBytes(ReadWholeFile(AssimpModels + "/PLY/cube.ply").substr(0, 227), "Models/abort.ply");
    PlaceBytes(
        "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\n"
        "property float y\nproperty float z\nelement face 1\nproperty list uchar int vertex_indices\n"
        "end_header\n" +
            std::string(4096, '\0'),
        "Models/huge.ply");
    Place(AssimpModels + "/PLY/cube.ply", "Models/good.ply");
    const int threads = ThreadCount();

    // On a busy machine the clock may run out before the processor time.
    const char* const spent =
        "the import (took more than 0\\.3 seconds of processor time|did not end within 1\\.8 seconds)";
    // The address sanitizer ends a process short of memory itself.
    const char* const outOfMemory =
        QUERN_ADDRESS_SANITIZER ? "the import (needed more than 64 MiB of memory|ended without a result \\(exit status 1\\))"
                                : "the import needed more than 64 MiB of memory";
    // A file tried before: refused at once, for the reason its trial found.
    const char* const asBefore = "";
    struct Case {
        const char* name;
        unsigned deadline;
        unsigned memory;
        const char* reason;
    } cases[] = {
        {"Models/cut.ply", 300, 1024, spent},
        {"Models/good.ply", 60000, 1024, nullptr},
        {"Models/lost.x", 60000, 64, outOfMemory},
        {"Models/spaces.ply", 200, 1024,
         "the import (took more than 0\\.6 seconds of processor time|did not end within 1\\.2 seconds)"},
        {"Models/abort.ply", 60000, 1024, "the importer crashed on it \\(signal 6\\)"},
        {"Models/huge.ply", 60000, 64, outOfMemory},
        {"Models/cut.ply", 300, 1024, asBefore},
        {"Models/lost.x", 60000, 1024, asBefore},
        {"Models/spaces.ply", 200, 1024, asBefore},
        {"Models/abort.ply", 60000, 1024, asBefore},
        {"Models/huge.ply", 60000, 1024, asBefore},
        {"Models/good.ply", 60000, 1024, nullptr},
    };
    // Each file's first reason, and the pattern it matched.
    std::map<std::string, std::pair<std::string, std::string>> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelImportTrial::BaseDeadlineMs = c.deadline;
        ModelImportTrial::BaseMemoryMiB = c.memory;
        NewLog();
        IModel* model = LoadModel(c.name);
        std::string log = NewLog();
        EXPECT_EQ(ChildProcesses(), "");
        EXPECT_EQ(ThreadCount(), threads);
        if (!c.reason) {
            EXPECT_NE(model, nullptr) << log;
            continue;
        }
        EXPECT_EQ(model, nullptr);
        EXPECT_NE(log.find(std::string("Could not load model \"") + c.name + "\"!"), std::string::npos) << log;
        std::string prefix = std::string("Model importer: Couldn't import ") + c.name + ": ";
        size_t at = log.find(prefix);
        ASSERT_NE(at, std::string::npos) << log;
        std::string reason = log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size());
        if (c.reason != asBefore) {
            EXPECT_THAT(reason, testing::MatchesRegex(c.reason));
            first[c.name] = {reason, c.reason};
            continue;
        }
        // A trial the clock stopped proved nothing, and is made again.
        const auto& [before, pattern] = first[c.name];
        if (before.rfind("the import did not end within", 0) == 0) {
            EXPECT_THAT(reason, testing::MatchesRegex(pattern));
            continue;
        }
        // Not even the memory allowed, which differs now, changes it.
        EXPECT_EQ(reason, before);
    }
}

// The copy once opened the model's companion files through the resource
// layer itself, and took its lock: a lock that another thread held when the
// copy was made stayed held in the copy for good, which then waited out
// the clock and had the model refused. Here a thread is inside a read of
// the data pack when the copy is made, and stays there until it has been.
TEST_F(ModelImporterTest, ALockHeldElsewhereWhenTheCopyIsMadeDoesNotStopIt) {
    for (const char* file : {"spider.obj", "spider.mtl"})
        Place(AssimpModels + "/OBJ/" + file, std::string("Models/") + file);
    MakePack("Data.quern", {{"Slow.bin", std::string(16, 'x')}});
    ResourceManager::Init("Data.quern");
    struct StallingStream : Stream {
        std::atomic<bool> Entered{false};
        int Forker = Platform::CurrentThreadId();
        size_t ReadBytes(void* data, size_t n) override {
            Entered = true;
            std::string children = "/proc/self/task/" + std::to_string(Forker) + "/children";
            for (int i = 0; i < 1000 && ReadWholeFile(children).empty(); i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            memset(data, 0, n);
            return n;
        }
        size_t Length() override { return 1 << 20; }
        void Close() override {}
    } stalling;
    uint32_t key = CRC32::EncryptData("Slow.bin", 8);
    ResourceRegistryItem item = ResourceManager::ResourceRegistry->Get(key);
    item.Source = &stalling;
    ResourceManager::ResourceRegistry->Put(key, item);
    std::thread reader([] {
        unsigned char* data = nullptr;
        unsigned size = 0;
        if (ResourceManager::LoadResource("Slow.bin", &data, &size))
            Memory::Free(data);
    });
    for (int i = 0; i < 10000 && !stalling.Entered; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(stalling.Entered);

    // The model itself is read before; only its material library is read
    // while the lock is held. A copy held by the lock would wait out the
    // clock, here 30 s.
    ModelImportTrial::BaseDeadlineMs = 3000;
    std::string obj = ReadWholeFile(AssimpModels + "/OBJ/spider.obj");
    MemoryStream* stream = MemoryStream::New(&obj[0], obj.size());
    IModel model;
    NewLog();
    EXPECT_TRUE(model.Load(stream, "Models/spider.obj")) << NewLog();
    stream->Close();
    reader.join();
    EXPECT_EQ(model.Materials.size(), 6u);
    ResourceManager::Dispose();
}

// A copy that does not work (here it was stopped, as a machine short of
// processors might leave it) ends on the clock, at ten times its processor
// time and at most six times the base. That proves nothing of the file:
// the next load of it imports it.
TEST_F(ModelImporterTest, ACopyStoppedByTheClockLeavesTheFileToBeTriedAgain) {
    for (const char* file : {"spider.obj", "spider.mtl"})
        Place(AssimpModels + "/OBJ/" + file, std::string("Models/") + file);
    ModelImportTrial::BaseDeadlineMs = 200;
    Host::SetQuitPoll(StopTheCopy);
    NewLog();
    EXPECT_EQ(LoadModel("Models/spider.obj"), nullptr);
    std::string log = NewLog();
    EXPECT_NE(log.find("Model importer: Couldn't import Models/spider.obj: the import did not end within 1.2 seconds"),
              std::string::npos)
        << log;
    EXPECT_EQ(ChildProcesses(), "");

    Host::SetQuitPoll(nullptr);
    ModelImportTrial::BaseDeadlineMs = 10000;
    IModel* model = LoadModel("Models/spider.obj");
    ASSERT_NE(model, nullptr) << NewLog();
    EXPECT_EQ(model->Materials.size(), 6u);
}

// Asked to quit (the window closed, SIGTERM) while an import is tried, the
// game stops the trial at once instead of waiting out its limits, and does
// not hold the file against a later load.
TEST_F(ModelImporterTest, AQuitRequestEndsTheTrialWithoutRefusingTheFile) {
    PlaceBytes(ReadWholeFile(AssimpModels + "/PLY/cube.ply").substr(0, 16), "Models/cut.ply");
    ModelImportTrial::BaseDeadlineMs = 60000;
    s_QuitPolls = 0;
    Host::SetQuitPoll(QuitOnThirdLook);
    NewLog();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LoadModel("Models/cut.ply"), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    std::string log = NewLog();
    EXPECT_NE(log.find("Model importer: Couldn't import Models/cut.ply: the game is quitting"), std::string::npos)
        << log;
    EXPECT_EQ(ChildProcesses(), "");

    // The quit stopped every script run too; here the game goes on.
    Host::SetQuitPoll(nullptr);
    ScriptManager::ResetThreads();
    ModelImportTrial::BaseDeadlineMs = 300;
    EXPECT_EQ(LoadModel("Models/cut.ply"), nullptr);
    EXPECT_THAT(NewLog(), testing::ContainsRegex("Couldn't import Models/cut.ply: the import (took|did not end)"));
}

// A material library that is a pipe no one writes to is no file of the
// game's: the engine, which reads the files an import opens, would wait on
// it for good. The model loads without it.
TEST_F(ModelImporterTest, ACompanionThatIsAPipeIsNotOpened) {
    PlaceBytes("mtllib pipe.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "Models/piped.obj");
    RunPython("import os\nos.mkfifo('Resources/Models/pipe.mtl')\n");
    ModelImportTrial::BaseDeadlineMs = 1000;
    IModel* model = LoadModel("Models/piped.obj");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(CountModel(model).Vertices, 3);
    EXPECT_EQ(ChildProcesses(), "");
}

// ==== the game data ==================================================================================

// A model in a data pack finds its companion files (the material library,
// the buffer) and textures in the same pack; nothing loose exists.
TEST_F(ModelImporterTest, CompanionFilesComeFromTheDataPack) {
    std::vector<PackEntry> entries;
    for (const char* file :
         {"OBJ/spider.obj", "OBJ/spider.mtl", "glTF2/BoxTextured-glTF/BoxTextured.gltf",
          "glTF2/BoxTextured-glTF/BoxTextured0.bin", "glTF2/BoxTextured-glTF/CesiumLogoFlat.png"}) {
        entries.push_back({std::string("Models/") + file, ReadWholeFile(AssimpModels + "/" + file), true});
    }
    MakePack("Data.quern", entries);
    ResourceManager::Init("Data.quern");

    IModel* spider = LoadModel("Models/OBJ/spider.obj");
    ASSERT_NE(spider, nullptr);
    // The library names six materials; without it there would be one.
    EXPECT_EQ(spider->Materials.size(), 6u);
    EXPECT_GE(spider->FindMaterial("Skin"), 0);

    IModel* box = LoadModel("Models/glTF2/BoxTextured-glTF/BoxTextured.gltf");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(CountModel(box).Vertices, 24);
    bool textured = false;
    for (Material* material : box->Materials)
        textured |= material->TextureDiffuse && std::string(material->TextureDiffuse->Filename) ==
                                                    "Models/glTF2/BoxTextured-glTF/CesiumLogoFlat.png";
    EXPECT_TRUE(textured);
    ResourceManager::Dispose();
}

// Texture names are taken inside the game data only: a file URL and a path
// that climbs out of Resources find nothing, even where the file exists.
TEST_F(ModelImporterTest, TextureNamesStayInsideTheGameData) {
    std::string outside = dir.File("outside.png");
    std::filesystem::copy_file(AssimpModels + "/glTF2/BoxTextured-glTF/CesiumLogoFlat.png", outside);
    Place(outside, "Models/inside.png");
    PlaceBytes(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nmtllib box.mtl\nusemtl url\nf 1 2 3\nusemtl up\nf 1 2 3\n"
        "usemtl in\nf 1 2 3\n",
        "Models/box.obj");
    PlaceBytes("newmtl url\nmap_Kd file://" + outside +
                   "\nnewmtl up\nmap_Kd ../../outside.png\n"
                   "newmtl in\nmap_Kd file://inside.png\n",
               "Models/box.mtl");
    IModel* model = LoadModel("Models/box.obj");
    ASSERT_NE(model, nullptr);
    int url = model->FindMaterial("url"), up = model->FindMaterial("up"), in = model->FindMaterial("in");
    ASSERT_GE(url, 0);
    ASSERT_GE(up, 0);
    ASSERT_GE(in, 0);
    EXPECT_EQ(model->Materials[(size_t)url]->TextureDiffuse, nullptr);
    EXPECT_EQ(model->Materials[(size_t)up]->TextureDiffuse, nullptr);
    ASSERT_NE(model->Materials[(size_t)in]->TextureDiffuse, nullptr);
    EXPECT_STREQ(model->Materials[(size_t)in]->TextureDiffuse->Filename, "Models/inside.png");
}

// The game's teardown once let go of the image list while the materials,
// which go with the script runtime, still shared a model's texture: the
// image and its texture were never freed.
TEST_F(ModelImporterTest, AModelsTextureIsFreedWhenTheGameEnds) {
    Place(AssimpModels + "/glTF2/BoxTextured-glTF/CesiumLogoFlat.png", "Models/logo.png");
    PlaceBytes("v 0 0 0\nv 1 0 0\nv 0 1 0\nmtllib box.mtl\nusemtl logo\nf 1 2 3\n", "Models/box.obj");
    PlaceBytes("newmtl logo\nmap_Kd logo.png\n", "Models/box.mtl");
    // The renderer lists its textures newest first.
    Texture* newest = Graphics::TextureHead;
    ASSERT_NE(LoadModel("Models/box.obj"), nullptr);
    ASSERT_NE(Graphics::TextureHead, newest);
    Scene::Dispose();
    EXPECT_EQ(Graphics::TextureHead, newest);
}

// ==== the library ====================================================================================

// Without assimp (looked for under a name no file has) each model is a clear
// load error, the loader's reason is logged once, and nothing crashes.
TEST_F(ModelImporterTest, WithoutTheLibraryAModelIsAClearLoadError) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    for (const char* name : {"Models/a.obj", "Models/b.obj", "Models/c.obj"})
        PlaceBytes(triangle, name);
    const char* installed = AssimpLibrary::Library.GetName();
    AssimpLibrary::Library.SetName("libquern-absent-importer.so");
    NewLog();
    EXPECT_EQ(LoadModel("Models/a.obj"), nullptr);
    EXPECT_EQ(LoadModel("Models/b.obj"), nullptr);
    std::string log = NewLog();
    for (const char* name : {"Models/a.obj", "Models/b.obj"}) {
        EXPECT_NE(log.find(std::string("Model importer: Couldn't import ") + name +
                           ": libquern-absent-importer.so could not be loaded"),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(CountText(log,
                        "Couldn't load libquern-absent-importer.so for importing models: "
                        "libquern-absent-importer.so: cannot open shared object file"),
              1)
        << log;
    EXPECT_EQ(CountText(log, "Couldn't load"), 1) << log;

    // Found again, the library serves the next model.
    AssimpLibrary::Library.SetName(installed);
    IModel* model = LoadModel("Models/c.obj");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(CountModel(model).Vertices, 3);
}

// ==== scenes made by hand ============================================================================

// A scene built in memory, as an importer would leave it, for the cases
// that no file in the test models shows.
struct HandScene {
    aiScene* Scene = new aiScene();

    HandScene() {
        Scene->mRootNode = new aiNode("root");
        Scene->mRootNode->mNumMeshes = 1;
        Scene->mRootNode->mMeshes = new unsigned[1]{0};
    }
    ~HandScene() { delete Scene; }

    // A mesh of count vertices at (i, -0.00001, 0) with the given faces.
    static aiMesh* NewMesh(const char* name, unsigned count, const std::vector<std::vector<unsigned>>& faces) {
        aiMesh* mesh = new aiMesh();
        mesh->mName = name;
        mesh->mNumVertices = count;
        mesh->mVertices = count ? new aiVector3D[count] : nullptr;
        for (unsigned i = 0; i < count; i++)
            mesh->mVertices[i] = aiVector3D((float)i, -0.00001f, 0.0f);
        mesh->mNumFaces = (unsigned)faces.size();
        mesh->mFaces = new aiFace[faces.size()];
        for (size_t f = 0; f < faces.size(); f++) {
            mesh->mFaces[f].mNumIndices = (unsigned)faces[f].size();
            mesh->mFaces[f].mIndices = new unsigned[faces[f].size()];
            std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
        }
        return mesh;
    }
    void SetMeshes(std::vector<aiMesh*> meshes) {
        Scene->mNumMeshes = (unsigned)meshes.size();
        Scene->mMeshes = new aiMesh*[meshes.size()];
        std::copy(meshes.begin(), meshes.end(), Scene->mMeshes);
    }
    void SetMaterials(const std::vector<const char*>& names) {
        Scene->mNumMaterials = (unsigned)names.size();
        Scene->mMaterials = new aiMaterial*[names.size()];
        for (size_t i = 0; i < names.size(); i++) {
            Scene->mMaterials[i] = new aiMaterial();
            if (names[i]) {
                aiString name(names[i]);
                Scene->mMaterials[i]->AddProperty(&name, AI_MATKEY_NAME);
            }
        }
    }
};

TEST_F(ModelImporterTest, PointsAndLinesMakeNoTrianglesAndEmptyMeshesAreSkipped) {
    HandScene hand;
    hand.SetMeshes({HandScene::NewMesh("lines", 4, {{0, 1}, {2}, {0, 1, 2}, {1, 2, 3, 0}}),
                    HandScene::NewMesh("empty", 0, {}), HandScene::NewMesh("triangle", 3, {{2, 1, 0}})});
    hand.Scene->mRootNode->mNumMeshes = 3;
    delete[] hand.Scene->mRootNode->mMeshes;
    hand.Scene->mRootNode->mMeshes = new unsigned[3]{0, 1, 2};
    IModel model;
    ASSERT_TRUE(ModelImporter::DoConversion(hand.Scene, &model));
    EXPECT_EQ(ModelImporter::MeshIDs, (std::vector<int>{0, -1, 1}));
    ASSERT_EQ(model.Meshes.size(), 2u);
    EXPECT_EQ(model.VertexCount, 7);
    // The line and the point are left out; the quad gives its first three.
    Mesh* lines = model.Meshes[0];
    EXPECT_EQ(lines->VertexIndexCount, 6);
    EXPECT_EQ(std::vector<int32_t>(lines->VertexIndexBuffer, lines->VertexIndexBuffer + 7),
              (std::vector<int32_t>{0, 1, 2, 1, 2, 3, -1}));
    EXPECT_EQ(model.VertexIndexCount, 9);
    // -0.00001 truncates toward zero.
    EXPECT_EQ(lines->PositionBuffer[3].X, 3 * 65536);
    EXPECT_EQ(lines->PositionBuffer[3].Y, 0);
    EXPECT_EQ(model.BaseArmature->RootNode->Meshes, (std::vector<Mesh*>{model.Meshes[0], model.Meshes[1]}));
    model.DiscardMaterials();
}

TEST_F(ModelImporterTest, AnIndexOutsideTheVerticesRefusesTheModel) {
    HandScene hand;
    hand.SetMeshes({HandScene::NewMesh("bad", 3, {{0, 1, 3}})});
    hand.SetMaterials({"Metal"});
    IModel model;
    NewLog();
    EXPECT_FALSE(ModelImporter::DoConversion(hand.Scene, &model));
    EXPECT_NE(NewLog().find("Mesh \"bad\" has vertex index 3, but only 3 vertices!"), std::string::npos);
    // The materials it made are gone with it.
    EXPECT_TRUE(model.Materials.empty());
    EXPECT_TRUE(Material::List.empty());
}

TEST_F(ModelImporterTest, MaterialsAreNamedUniquely) {
    HandScene hand;
    hand.SetMeshes({HandScene::NewMesh("m", 3, {{0, 1, 2}})});
    hand.SetMaterials({"Metal", "Metal", nullptr});
    aiColor4D orange(1.0f, 0.5f, 0.0f, 1.0f);
    hand.Scene->mMaterials[0]->AddProperty(&orange, 1, AI_MATKEY_COLOR_DIFFUSE);
    IModel model;
    ASSERT_TRUE(ModelImporter::DoConversion(hand.Scene, &model));
    ASSERT_EQ(model.Materials.size(), 3u);
    EXPECT_STREQ(model.Materials[0]->Name, "Metal");
    EXPECT_STREQ(model.Materials[1]->Name, "Metal_copy");
    EXPECT_STREQ(model.Materials[2]->Name, "Material 2");
    EXPECT_EQ(model.Materials[0]->ColorDiffuse[1], 0.5f);
    model.DiscardMaterials();
}

TEST_F(ModelImporterTest, BonesKeepOnlyWeightsOfTheirMeshsVertices) {
    HandScene hand;
    aiMesh* mesh = HandScene::NewMesh("skin", 3, {{0, 1, 2}});
    mesh->mNumBones = 2;
    mesh->mBones = new aiBone*[2];
    const char* names[] = {"root", "missing"};
    for (int b = 0; b < 2; b++) {
        aiBone* bone = mesh->mBones[b] = new aiBone();
        bone->mName = names[b];
        bone->mNumWeights = 4;
        bone->mWeights = new aiVertexWeight[4]{{0, 0.25f}, {1, 0.00001f}, {7, 1.0f}, {2, 0.5f}};
    }
    hand.SetMeshes({mesh});
    IModel model;
    NewLog();
    ASSERT_TRUE(ModelImporter::DoConversion(hand.Scene, &model));
    std::string log = NewLog();
    EXPECT_NE(log.find("Model importer: In mesh skin: Couldn't find node for bone missing"), std::string::npos);
    EXPECT_NE(log.find("Bone root weighs 1 vertices the mesh does not have"), std::string::npos);
    Skeleton* skeleton = model.BaseArmature->Skeletons[0];
    ASSERT_EQ(skeleton->NumBones, 2u);
    MeshBone* bone = skeleton->Bones[0];
    ASSERT_EQ(bone->Weights.size(), 2u);  // 0.00001 truncates to 0; vertex 7 does not exist
    EXPECT_EQ(bone->Weights[0].VertexID, 0);
    EXPECT_EQ(bone->Weights[0].Weight, 16384);
    EXPECT_EQ(bone->Weights[1].VertexID, 2);
    EXPECT_EQ(skeleton->VertexWeights[0], 32768u);
    EXPECT_EQ(bone->NodeTransform, model.BaseArmature->RootNode->GlobalTransform);
    EXPECT_EQ(skeleton->Bones[1]->NodeTransform, nullptr);
    // Vertex 1 has no weight left: it skins to the origin, with no division.
    EXPECT_EQ(skeleton->SkinnedPositions[1].X, 0);
    // 0.25 and 0.25 count as half each: both bones' identity transforms
    // give the bind position back.
    EXPECT_NEAR((double)skeleton->SkinnedPositions[0].X, 0.0, 2.0);
    EXPECT_NEAR((double)skeleton->SkinnedPositions[2].X, 2.0 * 65536, 2.0);
}

TEST_F(ModelImporterTest, AnimationTimingFollowsTheFile) {
    HandScene hand;
    hand.SetMeshes({HandScene::NewMesh("m", 3, {{0, 1, 2}})});
    hand.Scene->mNumAnimations = 1;
    hand.Scene->mAnimations = new aiAnimation*[1];
    aiAnimation* source = hand.Scene->mAnimations[0] = new aiAnimation();
    source->mName = "Wave";
    source->mDuration = 9.5;
    source->mTicksPerSecond = 0.0;
    source->mNumChannels = 1;
    source->mChannels = new aiNodeAnim*[1];
    aiNodeAnim* channel = source->mChannels[0] = new aiNodeAnim();
    channel->mNodeName = "root";
    channel->mPostState = aiAnimBehaviour_REPEAT;
    IModel model;
    ASSERT_TRUE(ModelImporter::DoConversion(hand.Scene, &model));
    ASSERT_EQ(model.Animations.size(), 1u);
    ModelAnim* animation = model.Animations[0];
    EXPECT_STREQ(animation->Name, "Wave");
    EXPECT_EQ(animation->Length, 11u);
    EXPECT_EQ(animation->Skeletal->Duration, 11.0);
    EXPECT_EQ(animation->Skeletal->TicksPerSecond, 24.0);
    EXPECT_EQ(animation->Skeletal->Length, 27);
    EXPECT_EQ(animation->Skeletal->Channels[0]->PostState, 3);
    // A channel without keys leaves the node where it is: no position, no
    // rotation, unit scale.
    model.Animate(nullptr, animation, 0x280);
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    EXPECT_TRUE(Matrix4x4::Equals(model.BaseArmature->RootNode->TransformMatrix, &identity));
    model.DiscardMaterials();
}

}  // namespace
