// The stop-the-world mark-and-sweep collector of script objects.
//
// Every object is linked at the head of RootObject when an allocator makes
// it, and its record size is added to GarbageSize. A collection grays the
// roots (thread stacks and frames, the global tables, the scene's entities,
// properties and layers, the loaded modules and method classes, the models'
// materials), blackens the gray list front to back until it is empty, and
// sweeps the object list: marked objects are unmarked and kept, unmarked
// bound methods, strings, instances, arrays, maps, streams and materials are
// unlinked and released.
//
// Unmarked objects of the other kinds (classes, functions, natives, closures,
// upvalues, namespaces, enumerations, modules) are kept on the list: the
// runtime does not release them before ScriptManager::Dispose, which frees
// whatever the list still holds.
//
// Collections run on the main thread only, between frames, while loading
// and at shutdown, and never while a script thread runs (see the triggers
// ScriptManager::RequestGarbageCollection and ForceGarbageCollection). The
// one exception is memory running out (CollectForMemory): as in Lua, an
// allocation that fails collects and is tried once more, in the midst of
// whatever made it, so such a collection also keeps what the work in
// progress may hold outside the roots, and nothing whose release reaches
// outside the script heap.
//
// Marking allocates only when the gray list grows; when it cannot grow,
// the object stays marked without being listed, and the list of all
// objects is walked again for marked objects until no such object is left.
#ifndef QUERN_SCRIPT_GARBAGE_COLLECTOR_H
#define QUERN_SCRIPT_GARBAGE_COLLECTOR_H

#include "Prelude.h"

#include <vector>

#include "script/Types.h"

class GarbageCollector {
public:
    static Obj* RootObject;
    static uint32_t GarbageSize;
    static uint32_t NextGC;
    // The same for the bytes of large blocks (ObjectAllocator::
    // LargeBlockBytes): what they were after the last collection plus 1 MiB.
    static size_t NextLargeGC;
    // The marking work list; its storage is kept from one collection to the
    // next.
    static std::vector<Obj*> GrayList;
    // For tests: the most entries the gray list may come to hold; SIZE_MAX,
    // without limit, unless a test sets it.
    static size_t GrayListLimit;

    // Forgets the object list without releasing anything.
    static void Init();
    // Every member back to a fresh process's value. Frees nothing: what an
    // earlier run left belongs to whoever still holds it.
    static void ResetState();
    // One full collection; then NextGC is the surviving size plus 1 MiB.
    static void Collect();
    // Whether the record bytes or the large blocks' bytes have passed their
    // threshold.
    static bool CollectionDue();
    // For an allocation that found no memory: collects, if a collection can
    // run now, keeping everything the running instruction of thread 0 may
    // hold (VMThread::InstructionObject), the script entities' instances,
    // streams and materials; then gives empty slabs back to the system.
    // True when it collected, and the allocation is worth trying again.
    static bool CollectForMemory();
    // Init makes it operator new's handler: the same for what natives
    // allocate with new.
    static void CollectForOperatorNew();

    // Marks an unmarked object and queues it; null is skipped.
    static void GrayObject(void* object);
    static void GrayValue(VMValue value);
    static void GrayHashMapItem(uint32_t hash, VMValue value);
    // Grays every object value of a HashMap<VMValue>; null is skipped.
    static void GrayHashMap(void* map);
    // Grays everything the object references.
    static void BlackenObject(Obj* object);
    // The sweep's release of one unreachable object.
    static void FreeValue(VMValue value);
    // Grays the script objects of the loaded models' materials.
    static void CollectResources();

private:
    static void GrayRoots();
    static void GrayThreads();
    static void GrayHeldByRunningWork();
    static void GrayListedObjects();
    static bool GrowGrayList();
    static void RescanMarked();
    static void GraySceneEntities();
    static void GraySceneProperties();
    static void Blacken();
    static void DrainGrayList();
    static void Run(bool forMemory);
    static void Sweep(int seen[], int freed[]);
};

#endif
