// Calls of script functions, natives and bound methods; instantiation;
// method invocation; property reads, writes and tests; class extension and
// imports. Everything that touches shared script state runs under the
// global script lock, which is free while one thread runs.
#include "Prelude.h"

#include <new>

#include "core/Log.h"
#include "script/LinkedFields.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"
#include "script/VMThread.h"

namespace {

// Class chains come from scripts; a chain that loops back on itself must
// end somewhere.
const int MaxClassDepth = 256;

}  // namespace

// ---- calling values ----------------------------------------------------------------------

VMValue VMThread::CallNative(ObjNative* native, int argCount, VMValue* args) {
    VMValue result = NullVal();
    // The lock depth is taken before the native runs, so that OutOfMemory can give back whatever
    // script lock the native took before its allocation failed.
    int lockDepth = ScriptManager::LockDepth;
    try {
        // The native gets the argument count, a pointer to its first argument on the value stack
        // and this thread's ID; its return value is the call's result.
        result = native->Function(argCount, args, ID);
    }
    catch (const char*) {
        // A native may stop itself by throwing its message: the call yields null.
        result = NullVal();
    }
    catch (const std::bad_alloc&) {
        // The native cannot finish without the memory: the run ends.
        OutOfMemory(lockDepth);
        result = NullVal();
    }
    return result;
}

bool VMThread::CallBoundMethod(ObjBoundMethod* bound, int argCount) {
    // The callee slot becomes slot 0 of the method's frame. With argCount 2, StackTop[-3] held the
    // bound method and now holds its receiver. This happens before the method check, so a failed
    // call leaves the receiver there.
    StackTop[-argCount - 1] = bound->Receiver;
    if (!bound->Method) {
        ThrowRuntimeError(false, "Cannot call value of type %s.", GetObjectTypeString(OBJ_BOUND_METHOD));
        return false;
    }
    return Call(bound->Method, argCount);
}

bool VMThread::CallValue(VMValue callee, int argCount) {
    // The lock is held across the whole switch. Without it, or for a non-object callee, the call
    // fails with nothing reported.
    ScriptLock lock;
    if (!lock.Held() || !IsObject(callee))
        return false;
    switch (ObjectType(callee)) {
    case OBJ_FUNCTION:
        return Call(AsFunction(callee), argCount);
    case OBJ_BOUND_METHOD:
        return CallBoundMethod(AsBoundMethod(callee), argCount);
    case OBJ_NATIVE: {
        // A native runs at once and pushes no frame. With argCount 2, args is StackTop-2 and the
        // callee sits at StackTop-3. Setting StackTop to args-1 drops the callee and both
        // arguments, and the result then takes the callee's slot, just as a returning script
        // function would leave it.
        VMValue* args = StackTop - argCount;
        VMValue result = CallNative(AsNative(callee), argCount, args);
        StackTop = args - 1;
        Push(result);
        return true;
    }
    default:
        ThrowRuntimeError(false, "Cannot call value of type %s.", GetObjectTypeString(ObjectType(callee)));
        return false;
    }
}

bool VMThread::CallForObject(VMValue callee, int argCount) {
    {
        ScriptLock lock;
        // A native reached through an object also sees the receiver: its arguments start at the
        // callee slot, so args[0] is the receiver and the count is argCount+1. The lock's scope
        // ends here, so a non-native callee goes on to CallValue, which takes the lock itself.
        if (lock.Held() && IsNative(callee)) {
            VMValue* receiver = StackTop - argCount - 1;
            VMValue result = CallNative(AsNative(callee), argCount + 1, receiver);
            StackTop = receiver;
            Push(result);
            return true;
        }
    }
    return CallValue(callee, argCount);
}

bool VMThread::InstantiateClass(VMValue klass, int argCount) {
    ScriptLock lock;
    if (!lock.Held())
        return false;
    if (!IsClass(klass)) {
        ThrowRuntimeError(false, "Cannot instantiate non-class.");
        return false;
    }

    ObjClass* c = AsClass(klass);
    // A class with its own NewFn makes its object itself; any other class gets a plain instance.
    Obj* object = c->NewFn ? c->NewFn() : NewInstance(c);
    // The new object replaces the class in the callee slot. It is the initializer's slot 0, and
    // when no initializer runs it is also the expression's result.
    StackTop[-argCount - 1] = ObjectVal(object);
    if (!IsNull(c->Initializer))
        return CallForObject(c->Initializer, argCount);
    if (argCount == 0)
        return true;
    ThrowRuntimeError(false, "Expected no arguments to initializer, got %d.", argCount);
    return false;
}

