#include "Prelude.h"

#include "script/GarbageCollector.h"

#include "core/Clock.h"
#include "core/hash/HashMap.h"
#include "core/Log.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/ScriptManager.h"

namespace {

const uint32_t CollectionStep = 1024 * 1024;

// The kinds the sweep releases; the others stay listed until the script
// manager is disposed.
bool IsReleasedKind(uint32_t type) {
    switch (type) {
    case OBJ_BOUND_METHOD:
    case OBJ_STRING:
    case OBJ_INSTANCE:
    case OBJ_ARRAY:
    case OBJ_MAP:
    case OBJ_STREAM:
    case OBJ_MATERIAL:
        return true;
    default:
        return false;
    }
}

void GrayObjects(HashMap<VMValue>* table) {
    if (table)
        table->ForAll(GarbageCollector::GrayHashMapItem);
}

// Marks live only within a collection: the sweep clears every one it keeps.
bool NoObjectMarked() {
    for (Obj* object = GarbageCollector::RootObject; object; object = object->Next) {
        if (object->IsDark)
            return false;
    }
    return true;
}

}  // namespace

Obj* GarbageCollector::RootObject = nullptr;
uint32_t GarbageCollector::GarbageSize = 0;
uint32_t GarbageCollector::NextGC = CollectionStep;
std::vector<Obj*> GarbageCollector::GrayList;

void GarbageCollector::ResetState() {
    RootObject = nullptr;
    GarbageSize = 0;
    NextGC = CollectionStep;
    GrayList.clear();
}

void GarbageCollector::Init() {
    RootObject = nullptr;
    NextGC = CollectionStep;
}

// ==== marking =====================================================================================

void GarbageCollector::GrayObject(void* pointer) {
    Obj* object = (Obj*)pointer;
    if (!object || object->IsDark)
        return;
    object->IsDark = true;
    GrayList.push_back(object);
}

void GarbageCollector::GrayValue(VMValue value) {
    if (IsObject(value))
        GrayObject(AsObject(value));
}

void GarbageCollector::GrayHashMapItem(uint32_t, VMValue value) {
    GrayValue(value);
}

void GarbageCollector::GrayHashMap(void* map) {
    GrayObjects((HashMap<VMValue>*)map);
}

void GarbageCollector::BlackenObject(Obj* object) {
    GrayObject(object->Class);
    switch (object->Type) {
    case OBJ_BOUND_METHOD: {
        ObjBoundMethod* bound = (ObjBoundMethod*)object;
        GrayValue(bound->Receiver);
        GrayObject(bound->Method);
        break;
    }
    case OBJ_CLASS: {
        ObjClass* klass = (ObjClass*)object;
        GrayObject(klass->Name);
        GrayObjects(klass->Methods);
        GrayObjects(klass->Fields);
        break;
    }
    case OBJ_FUNCTION: {
        ObjFunction* function = (ObjFunction*)object;
        GrayObject(function->Name);
        GrayObject(function->ClassName);
        if (function->Chunk.Constants) {
            for (VMValue constant : *function->Chunk.Constants)
                GrayValue(constant);
        }
        break;
    }
    case OBJ_INSTANCE: {
        ObjInstance* instance = (ObjInstance*)object;
        GrayObjects(instance->Fields);
        // An entity's properties live as long as its instance, which a
        // script may hold after the entity has left the scene.
        if (instance->LinkedEntity)
            GrayObjects(instance->LinkedEntity->Properties);
        break;
    }
    case OBJ_ARRAY:
        for (VMValue element : *((ObjArray*)object)->Values)
            GrayValue(element);
        break;
    case OBJ_MAP:
        GrayObjects(((ObjMap*)object)->Values);
        break;
    case OBJ_NAMESPACE:
        GrayObject(((ObjNamespace*)object)->Name);
        GrayObjects(((ObjNamespace*)object)->Fields);
        break;
    case OBJ_ENUM:
        GrayObject(((ObjEnum*)object)->Name);
        GrayObjects(((ObjEnum*)object)->Fields);
        break;
    case OBJ_MODULE: {
        ObjModule* module = (ObjModule*)object;
        GrayObject(module->SourceFilename);
        // A module the script manager has let go of has no lists left.
        if (module->Locals) {
            for (VMValue local : *module->Locals)
                GrayValue(local);
        }
        if (module->Functions) {
            for (ObjFunction* function : *module->Functions)
                GrayObject(function);
        }
        break;
    }
    default:
        break;
    }
}

