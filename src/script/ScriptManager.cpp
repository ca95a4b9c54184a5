// The script manager's tables, start-up and shutdown, the loading of
// compiled script files and classes, and the spawning of script entities.
#include "Prelude.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "core/hash/CombinedHash.h"
#include "core/hash/Murmur.h"
#include "core/io/ResourceManager.h"
#include "core/io/ResourceStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/Wait.h"
#include "render/Graphics.h"
#include "scene/ObjectList.h"
#include "scene/ScriptEntity.h"
#include "script/GarbageCollector.h"
#include "script/MethodClasses.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptManager.h"
#include "script/SourceFileMap.h"

// Read by the interpreter on every global access and every call: plain
// statics, one load fewer than a reference into the state below.
HashMap<VMValue>* ScriptManager::Globals = nullptr;
HashMap<VMValue>* ScriptManager::Constants = nullptr;
VMThread ScriptManager::Threads[THREAD_COUNT_MAX];
// Starts at 1 because thread 0 counts as in use from the outset, so Lock stays free until
// AcquireThread counts a script thread.
std::atomic<int32_t> ScriptManager::ThreadCount{1};

namespace {

// The rest of what the script manager keeps, in one place: ResetState puts
// it back to a fresh process's.
struct ScriptManagerState {
    // Bytecode blocks by filename hash. An entry also marks the file as loaded: LoadScript and
    // LoadObjectClass skip any hash present here, and Dispose frees each block's Data.
    HashMap<BytecodeContainer>* Sources = nullptr;
    // Classes that LoadObjectClass has finished, keyed by the Murmur hash of the class name. A
    // present entry makes a later load of the same name return at once.
    HashMap<ObjClass*>* Classes = nullptr;
    // Given to every Bytecode::Read; Dispose frees each text before deleting the table.
    HashMap<char*>* Tokens = nullptr;
    // Every module RunBytecode made, in load order; Dispose frees them in that order.
    std::vector<ObjModule*> ModuleList;
    std::vector<ObjClass*> ClassImplList;
    std::vector<ObjNamespace*> AllNamespaces;
    std::set<Obj*> FreedGlobals;
    bool LoadAllClasses = false;
    // The SDL mutex made in Init and destroyed in Dispose, kept as void* and cast back to
    // SDL_mutex* where it is used.
    void* GlobalLock = nullptr;
};

// ResetState assigns a fresh default instance to this one object rather than replacing it, so the
// references below stay bound to live fields.
ScriptManagerState s_ScriptManager;

}  // namespace

// Bound to the fields of s_ScriptManager during static initialisation. The interpreter can then
// reach them as ScriptManager members while ResetState resets them all in a single assignment.
HashMap<BytecodeContainer>*& ScriptManager::Sources = s_ScriptManager.Sources;
HashMap<ObjClass*>*& ScriptManager::Classes = s_ScriptManager.Classes;
HashMap<char*>*& ScriptManager::Tokens = s_ScriptManager.Tokens;
std::vector<ObjModule*>& ScriptManager::ModuleList = s_ScriptManager.ModuleList;
std::vector<ObjClass*>& ScriptManager::ClassImplList = s_ScriptManager.ClassImplList;
std::vector<ObjNamespace*>& ScriptManager::AllNamespaces = s_ScriptManager.AllNamespaces;
std::set<Obj*>& ScriptManager::FreedGlobals = s_ScriptManager.FreedGlobals;
bool& ScriptManager::LoadAllClasses = s_ScriptManager.LoadAllClasses;
void*& ScriptManager::GlobalLock = s_ScriptManager.GlobalLock;