bool VMThread::BindMethod(VMValue receiver, VMValue method) {
    // Nothing is popped: the bound method is pushed above the caller's operands, and the method
    // always succeeds.
    Push(ObjectVal(NewBoundMethod(receiver, AsFunction(method))));
    return true;
}

// ---- invocation ------------------------------------------------------------------------------

ObjClass* VMThread::GetSuperCallClass(ObjClass* instanceClass) {
    // With no frame running, or a running function whose ClassHash is 0, a super call starts from
    // the instance's own class.
    ObjFunction* running = FrameCount > 0 ? Frames[FrameCount - 1].Function : nullptr;
    if (!running || !running->ClassHash)
        return instanceClass;
    // Every super call looks its class up again (a class may be defined
    // anew), so the places of its name are kept while the tables keep them.
    ClassCache* cache = &running->Chunk.OwnerClass;
    HashMap<VMValue>* globals = ScriptManager::Globals;
    HashMap<VMValue>* constants = ScriptManager::Constants;
    // The cached lookups are redone when the running function's class hash differs from the cached
    // one or when either table's Generation has moved on since they were taken.
    if (cache->Hash != running->ClassHash || cache->GlobalsGeneration != globals->Generation ||
        cache->ConstantsGeneration != constants->Generation) {
        *cache = {constants->Generation, globals->Generation, running->ClassHash, globals->Find(running->ClassHash),
                  constants->Find(running->ClassHash)};
    }
    // A class under the global name wins over one under the constant name. When neither holds a
    // class, the instance's class is used.
    if (cache->Global && IsClass(*cache->Global))
        return AsClass(*cache->Global);
    if (cache->Constant && IsClass(*cache->Constant))
        return AsClass(*cache->Constant);
    return instanceClass;
}

bool VMThread::InvokeForInstance(uint32_t nameHash, int argCount, bool isSuper) {
    ObjInstance* instance = AsInstance(StackTop[-argCount - 1]);
    ObjClass* klass = instance->Class;
    VMValue method;
    VMValue link;
    {
        ScriptLock lock;
        // A missing lock or an instance without a class fails with nothing reported.
        if (!lock.Held() || !klass)
            return false;
        if (isSuper) {
            // A super call searches above the class that defines the running
            // method, not above the instance's own class: otherwise a middle
            // class's super call would reach itself again.
            ObjClass* parent = ScriptManager::GetClassParent(GetSuperCallClass(klass));
            if (!parent) {
                ThrowRuntimeError(false, "Instance's class does not have a parent to call method from.");
                return false;
            }
            // When the parent lacks the method, the search goes on from the grandparent upward.
            // With no grandparent the call fails with nothing reported.
            if (!parent->Methods->Exists(nameHash)) {
                ObjClass* grandparent = ScriptManager::GetClassParent(parent);
                return grandparent ? InvokeFromClass(grandparent, nameHash, argCount) : false;
            }
            method = parent->Methods->Get(nameHash);
        }
        else if (VMValue* field = LinkedFields::FindField(instance, nameHash, &link)) {
            return CallValue(*field, argCount);
        }
        else if (klass->Methods->Exists(nameHash)) {
            method = klass->Methods->Get(nameHash);
        }
        else {
            // A name that is neither a field nor a method of the instance's own class is looked up
            // through the parent chain. When that chain ends, the result is false with no report.
            ObjClass* parent = ScriptManager::GetClassParent(klass);
            return parent ? InvokeFromClass(parent, nameHash, argCount) : false;
        }
    }
    // The lock is released before the call, and CallForObject takes it again.
    return CallForObject(method, argCount);
}

bool VMThread::InvokeFromClass(ObjClass* klass, uint32_t nameHash, int argCount) {
    // At most MaxClassDepth classes are searched. A chain that loops back on itself ends after 256
    // steps with false and no report. The lock is taken anew for each class and released before
    // the method is called.
    for (int depth = 0; klass && depth < MaxClassDepth; depth++) {
        VMValue method;
        {
            ScriptLock lock;
            if (!lock.Held())
                return false;
            if (!klass->Methods->Exists(nameHash)) {
                klass = ScriptManager::GetClassParent(klass);
                continue;
            }
            method = klass->Methods->Get(nameHash);
        }
        return CallForObject(method, argCount);
    }
    return false;
}

