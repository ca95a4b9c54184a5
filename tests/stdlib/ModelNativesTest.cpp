// The Model natives and Resources.LoadModel, called as scripts call them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/math/Vector.h"
#include "core/StringUtils.h"
#include "media/Armature.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "media/Mesh.h"
#include "media/ModelAnim.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/StandardLibrary.h"
#include "stdlib/ModelNatives.h"
#include "support/ModelFixture.h"
#include "support/QslcProcess.h"
#include "support/TempDir.h"

namespace {

// Wraps C text as a script string value to pass as a native argument.
VMValue Text(const char* text) {
    return ObjectVal(CopyString(text));
}

// Loads a skinned glTF model and an MD3 model before each test; skin and md3 keep their handles.
class ModelNativesTest : public ModelTest {
protected:
    // Stays -1 until SetUp has loaded the model.
    int skin = -1;
    int md3 = -1;

    // Reached through the Resources class, as a script reaches it.
    NativeFn LoadModel = nullptr;

    void SetUp() override {
        ModelTest::SetUp();
        // Registers the standard classes so that Constants holds Resources and Model.
        StandardLibrary::Link();
        VMValue resources = ScriptManager::Constants->Get("Resources");
        ASSERT_TRUE(IsClass(resources));
        VMValue loader = AsClass(resources)->Methods->Get("LoadModel");
        ASSERT_TRUE(IsNative(loader));
        LoadModel = AsNative(loader)->Function;
        // Copies the sample files under the resource names the scripts and calls below use.
        Place(AssimpModels + "/glTF2/simple_skin/simple_skin.gltf", "Models/skin.gltf");
        Place(OpenArenaModels + "/models/powerups/instant/enviro.md3", "Models/enviro.md3");
        // Loading order fixes the handles: skin is 0 and md3 is 1, which
        // LoadModelGivesStableHandles asserts.
        skin = AsInteger(Call(LoadModel, {Text("Models/skin.gltf"), IntegerVal(0)}));
        md3 = AsInteger(Call(LoadModel, {Text("Models/enviro.md3"), IntegerVal(1)}));
        // Discards what loading logged, so each test sees only its own reports.
        NewLog();
    }

    // Thread ID 0 makes every call run as the main thread.
    static VMValue Call(NativeFn native, std::vector<VMValue> args) {
        return native((int)args.size(), args.data(), 0);
    }

    // A model of three animations and two materials, filed in the list.
    int AddHandModel() {
        // Animation lengths equal the name lengths: Idle 4, Walk 4, Run 3.
        IModel* model = new IModel();
        model->UseVertexAnimation = true;
        for (const char* name : {"Idle", "Walk", "Run"}) {
            ModelAnim* animation = new ModelAnim();
            animation->Name = StringUtils::Duplicate(name);
            animation->Length = (uint32_t)strlen(name);
            model->Animations.push_back(animation);
        }
        // Metal takes material index 0 and Wood takes index 1.
        model->AddUniqueMaterial(Material::Create(StringUtils::Duplicate("Metal")));
        model->AddUniqueMaterial(Material::Create(StringUtils::Duplicate("Wood")));
        // The model is appended to the scene list, and its handle is its index: 2, after skin and
        // md3.
        ResourceType* entry = new ResourceType;
        entry->AsModel = model;
        Scene::ModelList.push_back(entry);
        return (int)Scene::ModelList.size() - 1;
    }

