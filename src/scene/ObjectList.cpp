#include "Prelude.h"

#include "scene/ObjectList.h"

#include <string>

#include "core/Memory.h"
#include "core/StringUtils.h"
#include "scene/Entity.h"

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

void ObjectList::Add(Entity* entity) {
    entity->PrevEntityInList = EntityLast;
    entity->NextEntityInList = nullptr;
    if (EntityLast)
        EntityLast->NextEntityInList = entity;
    else
        EntityFirst = entity;
    EntityLast = entity;
    entity->List = this;
    EntityCount++;
}

void ObjectList::Remove(Entity* entity) {
    if (entity->List != this)
        return;
    if (entity->PrevEntityInList)
        entity->PrevEntityInList->NextEntityInList = entity->NextEntityInList;
    else
        EntityFirst = entity->NextEntityInList;
    if (entity->NextEntityInList)
        entity->NextEntityInList->PrevEntityInList = entity->PrevEntityInList;
    else
        EntityLast = entity->PrevEntityInList;
    entity->PrevEntityInList = entity->NextEntityInList = nullptr;
    entity->List = nullptr;
    EntityCount--;
}

Entity* ObjectList::Spawn() {
    return SpawnFunction ? SpawnFunction(this) : nullptr;
}
