// Model loading through the engine (IModel::Load from the resource layer,
// textures and all) side by side with assimp on the same files: its library
// asked for the same post-processing in this process, and the whole
// `assimp info` command (its own, heavier post-processing, process start and
// report included). The MD3 model goes through the engine's own reader.
// Then the per-frame cost of posing and skinning a 10,000-vertex model.
//
// Test models come from Debian's assimp-testmodels and, for MD3, from the
// fixtures that scripts/fetch-fixtures.sh unpacks into the build folder.
#include "Prelude.h"

#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/io/ResourceStream.h"
#include "media/Armature.h"
#include "media/IModel.h"
#include "media/ModelAnim.h"
#include "media/ModelImporter.h"
#include "platform/PlatformFiles.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"

namespace {

const std::string AssimpModels = "/usr/share/assimp/models/";
const std::string OpenArena = QUERN_BINARY_DIR "/fixtures/openarena/";

struct ModelFile {
    const char* Name;
    std::string Folder;
};

const ModelFile Files[] = {
    {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", AssimpModels},
    {"Collada/human.zae", AssimpModels},
    {"PLY/Wuson.ply", AssimpModels},
    {"X/BCN_Epileptic.X", AssimpModels},
    {"models/players/sorceress/upper.md3", OpenArena},
};

// The engine reads models from Resources/ in the working folder: the bench
// runs in a temporary folder holding copies of the models' folders.
struct Workspace {
    std::string Folder;
    std::string Previous;

    Workspace() {
        // The script runtime gives each material its script object and finds
        // its textures among the game's images, as in a game.
        GarbageCollector::Init();
        ScriptManager::Init();
        char folder[64];
        if (Platform::CreateTempDirectory("/tmp/quern-bench-", folder, sizeof folder))
            Folder = folder;
        Previous = std::filesystem::current_path().string();
        for (const ModelFile& file : Files) {
            std::filesystem::path source = file.Folder + file.Name;
            std::filesystem::path target = Folder + "/Resources/" + file.Name;
            std::filesystem::create_directories(target.parent_path());
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(source.parent_path(), ignored)) {
                if (entry.is_regular_file())
                    std::filesystem::copy_file(entry.path(), target.parent_path() / entry.path().filename(),
                                               ignored);
            }
        }
        std::filesystem::current_path(Folder);
    }
    ~Workspace() {
        std::filesystem::current_path(Previous);
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

Workspace& TheWorkspace() {
    static Workspace workspace;
    return workspace;
}

void EngineLoad(benchmark::State& state, const ModelFile* file) {
    TheWorkspace();
    for (auto _ : state) {
        Stream* stream = ResourceStream::New(file->Name);
        IModel model;
        if (!stream || !model.Load(stream, file->Name))
            state.SkipWithError("the engine did not load the model");
        if (stream)
            stream->Close();
        model.DiscardMaterials();
    }
}

void AssimpLibrary(benchmark::State& state, const ModelFile* file) {
    std::string path = file->Folder + file->Name;
    for (auto _ : state) {
        Assimp::Importer importer;
        if (!importer.ReadFile(path, ModelImporter::ImportFlags))
            state.SkipWithError("assimp did not load the model");
    }
}

void AssimpInfo(benchmark::State& state, const ModelFile* file) {
    std::string command = "assimp info '" + file->Folder + file->Name + "' > /dev/null 2>&1";
    for (auto _ : state) {
        if (system(command.c_str()) != 0)
            state.SkipWithError("assimp info failed");
    }
}

// ==== skinning =======================================================================================

// A model of 10,000 vertices on a grid, each weighted by four of 32 bones
// that hang in a chain, with a one-second animation that turns every bone.
IModel* MakeSkinnedModel() {
    const unsigned vertices = 10000, bones = 32, keys = 60;
    aiScene* scene = new aiScene();
    scene->mRootNode = new aiNode("root");
    aiNode* parent = scene->mRootNode;
    for (unsigned b = 0; b < bones; b++) {
        aiNode* node = new aiNode("bone" + std::to_string(b));
        node->mTransformation = aiMatrix4x4::Translation(aiVector3D(0.0f, 0.1f, 0.0f), node->mTransformation);
        parent->addChildren(1, &node);
        parent = node;
    }
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};

    aiMesh* mesh = new aiMesh();
    mesh->mNumVertices = vertices;
    mesh->mVertices = new aiVector3D[vertices];
    mesh->mNormals = new aiVector3D[vertices];
    for (unsigned v = 0; v < vertices; v++) {
        mesh->mVertices[v] = aiVector3D((float)(v % 100) * 0.05f, (float)(v / 100) * 0.032f, 0.0f);
        mesh->mNormals[v] = aiVector3D(0.0f, 0.0f, 1.0f);
    }
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    mesh->mNumBones = bones;
    mesh->mBones = new aiBone*[bones];
    for (unsigned b = 0; b < bones; b++) {
        aiBone* bone = mesh->mBones[b] = new aiBone();
        bone->mName = "bone" + std::to_string(b);
        std::vector<aiVertexWeight> weights;
        for (unsigned v = 0; v < vertices; v++) {
            unsigned first = (v / 100) * bones / 100;
            if (b >= first && b < first + 4)
                weights.push_back(aiVertexWeight(v, 0.25f));
        }
        bone->mNumWeights = (unsigned)weights.size();
        bone->mWeights = new aiVertexWeight[weights.size() ? weights.size() : 1];
        std::copy(weights.begin(), weights.end(), bone->mWeights);
    }
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { mesh };

    aiAnimation* animation = new aiAnimation();
    animation->mDuration = keys;
    animation->mTicksPerSecond = keys;
    animation->mNumChannels = bones;
    animation->mChannels = new aiNodeAnim*[bones];
    for (unsigned b = 0; b < bones; b++) {
        aiNodeAnim* channel = animation->mChannels[b] = new aiNodeAnim();
        channel->mNodeName = "bone" + std::to_string(b);
        channel->mNumRotationKeys = keys;
        channel->mRotationKeys = new aiQuatKey[keys];
        for (unsigned k = 0; k < keys; k++) {
            float angle = 0.3f * std::sin((float)k * 0.1f + (float)b);
            channel->mRotationKeys[k] = aiQuatKey((double)k, aiQuaternion(aiVector3D(0, 0, 1), angle));
        }
    }
    scene->mNumAnimations = 1;
    scene->mAnimations = new aiAnimation* [1] { animation };

    IModel* model = new IModel();
    ModelImporter::DoConversion(scene, model);
    delete scene;
    return model;
}

// One frame: pose every bone from the animation and skin all vertices.
void PoseAndSkin10000(benchmark::State& state) {
    IModel* model = MakeSkinnedModel();
    Armature* armature = model->ArmatureList[(size_t)model->NewArmature()];
    uint32_t frame = 0;
    for (auto _ : state) {
        model->Animate(armature, model->Animations[0], frame);
        frame = (frame + 0x80) % (60 << 8);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    delete model;
}

// The skinning step alone, from poses already made.
void Skin10000(benchmark::State& state) {
    IModel* model = MakeSkinnedModel();
    Armature* armature = model->ArmatureList[(size_t)model->NewArmature()];
    model->Animate(armature, model->Animations[0], 0x580);
    for (auto _ : state)
        model->SkinArmature(armature);
    state.SetItemsProcessed(state.iterations() * 10000);
    delete model;
}

void RegisterLoads() {
    for (const ModelFile& file : Files) {
        std::string name = file.Name;
        benchmark::RegisterBenchmark(("Load/Engine/" + name).c_str(), EngineLoad, &file)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Load/AssimpLibrary/" + name).c_str(), AssimpLibrary, &file)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Load/AssimpInfoCommand/" + name).c_str(), AssimpInfo, &file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
}

const bool s_Registered = (RegisterLoads(), true);

}  // namespace

BENCHMARK(PoseAndSkin10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Skin10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
