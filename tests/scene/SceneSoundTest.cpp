// An entity's sounds end with it: taking it out of the scene stops every
// channel it started, and no other.
#include <gtest/gtest.h>

#include "media/AudioManager.h"
#include "scene/Entity.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "support/AudioFixture.h"

namespace {

class SceneSound : public AudioFixture {};

TEST_F(SceneSound, RemovingAnEntityStopsTheSoundsItStarted) {
    OpenMixer();
    WriteWave("beep.wav", 44100, "[(i % 100, 0) for i in range(n)]");
    ISound* beep = LoadSound("beep.wav");
    ObjectList list("Thing");
    Entity leaving, staying;
    leaving.List = staying.List = &list;
    // A null list is passed to AddDynamic; each entity's own List field points at the local
    // ObjectList.
    Scene::AddDynamic(nullptr, &leaving);
    Scene::AddDynamic(nullptr, &staying);
    // The last argument ties gone to leaving and kept to staying; loose has no owner.
    int gone = AudioManager::PlaySound(beep, true, 0, 0.0f, 1.0f, 1.0f, &leaving);
    int kept = AudioManager::PlaySound(beep, true, 0, 0.0f, 1.0f, 1.0f, &staying);
    int loose = AudioManager::PlaySound(beep);
    ASSERT_GE(gone, 0);

    // Only leaving is unlinked here, so only the channel tied to it should stop.
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, &leaving);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(gone));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(kept));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(loose));
    AudioManager::AudioStopAll();
    // The list heads are cleared because they still point at entities on this test's stack.
    Scene::DynamicObjectFirst = Scene::DynamicObjectLast = nullptr;
    Scene::ObjectFirst = Scene::ObjectLast = nullptr;
}

}  // namespace