void GarbageCollector::GrayThreads() {
    for (int i = 0; i < ScriptManager::ThreadCount && i < THREAD_COUNT_MAX; i++) {
        VMThread* thread = &ScriptManager::Threads[i];
        QUERN_ASSERT(thread->StackTop >= thread->Stack && thread->StackTop <= thread->Stack + STACK_SIZE_MAX);
        QUERN_ASSERT(thread->FrameCount >= 0 && thread->FrameCount <= FRAMES_MAX);
        for (VMValue* slot = thread->Stack; slot < thread->StackTop; slot++)
            GrayValue(*slot);
        for (int32_t frame = 0; frame < thread->FrameCount; frame++)
            GrayObject(thread->Frames[frame].Module);
    }
}

void GarbageCollector::GraySceneEntities() {
    Entity* lists[] = {Scene::StaticObjectFirst, Scene::DynamicObjectFirst};
    for (Entity* entity : lists) {
        for (; entity; entity = entity->NextEntity) {
            ScriptEntity* scripted = dynamic_cast<ScriptEntity*>(entity);
            if (!scripted)
                continue;
            GrayObject(scripted->Instance);
        }
    }
}

void GarbageCollector::GraySceneProperties() {
    GrayObjects(Scene::Properties);
    for (SceneLayer& layer : Scene::Layers) {
        GrayObjects(layer.Properties);
        // The layer holds its custom functions itself; a function stored
        // there must outlive the code that stored it.
        GrayValue(layer.CustomScanlineFunction);
        GrayValue(layer.CustomRenderFunction);
    }
}

void GarbageCollector::CollectResources() {
    for (ResourceType* entry : Scene::ModelList) {
        if (!entry || !entry->AsModel)
            continue;
        for (Material* material : entry->AsModel->Materials) {
            if (material)
                GrayObject(material->Object);
        }
    }
}

void GarbageCollector::GrayRoots() {
    GrayThreads();
    GrayObjects(ScriptManager::Globals);
    GrayObjects(ScriptManager::Constants);
    GraySceneEntities();
    GraySceneProperties();
    for (ObjModule* module : ScriptManager::ModuleList)
        GrayObject(module);
    for (ObjClass* klass : ScriptManager::ClassImplList)
        GrayObject(klass);
    CollectResources();
}

// Objects grayed while this runs are appended and reached in turn.
void GarbageCollector::Blacken() {
    for (size_t i = 0; i < GrayList.size(); i++) {
        QUERN_ASSERT(GrayList[i]->IsDark);
        BlackenObject(GrayList[i]);
    }
}

// ==== sweeping ====================================================================================

void GarbageCollector::FreeValue(VMValue value) {
    if (!IsObject(value))
        return;
    Obj* object = AsObject(value);
    if (object->Type == OBJ_INSTANCE) {
        ScriptEntity* entity = ((ObjInstance*)object)->LinkedEntity;
        if (entity)
            Scene::DeleteRemoved(entity);
    }
    ScriptManager::FreeValue(value);
}

void GarbageCollector::Sweep(int seen[], int freed[]) {
    Obj** link = &RootObject;
    while (Obj* object = *link) {
        QUERN_ASSERT(object->Next != object);
        uint32_t type = object->Type;
        bool counted = type < OBJ_TYPE_COUNT;
        if (counted)
            seen[type]++;
        if (object->IsDark || !IsReleasedKind(type)) {
            object->IsDark = false;
            link = &object->Next;
            continue;
        }
        *link = object->Next;
        if (counted)
            freed[type]++;
        FreeValue(ObjectVal(object));
    }
}

// ==== collection ==================================================================================

void GarbageCollector::Collect() {
    QUERN_ASSERT(NoObjectMarked());
    GrayList.clear();
    double start = Clock::GetTicks();
    GrayRoots();
    double grayed = Clock::GetTicks();
    Blacken();
    double blackened = Clock::GetTicks();
    int seen[OBJ_TYPE_COUNT] = {};
    int freed[OBJ_TYPE_COUNT] = {};
    Sweep(seen, freed);
    double swept = Clock::GetTicks();

    Log::Print(LOG_VERBOSE, "Sweep: Graying took %.1f ms", grayed - start);
    Log::Print(LOG_VERBOSE, "Sweep: Blackening took %.1f ms", blackened - grayed);
    Log::Print(LOG_VERBOSE, "Sweep: Freeing took %.1f ms", swept - blackened);
    for (uint32_t type = 0; type < OBJ_TYPE_COUNT; type++) {
        if (seen[type] > 0)
            Log::Print(LOG_VERBOSE, "Freed %d %s objects out of %d.", freed[type], GetObjectTypeString(type),
                       seen[type]);
    }
    NextGC = GarbageSize + CollectionStep;
}
