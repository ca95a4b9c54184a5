// Loading models in tests as the engine does: through the scene's model list
// and the resource layer, from a Resources folder in the test's own working
// folder, with a script runtime (materials have script objects) and a
// recording renderer (texture images make textures).
#ifndef QUERN_TESTS_MODEL_FIXTURE_H
#define QUERN_TESTS_MODEL_FIXTURE_H

#include <string>

#include "script/support/ScriptFixture.h"

class IModel;

// The counts that `assimp info` also gives.
struct ModelCounts {
    int Meshes = 0;
    int Vertices = 0;
    int Faces = 0;
    int Nodes = 0;
    int Bones = 0;
    int Animations = 0;
    int Materials = 0;
};

bool operator==(const ModelCounts& a, const ModelCounts& b);
std::ostream& operator<<(std::ostream& out, const ModelCounts& counts);
ModelCounts CountModel(IModel* model);

// Where the installed test inputs are.
extern const std::string AssimpModels;
extern const std::string OpenArenaModels;

class ModelTest : public ScriptTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a file to Resources/<name>, making its folders.
    void Place(const std::string& source, const std::string& name);
    // Writes bytes to Resources/<name>.
    void PlaceBytes(const std::string& bytes, const std::string& name);
    // Scene::LoadModelResource of the name; the model, or null.
    IModel* LoadModel(const std::string& name);
    // Loads Resources/<name> into a model of its own, expecting it to be
    // refused, and returns what was logged meanwhile.
    std::string LoadRefused(const std::string& name);
};

#endif
