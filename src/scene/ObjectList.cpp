#include "Prelude.h"

#include "scene/ObjectList.h"

#include <string>

#include "core/Memory.h"
#include "core/StringUtils.h"

ObjectList::ObjectList(const char* name) {
    ObjectName = StringUtils::Duplicate(name);
    LoadFunctionName = StringUtils::Create(std::string(name) + "_Load");
    GlobalUpdateFunctionName = StringUtils::Create(std::string(name) + "_GlobalUpdate");
}

ObjectList::~ObjectList() {
    Memory::Free(ObjectName);
    Memory::Free(LoadFunctionName);
    Memory::Free(GlobalUpdateFunctionName);
}

void ObjectList::ResetPerf() {
    AverageUpdateEarlyTime = UpdateEarlyCount = 0.0;
    AverageUpdateTime = UpdateCount = 0.0;
    AverageUpdateLateTime = UpdateLateCount = 0.0;
    AverageRenderTime = RenderCount = 0.0;
}