    // Does no bounds check, so it is only used with handles that exist.
    IModel* Model(int handle) { return Scene::ModelList[(size_t)handle]->AsModel; }
};

TEST_F(ModelNativesTest, TheNativesAreRegisteredUnderTheirClasses) {
    for (const char* name : {"GetVertexCount", "GetAnimationCount", "GetAnimationName", "GetAnimationIndex",
                             "GetFrameCount", "GetAnimationLength", "HasMaterials", "HasBones", "GetMaterialCount",
                             "GetMaterial", "CreateArmature", "PoseArmature", "ResetArmature", "DeleteArmature"}) {
        // Every name must be a native method of the Model class constant.
        VMValue klass = ScriptManager::Constants->Get("Model");
        ASSERT_TRUE(IsClass(klass));
        EXPECT_TRUE(IsNative(AsClass(klass)->Methods->Get(name))) << name;
    }
}

TEST_F(ModelNativesTest, LoadModelGivesStableHandles) {
    ASSERT_EQ(skin, 0);
    ASSERT_EQ(md3, 1);
    // Reloading a path returns its existing handle even under another scope; an unreadable file
    // gives -1 and a report; a wrong count gives null.
    EXPECT_EQ(AsInteger(Call(LoadModel, {Text("Models/skin.gltf"), IntegerVal(1)})), 0);
    EXPECT_EQ(AsInteger(Call(LoadModel, {Text("Models/missing.obj"), IntegerVal(0)})), -1);
    EXPECT_NE(NewLog().find("Could not read resource \"Models/missing.obj\"!"), std::string::npos);
    EXPECT_TRUE(IsNull(Call(LoadModel, {Text("Models/skin.gltf")})));
    EXPECT_NE(NewLog().find("Expected 2 arguments but got 1."), std::string::npos);
}

TEST_F(ModelNativesTest, QueriesReadTheModel) {
    // The simple_skin model has 10 vertices; the MD3 frame count is checked against its first
    // mesh.
    EXPECT_EQ(AsInteger(Call(Model_GetVertexCount, {IntegerVal(skin)})), 10);
    EXPECT_EQ(AsInteger(Call(Model_GetFrameCount, {IntegerVal(md3)})), Model(md3)->Meshes[0]->FrameCount);
    EXPECT_EQ(AsInteger(Call(Model_HasBones, {IntegerVal(skin)})), 1);
    EXPECT_EQ(AsInteger(Call(Model_HasBones, {IntegerVal(md3)})), 0);
    // An MD3 model's vertex frames appear as one animation named "Vertex Animation".
    EXPECT_EQ(AsInteger(Call(Model_GetAnimationCount, {IntegerVal(md3)})), 1);
    EXPECT_EQ(PrintedValue(Call(Model_GetAnimationName, {IntegerVal(md3), IntegerVal(0)})), "\"Vertex Animation\"");
    EXPECT_EQ(AsInteger(Call(Model_GetAnimationIndex, {IntegerVal(md3), Text("Vertex Animation")})), 0);
    EXPECT_EQ(AsInteger(Call(Model_GetAnimationIndex, {IntegerVal(md3), Text("Run")})), -1);
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);

    // A handle past the list is reported and gives the empty result.
    EXPECT_EQ(AsInteger(Call(Model_GetVertexCount, {IntegerVal(9)})), 0);
    EXPECT_NE(NewLog().find("Model index \"9\" outside bounds of list."), std::string::npos);
    EXPECT_TRUE(IsNull(Call(Model_GetVertexCount, {})));
    EXPECT_NE(NewLog().find("Expected 1 arguments but got 0."), std::string::npos);
}