namespace {

template <typename T>
void CreateTable(HashMap<T>*& table, int capacity) {
    // Makes a table only when none exists, so a second Init keeps the tables and what they hold.
    if (!table)
        table = new HashMap<T>(Murmur::EncryptData, capacity);
}

// Hashes of entries that fail the test, gathered first: a table must not
// change while it is walked.
std::vector<uint32_t> NonGlobalableKeys(HashMap<VMValue>* table) {
    std::vector<uint32_t> keys;
    table->ForAll([&](uint32_t hash, VMValue value) {
        // An entry whose hash is 0 is never listed, so it is never removed.
        if (hash != 0 && !ScriptManager::IsGlobalable(value))
            keys.push_back(hash);
    });
    return keys;
}

void ResetMethodClasses() {
    // Clears the classes the Impl::Init calls set up. After Dispose frees the remaining objects,
    // or after ResetState, none of these pointers can outlive the class it named.
    ArrayImpl::Class = nullptr;
    MapImpl::Class = nullptr;
    FunctionImpl::Class = nullptr;
    StringImpl::Class = nullptr;
    MaterialImpl::Class = nullptr;
}

// The renderers' errors (a sprite frame that does not exist) stop the script
// that asked for the drawing, as its own errors do.
void ReportDrawError(const char* message) {
    ScriptManager::Threads[0].ThrowRuntimeError(false, "%s", message);
}

// The function's declared parameter count; a bound method's is its
// method's.
int ArityOf(VMValue function) {
    if (IsFunction(function))
        return AsFunction(function)->Arity;
    // A bound method without a method counts as arity 0, as does any other value.
    if (IsBoundMethod(function) && AsBoundMethod(function)->Method)
        return AsBoundMethod(function)->Method->Arity;
    return 0;
}

}  // namespace

// ---- start-up and shutdown ----------------------------------------------------------------

void ScriptManager::Init() {
    CreateTable(Globals, 8);
    CreateTable(Constants, 8);
    CreateTable(Sources, 8);
    CreateTable(Classes, 8);
    CreateTable(Tokens, 64);

    // Clears the interpreter's instruction ignore map, so no entry is carried over from an earlier
    // run.
    memset(VMThread::InstructionIgnoreMap, 0, sizeof(VMThread::InstructionIgnoreMap));

    // Made once; a second Init keeps the existing mutex.
    if (!GlobalLock)
        GlobalLock = SDL_CreateMutex();
    ResetThreads();
    // Every wait now asks OwnRunStops; ResetState takes the test away again.
    Wait::SetStopTest(OwnRunStops);

    ArrayImpl::Init();
    MapImpl::Init();
    FunctionImpl::Init();
    StringImpl::Init();
    MaterialImpl::Init();

    Graphics::ReportScriptError = ReportDrawError;
}

void ScriptManager::ResetState() {
    // Globals and Constants live outside the state struct, so they are nulled on their own. The
    // tables are dropped without being freed.
    Globals = Constants = nullptr;
    s_ScriptManager = ScriptManagerState();
    ResetThreads();
    Wait::SetStopTest(nullptr);
    ResetMethodClasses();
}

// The function is given the view index when it takes a parameter.
void ScriptManager::RunLayerFunction(VMValue function, int viewIndex) {
    VMThread* thread = &Threads[0];
    // Example: a function of arity 2 still gets one argument, the view index, while a native gets
    // none.
    int argCount = ArityOf(function) > 0 ? 1 : 0;
    // The callee sits beneath its argument as the call slot. Lowering StackTop by argCount + 1
    // after the call pops both; for one argument that is 2 values.
    thread->Push(function);
    if (argCount)
        thread->Push(IntegerVal(viewIndex));
    thread->InvokeForEntity(function, argCount);
    thread->StackTop -= argCount + 1;
}

void ScriptManager::ResetStack() {
    Threads[0].ResetStack();
}

