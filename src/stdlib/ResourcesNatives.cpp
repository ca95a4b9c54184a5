/*
 * Binds the Resources class to the scene's model loader: LoadModel needs exactly two arguments and
 * a string name, then returns Scene::LoadModelResource's handle as an integer.
 */
#include "Prelude.h"

#include "stdlib/ResourcesNatives.h"

#include "scene/Scene.h"

VMValue Resources_LoadModel(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NullVal();
    int scope = LOCAL::GetInteger(args, 1, threadID);
    return IntegerVal(Scene::LoadModelResource(name, scope));
}

NativeList ResourcesNativeList() {
    static const NativeEntry natives[] = {
        {"LoadModel", Resources_LoadModel},
    };
    return MakeNativeList(natives);
}