TEST_F(ModelNativesTest, AnimationsAndMaterialsAreRangeChecked) {
    int hand = AddHandModel();
    // Index 3 equals the animation count, so it is out of range; the report gives the valid range
    // 0 - 2.
    EXPECT_TRUE(IsNull(Call(Model_GetAnimationName, {IntegerVal(hand), IntegerVal(3)})));
    EXPECT_NE(NewLog().find("Animation index 3 out of range. (0 - 2)"), std::string::npos);
    // Index 1 is Walk, whose length is 4.
    EXPECT_EQ(AsInteger(Call(Model_GetAnimationLength, {IntegerVal(hand), IntegerVal(1)})), 4);
    EXPECT_TRUE(IsNull(Call(Model_GetAnimationLength, {IntegerVal(hand), IntegerVal(-1)})));
    EXPECT_NE(NewLog().find("Animation index -1 out of range. (0 - 2)"), std::string::npos);

    EXPECT_EQ(AsInteger(Call(Model_GetMaterialCount, {IntegerVal(hand)})), 2);
    // A material can be looked up by name or by index; the result is the script object that the
    // engine material holds.
    VMValue wood = Call(Model_GetMaterial, {IntegerVal(hand), Text("Wood")});
    ASSERT_TRUE(IsObjectType(wood, OBJ_MATERIAL));
    EXPECT_EQ(AsMaterial(wood)->EngineMaterial, Model(hand)->Materials[1]);
    EXPECT_EQ(AsObject(Call(Model_GetMaterial, {IntegerVal(hand), IntegerVal(0)})),
              (Obj*)Model(hand)->Materials[0]->Object);
    // An unknown name gives null with a report, like an index past the list.
    EXPECT_TRUE(IsNull(Call(Model_GetMaterial, {IntegerVal(hand), Text("Missing")})));
    EXPECT_NE(NewLog().find("Model has no material named \"Missing\"."), std::string::npos);
    EXPECT_TRUE(IsNull(Call(Model_GetMaterial, {IntegerVal(hand), IntegerVal(5)})));
    EXPECT_NE(NewLog().find("Material index 5 out of range. (0 - 1)"), std::string::npos);

    // A model without animations or materials answers without a report.
    IModel* empty = Model(hand);
    // Clearing the vector only drops the pointers, so each animation is deleted first.
    for (ModelAnim* animation : empty->Animations)
        delete animation;
    empty->Animations.clear();
    empty->DiscardMaterials();
    NewLog();
    // With both lists empty, the animation name is null and the material is 0, and nothing is
    // reported.
    EXPECT_TRUE(IsNull(Call(Model_GetAnimationName, {IntegerVal(hand), IntegerVal(0)})));
    EXPECT_EQ(AsInteger(Call(Model_GetMaterial, {IntegerVal(hand), IntegerVal(0)})), 0);
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

TEST_F(ModelNativesTest, ArmaturesAreCreatedPosedResetAndDeleted) {
    // The MD3 model has no bones, so it gets -1; the skin model's armatures are numbered 0 and 1
    // in the order they are made.
    EXPECT_EQ(AsInteger(Call(Model_CreateArmature, {IntegerVal(md3)})), -1);
    EXPECT_EQ(AsInteger(Call(Model_CreateArmature, {IntegerVal(skin)})), 0);
    EXPECT_EQ(AsInteger(Call(Model_CreateArmature, {IntegerVal(skin)})), 1);
    IModel* model = Model(skin);
    Skeleton* first = model->ArmatureList[0]->Skeletons[0];
    // Keeps the bind-pose skinned positions for comparisons after posing.
    std::vector<Vector3> bind(first->SkinnedPositions, first->SkinnedPositions + first->NumVertices);

    // A decimal frame in 24.8: 2.5 is 640; negative frames are frame 0.
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(0), IntegerVal(0), DecimalVal(2.5f)});
    std::vector<Vector3> posed(first->SkinnedPositions, first->SkinnedPositions + first->NumVertices);
    // The second armature is animated directly at 640, so its result must match the native's
    // decimal 2.5 byte for byte.
    model->Animate(model->ArmatureList[1], model->Animations[0], 640);
    Skeleton* second = model->ArmatureList[1]->Skeletons[0];
    EXPECT_EQ(memcmp(posed.data(), second->SkinnedPositions, posed.size() * sizeof(Vector3)), 0);
    // Posing must actually move vertices, or the comparison above would prove nothing.
    EXPECT_NE(memcmp(posed.data(), bind.data(), posed.size() * sizeof(Vector3)), 0);
    // -3.5 is posed on armature 1, and armature 0 is animated directly at frame 0; equal results
    // show the negative frame became 0.
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(1), IntegerVal(0), DecimalVal(-3.5f)});
    model->Animate(model->ArmatureList[0], model->Animations[0], 0);
    EXPECT_EQ(memcmp(first->SkinnedPositions, second->SkinnedPositions, posed.size() * sizeof(Vector3)), 0);
    // Frames past what 24 bits hold stay at the last one.
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(1), IntegerVal(0), DecimalVal(1e30f)});
    // The native's clamped frame must pose the same as the largest whole frame passed to Animate
    // directly.
    model->Animate(model->ArmatureList[0], model->Animations[0], UINT32_MAX);
    EXPECT_EQ(memcmp(first->SkinnedPositions, second->SkinnedPositions, posed.size() * sizeof(Vector3)), 0);

    // Reset puts the bind pose back; posing with two arguments skins the
    // nodes as they stand.
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(0), IntegerVal(0), DecimalVal(4.0f)});
    // Reset follows a pose at frame 4, so matching the bind copy shows the pose was undone.
    Call(Model_ResetArmature, {IntegerVal(skin), IntegerVal(0)});
    EXPECT_EQ(memcmp(first->SkinnedPositions, bind.data(), bind.size() * sizeof(Vector3)), 0);
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(0)});
    EXPECT_EQ(memcmp(first->SkinnedPositions, bind.data(), bind.size() * sizeof(Vector3)), 0);
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);

    // An animation without its frame is refused like any wrong count.
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(0), IntegerVal(0)});
    EXPECT_NE(NewLog().find("Expected 4 arguments but got 3."), std::string::npos);
    // The skin model has armatures 0 and 1, so index 2 is reported.
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(2)});
    EXPECT_NE(NewLog().find("Armature index 2 out of range. (0 - 1)"), std::string::npos);
    // The skin model has one animation, so index 1 is out of range 0 - 0.
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(0), IntegerVal(1), DecimalVal(0.0f)});
    EXPECT_NE(NewLog().find("Animation index 1 out of range. (0 - 0)"), std::string::npos);

    // Deleting leaves the slot empty; the other keeps its index and the
    // empty slot is quietly ignored.
    Call(Model_DeleteArmature, {IntegerVal(skin), IntegerVal(0)});
    EXPECT_EQ(model->ArmatureList[0], nullptr);
    // Deleting an armature leaves the model itself intact.
    EXPECT_EQ(AsInteger(Call(Model_GetVertexCount, {IntegerVal(skin)})), 10);
    // Calls on the emptied slot 0 and on the surviving armature 1 must log no ERROR.
    Call(Model_ResetArmature, {IntegerVal(skin), IntegerVal(0)});
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(1), IntegerVal(0), DecimalVal(1.0f)});
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

