/*
 * Counts a loaded model's parts for comparison with expected values. ModelTest, a script test with
 * a recording renderer, places files under the test's Resources folder and loads them through the
 * scene's model list, or loads one into a model of its own and expects it to be refused. TearDown
 * disposes the scene's resources in a set order, fails the test if any list slot is still filled,
 * and then empties the lists.
 */
#include "support/ModelFixture.h"

#include <climits>
#include <filesystem>
#include <ostream>

#include "core/io/ResourceStream.h"
#include "media/Armature.h"
#include "media/IModel.h"
#include "media/ModelNode.h"
#include "render/Graphics.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "support/RecordingRenderer.h"
#include "support/TempDir.h"

const std::string AssimpModels = "/usr/share/assimp/models";
const std::string OpenArenaModels = QUERN_BINARY_DIR "/fixtures/openarena";

bool operator==(const ModelCounts& a, const ModelCounts& b) {
    return a.Meshes == b.Meshes && a.Vertices == b.Vertices && a.Faces == b.Faces && a.Nodes == b.Nodes &&
           a.Bones == b.Bones && a.Animations == b.Animations && a.Materials == b.Materials;
}

std::ostream& operator<<(std::ostream& out, const ModelCounts& c) {
    return out << "meshes " << c.Meshes << ", vertices " << c.Vertices << ", faces " << c.Faces << ", nodes "
               << c.Nodes << ", bones " << c.Bones << ", animations " << c.Animations << ", materials "
               << c.Materials;
}

ModelCounts CountModel(IModel* model) {
    ModelCounts counts;
    counts.Meshes = (int)model->Meshes.size();
    counts.Vertices = model->VertexCount;
    // Faces are the index count divided by the vertices per face: 36 indices of triangles, 3 per
    // face, give 12. A zero FaceVertexCount gives 0 rather than a division by zero.
    counts.Faces = model->FaceVertexCount ? model->VertexIndexCount / model->FaceVertexCount : 0;
    counts.Animations = (int)model->Animations.size();
    counts.Materials = (int)model->Materials.size();
    // A model without an armature, or with no root node, counts 0 nodes; bones are the sum of
    // NumBones over every skeleton.
    if (Armature* armature = model->BaseArmature) {
        if (armature->RootNode)
            armature->RootNode->Walk([&counts](ModelNode*) { counts.Nodes++; });
        for (uint32_t s = 0; s < armature->NumSkeletons; s++)
            counts.Bones += (int)armature->Skeletons[s]->NumBones;
    }
    return counts;
}

void ModelTest::SetUp() {
    ScriptTest::SetUp();
    // The recording renderer runs after the script setup and fills Graphics::Internal, which is
    // where texture images are turned into textures.
    RecordingRenderer::Fill(&Graphics::Internal);
}

void ModelTest::TearDown() {
    // The models go first; their materials belong to script objects, which
    // go with the script runtime and give back the textures they held, and
    // then the textures can go too.
    Scene::DisposeInScope(UINT_MAX);
    ScriptTest::TearDown();
    Scene::DisposeInScope(UINT_MAX);
    // After both disposals every slot must be null; a filled slot fails the test but is not freed
    // here.
    for (const std::vector<ResourceType*>* list : {&Scene::ModelList, &Scene::ImageList}) {
        for (ResourceType* entry : *list) {
            if (entry)
                ADD_FAILURE() << "a resource outlived its scope";
        }
    }
    // The lists are emptied so the next test starts with no slots at all.
    Scene::ModelList.clear();
    Scene::ImageList.clear();
}

void ModelTest::Place(const std::string& source, const std::string& name) {
    std::filesystem::path target = dir.File("Resources/" + name);
    std::filesystem::create_directories(target.parent_path());
    // overwrite_existing lets a test place the same name more than once.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
}

void ModelTest::PlaceBytes(const std::string& bytes, const std::string& name) {
    std::filesystem::path target = dir.File("Resources/" + name);
    std::filesystem::create_directories(target.parent_path());
    WriteWholeFile(target.string(), bytes);
}

IModel* ModelTest::LoadModel(const std::string& name) {
    // A negative index means the load failed; any other index is a slot in ModelList.
    int index = Scene::LoadModelResource(name.c_str(), 0);
    if (index < 0)
        return nullptr;
    return Scene::ModelList[(size_t)index]->AsModel;
}

std::string ModelTest::LoadRefused(const std::string& name) {
    // NewLog is called both before and after the load, so the text returned covers this load
    // alone.
    NewLog();
    IModel model;
    Stream* stream = ResourceStream::New(name.c_str());
    EXPECT_NE(stream, nullptr) << name;
    // Without a stream there is nothing to load, and "" is returned after the failed expectation.
    if (!stream)
        return "";
    // The model is a local outside the scene's list, so a refused load leaves nothing for
    // TearDown, and it must also keep no meshes or materials.
    EXPECT_FALSE(model.Load(stream, name.c_str())) << name;
    stream->Close();
    EXPECT_TRUE(model.Meshes.empty()) << name;
    EXPECT_TRUE(model.Materials.empty()) << name;
    return NewLog();
}
