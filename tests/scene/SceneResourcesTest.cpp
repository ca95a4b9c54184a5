// The scene's resource lists: handles by name, free slots, freeing by
// unload scope, and the texture list. Images by ImageMagick, sounds by sox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/io/ResourceManager.h"
#include "media/Image.h"
#include "media/ISound.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "support/EngineProcess.h"
#include "support/ImageMagick.h"
#include "support/LogFixture.h"
#include "support/PythonTool.h"
#include "support/RecordingRenderer.h"

namespace {

class SceneResources : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        // The recording renderer supplies the internal function table, which becomes the current
        // one, and the image and sound folders exist before ResourceManager starts.
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::GfxFunctions = &Graphics::Internal;
        Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 4096;
        std::filesystem::create_directories("Resources/Images");
        std::filesystem::create_directories("Resources/Sounds");
        ResourceManager::Init(nullptr);
    }
    void TearDown() override {
        // The all-bits scope is passed so each test's leftover resources are released before
        // ResourceManager is disposed.
        Scene::DisposeInScope(0xFFFFFFFFu);
        ResourceManager::Dispose();
        LogFixture::TearDown();
    }
    void MakeImage(const std::string& name, const char* colour = "red") {
        // Writes a 4 by 4 image of one colour through ImageMagick.
        Magick(std::string("-size 4x4 xc:") + colour + " Resources/Images/" + name);
    }
    // Returns 1 if the text appears anywhere in the log and 0 otherwise; it does not count
    // repeats.
    int Count(const char* text) { return (int)(LogFileText().find(text) != std::string::npos); }
};

TEST_F(SceneResources, ANameLoadsOnceAndFreedSlotsAreReused) {
    MakeImage("A.png");
    MakeImage("B.png", "blue");
    // Loading the same name again returns the same index 0 and keeps the scope it was first loaded
    // with.
    EXPECT_EQ(Scene::LoadImageResource("Images/A.png", SCOPE_SCENE), 0);
    EXPECT_EQ(Scene::LoadImageResource("Images/A.png", SCOPE_GAME), 0);
    EXPECT_EQ(Scene::ImageList[0]->UnloadPolicy, SCOPE_SCENE);
    EXPECT_EQ(Scene::ImageList[0]->AsImage->ID, 0);

    // A load that fails leaves its slot free for the next one.
    EXPECT_EQ(Scene::LoadImageResource("Images/None.png", SCOPE_SCENE), -1);
    EXPECT_EQ(Scene::ImageList.size(), 1u);
    EXPECT_EQ(Scene::LoadImageResource("Images/B.png", SCOPE_GAME), 1);
    Scene::DisposeInScope(SCOPE_SCENE);
    // After the scene disposal frees slot 0, a failed load leaves it null and the next good load
    // fills it, so the list grows to only 2.
    EXPECT_EQ(Scene::LoadImageResource("Images/None.png", SCOPE_SCENE), -1);
    EXPECT_EQ(Scene::ImageList[0], nullptr);
    EXPECT_EQ(Scene::LoadImageResource("Images/A.png", SCOPE_SCENE), 0);
    EXPECT_EQ(Scene::ImageList.size(), 2u);

    // Indices out of range give null, and so does any index into the empty sprite list.
    EXPECT_EQ(Scene::GetImageResource(-1), nullptr);
    EXPECT_EQ(Scene::GetImageResource(2), nullptr);
    EXPECT_EQ(Scene::GetSpriteResource(0), nullptr);
}

// These two names have the same CRC-32: each is its own resource.
// A file that is not there is named in the log when it is asked for, as
// sounds and tilesets are, whether an image or a sprite's sheet.
TEST_F(SceneResources, MissingImagesAndSheetsAreNamedWhenLoaded) {
    std::filesystem::create_directories("Resources/Sprites");
    // The sprite file is "SPR\0", a 32-bit 0, and a count of 2 sheet names. Each name is prefixed
    // with its length + 1 and ends in a NUL, followed by a byte 0 and a 16-bit 0. The sprite still
    // loads at index 0 even though neither sheet exists, and each missing name appears in the log
    // exactly once.
    WriteWholeFile("Resources/Sprites/Hero.bin",
                   RunPython("import struct, sys\n"
                             "def s(t): return struct.pack('<B', len(t) + 1) + t + b'\\0'\n"
                             "sys.stdout.buffer.write(b'SPR\\0' + struct.pack('<IB', 0, 2) + s(b'Hero.gif') +"
                             " s(b'Hero.png') + struct.pack('<BH', 0, 0))\n"));
    EXPECT_EQ(Scene::LoadImageResource("Images/None.png", SCOPE_SCENE), -1);
    EXPECT_EQ(Scene::LoadImageResource("Images/None.gif", SCOPE_SCENE), -1);
    EXPECT_EQ(Scene::LoadSpriteResource("Sprites/Hero.bin", SCOPE_SCENE), 0);
    std::string log = LogFileText();
    for (const char* name : {"Images/None.png", "Images/None.gif", "Sprites/Hero.gif", "Sprites/Hero.png"})
        EXPECT_EQ(CountText(log, std::string("ERROR: Could not open file '") + name + "'!"), 1) << log;
}