// ---- properties ------------------------------------------------------------------------------

bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32_t hash, bool checkFields, PropertyGetter getter) {
    // Each class is searched in this order: its fields (when checkFields is set), then its
    // methods, then its getter. The result always replaces the value at StackTop[-1].
    for (int depth = 0; klass && depth < MaxClassDepth; depth++) {
        ScriptLock lock;
        if (!lock.Held())
            return false;
        if (checkFields && klass->Fields->Exists(hash)) {
            StackTop[-1] = ScriptManager::DelinkValue(klass->Fields->Get(hash));
            return true;
        }
        if (klass->Methods->Exists(hash)) {
            // A method is left as it is stored, without binding it to the object.
            StackTop[-1] = klass->Methods->Get(hash);
            return true;
        }
        VMValue result = NullVal();
        if (getter && getter(object, hash, &result, ID)) {
            StackTop[-1] = result;
            return true;
        }
        // The superclass is searched with its own fields and getter.
        klass = ScriptManager::GetClassParent(klass);
        // The parent class itself becomes the object that its getter is asked about.
        object = klass;
        checkFields = true;
        getter = klass ? klass->PropertyGet : nullptr;
    }
    // Both the end of the chain and the depth limit lead here: the error is reported and null
    // takes the result's place.
    ThrowRuntimeError(false, "Undefined property %s.", GetVariableOrMethodName(hash));
    StackTop[-1] = NullVal();
    return false;
}

// The flag is ignored, so fields are always checked and klass's own getter is used. Because klass
// is read here, it must not be null.
bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32_t hash, bool) {
    return GetProperty(object, klass, hash, true, klass->PropertyGet);
}

bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32_t hash) {
    return GetProperty(object, klass, hash, true, klass->PropertyGet);
}

bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32_t hash, bool checkFields, PropertyGetter getter) {
    for (int depth = 0; klass && depth < MaxClassDepth; depth++) {
        ScriptLock lock;
        if (!lock.Held())
            return false;
        if ((checkFields && klass->Fields->Exists(hash)) || klass->Methods->Exists(hash))
            return true;
        // The getter gets a null result pointer, so it is only asked whether the property exists.
        // No report is made when nothing is found.
        if (getter && getter(object, hash, nullptr, ID))
            return true;
        klass = ScriptManager::GetClassParent(klass);
        object = klass;
        getter = klass ? klass->PropertyGet : nullptr;
    }
    return false;
}

bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32_t hash, bool) {
    return HasProperty(object, klass, hash, true, klass->PropertyGet);
}

bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32_t hash) {
    return HasProperty(object, klass, hash, true, klass->PropertyGet);
}

bool VMThread::SetProperty(HashMap<VMValue>* table, uint32_t hash, VMValue field, VMValue value) {
    // A linked field writes through to its host variable. The value is converted first, and when
    // the conversion fails nothing is written and the result is false.
    switch (field.Type) {
    case VAL_LINKED_INTEGER:
        if (!ScriptManager::DoIntegerConversion(value, ID))
            return false;
        *field.as.LinkedInteger = value.as.Integer;
        return true;
    case VAL_LINKED_DECIMAL:
        if (!ScriptManager::DoDecimalConversion(value, ID))
            return false;
        *field.as.LinkedDecimal = value.as.Decimal;
        return true;
    default:
        // Any other field is stored in the table under its hash, replacing an earlier value.
        table->Put(hash, value);
        return true;
    }
}

// ---- classes, namespaces and imports ------------------------------------------------------------

bool VMThread::DoClassExtension(VMValue source, VMValue target, bool clearSource) {
    ObjClass* from = AsClass(source);
    ObjClass* to = AsClass(target);
    // Every method and field of the source is copied into the target, overwriting any entry with
    // the same hash.
    from->Methods->ForAll([to](uint32_t hash, VMValue value) { to->Methods->Put(hash, value); });
    from->Fields->ForAll([to](uint32_t hash, VMValue value) { to->Fields->Put(hash, value); });
    // Clearing the source gives it empty tables with the old capacities in place of the old ones.
    if (clearSource) {
        int methodCapacity = from->Methods->Capacity;
        int fieldCapacity = from->Fields->Capacity;
        delete from->Methods;
        delete from->Fields;
        from->Methods = new HashMap<VMValue>(Murmur::EncryptData, methodCapacity);
        from->Fields = new HashMap<VMValue>(Murmur::EncryptData, fieldCapacity);
    }
    return true;
}