void ScriptManager::Dispose() {
    // Stops script threads first, so none is still running while the tables and objects below are
    // freed.
    StopScriptThreads();
    // The count of a report still repeating when the runtime ends.
    VMThread::ForgetReports();
    // Entries whose values are not globalable are dropped before the modules and objects they may
    // point at are freed.
    if (Globals) {
        for (uint32_t hash : NonGlobalableKeys(Globals))
            Globals->Remove(hash);
    }
    if (Constants) {
        for (uint32_t hash : NonGlobalableKeys(Constants))
            Constants->Remove(hash);
    }
    ClassImplList.clear();
    AllNamespaces.clear();

    Log::Print(LOG_VERBOSE, "Freeing %d modules...", (int)ModuleList.size());
    for (ObjModule* module : ModuleList)
        FreeModule(module);
    ModuleList.clear();
    Log::Print(LOG_VERBOSE, "Done!");

    // Leaves thread 0 with no frames or stack values before the forced collection runs.
    Threads[0].FrameCount = 0;
    Threads[0].ResetStack();
    ForceGarbageCollection();

    // Every object still alive is released here, whatever table holds it;
    // the global tables then only give back their storage.
    FreedGlobals.clear();
    FreeRemainingObjects();
    // The allocator goes only after FreeRemainingObjects has released every object it gave out.
    ObjectAllocator::Dispose();
    ResetMethodClasses();
    if (Globals) {
        Log::Print(LOG_VERBOSE, "Freeing values in Globals list...");
        delete Globals;
        Globals = nullptr;
        Log::Print(LOG_VERBOSE, "Done!");
    }
    if (Constants) {
        Log::Print(LOG_VERBOSE, "Freeing values in Constants list...");
        delete Constants;
        Constants = nullptr;
        Log::Print(LOG_VERBOSE, "Done!");
    }

    if (Sources) {
        // Each block is one GetBytecodeFromFilenameHash allocated, freed before the table itself.
        Sources->ForAll([](uint32_t, BytecodeContainer container) { Memory::Free(container.Data); });
        delete Sources;
        Sources = nullptr;
    }
    // Classes only points at class objects, which were released with the remaining objects, so
    // only the table is deleted.
    delete Classes;
    Classes = nullptr;
    if (Tokens) {
        Tokens->ForAll([](uint32_t, char* text) { Memory::Free(text); });
        delete Tokens;
        Tokens = nullptr;
    }

    if (GlobalLock) {
        // The mutex goes last, after nothing below Dispose can still lock it.
        SDL_DestroyMutex((SDL_mutex*)GlobalLock);
        GlobalLock = nullptr;
    }
}

// ---- files ------------------------------------------------------------------------------------

uint32_t ScriptManager::MakeFilenameHash(const char* filename) {
    const char* dot = strrchr(filename, '.');
    // Only the part before the last dot is hashed. Example: "Main.ibc" hashes the 4 bytes "Main".
    // A name with no dot is hashed whole.
    size_t length = dot ? (size_t)(dot - filename) : strlen(filename);
    return CombinedHash::EncryptData(filename, (uint32_t)length);
}

BytecodeContainer ScriptManager::GetBytecodeFromFilenameHash(uint32_t hash) {
    // Callers tell failure by the null Data.
    BytecodeContainer none = {nullptr, 0};
    // A block read earlier is returned from the cache, without opening the file again.
    if (Sources->Exists(hash))
        return Sources->Get(hash);

    char name[64];
    // The resource name is the hash as 8 uppercase hex digits under Objects/.
    snprintf(name, sizeof(name), "Objects/%08X.ibc", hash);
    if (!ResourceManager::ResourceExists(name))
        return none;
    ResourceStream* stream = ResourceStream::New(name);
    if (!stream)
        return none;

    size_t length = stream->Length();
    // At least 1 byte is requested, so an empty file still gets a block and its Data is not null.
    uint8_t* data = (uint8_t*)Memory::TrackedMalloc("Bytecode::Data", length > 0 ? length : 1);
    size_t read = data ? stream->ReadBytes(data, length) : 0;
    stream->Close();
    // A failed allocation, a short read, or a length that does not fit the container's 32-bit
    // count all give none.
    if (!data || read != length || length > UINT32_MAX) {
        Memory::Free(data);
        return none;
    }

    BytecodeContainer container = {data, (uint32_t)length};
    // Caching the block here is what later counts as the file being loaded.
    Sources->Put(hash, container);
    return container;
}

namespace {

// What is wrong in the file is said of the file, by the name the class map
// gives it.
bool ReadBytecode(Bytecode* bytecode, BytecodeContainer container, uint32_t hash) {
    char name[64];
    snprintf(name, sizeof name, "Objects/%08X.ibc", hash);
    LoadingFile reading(name);
    return bytecode->Read(container, ScriptManager::Tokens);
}

}  // namespace