TEST_F(SceneResources, NamesOfOneChecksumAreStillTwoResources) {
    MakeImage("plumless.png", "red");
    MakeImage("buckeroo.png", "blue");
    // Both names hash to the same value, yet they take slots 0 and 1. Reloading the second name
    // finds slot 1, so a lookup that matches the hash does not return the first resource.
    int first = Scene::LoadImageResource("Images/plumless.png", SCOPE_SCENE);
    int second = Scene::LoadImageResource("Images/buckeroo.png", SCOPE_SCENE);
    ASSERT_EQ(Scene::ImageList[0]->FilenameHash, 0x8C1339C5u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(Scene::ImageList[1]->FilenameHash, 0x8C1339C5u);
    EXPECT_STREQ(Scene::ImageList[1]->AsImage->Filename, "Images/buckeroo.png");
    EXPECT_EQ(Scene::LoadImageResource("Images/buckeroo.png", SCOPE_SCENE), 1);
}

TEST_F(SceneResources, ScopesDecideWhatEachDisposalFrees) {
    for (const char* name : {"S.png", "G.png", "N.png", "M.png"})
        MakeImage(name);
    Scene::LoadImageResource("Images/S.png", SCOPE_SCENE);
    Scene::LoadImageResource("Images/G.png", SCOPE_GAME);
    Scene::LoadImageResource("Images/N.png", -1);
    Scene::LoadImageResource("Images/M.png", SCOPE_SCENE);
    // An image a material still holds survives, entry and all.
    Scene::ImageList[3]->AsImage->AddRef();
    Scene::DisposeInScope(SCOPE_SCENE);
    EXPECT_EQ(Scene::ImageList[0], nullptr);
    EXPECT_NE(Scene::ImageList[1], nullptr);
    EXPECT_NE(Scene::ImageList[2], nullptr);
    ASSERT_NE(Scene::ImageList[3], nullptr);
    // The game disposal frees G, while N, loaded with scope -1, remains.
    Scene::DisposeInScope(SCOPE_GAME);
    EXPECT_EQ(Scene::ImageList[1], nullptr);
    EXPECT_NE(Scene::ImageList[2], nullptr);
    // Once the reference is released, the next game disposal frees M as well, even though it was
    // loaded with scene scope.
    Scene::ImageList[3]->AsImage->TakeRef();
    Scene::DisposeInScope(SCOPE_GAME);
    EXPECT_EQ(Scene::ImageList[3], nullptr);
}

TEST_F(SceneResources, SoundsMusicModelsFontsAndVideos) {
    // Creates a 0.05-second 440 Hz sine wave, mono, 16-bit at 22050 Hz, through sox.
    ASSERT_EQ(system("sox -D -n -r 22050 -c 1 -b 16 Resources/Sounds/Beep.wav synth 0.05 sine 440"), 0);
    EXPECT_EQ(Scene::LoadSoundResource("Sounds/Beep.wav", SCOPE_SCENE), 0);
    EXPECT_EQ(Scene::LoadSoundResource("Sounds/Beep.wav", SCOPE_SCENE), 0);
    EXPECT_EQ(Scene::LoadSoundResource("Sounds/None.wav", SCOPE_SCENE), -1);
    // Music has its own list, so the same file also takes index 0 there.
    EXPECT_EQ(Scene::LoadMusicResource("Sounds/Beep.wav", SCOPE_GAME), 0);
    EXPECT_EQ(Scene::LoadMusicResource("Sounds/Gone.ogg", SCOPE_GAME), -1);
    EXPECT_EQ(Count("Could not read resource \"Sounds/Gone.ogg\"!"), 1);
    EXPECT_EQ(Scene::LoadModelResource("Models/Gone.qmdl", SCOPE_SCENE), -1);
    EXPECT_EQ(Count("Could not read resource \"Models/Gone.qmdl\"!"), 1);
    EXPECT_EQ(Scene::LoadFontResource("Fonts/Gone.ttf", 12, SCOPE_SCENE), -1);
    EXPECT_EQ(Scene::LoadVideoResource("Videos/Any.mp4", SCOPE_SCENE), -1);
    EXPECT_TRUE(Scene::ModelList.empty());

    // The scene disposal frees the scene-scoped sound and keeps the game-scoped music.
    Scene::DisposeInScope(SCOPE_SCENE);
    EXPECT_EQ(Scene::SoundList[0], nullptr);
    EXPECT_NE(Scene::MusicList[0], nullptr);
}

TEST_F(SceneResources, GameTexturesTakeTheFirstFreeSlotAndGoByTheirScope) {
    GameTexture* scene = new GameTexture(8, 8, SCOPE_SCENE);
    GameTexture* game = new GameTexture(8, 8, SCOPE_GAME);
    GameTexture* third = new GameTexture(8, 8, SCOPE_SCENE);
    EXPECT_EQ(Scene::AddGameTexture(scene), 0);
    EXPECT_EQ(Scene::AddGameTexture(game), 1);
    unsigned index = 99;
    // The two filled slots leave no free space in the texture list, so the call returns false.
    EXPECT_FALSE(Scene::GetTextureListSpace(&index));
    EXPECT_TRUE(Scene::FindGameTextureByID(game->GetID(), index));
    // The expected index allows for the case where both textures report the same ID.
    EXPECT_EQ(index, game->GetID() == scene->GetID() ? 0u : 1u);
    Scene::DisposeInScope(SCOPE_SCENE);
    EXPECT_EQ(Scene::TextureList[0], nullptr);
    // The scene disposal empties slot 0, and the third texture takes it as the first free slot.
    EXPECT_EQ(Scene::AddGameTexture(third), 0);
    EXPECT_FALSE(Scene::FindGameTextureByID(-12345, index));
}

}  // namespace
