// The Model class: counts, names and materials of loaded models, and the
// armatures (pose instances of a skeletal model) that scripts create, pose,
// reset and delete. A model is addressed by its handle in the scene's model
// list; frames given to PoseArmature are decimals (2.5 is frame 2, half-way
// to frame 3).
#ifndef QUERN_STDLIB_MODEL_NATIVES_H
#define QUERN_STDLIB_MODEL_NATIVES_H

#include "Prelude.h"

#include "script/Types.h"
#include "stdlib/NativeArguments.h"

// (model): integer counts; 0 without a model.
VMValue Model_GetVertexCount(int argCount, VMValue* args, uint32_t threadID);
VMValue Model_GetAnimationCount(int argCount, VMValue* args, uint32_t threadID);
// (model, index): a new string, or null.
VMValue Model_GetAnimationName(int argCount, VMValue* args, uint32_t threadID);
// (model, name): the first animation of that name, or -1.
VMValue Model_GetAnimationIndex(int argCount, VMValue* args, uint32_t threadID);
// (model): the first mesh's frame count.
VMValue Model_GetFrameCount(int argCount, VMValue* args, uint32_t threadID);
// (model, index): the animation's length in frames.
VMValue Model_GetAnimationLength(int argCount, VMValue* args, uint32_t threadID);
VMValue Model_HasMaterials(int argCount, VMValue* args, uint32_t threadID);
VMValue Model_HasBones(int argCount, VMValue* args, uint32_t threadID);
VMValue Model_GetMaterialCount(int argCount, VMValue* args, uint32_t threadID);
// (model, index or name): the material's script object.
VMValue Model_GetMaterial(int argCount, VMValue* args, uint32_t threadID);
// (model): the index of a new armature in the bind pose; -1 for a
// vertex-animated model.
VMValue Model_CreateArmature(int argCount, VMValue* args, uint32_t threadID);
// (model, armature): skins from the current node transforms;
// (model, armature, animation, frame): poses from the animation and skins.
VMValue Model_PoseArmature(int argCount, VMValue* args, uint32_t threadID);
// (model, armature): back to the bind pose, skinned.
VMValue Model_ResetArmature(int argCount, VMValue* args, uint32_t threadID);
// (model, armature): frees it; its index stays empty.
VMValue Model_DeleteArmature(int argCount, VMValue* args, uint32_t threadID);

NativeList ModelNativeList();

#endif