bool ScriptManager::RunBytecode(BytecodeContainer container, uint32_t hash) {
    Bytecode* bytecode = new Bytecode();
    if (!ReadBytecode(bytecode, container, hash)) {
        // A file that cannot be read must not count as loaded.
        delete bytecode;
        // The entry is removed and freed only when it still holds this very block. The same hash
        // can then be loaded again later.
        if (Sources->Exists(hash) && Sources->Get(hash).Data == container.Data) {
            Sources->Remove(hash);
            Memory::Free(container.Data);
        }
        return false;
    }

    ObjModule* module = NewModule();
    for (ObjFunction* function : bytecode->Functions) {
        module->Functions->push_back(function);
        function->Module = module;
        // Each function joins the module and gets its chunk's opfuncs set up before any code runs.
        function->Chunk.SetupOpfuncs();
    }
    if (bytecode->SourceFilename) {
        module->SourceFilename = CopyString(bytecode->SourceFilename);
    }
    else {
        // 8 hex digits plus the NUL fill the 9 bytes.
        char name[9];
        snprintf(name, sizeof(name), "%08X", hash);
        module->SourceFilename = CopyString(name);
    }
    ModuleList.push_back(module);
    delete bytecode;

    VMThread* thread = &Threads[0];
    // Function 0 is the module's top-level code. It runs on thread 0 with itself pushed as the
    // call slot, and that slot is popped afterwards.
    ObjFunction* main = (*module->Functions)[0];
    thread->Push(ObjectVal(main));
    thread->RunFunction(main, 0);
    thread->Pop();
    return true;
}

bool ScriptManager::LoadScript(char* filename) {
    return LoadScript((const char*)filename);
}

bool ScriptManager::LoadScript(const char* filename) {
    // A null or empty name loads nothing.
    if (!filename || !*filename)
        return false;
    return LoadScript(MakeFilenameHash(filename));
}

bool ScriptManager::LoadScript(uint32_t hash) {
    // A file already in Sources is not run again, and that still counts as success.
    if (Sources->Exists(hash))
        return true;
    BytecodeContainer container = GetBytecodeFromFilenameHash(hash);
    if (!container.Data)
        return false;
    return RunBytecode(container, hash);
}

bool ScriptManager::CallFunction(const char* functionName) {
    VMValue value = Globals->Get(functionName);
    // Only a script function is run; natives and other values give false.
    if (!IsFunction(value))
        return false;
    VMThread* thread = &Threads[0];
    thread->Push(value);
    thread->RunEntityFunction(AsFunction(value), 0);
    thread->Pop();
    return true;
}

// ---- classes ------------------------------------------------------------------------------------

bool ScriptManager::ClassExists(const char* name) {
    // False while no class map has been loaded.
    return SourceFileMap::ClassMap && SourceFileMap::ClassMap->Exists(name);
}

bool ScriptManager::IsStandardLibraryClass(const char* name) {
    // Standard library classes are kept in Constants, not in Globals.
    return Constants->Exists(name) && IsClass(Constants->Get(name));
}

ObjClass* ScriptManager::GetObjectClass(const char* name) {
    VMValue value = Globals->Get(name);
    return IsClass(value) ? AsClass(value) : nullptr;
}

// A game that is quitting loads no more classes: their code would not run
// (every run stops), and a class it did not define is no fault to report.
bool ScriptManager::LoadObjectClass(const char* name, bool addNativeFunctions, bool reportFailure) {
    if (!name || !*name || Wait::QuitRequested())
        return false;
    // This same hash keys both the class map and Classes.
    uint32_t hash = Murmur::EncryptString(name);
    if (!SourceFileMap::ClassMap || !SourceFileMap::ClassMap->Exists(hash)) {
        Log::Print(LOG_VERBOSE, "Could not find classmap for %s%s%s! (Hash: 0x%08X)", "", name, "", hash);
        return false;
    }

    std::vector<uint32_t>* files = SourceFileMap::ClassMap->Get(hash);
    // Files already in Sources are skipped. A missing file ends the load: the files before it stay
    // run, and the ones after it are not run. RunBytecode's result is not checked.
    for (size_t i = 0; i < files->size(); i++) {
        uint32_t fileHash = (*files)[i];
        if (Sources->Exists(fileHash))
            continue;
        BytecodeContainer container = GetBytecodeFromFilenameHash(fileHash);
        if (!container.Data) {
            Log::Print(reportFailure ? LOG_WARN : LOG_VERBOSE, "Code for the object class \"%s\" does not exist!",
                       name);
            return false;
        }
        // The count is logged only when the first listed file is the one being read.
        if (i == 0)
            Log::Print(LOG_VERBOSE, "Loading class %s%s%s, %d filename(s)...", "", name, "", (int)files->size());
        RunBytecode(container, fileHash);
    }

    if (IsStandardLibraryClass(name) || Classes->Exists(hash))
        return true;
    ObjClass* klass = GetObjectClass(name);
    if (!klass) {
        if (!Wait::QuitRequested())
            Log::Print(reportFailure ? LOG_ERROR : LOG_VERBOSE, "Could not find class of %s!", name);
        return false;
    }
    // Entity natives are added unless the class is CLASS_TYPE_EXTENDED or the caller declines
    // them.
    if (klass->Type != CLASS_TYPE_EXTENDED && addNativeFunctions)
        AddNativeObjectFunctions(klass);
    // Recorded here, so a later call for this name returns early at the Classes check.
    Classes->Put(hash, klass);
    return true;
}

