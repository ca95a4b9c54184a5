#include "Prelude.h"

#include "script/GarbageCollector.h"

#include <new>
#include <stdexcept>
#include <thread>

#include "core/Clock.h"
#include "core/hash/HashMap.h"
#include "core/Log.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptManager.h"

namespace {

const uint32_t CollectionStep = 1024 * 1024;
// The gray list's room from the start, and its least growth.
const size_t GrayListStartRoom = 256;

// Set while a collection runs: an allocation inside it starts no other.
bool s_Collecting = false;
// Set when an object was marked but the gray list had no room for it.
bool s_MarkedUnlisted = false;
// The thread that runs thread 0's scripts and the collections.
std::thread::id s_ScriptThread;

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

// Released only between frames: an entity's instance deletes the entity,
// which the frame's loops may be walking past; a stream closes its file and
// a material leaves the renderer's list, which a native may be using.
bool KeptUntilFrameEnd(const Obj* object) {
    switch (object->Type) {
    case OBJ_INSTANCE:
        return ((const ObjInstance*)object)->LinkedEntity != nullptr;
    case OBJ_STREAM:
    case OBJ_MATERIAL:
        return true;
    default:
        return false;
    }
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
size_t GarbageCollector::NextLargeGC = CollectionStep;
std::vector<Obj*> GarbageCollector::GrayList;
size_t GarbageCollector::GrayListLimit = SIZE_MAX;

void GarbageCollector::ResetState() {
    RootObject = nullptr;
    GarbageSize = 0;
    NextGC = CollectionStep;
    NextLargeGC = CollectionStep;
    GrayList.clear();
    GrayListLimit = SIZE_MAX;
    std::set_new_handler(nullptr);
}

void GarbageCollector::Init() {
    RootObject = nullptr;
    NextGC = CollectionStep;
    NextLargeGC = ObjectAllocator::LargeBlockBytes + CollectionStep;
    // Room taken while memory is plentiful: with it, marking follows a
    // chain of any length in one pass when the list can grow no more. The
    // list keeps its storage from one start to the next.
    if (GrayList.capacity() < GrayListStartRoom)
        GrowGrayList();
    s_ScriptThread = std::this_thread::get_id();
    std::set_new_handler(CollectForOperatorNew);
}

// ==== marking =====================================================================================

void GarbageCollector::GrayObject(void* pointer) {
    Obj* object = (Obj*)pointer;
    if (!object || object->IsDark)
        return;
    object->IsDark = true;
    if (QUERN_UNLIKELY(GrayList.size() == GrayList.capacity()) && !GrowGrayList()) {
        // RescanMarked finds it among the marked objects.
        s_MarkedUnlisted = true;
        return;
    }
    GrayList.push_back(object);
}

// Memory may be short just when the collector is needed most: a doubling
// that fails is tried as a small step before marking goes on without it.
bool GarbageCollector::GrowGrayList() {
    size_t capacity = GrayList.capacity();
    size_t steps[] = {capacity < GrayListStartRoom ? GrayListStartRoom : capacity * 2, capacity + capacity / 16 + 16};
    for (size_t wanted : steps) {
        if (wanted > GrayListLimit)
            wanted = GrayListLimit;
        if (wanted <= capacity)
            continue;
        try {
            GrayList.reserve(wanted);
            return true;
        }
        catch (const std::bad_alloc&) {
        }
        catch (const std::length_error&) {
        }
    }
    return false;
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

// What a collection in the midst of thread 0's work must keep besides the
// roots: the operands its running instruction took off the stack, the
// values it keeps aside (the register, a call's result and callee, the
// receivers that `with` blocks put back when they end).
void GarbageCollector::GrayHeldByRunningWork() {
    VMThread* thread = &ScriptManager::Threads[0];
    VMValue* top = thread->InstructionTop;
    if (top > thread->Stack + STACK_SIZE_MAX)
        top = thread->Stack + STACK_SIZE_MAX;
    for (VMValue* slot = thread->StackTop; slot < top; slot++)
        GrayValue(*slot);
    GrayValue(thread->RegisterValue);
    GrayValue(thread->ReturnValue);
    GrayValue(thread->FunctionToInvoke);
    for (int32_t i = 0; i < thread->FrameCount && i < FRAMES_MAX; i++) {
        CallFrame* frame = &thread->Frames[i];
        for (VMValue* receiver = frame->WithReceiverStack; receiver < frame->WithReceiverStackTop; receiver++)
            GrayValue(*receiver);
    }
}

// The objects made since the running instruction began, which its locals
// may hold alone (those newer than InstructionObject; all of them when it
// is null), and those only released between frames.
void GarbageCollector::GrayListedObjects() {
    Obj* mark = ScriptManager::Threads[0].InstructionObject;
    bool recent = true;
    for (Obj* object = RootObject; object; object = object->Next) {
        if (object == mark)
            recent = false;
        if (recent || KeptUntilFrameEnd(object))
            GrayObject(object);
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

// Front to back, the objects grayed meanwhile included: objects are then
// reached about in the order they were made, which is the order they lie
// in memory. Emptied at the end, so that a rescan finds its room again.
void GarbageCollector::DrainGrayList() {
    for (size_t i = 0; i < GrayList.size(); i++) {
        QUERN_ASSERT(GrayList[i]->IsDark);
        BlackenObject(GrayList[i]);
    }
    GrayList.clear();
}

void GarbageCollector::Blacken() {
    DrainGrayList();
    while (s_MarkedUnlisted)
        RescanMarked();
}

// Blackening a marked object again grays only what is not marked yet, so a
// pass over every marked object reaches on from those that were never
// listed. A pass that lists nothing new is the last; each one marks at
// least one more object until then.
void GarbageCollector::RescanMarked() {
    s_MarkedUnlisted = false;
    for (Obj* object = RootObject; object; object = object->Next) {
        if (!object->IsDark)
            continue;
        BlackenObject(object);
        DrainGrayList();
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
    // The running instruction's objects stay those newer than the mark: a
    // mark that goes passes to the next older object.
    Obj*& mark = ScriptManager::Threads[0].InstructionObject;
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
        if (object == mark)
            mark = object->Next;
        if (counted)
            freed[type]++;
        FreeValue(ObjectVal(object));
    }
}

// ==== collection ==================================================================================

void GarbageCollector::Run(bool forMemory) {
    QUERN_ASSERT(NoObjectMarked());
    s_Collecting = true;
    s_MarkedUnlisted = false;
    GrayList.clear();
    double start = Clock::GetTicks();
    GrayRoots();
    if (forMemory) {
        GrayHeldByRunningWork();
        GrayListedObjects();
    }
    double grayed = Clock::GetTicks();
    Blacken();
    double blackened = Clock::GetTicks();
    int seen[OBJ_TYPE_COUNT] = {};
    int freed[OBJ_TYPE_COUNT] = {};
    Sweep(seen, freed);
    double swept = Clock::GetTicks();
    s_Collecting = false;

    Log::Print(LOG_VERBOSE, "Sweep: Graying took %.1f ms", grayed - start);
    Log::Print(LOG_VERBOSE, "Sweep: Blackening took %.1f ms", blackened - grayed);
    Log::Print(LOG_VERBOSE, "Sweep: Freeing took %.1f ms", swept - blackened);
    for (uint32_t type = 0; type < OBJ_TYPE_COUNT; type++) {
        if (seen[type] > 0)
            Log::Print(LOG_VERBOSE, "Freed %d %s objects out of %d.", freed[type], GetObjectTypeString(type),
                       seen[type]);
    }
    NextGC = GarbageSize + CollectionStep;
    NextLargeGC = ObjectAllocator::LargeBlockBytes + CollectionStep;
}

void GarbageCollector::Collect() {
    Run(false);
    // Between frames nothing is in the midst of its work: what the last
    // instruction held is garbage now, like any other.
    VMThread* thread = &ScriptManager::Threads[0];
    thread->InstructionObject = RootObject;
    thread->InstructionTop = thread->StackTop;
}

bool GarbageCollector::CollectionDue() {
    return GarbageSize > NextGC || ObjectAllocator::LargeBlockBytes > NextLargeGC;
}

// Only thread 0's work can be known to the collector, so no other thread
// may be running; a table the runtime has not made (or has freed) means
// there is no runtime to collect for.
// Natives build much of their work in standard containers (a sort's
// scratch, a parse's lists, a polygon's points), whose memory comes from
// operator new: it calls this when it finds none, and asks again when this
// returns. Only a script run of thread 0 is collected for, on its own
// thread; a collection that freed nothing ends the retries, as does an
// allocation made while collecting.
void GarbageCollector::CollectForOperatorNew() {
    static bool s_Handling = false;
    if (!s_Handling && std::this_thread::get_id() == s_ScriptThread && ScriptManager::Threads[0].FrameCount > 0) {
        // Cleared however the collection ends: its log line may throw.
        struct Handling {
            Handling() { s_Handling = true; }
            ~Handling() { s_Handling = false; }
        } handling;
        uint32_t records = GarbageSize;
        size_t large = ObjectAllocator::LargeBlockBytes;
        if (CollectForMemory() && (GarbageSize < records || ObjectAllocator::LargeBlockBytes < large))
            return;
    }
    throw std::bad_alloc();
}

bool GarbageCollector::CollectForMemory() {
    if (s_Collecting || ScriptManager::ThreadCount != 1 || !ScriptManager::Globals)
        return false;
    uint32_t before = GarbageSize;
    size_t largeBefore = ObjectAllocator::LargeBlockBytes;
    Run(true);
    ObjectAllocator::ReleaseEmptySlabs();
    Log::Print(LOG_VERBOSE, "Memory ran short: freed records from %u to %u bytes, large blocks from %zu to %zu",
               before, GarbageSize, largeBefore, ObjectAllocator::LargeBlockBytes);
    return true;
}
