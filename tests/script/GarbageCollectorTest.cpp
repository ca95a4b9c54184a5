/*
 * Checks the script garbage collector against heaps built by hand or by assembled bytecode. Each
 * test creates objects, roots some of them through globals, constants, thread stacks, modules,
 * scene properties, layers, models or entities, runs a collection, then walks the collector's
 * object list from RootObject to see what stayed linked. Shared state lives in static fields: the
 * GarbageCollector size, threshold, gray list and its limit, the ScriptManager globals, and the
 * Scene lists. TearDown resets the Scene fields that tests set. Later sections cap the gray list's
 * room or the system's memory, and cover collections for memory that must keep what an unfinished
 * instruction still holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/hash/Murmur.h"
#include "core/io/MemoryStream.h"
#include "media/Image.h"
#include "media/IModel.h"
#include "media/Material.h"
#include "render/ImageTexture.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/GarbageCollector.h"
#include "script/MethodClasses.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"
#include "support/CappedMemory.h"

namespace {

// Records when the collector deletes it.
class WatchedEntity : public ScriptEntity {
public:
    // Both flags belong to the caller and are written through, so they must outlive the entity;
    // the tests keep them in local bools or arrays.
    bool* Disposed;
    bool* Deleted;
    WatchedEntity(bool* disposed, bool* deleted) : Disposed(disposed), Deleted(deleted) {}
    // Tests tell a collector deletion apart from a disposal by reading this flag, since Dispose
    // sets only the other one.
    ~WatchedEntity() override { *Deleted = true; }
    void Dispose() override { *Disposed = true; }
};

class GarbageCollectorTest : public ScriptTest {
protected:
    // The entity list heads are only nulled, not freed: entities are deleted by the collector or
    // by the test itself.
    void TearDown() override {
        Scene::StaticObjectFirst = nullptr;
        Scene::DynamicObjectFirst = nullptr;
        delete Scene::Properties;
        Scene::Properties = nullptr;
        for (SceneLayer& layer : Scene::Layers)
            delete layer.Properties;
        Scene::Layers.clear();
        for (ResourceType* entry : Scene::ModelList) {
            // Slots in the model list may be null, as one test pushes an empty slot on purpose.
            if (entry)
                delete entry->AsModel;
            delete entry;
        }
        Scene::ModelList.clear();
        ScriptTest::TearDown();
    }

    // An object counts as alive exactly when it is still linked on the collector's list. Each call
    // walks the whole list, so it is only used for a handful of objects at a time.
    static bool Listed(void* object) {
        for (Obj* o = GarbageCollector::RootObject; o; o = o->Next) {
            if (o == object)
                return true;
        }
        return false;
    }

    // The new string starts unreachable and survives a collection only once something rooted
    // stores it.
    static ObjString* Text(const char* text) { return CopyString(text); }
};

TEST_F(GarbageCollectorTest, EverythingReachableFromTheRootsSurvives) {
    // Globals and constants, with what their objects reach.
    ObjArray* global = NewArray();
    ObjString* inGlobal = Text("in a global array");
    global->Values->push_back(ObjectVal(inGlobal));
    ScriptManager::Globals->Put("list", ObjectVal(global));
    ObjMap* constant = NewMap();
    ObjString* mapValue = Text("map value");
    constant->Values->Put("k", ObjectVal(mapValue));
    ScriptManager::Constants->Put("table", ObjectVal(constant));

    // Thread 0's stack.
    ObjInstance* onStack = NewInstance(NewClass(5));
    ObjString* field = Text("instance field");
    onStack->Fields->Put("f", ObjectVal(field));
    // Popped at the end of the test, so thread 0's stack is left as it was found.
    Thread()->Push(ObjectVal(onStack));

    // A class reached through a global, its method and fields; a bound method.
    ObjClass* klass = NewClass(Murmur::EncryptString("Hero"));
    klass->Name = Text("Hero");
    ObjString* classField = Text("class field");
    klass->Fields->Put("f", ObjectVal(classField));
    ScriptManager::Globals->Put("Hero", ObjectVal(klass));
    ObjFunction* method = NewFunction();
    method->Name = Text("Jump");
    ObjString* methodConstant = Text("method constant");
    method->Chunk.AddConstant(ObjectVal(methodConstant));
    ObjString* receiver = Text("receiver");
    // The function is reached only through this bound method, so the method and its constant
    // surviving shows that a bound method marks both its receiver and its function.
    klass->Methods->Put("Jump", ObjectVal(NewBoundMethod(ObjectVal(receiver), method)));

    // A module's locals and a namespace's fields.
    ObjModule* module = NewModule();
    ObjString* local = Text("module local");
    module->Locals->push_back(ObjectVal(local));
    ScriptManager::ModuleList.push_back(module);
    ObjNamespace* ns = NewNamespace(9);
    // The stream is reached only through the fields of a namespace stored as a constant.
    ObjStream* stream = NewStream(MemoryStream::New((size_t)4), true);
    ns->Fields->Put("s", ObjectVal(stream));
    ScriptManager::Constants->Put("ns", ObjectVal(ns));

    // The scene's properties and a layer's.
    Scene::Properties = new HashMap<VMValue>();
    ObjString* sceneProperty = Text("scene property");
    Scene::Properties->Put("p", ObjectVal(sceneProperty));
    // Two layers, of which only the second gets properties and a scanline function.
    Scene::Layers.resize(2);
    Scene::Layers[1].Properties = new HashMap<VMValue>();
    ObjString* layerProperty = Text("layer property");
    Scene::Layers[1].Properties->Put("p", ObjectVal(layerProperty));
    ObjFunction* scanline = NewFunction();
    ObjString* scanlineConstant = Text("scanline constant");
    scanline->Chunk.AddConstant(ObjectVal(scanlineConstant));
    // The scanline function and its constant are reachable only through this layer field, together
    // with the flag set on the next line.
    Scene::Layers[1].CustomScanlineFunction = ObjectVal(scanline);
    Scene::Layers[1].HasCustomScanlineFunction = true;

    // A model's material.
    Material* material = Material::Create(nullptr);
    IModel* model = new IModel();
    model->Materials.push_back(material);
    ResourceType* entry = new ResourceType();
    entry->AsModel = model;
    // The empty slot comes first, so the collector's walk of the model list meets a null entry
    // before the real one.
    Scene::ModelList.push_back(nullptr);
    Scene::ModelList.push_back(entry);

    // The method classes are listed too: nothing in the test roots them, so they must survive as
    // roots of their own. The material's script object is reached only through the model.
    void* reachable[] = {global, inGlobal, constant, mapValue, onStack, field, klass, classField, method,
                         methodConstant, receiver, module, local, ns, stream, sceneProperty, layerProperty,
                         scanlineConstant, material->Object, StringImpl::Class, ArrayImpl::Class};
    ObjString* garbage = Text("garbage");
    ObjArray* garbageArray = NewArray();
    garbageArray->Values->push_back(ObjectVal(NewMap()));

    GarbageCollector::Collect();
    for (void* object : reachable)
        EXPECT_TRUE(Listed(object));
    EXPECT_FALSE(Listed(garbage));
    EXPECT_FALSE(Listed(garbageArray));
    // After a collection every surviving object has its dark flag cleared, so the next collection
    // starts with all of them unmarked.
    for (Obj* o = GarbageCollector::RootObject; o; o = o->Next)
        EXPECT_FALSE(o->IsDark);
    // The material's object survived, so the material stays registered.
    EXPECT_EQ(Material::List.size(), 1u);
    Thread()->Pop();
}

TEST_F(GarbageCollectorTest, CyclesAndSharedObjectsGoWhenUnreachable) {
    // Two arrays that hold each other, a map that holds itself, and a string
    // that both hold: unreachable together.
    ObjArray* a = NewArray();
    ObjArray* b = NewArray();
    ObjMap* self = NewMap();
    ObjString* shared = Text("shared");
    a->Values->push_back(ObjectVal(b));
    b->Values->push_back(ObjectVal(a));
    b->Values->push_back(ObjectVal(shared));
    self->Values->Put("self", ObjectVal(self));
    self->Values->Put("s", ObjectVal(shared));
    // The same shapes kept through one global.
    ObjArray* keptA = NewArray();
    ObjArray* keptB = NewArray();
    ObjString* keptShared = Text("kept");
    keptA->Values->push_back(ObjectVal(keptB));
    keptB->Values->push_back(ObjectVal(keptA));
    keptB->Values->push_back(ObjectVal(keptShared));
    keptA->Values->push_back(ObjectVal(keptShared));
    ScriptManager::Globals->Put("kept", ObjectVal(keptB));

    uint32_t before = GarbageCollector::GarbageSize;
    GarbageCollector::Collect();
    // Exactly four records go: a, b, self and the shared string. The string is counted once even
    // though both structures hold it.
    EXPECT_EQ(before - GarbageCollector::GarbageSize, 2 * sizeof(ObjArray) + sizeof(ObjMap) + sizeof(ObjString));
    EXPECT_TRUE(Listed(keptA));
    EXPECT_TRUE(Listed(keptShared));
    EXPECT_FALSE(Listed(a));
    EXPECT_FALSE(Listed(self));
    // The threshold becomes the live bytes plus 1 MiB. For example, with 40 000 bytes still alive,
    // NextGC becomes 1 088 576.
    EXPECT_EQ(GarbageCollector::NextGC, GarbageCollector::GarbageSize + 1024u * 1024u);

    // Dropping the global lets the kept structure go at the next collection.
    ScriptManager::Globals->Remove(Murmur::EncryptString("kept"));
    GarbageCollector::Collect();
    EXPECT_FALSE(Listed(keptA));
    EXPECT_FALSE(Listed(keptShared));
}

TEST_F(GarbageCollectorTest, MapKeysAreTextsAndDoNotKeepStrings) {
    ObjMap* map = NewMap();
    ObjString* key = Text("key");
    ObjString* value = Text("value");
    // The map's keys are kept as copied text in Keys, not as string objects, so the key string is
    // unreferenced and freed while the key text stays readable.
    map->Values->Put(key->Chars, ObjectVal(value));
    map->Keys->Put(key->Chars, CopyMapKey(key->Chars));
    ScriptManager::Globals->Put("map", ObjectVal(map));
    GarbageCollector::Collect();
    EXPECT_FALSE(Listed(key));
    EXPECT_TRUE(Listed(value));
    EXPECT_STREQ(map->Keys->Get("key"), "key");
}

TEST_F(GarbageCollectorTest, KindsTheSweepDoesNotReleaseStayListedUntilDisposal) {
    // None of these six objects is rooted. The sweep keeps them listed, yet does not mark through
    // them.
    ObjFunction* function = NewFunction();
    ObjString* name = Text("lost");
    function->Name = name;
    ObjClass* klass = NewClass(3);
    ObjNative* native = NewNative(nullptr);
    ObjNamespace* ns = NewNamespace(4);
    ObjEnum* enumeration = NewEnum(5);
    ObjModule* module = NewModule();
    NewLog();
    GarbageCollector::Collect();
    for (void* object : {(void*)function, (void*)klass, (void*)native, (void*)ns, (void*)enumeration, (void*)module})
        EXPECT_TRUE(Listed(object));
    // What only they reach is released; they are not blackened.
    EXPECT_FALSE(Listed(name));
    std::string log = NewLog();
    // Only one function is counted, so the count covers the objects on the list and nothing the
    // test did not make.
    EXPECT_NE(log.find("  VERBOSE: Freed 0 Function objects out of 1."), std::string::npos) << log;
    EXPECT_NE(log.find("  VERBOSE: Freed 1 String objects out of "), std::string::npos) << log;
}

// One collection logs one timing line for each of its three phases, then one "Freed" line for each
// object kind present.
TEST_F(GarbageCollectorTest, ACollectionLogsItsTimesAndEveryKindItSaw) {
    ScriptManager::Globals->Put("a", ObjectVal(NewArray()));
    NewLog();
    GarbageCollector::Collect();
    std::string log = NewLog();
    for (const char* line : {"  VERBOSE: Sweep: Graying took ", "  VERBOSE: Sweep: Blackening took ",
                             "  VERBOSE: Sweep: Freeing took "})
        EXPECT_EQ(Count(log, line), 1) << line;
    // The method classes, their names and natives, and the one array; nothing freed.
    EXPECT_EQ(Count(log, "Freed "), 4) << log;
    EXPECT_NE(log.find("Freed 0 Array objects out of 1.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Freed 0 Class objects out of 5.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Freed 0 String objects out of 5.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Freed 0 Native objects out of "), std::string::npos) << log;
}

TEST_F(GarbageCollectorTest, RequestsCollectOnlyPastTheThresholdAndLogTheirLine) {
    // The frame number is printed in hexadecimal with four digits, so 0x2A shows up as "002A".
    Scene::Frame = 0x2A;
    NewArray();
    // At a size equal to the threshold a request does nothing: the size must exceed NextGC.
    GarbageCollector::NextGC = GarbageCollector::GarbageSize;
    NewLog();
    ScriptManager::RequestGarbageCollection();
    EXPECT_EQ(NewLog(), "");

    GarbageCollector::NextGC = GarbageCollector::GarbageSize - 1;
    uint32_t before = GarbageCollector::GarbageSize;
    ScriptManager::RequestGarbageCollection();
    uint32_t after = GarbageCollector::GarbageSize;
    EXPECT_EQ(before - after, sizeof(ObjArray));
    char line[160];
    // With GarbageSize at 10 000 and a 48-byte array record, the line would read "Freed garbage
    // from 10000 to 9952 (-48), next GC at 1058528".
    snprintf(line, sizeof line, "     INFO: 002A: Freed garbage from %u to %u (%d), next GC at %d\n", before, after,
             -(int)sizeof(ObjArray), (int)(after + 1024 * 1024));
    EXPECT_NE(NewLog().find(line), std::string::npos) << line;

    // Forcing ignores the threshold and logs no request line.
    NewArray();
    // The new array goes even though the size is now below the threshold set by the last
    // collection.
    ScriptManager::ForceGarbageCollection();
    EXPECT_EQ(GarbageCollector::GarbageSize, after);
    EXPECT_EQ(NewLog().find("Freed garbage"), std::string::npos);
}

TEST_F(GarbageCollectorTest, NothingIsCollectedWhileAScriptThreadRuns) {
    // Holding a script thread blocks both requested and forced collections. The request still logs
    // its line, with a change of 0 and NextGC left at 0.
    int id = ScriptManager::AcquireThread();
    ASSERT_GT(id, 0);
    NewArray();
    GarbageCollector::NextGC = 0;
    uint32_t before = GarbageCollector::GarbageSize;
    NewLog();
    ScriptManager::RequestGarbageCollection();
    ScriptManager::ForceGarbageCollection();
    EXPECT_EQ(GarbageCollector::GarbageSize, before);
    char line[160];
    snprintf(line, sizeof line, "Freed garbage from %u to %u (0), next GC at 0\n", before, before);
    EXPECT_NE(NewLog().find(line), std::string::npos);
    ScriptManager::ReleaseThread(id);
    // Once the thread is released, NextGC 0 lies below the size, so the request collects and frees
    // the one array.
    ScriptManager::RequestGarbageCollection();
    EXPECT_EQ(GarbageCollector::GarbageSize, before - sizeof(ObjArray));
}

TEST_F(GarbageCollectorTest, EntitiesKeepTheirInstancesAndRemovedOnesAreDeleted) {
    ObjClass* klass = NewClass(Murmur::EncryptString("Ring"));
    ScriptManager::Globals->Put("Ring", ObjectVal(klass));
    bool disposed[3] = {};
    bool deleted[3] = {};
    WatchedEntity* entities[3];
    for (int i = 0; i < 3; i++) {
        entities[i] = new WatchedEntity(&disposed[i], &deleted[i]);
        // Link gives each entity its own script instance, reachable afterwards through
        // entity->Instance.
        entities[i]->Link(NewInstance(klass));
    }
    ObjString* property = Text("property");
    entities[0]->Properties->Put("p", ObjectVal(property));
    // Saved before collecting, because entity 1's instance is checked after the entity leaves the
    // dynamic list.
    ObjInstance* kept = entities[1]->Instance;
    // Entity 0 in the static list, entity 1 in the dynamic one; entity 2 was
    // removed and unlinked.
    Scene::StaticObjectFirst = entities[0];
    Scene::DynamicObjectFirst = entities[1];
    entities[2]->Removed = true;

    GarbageCollector::Collect();
    EXPECT_TRUE(Listed(property));
    EXPECT_TRUE(Listed(kept));
    // A removed entity found on neither list is both disposed and deleted by the collector.
    EXPECT_TRUE(disposed[2] && deleted[2]);
    EXPECT_FALSE(disposed[0] || deleted[0] || disposed[1] || deleted[1]);

    // Leaving the lists without being removed frees the instance, not the entity.
    Scene::DynamicObjectFirst = nullptr;
    GarbageCollector::Collect();
    EXPECT_FALSE(Listed(kept));
    EXPECT_FALSE(deleted[1]);
    delete entities[1];

    // Removed and off the static list, entity 0 is deleted at the next collection, along with its
    // property map's contents.
    entities[0]->Removed = true;
    Scene::StaticObjectFirst = nullptr;
    GarbageCollector::Collect();
    EXPECT_TRUE(deleted[0]);
}

// An entity's scene-file properties live as long as its instance, also when
// the entity has left the scene and only a script still holds the instance.
TEST_F(GarbageCollectorTest, PropertiesLiveAsLongAsTheirInstance) {
    ObjClass* klass = NewClass(Murmur::EncryptString("Ring"));
    ScriptManager::Globals->Put("Ring", ObjectVal(klass));
    bool disposed = false, deleted = false;
    WatchedEntity* entity = new WatchedEntity(&disposed, &deleted);
    entity->Link(NewInstance(klass));
    ObjString* property = Text("property");
    entity->Properties->Put("p", ObjectVal(property));
    entity->Removed = true;
    // The global is the only thing keeping the instance, and through it the entity's properties.
    ScriptManager::Globals->Put("held", ObjectVal(entity->Instance));

    GarbageCollector::Collect();
    EXPECT_TRUE(Listed(property));
    // The property value is still the same object, not a copy.
    EXPECT_EQ(AsObject(entity->Properties->Get("p")), (Obj*)property);

    ScriptManager::Globals->Put("held", NullVal());
    GarbageCollector::Collect();
    // With the instance unreachable, the removed entity is deleted and the property string freed
    // with it.
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(Listed(property));
}

TEST_F(GarbageCollectorTest, ReleasedStreamsCloseAndMaterialsGoWithTheirObject) {
    // An unrooted stream; releasing it closes and frees its memory block.
    NewStream(MemoryStream::New((size_t)64), true);
    Image* image = new Image("wood.png");
    ImageTexture::Load(*image);
    // References now stand at two. Deleting the unrooted material drops one, which is why the test
    // then deletes the image itself.
    image->AddRef();  // the image list's reference and the material's
    Material* material = Material::Create(strdup("Wood"));
    material->TextureDiffuse = image;
    Material* kept = Material::Create(nullptr);
    // Only this material's object is rooted, so it alone stays in Material::List.
    ScriptManager::Globals->Put("m", ObjectVal(kept->Object));

    GarbageCollector::Collect();
    // The sanitizer build checks that the stream's block and the material
    // were freed; the image lost the material's reference only.
    ASSERT_EQ(Material::List.size(), 1u);
    EXPECT_EQ(Material::List[0], kept);
    EXPECT_EQ(image->References, 1);
    delete image;
}

// A script that builds two cycles and keeps one in a global.
TEST_F(GarbageCollectorTest, CyclesBuiltByAScriptGoOnceUnreachable) {
    Assembler code("main");
    for (const char* name : {"kept", "lost"}) {
        // Locals 1 and 2 hold a and b; each array is created with one element taken from the
        // stack.
        code.Op(OP_NULL).Op(OP_NEW_ARRAY).U32(1);                                   // a = [null]
        code.GetLocal(1).Op(OP_NEW_ARRAY).U32(1);                                   // b = [a]
        code.GetLocal(1).Integer(0).GetLocal(2).Op(OP_SET_ELEMENT).Op(OP_POP);      // a[0] = b
        // The global is bound to b, and b reaches a through its only element.
        code.GetLocal(2).OpHash(OP_DEFINE_GLOBAL, name);
        code.Op(OP_POP).Op(OP_POP);
    }
    // Nulling "lost" leaves its two arrays reachable only from each other.
    code.Op(OP_NULL).OpHash(OP_SET_GLOBAL, "lost").Op(OP_POP);
    code.Op(OP_NULL).Return();
    Run(code.Finish());
    ASSERT_TRUE(IsArray(ScriptManager::Globals->Get("kept")));

    uint32_t before = GarbageCollector::GarbageSize;
    NewLog();
    GarbageCollector::Collect();
    // Only the lost cycle's two arrays are freed, out of the four the script made.
    EXPECT_EQ(before - GarbageCollector::GarbageSize, 2 * sizeof(ObjArray));
    EXPECT_NE(NewLog().find("Freed 2 Array objects out of 4."), std::string::npos);
    ObjArray* kept = AsArray(ScriptManager::Globals->Get("kept"));
    // Kept is b and its element is a; a's first element pointing back to b shows that the
    // surviving cycle is whole.
    ObjArray* inner = AsArray((*kept->Values)[0]);
    EXPECT_EQ(AsObject((*inner->Values)[0]), kept);
}

// ==== marking without room =======================================================================

// A heap of reachable and unreachable objects, with what each kind of
// structure asks of marking.
struct Heap {
    // Every object is noted as kept or garbage when it is built, so the outcome of a collection
    // can be checked object by object.
    std::vector<Obj*> Kept;
    std::vector<Obj*> Garbage;

    ObjArray* Array(bool kept) { return Note(NewArray(), kept); }
    ObjString* String(bool kept) { return Note(CopyString("text"), kept); }
    ObjMap* Map(bool kept) { return Note(NewMap(), kept); }
    // A template, so the caller gets back the same subtype it passed in.
    template <typename T>
    T* Note(T* object, bool kept) {
        (kept ? Kept : Garbage).push_back(object);
        return object;
    }
    // Must be called before collecting, because it reads each garbage object's type.
    uint32_t GarbageBytes() const {
        uint32_t bytes = 0;
        for (Obj* object : Garbage)
            bytes += (uint32_t)GetObjectRecordSize(object->Type);
        return bytes;
    }
};

// Each link the only way to the next: the gray list needs little room, the
// rescan many passes when it has none.
void BuildChains(Heap& heap) {
    // Each chain is 601 arrays, a head plus 600 links. Only the kept chain's head is rooted, in
    // the global "chain".
    for (bool kept : {true, false}) {
        ObjArray* head = heap.Array(kept);
        if (kept)
            ScriptManager::Globals->Put("chain", ObjectVal(head));
        for (int i = 0; i < 600; i++) {
            ObjArray* next = heap.Array(kept);
            head->Values->push_back(ObjectVal(next));
            head = next;
        }
    }
}

// One array of many strings: the gray list must hold them all at once.
void BuildWideArrays(Heap& heap) {
    // Each side has one array holding 20 000 distinct strings, which is 20 001 objects.
    for (bool kept : {true, false}) {
        ObjArray* array = heap.Array(kept);
        if (kept)
            ScriptManager::Globals->Put("wide", ObjectVal(array));
        for (int i = 0; i < 20000; i++)
            array->Values->push_back(ObjectVal(heap.String(kept)));
    }
}

// Maps, instances and arrays that hold each other in cycles.
void BuildCycles(Heap& heap) {
    // The class is rooted by a global and is in neither list, so it takes no part in the byte
    // count.
    ObjClass* klass = NewClass(Murmur::EncryptString("Node"));
    ScriptManager::Globals->Put("Node", ObjectVal(klass));
    for (bool kept : {true, false}) {
        ObjMap* first = heap.Map(kept);
        if (kept)
            ScriptManager::Globals->Put("cycles", ObjectVal(first));
        ObjMap* map = first;
        // Each step adds an instance, an array and a map, so one side has 1 + 300 × 3 = 901
        // objects. Every array points back to the first map and every map to the one before it.
        for (int i = 0; i < 300; i++) {
            ObjInstance* instance = heap.Note(NewInstance(klass), kept);
            ObjArray* array = heap.Array(kept);
            ObjMap* next = heap.Map(kept);
            map->Values->Put("node", ObjectVal(instance));
            instance->Fields->Put("list", ObjectVal(array));
            array->Values->push_back(ObjectVal(next));
            array->Values->push_back(ObjectVal(first));
            next->Values->Put("back", ObjectVal(map));
            map = next;
        }
    }
}

struct HeapShape {
    const char* Name;
    void (*Build)(Heap& heap);
};

// Every shape builds a kept part and a garbage part of the same form.
const HeapShape HeapShapes[] = {
    {"chains", BuildChains},
    {"wide arrays", BuildWideArrays},
    {"cycles", BuildCycles},
};

// Whether the collection freed exactly the heap's garbage: the bytes of its
// records (counted before), and every kept object is still listed.
bool FreedExactlyTheGarbage(const Heap& heap, uint32_t before, uint32_t garbageBytes) {
    // The freed bytes must equal the garbage's record bytes exactly, so freeing too much and
    // freeing too little both fail.
    bool exact = before - GarbageCollector::GarbageSize == garbageBytes;
    // The dark flag serves as a scratch mark: set on every listed object, then read on the kept
    // ones. One pass replaces a Listed walk for each of thousands of kept objects.
    for (Obj* object = GarbageCollector::RootObject; object; object = object->Next)
        object->IsDark = true;
    for (Obj* object : heap.Kept)
        exact = exact && object->IsDark;
    // Cleared again, so the next collection does not find objects already marked.
    for (Obj* object = GarbageCollector::RootObject; object; object = object->Next)
        object->IsDark = false;
    return exact;
}

// Removing the roots lets the next round's first collection free the heap built by this round.
void DropGlobals() {
    for (const char* name : {"chain", "wide", "cycles"})
        ScriptManager::Globals->Remove(Murmur::EncryptString(name));
}

// The runtime starts once per game, and in the tests once per test: the
// room taken at the start is taken once, not doubled each time.
TEST_F(GarbageCollectorTest, EveryStartKeepsTheGrayListsRoom) {
    // RootObject is saved and put back after the starts, whatever Init does with it, so the
    // fixture's objects stay on the list.
    Obj* objects = GarbageCollector::RootObject;
    size_t room = GarbageCollector::GrayList.capacity();
    for (int start = 0; start < 40; start++)
        GarbageCollector::Init();
    GarbageCollector::RootObject = objects;
    EXPECT_EQ(GarbageCollector::GrayList.capacity(), room);
}

TEST_F(GarbageCollectorTest, MarkingGoesOnWhenTheGrayListCannotGrow) {
    for (const HeapShape& shape : HeapShapes) {
        // A limit of 0 leaves the gray list no room at all; 1 and 16 leave a little.
        for (size_t limit : {0, 1, 16}) {
            SCOPED_TRACE(std::string(shape.Name) + ", room for " + std::to_string(limit));
            GarbageCollector::Collect();
            Heap heap;
            shape.Build(heap);
            // Swapping with an empty vector drops the gray list's storage, so its capacity starts
            // at zero.
            std::vector<Obj*>().swap(GarbageCollector::GrayList);
            GarbageCollector::GrayListLimit = limit;
            uint32_t before = GarbageCollector::GarbageSize;
            uint32_t garbageBytes = heap.GarbageBytes();
            GarbageCollector::Collect();
            // The limit is restored before any check, so a failed expectation does not leave it
            // capped for later tests.
            GarbageCollector::GrayListLimit = SIZE_MAX;
            EXPECT_LE(GarbageCollector::GrayList.capacity(), limit);
            EXPECT_TRUE(FreedExactlyTheGarbage(heap, before, garbageBytes));
            DropGlobals();
        }
    }
}

// The same with the system's memory really exhausted: the gray list's
// growth fails as the collection runs.
TEST_F(GarbageCollectorTest, ACollectionWithNoMemoryLeftFreesExactlyTheGarbage) {
    // Capping memory is meaningless when the sanitizers have already reserved the address space.
    if (SanitizersReserveAddressSpace())
        GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
    for (const HeapShape& shape : HeapShapes) {
        SCOPED_TRACE(shape.Name);
        std::string failure = RunWithCappedMemory((size_t)256 << 20, [&shape] {
            GarbageCollector::Collect();
            Heap heap;
            shape.Build(heap);
            std::vector<Obj*>().swap(GarbageCollector::GrayList);
            // The heap is built first; the filler then takes the rest of the capped memory, so
            // only the gray list's growth meets the failure.
            MemoryFiller filler;
            filler.Fill();
            uint32_t before = GarbageCollector::GarbageSize;
            uint32_t garbageBytes = heap.GarbageBytes();
            GarbageCollector::Collect();
            // Released before the check, so checking has memory to work with.
            filler.Release();
            return FreedExactlyTheGarbage(heap, before, garbageBytes);
        });
        EXPECT_EQ(failure, "");
    }
}

// ==== collections for memory =====================================================================

// The places where the work in progress may hold an object that no root
// reaches; Hold puts the object there, LetGo takes it out again.
struct WorkHolder {
    const char* Name;
    std::function<void(VMThread*, Obj*)> Hold;
    std::function<void(VMThread*)> LetGo;
};

// As the dispatch loop marks it: the objects made from now on, and the
// stack as it is, are the instruction's.
void BeginInstruction(VMThread* thread) {
    // The collector for memory keeps the objects made after this list head and the stack slots up
    // to InstructionTop.
    thread->InstructionObject = GarbageCollector::RootObject;
    thread->InstructionTop = thread->StackTop;
}

// The object is held only by having been made after the instruction began. LetGo calls
// BeginInstruction again, which moves the mark past it.
void Nowhere(VMThread*, Obj*) {}

const WorkHolder WorkHolders[] = {
    // Made after the instruction began, held in its locals alone.
    {"an object made since the instruction began", Nowhere, BeginInstruction},
    {"an operand taken off the stack",
     [](VMThread* thread, Obj* object) {
         // Pushing, raising InstructionTop, then popping leaves the value above StackTop but still
         // below InstructionTop: an operand already popped but still in use.
         BeginInstruction(thread);
         thread->Push(ObjectVal(object));
         thread->InstructionTop = thread->StackTop;
         thread->Pop();
     },
     BeginInstruction},
    {"the register",
     [](VMThread* thread, Obj* object) {
         // Each holder calls BeginInstruction before holding, which moves the mark past the held
         // array, so only the holder keeps it.
         BeginInstruction(thread);
         thread->RegisterValue = ObjectVal(object);
     },
     [](VMThread* thread) { thread->RegisterValue = NullVal(); }},
    {"a call's result",
     [](VMThread* thread, Obj* object) {
         BeginInstruction(thread);
         thread->ReturnValue = ObjectVal(object);
     },
     [](VMThread* thread) { thread->ReturnValue = NullVal(); }},
    {"the value being called",
     [](VMThread* thread, Obj* object) {
         BeginInstruction(thread);
         thread->FunctionToInvoke = ObjectVal(object);
     },
     [](VMThread* thread) { thread->FunctionToInvoke = NullVal(); }},
    {"a with block's saved receiver",
     [](VMThread* thread, Obj* object) {
         BeginInstruction(thread);
         CallFrame* frame = &thread->Frames[0];
         // Frame 0 is zeroed, then only its with-receiver stack is filled. LetGo sets FrameCount
         // to 0, so the frame is no longer scanned.
         memset((void*)frame, 0, sizeof *frame);
         frame->WithReceiverStackTop = frame->WithReceiverStack;
         *frame->WithReceiverStackTop++ = ObjectVal(object);
         thread->FrameCount = 1;
     },
     [](VMThread* thread) { thread->FrameCount = 0; }},
};

TEST_F(GarbageCollectorTest, ACollectionForMemoryKeepsWhatTheWorkInProgressHolds) {
    for (const WorkHolder& holder : WorkHolders) {
        SCOPED_TRACE(holder.Name);
        // Made before the instruction began and held by nothing, so a collection for memory frees
        // it.
        ObjArray* loose = NewArray();
        BeginInstruction(Thread());
        ObjArray* held = NewArray();
        ObjString* reached = CopyString("reached from the held array");
        held->Values->push_back(ObjectVal(reached));
        holder.Hold(Thread(), held);
        // The result is true when the collection actually ran.
        EXPECT_TRUE(GarbageCollector::CollectForMemory());
        EXPECT_FALSE(Listed(loose));
        EXPECT_TRUE(Listed(held));
        EXPECT_TRUE(Listed(reached));
        // Let go of, it is garbage like any other.
        holder.LetGo(Thread());
        EXPECT_TRUE(GarbageCollector::CollectForMemory());
        EXPECT_FALSE(Listed(held));
        EXPECT_FALSE(Listed(reached));
    }
}

// Releasing these reaches outside the script heap, where the frame's work
// may be in the midst of using what they release: they wait for the
// collection between frames.
TEST_F(GarbageCollectorTest, ACollectionForMemoryReleasesOnlyPlainData) {
    ObjClass* klass = NewClass(Murmur::EncryptString("Ring"));
    ScriptManager::Globals->Put("Ring", ObjectVal(klass));
    bool disposed = false, deleted = false;
    WatchedEntity* entity = new WatchedEntity(&disposed, &deleted);
    entity->Link(NewInstance(klass));
    entity->Removed = true;
    ObjInstance* instance = entity->Instance;
    ObjStream* stream = NewStream(MemoryStream::New((size_t)64), true);
    Material* material = Material::Create(nullptr);
    // A plain instance with no entity, which a collection for memory may free.
    ObjInstance* plain = NewInstance(klass);
    BeginInstruction(Thread());

    // The removed entity, its instance, the stream and the material all stay untouched; only the
    // plain instance goes.
    EXPECT_TRUE(GarbageCollector::CollectForMemory());
    EXPECT_FALSE(Listed(plain));
    EXPECT_TRUE(Listed(instance));
    EXPECT_FALSE(disposed || deleted);
    EXPECT_TRUE(Listed(stream));
    EXPECT_FALSE(stream->Closed);
    ASSERT_EQ(Material::List.size(), 1u);

    // The collection between frames then deletes the entity, closes and frees the stream, and
    // drops the material.
    GarbageCollector::Collect();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(Listed(stream));
    EXPECT_TRUE(Material::List.empty());
    (void)material;
}

TEST_F(GarbageCollectorTest, NoCollectionForMemoryWhileAScriptThreadRuns) {
    int id = ScriptManager::AcquireThread();
    ASSERT_GT(id, 0);
    ObjArray* garbage = NewArray();
    BeginInstruction(Thread());
    // While a script thread is held, a collection for memory reports false and frees nothing.
    EXPECT_FALSE(GarbageCollector::CollectForMemory());
    EXPECT_TRUE(Listed(garbage));
    ScriptManager::ReleaseThread(id);
    EXPECT_TRUE(GarbageCollector::CollectForMemory());
    EXPECT_FALSE(Listed(garbage));
}

}  // namespace
