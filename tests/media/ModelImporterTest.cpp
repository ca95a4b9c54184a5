#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "media/IModel.h"
#include "support/ModelFixture.h"

namespace {

class ModelImporterTest : public ModelTest {};

TEST_F(ModelImporterTest, Probe) {
    const char* files[] = {"glTF2/simple_skin/simple_skin.gltf", "X/BCN_Epileptic.X", "FBX/animation_with_skeleton.fbx",
                           "Collada/human.zae", "MD5/SimpleCube.md5mesh", "SMD/WusonSMD.smd", "X/anim_test.x",
                           "OBJ/spider.obj", "PLY/Wuson.ply", "STL/Spider_binary.stl", "3DS/fels.3ds",
                           "Collada/duck.dae", "glTF2/BoxTextured-glTF/BoxTextured.gltf", "MS3D/jeep1.ms3d",
                           "B3D/WusonBlitz.b3d", "OBJ/testmixed.obj", "OBJ/testline.obj", "Collada/teapots.DAE"};
    for (const char* file : files) {
        std::filesystem::path source = AssimpModels + "/" + file;
        for (auto& entry : std::filesystem::directory_iterator(source.parent_path()))
            if (entry.is_regular_file())
                Place(entry.path().string(), std::filesystem::path(file).parent_path().string() + "/" + entry.path().filename().string());
        IModel* model = LoadModel(file);
        if (!model) {
            std::cout << file << ": FAILED\n";
            continue;
        }
        std::cout << file << ": " << CountModel(model) << "\n";
    }
}

}  // namespace