// Weights on a vertex that cancel out leave a total of 0: the vertex stays
// at the origin and nothing is divided by it. A lone weight of 0.5 counts
// as the whole weight.
TEST_F(ModelNativesTest, SkinningNeverDividesByAZeroWeightTotal) {
    // A fresh fixture has no armatures, so this one is index 0.
    ASSERT_EQ(AsInteger(Call(Model_CreateArmature, {IntegerVal(skin)})), 0);
    Skeleton* skeleton = Model(skin)->ArmatureList[0]->Skeletons[0];
    MeshBone* a = skeleton->Bones[0];
    MeshBone* b = skeleton->Bones[1];
    // Vertex 0 gets +0x8000 from bone a and -0x8000 from bone b, a total of 0; vertex 1 gets
    // 0x8000 from bone a alone.
    a->Weights = {{0, 0x8000}, {1, 0x8000}};
    b->Weights = {{0, -0x8000}};
    // These totals are what skinning divides by: 0 for vertex 0 and 0x8000 for vertex 1.
    skeleton->VertexWeights[0] = 0;
    skeleton->VertexWeights[1] = 0x8000;
    Call(Model_PoseArmature, {IntegerVal(skin), IntegerVal(0)});
    EXPECT_EQ(skeleton->SkinnedPositions[0].X, 0);
    EXPECT_EQ(skeleton->SkinnedPositions[0].Y, 0);
    // Vertex 1: bone 0 alone, at full weight.
    Vector3 expected = Vector::Multiply(skeleton->BindPositions[1], a->FinalTransform);
    EXPECT_EQ(skeleton->SkinnedPositions[1].X, expected.X);
    EXPECT_EQ(skeleton->SkinnedPositions[1].Y, expected.Y);
    EXPECT_EQ(skeleton->SkinnedPositions[1].Z, expected.Z);
}

// A script loads a skinned model and an MD3 model as a game would, from its
// Resources folder, and poses an armature.
TEST_F(ModelNativesTest, ScriptsUseModelsThroughTheNatives) {
    // The script is written into the test's folder and run by the qslc process, as a game would
    // run it.
    WriteWholeFile(dir.File("models.qsl"), R"QSL(
var skin = Resources.LoadModel("Models/skin.gltf", SCOPE_GAME);
var md3 = Resources.LoadModel("Models/enviro.md3", SCOPE_SCENE);
print [skin, md3, Resources.LoadModel("Models/skin.gltf", SCOPE_SCENE), Resources.LoadModel("nothing.obj", 0)];
print [Model.GetVertexCount(skin), Model.HasBones(skin), Model.HasBones(md3), Model.GetAnimationCount(md3)];
print Model.GetAnimationName(md3, 0);
var armature = Model.CreateArmature(skin);
print [armature, Model.CreateArmature(md3)];
Model.PoseArmature(skin, armature, 0, 2.5);
Model.ResetArmature(skin, armature);
Model.DeleteArmature(skin, armature);
print Model.CreateArmature(skin);
)QSL");
    QslcResult result = RunQslc(dir.Path(), {"run", "models.qsl"});
    EXPECT_EQ(result.Status, 0) << result.Stdout << result.Stderr;
    // Trace: skin 0, md3 1, the reload 0, the missing file -1; the skin model has 10 vertices and
    // bones, the MD3 model has none and one animation; the armature is 0 and the MD3 model's is
    // -1; after deleting, a new armature takes the empty slot 0.
    std::vector<std::string> expected = {"[0,1,0,-1]", "[10,1,0,1]", "\"Vertex Animation\"", "[0,-1]", "0"};
    EXPECT_EQ(PrintedLines(result.Stdout), expected) << result.Stdout;
}

}  // namespace