bool VMThread::Import(VMValue name) {
    // The lock is taken and released by hand here, so each return path must unlock it first.
    ScriptManager::Lock();
    if (!IsString(name)) {
        ThrowRuntimeError(false, "Cannot import from a %s.", GetValueTypeString(name));
        ScriptManager::Unlock();
        return false;
    }
    const char* text = AsCString(name);
    // A known class name is loaded as an object class only when Classes does not hold it yet.
    // Either way, the import succeeds without loading a script.
    if (ScriptManager::ClassExists(text)) {
        if (!ScriptManager::Classes->Exists(text))
            ScriptManager::LoadObjectClass(text, true);
        ScriptManager::Unlock();
        return true;
    }
    ScriptManager::Unlock();
    ScriptManager::Lock();
    // A script that cannot be loaded is logged only, with no runtime error. The caller sees false.
    bool loaded = ScriptManager::LoadScript(text);
    if (!loaded)
        Log::Print(LOG_ERROR, "Could not import \"%s\"!", text);
    ScriptManager::Unlock();
    return loaded;
}

bool VMThread::ImportModule(VMValue name) {
    ScriptLock lock;
    if (!IsString(name)) {
        ThrowRuntimeError(false, "Cannot import from a %s.", GetValueTypeString(name));
        return false;
    }
    // This always loads a script by name, without looking among the classes.
    if (ScriptManager::LoadScript(AsCString(name)))
        return true;
    Log::Print(LOG_ERROR, "Could not import \"%s\"!", AsCString(name));
    return false;
}

// ---- engine entries ------------------------------------------------------------------------------

// Pushes the frame of any callable value under the script lock; a native
// runs there and then. True when a frame was entered and wants running.
bool VMThread::EnterCallee(VMValue callee, int argCount) {
    // A run being ended starts nothing more on its way out.
    if (RunAborted())
        return false;
    ScriptLock lock;
    if (!lock.Held() || !IsObject(callee))
        return false;
    switch (ObjectType(callee)) {
    case OBJ_FUNCTION:
        return Call(AsFunction(callee), argCount);
    case OBJ_BOUND_METHOD:
        return CallBoundMethod(AsBoundMethod(callee), argCount);
    // The native runs through CallValue, and its result replaces the callee and arguments on the
    // stack; ReturnValue stays null. The result is false because no frame was pushed.
    case OBJ_NATIVE:
        CallValue(callee, argCount);
        return false;
    default:
        ThrowRuntimeError(false, "Cannot call value of type %s.", GetObjectTypeString(ObjectType(callee)));
        return false;
    }
}

void VMThread::RunValue(VMValue callee, int argCount) {
    // The outer ReturnFrame is kept so that an engine call made from inside a running script gives
    // the outer loop its stop point back.
    int32_t returnFrame = ReturnFrame;
    // With FrameCount at 3, ReturnFrame becomes 3. The callee's frame raises the count to 4, and
    // its return brings it back to 3, which ends RunInstructionSet.
    ReturnFrame = FrameCount;
    // A call that does not run leaves no earlier run's result behind.
    ReturnValue = NullVal();
    if (EnterCallee(callee, argCount))
        RunInstructionSet();
    ReturnFrame = returnFrame;
}

void VMThread::InvokeForEntity(VMValue callee, int argCount) {
    // Unlike RunValue, the stack top is put back afterwards, so the callee, the arguments and
    // anything the run left behind are all dropped.
    VMValue* stackTop = StackTop;
    int32_t returnFrame = ReturnFrame;
    // The callee is kept in FunctionToInvoke while the call runs, since error reports read it, and
    // it is cleared once the call is over.
    FunctionToInvoke = callee;
    ReturnFrame = FrameCount;
    ReturnValue = NullVal();
    if (EnterCallee(callee, argCount))
        RunInstructionSet();
    ReturnFrame = returnFrame;
    StackTop = stackTop;
    FunctionToInvoke = NullVal();
    // Once the stack is restored, an outermost run (FrameCount 0) that ran out of memory has its
    // garbage collected.
    CollectAfterOutOfMemory();
}
