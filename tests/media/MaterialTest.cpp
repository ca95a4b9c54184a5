/*
 * Tests Material: the colours and fields of a new material, the order in which LoadForModel looks
 * for a model's texture, the renderer's size limit, reference counts on a shared image, and
 * Material::Remove. Each test runs in a script fixture whose renderer records instead of drawing.
 * TearDown empties Scene::ImageList itself, so no image outlives its test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Memory.h"
#include "media/Image.h"
#include "media/Material.h"
#include "render/Graphics.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/support/ScriptFixture.h"
#include "support/ImageMagick.h"
#include "support/RecordingRenderer.h"

namespace {

// Copies the text into a Memory::Malloc buffer of strlen + 1 bytes, leaving room for the
// terminator; the tests hand these copies to Material as names.
char* Owned(const char* text) {
    char* copy = (char*)Memory::Malloc(strlen(text) + 1);
    strcpy(copy, text);
    return copy;
}

// The script runtime lends materials their way to the game's images.
class MaterialTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Runs after the base setup and before any load, so images the tests load can be given a
        // LoadedTexture.
        RecordingRenderer::Fill(&Graphics::Internal);
    }
    void TearDown() override {
        // Nothing else unloads the scene's image list in these tests.
        for (ResourceType*& entry : Scene::ImageList) {
            // An entry's image is deleted only when TakeRef returns true; the entry itself is
            // always deleted and its slot nulled before the list is cleared.
            if (entry && entry->AsImage && entry->AsImage->TakeRef())
                delete entry->AsImage;
            delete entry;
            entry = nullptr;
        }
        Scene::ImageList.clear();
        ScriptTest::TearDown();
    }
    // A small PNG at Resources/<name>, where the resource loader looks.
    void MakeImage(const std::string& name) {
        std::string folder = dir.File("Resources/" + name);
        // Cuts the file name off the path, so "Resources/Textures/metal.png" gives the
        // Resources/Textures folder that mkdir -p creates.
        folder = folder.substr(0, folder.rfind('/'));
        ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
        // A 4 x 2 red image, small enough for any texture limit.
        Magick("-size 4x2 xc:red PNG32:" + dir.File("Resources/" + name));
    }
};

TEST_F(MaterialTest, NewMaterialIsOpaqueWhiteWithoutTextures) {
    Material material(Owned("Plain"));
    for (float* color : {material.ColorDiffuse, material.ColorSpecular, material.ColorAmbient, material.ColorEmissive})
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(color[i], 1.0f);
    EXPECT_EQ(material.Shininess, 0.0f);
    EXPECT_EQ(material.ShininessStrength, 1.0f);
    EXPECT_EQ(material.Opacity, 1.0f);
    EXPECT_EQ(material.TextureDiffuse, nullptr);
    EXPECT_EQ(material.TextureDiffuseName, nullptr);
    EXPECT_EQ(material.Object, nullptr);
    EXPECT_STREQ(material.Name, "Plain");
    EXPECT_TRUE(Material::List.empty());
}

TEST_F(MaterialTest, LoadForModelTriesTheCandidatesInOrder) {
    const char* candidates[] = {"Models/Chair/wood",   "Models/Chair/wood.png", "Models/Chair/Textures/wood",
                                "Models/Chair/Textures/wood.png", "wood", "wood.png", "Textures/wood",
                                "Textures/wood.png"};
    // Each candidate is placed in turn, the earlier ones staying absent;
    // the later candidates are always there, so the first one must win.
    for (int found = 7; found >= 0; found--) {
        // With found = 5, "wood.png" is placed while "Textures/wood" and "Textures/wood.png"
        // already exist, so a match on "wood.png" shows it is tried before them.
        MakeImage(candidates[found]);
        Image* image = Material::LoadForModel("wood", "Models/Chair");
        ASSERT_NE(image, nullptr) << candidates[found];
        EXPECT_STREQ(image->Filename, candidates[found]);
        EXPECT_EQ(image->References, 2);  // the image list's and ours
        // Gives back this test's reference, leaving only the image list's, so References starts at
        // 2 again on the next pass.
        Material::ReleaseImage(image);
    }
    // Eight passes, and each pass loads a different file.
    EXPECT_EQ(Scene::ImageList.size(), 8u);
    EXPECT_EQ(Material::LoadForModel("stone", "Models/Chair"), nullptr);
    // A null folder still fails when no candidate exists.
    EXPECT_EQ(Material::LoadForModel("stone", nullptr), nullptr);
}

// A model's texture is a picture like any other: one larger than the
// renderer holds is not made, and the model goes without it.
TEST_F(MaterialTest, ATextureLargerThanTheRendererHoldsIsNotLoaded) {
    // The image is 65 pixels wide, one more than the limit.
    Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 64;
    ASSERT_EQ(system(("mkdir -p '" + dir.File("Resources/Models/Chair") + "'").c_str()), 0);
    Magick("-size 65x2 xc:red PNG32:" + dir.File("Resources/Models/Chair/wood.png"));
    NewLog();
    EXPECT_EQ(Material::LoadForModel("wood", "Models/Chair"), nullptr);
    EXPECT_NE(NewLog().find("    ERROR: Image file \"Models/Chair/wood.png\" of size 65 x 2 is larger than maximum "
                            "size of 64 x 64!\n"),
              std::string::npos);
}

TEST_F(MaterialTest, LoadingTheSameTextureTwiceSharesTheImage) {
    MakeImage("Textures/metal.png");
    Material* first = new Material(Owned("First"));
    Material* second = new Material(Owned("Second"));
    first->TextureDiffuse = Material::LoadForModel("metal", nullptr);
    first->TextureDiffuseName = Owned("Textures/metal.png");
    second->TextureDiffuse = Material::LoadForModel("metal", nullptr);
    second->TextureSpecular = Material::LoadForModel("metal", nullptr);
    ASSERT_NE(first->TextureDiffuse, nullptr);
    Image* image = first->TextureDiffuse;
    EXPECT_EQ(second->TextureDiffuse, image);
    EXPECT_NE(image->LoadedTexture, nullptr);
    // One reference for the image list plus three from the three LoadForModel calls.
    EXPECT_EQ(image->References, 4);
    EXPECT_EQ(Scene::ImageList.size(), 1u);

    delete first;
    // Deleting first gives back its one reference, the diffuse one.
    EXPECT_EQ(image->References, 3);
    // Releases second's diffuse and specular references and clears its name.
    second->Dispose();
    EXPECT_EQ(second->TextureDiffuse, nullptr);
    EXPECT_EQ(second->Name, nullptr);
    EXPECT_EQ(image->References, 1);
    second->Dispose();  // a second disposal releases nothing more
    EXPECT_EQ(image->References, 1);
    delete second;
}

TEST_F(MaterialTest, RemovingAnUnlistedMaterialChangesNothing) {
    Material* a = new Material(nullptr);
    Material* b = new Material(nullptr);
    // a is listed twice, so the test can show whether Remove takes one entry or every match.
    Material::List = {a, b, a};
    Material stranger(nullptr);
    EXPECT_FALSE(Material::Remove(&stranger));
    EXPECT_EQ(Material::List.size(), 3u);
    EXPECT_TRUE(Material::Remove(a));
    ASSERT_EQ(Material::List.size(), 2u);
    EXPECT_EQ(Material::List[0], b);
    // Only the first a was removed; its later duplicate stays in place.
    EXPECT_EQ(Material::List[1], a);
    Material::List.clear();
    delete a;
    delete b;
}

}  // namespace