void ScriptManager::LoadClasses() {
    if (SourceFileMap::ClassMap) {
        // Runs every file the class map lists, logging and skipping the ones that do not exist.
        SourceFileMap::ClassMap->ForAll([](uint32_t, std::vector<uint32_t>* files) {
            for (uint32_t fileHash : *files) {
                BytecodeContainer container = GetBytecodeFromFilenameHash(fileHash);
                if (!container.Data) {
                    Log::Print(LOG_WARN, "Class %08X does not exist!", fileHash);
                    continue;
                }
                RunBytecode(container, fileHash);
            }
        });
    }
    // Collects once, after all class files have run.
    ForceGarbageCollection();
}

ScriptEntity* ScriptManager::SpawnObject(const char* objectName) {
    // Only looks in Globals; it never loads the class, so an unloaded class gives null.
    ObjClass* klass = GetObjectClass(objectName);
    if (!klass) {
        Log::Print(LOG_ERROR, "Could not find class of %s!", objectName);
        return nullptr;
    }

    // A new entity starts with the engine defaults.
    ScriptEntity* entity = new ScriptEntity();
    entity->Link(NewInstance(klass));
    return entity;
}

Entity* ScriptManager::ObjectSpawnFunction(ObjectList* list) {
    return SpawnObject(list->ObjectName);
}

void ScriptManager::AddNativeObjectFunctions(ObjClass* klass) {
// Expands once per entry of QUERN_ENTITY_NATIVES, registering ScriptEntity::VM_ plus that name
// under the plain name.
#define QUERN_ADD_ENTITY_NATIVE(name) DefineNative(klass, #name, ScriptEntity::VM_##name);
    QUERN_ENTITY_NATIVES(QUERN_ADD_ENTITY_NATIVE)
#undef QUERN_ADD_ENTITY_NATIVE
}

VMValue ScriptManager::DefineMethod(VMThread* thread, ObjFunction* function, uint32_t hash) {
    // The class being defined is on top of the stack; it is popped and returned.
    ObjClass* klass = AsClass(thread->Peek(0));
    klass->Methods->Put(hash, ObjectVal(function));
    // A method whose hash equals the class's own hash becomes the initializer.
    if (hash == klass->Hash)
        klass->Initializer = ObjectVal(function);
    function->ClassName = klass->Name ? CopyString(klass->Name) : nullptr;
    function->ClassHash = klass->Hash;
    return thread->Pop();
}

ObjClass* ScriptManager::FindClassParent(ObjClass* klass) {
    // The parent is looked up in Globals by its hash. When it is found it is cached in Parent, so
    // GetClassParent's inline path returns it from then on. When it is not found nothing is
    // cached, so a later lookup can still find the parent once it is defined.
    VMValue parent = Globals->Get(klass->ParentHash);
    if (!IsClass(parent))
        return nullptr;
    klass->Parent = AsClass(parent);
    return klass->Parent;
}

VMValue ScriptManager::GetClassMethod(ObjClass* klass, uint32_t hash) {
    // A bounded walk: a class chain that loops back on itself ends here.
    for (int depth = 0; klass && depth < 256; depth++) {
        if (klass->Methods->Exists(hash))
            return klass->Methods->Get(hash);
        klass = GetClassParent(klass);
    }
    return NullVal();
}
