// The instruction handlers. Each reads its operands at the frame's IP,
// leaves IP at the next instruction, and returns 0 to go on (-1 only when a
// return ends the engine-started run). Fast paths stay here; anything slow
// lives in the operator, call and property functions.
#include "Prelude.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "scene/ObjectList.h"
#include "scene/ObjectRegistry.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "script/LinkedFields.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"
#include "script/Values.h"
#include "script/VMThread.h"

// Gives every handler the shared (thread, frame) signature that the OpcodeFunc pointers in the
// table below need. frame is the call frame whose IP the handler reads its operands from.
#define OPFUNC(name) int VMThread::OPFUNC_##name(VMThread* thread, CallFrame* frame)
// Handlers that take no operands cast frame to void so the unused parameter draws no warning.
#define UNUSED_FRAME (void)frame

namespace {

// Built from QUERN_OPCODE_LIST, so entry i is the i-th listed handler. GetOpcodeFunc indexes the
// table by the opcode byte, so each opcode's value must equal its place in that list.
const OpcodeFunc OpcodeHandlers[OPCODE_COUNT] = {
#define QUERN_HANDLER_ENTRY(name) VMThread::OPFUNC_##name,
    QUERN_OPCODE_LIST(QUERN_HANDLER_ENTRY)
#undef QUERN_HANDLER_ENTRY
};

// Local slots come from the code; a slot at or above the stack top would read
// values that are no longer live.
inline bool LocalInRange(VMThread* thread, CallFrame* frame, unsigned slot) {
    // Example: with Slots at stack index 10 and StackTop at 13, slots 0 to 2 pass and slot 3
    // raises the error.
    if (QUERN_LIKELY(frame->Slots + slot < thread->StackTop))
        return true;
    thread->ThrowRuntimeError(false, "Local slot %u is outside the frame.", slot);
    return false;
}

const char* ClassNameText(ObjClass* klass) {
    // A class without a name object is shown by the token text for its hash.
    return klass->Name ? klass->Name->Chars : VMThread::GetToken(klass->Hash);
}

// The debug name of a hash, or the hash as "%8X".
ObjString* MakeDeclarationName(uint32_t hash) {
    // Token text is used only when the manager has a token table and it holds this hash.
    if (ScriptManager::Tokens && ScriptManager::Tokens->Exists(hash))
        return CopyString(ScriptManager::Tokens->Get(hash));
    char name[16];
    // %8X pads to eight characters with spaces, so 0x1A2B becomes "    1A2B". 16 bytes hold any
    // 32-bit hash plus the terminator.
    snprintf(name, sizeof(name), "%8X", hash);
    return CopyString(name);
}

// A class, namespace or enumeration under the hash, looked up among the
// globals and then the constants.
VMValue GetGlobalOrConstant(uint32_t hash, bool constantsFirst) {
    // The flag picks which table is searched first, and a hash in both tables resolves to that
    // one. A hash in neither table gives null, which callers must tell apart from a stored null
    // with Exists, as OP_USE_NAMESPACE does.
    HashMap<VMValue>* first = constantsFirst ? ScriptManager::Constants : ScriptManager::Globals;
    HashMap<VMValue>* second = constantsFirst ? ScriptManager::Globals : ScriptManager::Constants;
    if (first->Exists(hash))
        return first->Get(hash);
    if (second->Exists(hash))
        return second->Get(hash);
    return NullVal();
}

}  // namespace

OpcodeFunc VMThread::GetOpcodeFunc(uint8_t opcode) {
    // Bytes at or past OPCODE_COUNT get the UNKNOWN handler instead of reading past the table.
    return opcode < OPCODE_COUNT ? OpcodeHandlers[opcode] : OPFUNC_UNKNOWN;
}

// Reads no operands and changes nothing, then returns 0 so the run goes on.
OPFUNC(UNKNOWN) {
    (void)thread;
    UNUSED_FRAME;
    return 0;
}

// ==== constants and literals ============================================================

OPFUNC(OP_NULL) {
    UNUSED_FRAME;
    thread->Push(NullVal());
    return 0;
}

// Booleans are the integers 1 and 0, and OP_FALSE pushes the 0.
OPFUNC(OP_TRUE) {
    UNUSED_FRAME;
    thread->Push(IntegerVal(1));
    return 0;
}

OPFUNC(OP_FALSE) {
    UNUSED_FRAME;
    thread->Push(IntegerVal(0));
    return 0;
}

OPFUNC(OP_CONSTANT) {
    thread->Push(ReadConstant(frame));
    return 0;
}

OPFUNC(OP_INTEGER) {
    // A signed 32-bit immediate operand taken from the code stream.
    thread->Push(IntegerVal(ReadSInt32(frame)));
    return 0;
}

OPFUNC(OP_DECIMAL) {
    // A float immediate operand taken from the code stream.
    thread->Push(DecimalVal(ReadFloat(frame)));
    return 0;
}

// ==== stack manipulation ==================================================================

OPFUNC(OP_POP) {
    UNUSED_FRAME;
    thread->Pop();
    return 0;
}

OPFUNC(OP_POPN) {
    // The byte operand is how many values to drop at once.
    thread->Pop(ReadByte(frame));
    return 0;
}

OPFUNC(OP_COPY) {
    // Duplicates the top count values in their order. With count 2 on [x, y], Peek(1) is x, giving
    // [x, y, x]; Peek(1) is now y, giving [x, y, x, y]. The index stays count - 1 because each
    // push moves the next source up by one.
    int count = ReadByte(frame);
    // With too few values on the stack nothing is copied.
    if (!thread->HasValues(count))
        return 0;
    for (int i = 0; i < count; i++)
        thread->Push(thread->Peek(count - 1));
    return 0;
}

OPFUNC(OP_SAVE_VALUE) {
    UNUSED_FRAME;
    // There is one register per thread. Each save overwrites the last, and OP_LOAD_VALUE pushes it
    // without clearing it.
    thread->RegisterValue = thread->Pop();
    return 0;
}

OPFUNC(OP_LOAD_VALUE) {
    UNUSED_FRAME;
    thread->Push(thread->RegisterValue);
    return 0;
}

OPFUNC(OP_PRINT) {
    UNUSED_FRAME;
    // With an empty stack nothing is printed or popped.
    if (!thread->HasValues(1))
        return 0;
    // Storage that cannot be had ends the run as any script allocation does;
    // without it the printer would write to standard output.
    char* text = (char*)ObjectAllocator::Malloc(64);
    if (!text)
        throw std::bad_alloc();
    // The text starts empty so the printer appends onto a terminated string.
    text[0] = '\0';
    // The buffer holds the address of text, so the printer can replace that pointer while it grows
    // the storage. That is why text is tested again once printing is done.
    PrintBuffer buffer = {&text, 0, 64};
    Values::PrintValue(&buffer, thread->Peek(0));
    if (!text)
        throw std::bad_alloc();
    // A text past the string limit is no more logged than it is made into
    // a string.
    if (buffer.Cut)
        thread->CheckStringLength(UINT64_MAX);
    else
        Log::Print(LOG_INFO, "%s", text);
    Memory::Free(text);
    // The value stays on the stack while it is printed and is popped only afterwards.
    thread->Pop();
    return 0;
}

OPFUNC(OP_PRINT_STACK) {
    UNUSED_FRAME;
    thread->PrintStack();
    return 0;
}

// ==== locals and module locals ================================================================

OPFUNC(OP_GET_LOCAL) {
    uint8_t slot = ReadByte(frame);
    // An out-of-range slot still pushes null, so this instruction always leaves one more value on
    // the stack.
    if (!LocalInRange(thread, frame, slot)) {
        thread->Push(NullVal());
        return 0;
    }
    thread->Push(frame->Slots[slot]);
    return 0;
}

OPFUNC(OP_SET_LOCAL) {
    uint8_t slot = ReadByte(frame);
    // Assignment peeks instead of popping, so the value stays on the stack as the result of the
    // expression.
    if (thread->HasValues(1) && LocalInRange(thread, frame, slot))
        frame->Slots[slot] = thread->Peek(0);
    return 0;
}

OPFUNC(OP_GET_MODULE_LOCAL) {
    // Module slots are 16-bit. A frame without a module, or a slot past the end, reads null with
    // no error.
    uint16_t slot = ReadUInt16(frame);
    std::vector<VMValue>* locals = frame->Module ? frame->Module->Locals : nullptr;
    thread->Push(locals && slot < locals->size() ? (*locals)[slot] : NullVal());
    return 0;
}

OPFUNC(OP_SET_MODULE_LOCAL) {
    uint16_t slot = ReadUInt16(frame);
    std::vector<VMValue>* locals = frame->Module ? frame->Module->Locals : nullptr;
    // Writes only to slots that already exist; new ones are appended by OP_DEFINE_MODULE_LOCAL.
    if (thread->HasValues(1) && locals && slot < locals->size())
        (*locals)[slot] = thread->Peek(0);
    return 0;
}

OPFUNC(OP_DEFINE_MODULE_LOCAL) {
    // The value is popped even when the frame has no module.
    VMValue value = thread->Pop();
    if (frame->Module)
        frame->Module->Locals->push_back(value);
    return 0;
}

// ==== globals and constants ========================================================================

OPFUNC(OP_GET_GLOBAL) {
    // Constants are searched before globals, so a constant hides a global of the same hash.
    uint32_t hash = ReadUInt32(frame);
    ScriptLock lock;
    if (!lock.Held())
        return 0;
    if (ScriptManager::Constants->Exists(hash)) {
        thread->Push(ScriptManager::DelinkValue(ScriptManager::Constants->Get(hash)));
    }
    else if (ScriptManager::Globals->Exists(hash)) {
        thread->Push(ScriptManager::DelinkValue(ScriptManager::Globals->Get(hash)));
    }
    else {
        // A missing name still pushes null, keeping one result on the stack.
        thread->ThrowRuntimeError(false, "Variable %s does not exist.", GetVariableOrMethodName(hash));
        thread->Push(NullVal());
    }
    return 0;
}

OPFUNC(OP_SET_GLOBAL) {
    uint32_t hash = ReadUInt32(frame);
    ScriptLock lock;
    if (!lock.Held() || !thread->HasValues(1))
        return 0;
    // The value is peeked, not popped, so it remains the expression's result.
    VMValue value = thread->Peek(0);
    // Only existing globals can be assigned. A name held by a constant, or by nothing, is an error
    // and nothing is stored.
    if (!ScriptManager::Globals->Exists(hash)) {
        if (ScriptManager::Constants->Exists(hash))
            thread->ThrowRuntimeError(false, "Cannot redefine constant %s!", GetVariableOrMethodName(hash));
        else
            thread->ThrowRuntimeError(false, "Global variable %s does not exist.", GetVariableOrMethodName(hash));
        return 0;
    }

    VMValue global = ScriptManager::Globals->Get(hash);
    // A linked global is written through its pointer after the value is cast to the linked type.
    // The table entry itself is left as it is.
    if (global.Type == VAL_LINKED_INTEGER || global.Type == VAL_LINKED_DECIMAL) {
        bool integer = global.Type == VAL_LINKED_INTEGER;
        VMValue cast = integer ? ScriptManager::CastValueAsInteger(value) : ScriptManager::CastValueAsDecimal(value);
        // A failed cast comes back null, and the linked target keeps its old value.
        if (IsNull(cast)) {
            thread->ThrowRuntimeError(false, "Expected value to be of type %s instead of %s.",
                                      GetTypeString(integer ? VAL_INTEGER : VAL_DECIMAL), GetValueTypeString(value));
        }
        else if (integer) {
            *global.as.LinkedInteger = cast.as.Integer;
        }
        else {
            *global.as.LinkedDecimal = cast.as.Decimal;
        }
        return 0;
    }
    // A plain global is replaced outright.
    ScriptManager::Globals->Put(hash, value);
    return 0;
}

OPFUNC(OP_DEFINE_GLOBAL) {
    uint32_t hash = ReadUInt32(frame);
    {
        // The braces release the lock before the defined value is popped at the end.
        ScriptLock lock;
        if (!lock.Held() || !thread->HasValues(1))
            return 0;
        VMValue value = thread->Peek(0);
        if (ScriptManager::Globals->Exists(hash)) {
            VMValue existing = ScriptManager::Globals->Get(hash);
            // A class defined over an existing class is merged into it through DoClassExtension
            // instead of replacing it.
            if (IsClass(value) && IsClass(existing))
                thread->DoClassExtension(value, existing, true);
            else
                ScriptManager::Globals->Put(hash, value);
        }
        else if (ScriptManager::Constants->Exists(hash)) {
            // Over a constant, only a class-on-class merge is allowed. Anything else is a
            // redefinition error and the constant stays.
            VMValue existing = ScriptManager::Constants->Get(hash);
            if (IsClass(value) && IsClass(existing))
                thread->DoClassExtension(value, existing, true);
            else
                thread->ThrowRuntimeError(false, "Cannot redefine constant %s!", GetVariableOrMethodName(hash));
        }
        else {
            ScriptManager::Globals->Put(hash, value);
        }
    }
    thread->Pop();
    return 0;
}

OPFUNC(OP_DEFINE_CONSTANT) {
    uint32_t hash = ReadUInt32(frame);
    {
        ScriptLock lock;
        if (!lock.Held() || !thread->HasValues(1))
            return 0;
        VMValue value = thread->Peek(0);
        // Picks the table that already holds the hash, checking constants first, or null when the
        // name is new.
        HashMap<VMValue>* existingTable = ScriptManager::Constants->Exists(hash) ? ScriptManager::Constants
                                          : ScriptManager::Globals->Exists(hash) ? ScriptManager::Globals
                                                                                  : nullptr;
        if (!existingTable) {
            ScriptManager::Constants->Put(hash, value);
        }
        else {
            VMValue existing = existingTable->Get(hash);
            // Defining a constant again with an equal value is accepted silently: X = 3 twice
            // passes, while X = 3 then X = 4 is an error. An equal value over a global of that
            // hash is still an error.
            bool sameConstant = existingTable == ScriptManager::Constants && ValuesEqual(value, existing);
            if (IsClass(value) && IsClass(existing))
                thread->DoClassExtension(value, existing, true);
            else if (!sameConstant)
                thread->ThrowRuntimeError(false, "Cannot redefine constant %s!", GetVariableOrMethodName(hash));
        }
    }
    thread->Pop();
    return 0;
}

// ==== elements ===================================================================================

namespace {

VMValue GetArrayElement(VMThread* thread, ObjArray* array, VMValue index) {
    // Only values IsInteger accepts can index arrays, so a decimal such as 1.0 is rejected.
    if (!IsInteger(index)) {
        thread->ThrowRuntimeError(false, "Cannot get value from array using non-Integer value as an index.");
        return NullVal();
    }
    int32_t i = AsInteger(index);
    int32_t size = (int32_t)array->Values->size();
    // There is no counting from the end: for size 3 only 0, 1 and 2 pass, and -1 is out of bounds.
    if (i < 0 || i >= size) {
        thread->ThrowRuntimeError(false, "Index %d is out of bounds of array of size %d.", i, size);
        return NullVal();
    }
    return (*array->Values)[(size_t)i];
}

VMValue GetMapElement(VMThread* thread, ObjMap* map, VMValue index) {
    if (!IsString(index)) {
        thread->ThrowRuntimeError(false, "Cannot get value from map using non-String value as an index.");
        return NullVal();
    }
    // An empty key is refused before any hashing.
    if (!*AsCString(index)) {
        thread->ThrowRuntimeError(false, "Cannot find value at empty key.");
        return NullVal();
    }
    // The lookup goes by GetMapKeyHash of the key text.
    return map->Values->Get(GetMapKeyHash(AsString(index)));
}

bool SetArrayElement(VMThread* thread, ObjArray* array, VMValue index, VMValue value) {
    if (!IsInteger(index)) {
        thread->ThrowRuntimeError(false, "Cannot set value from array using non-Integer value as an index.");
        return false;
    }
    int32_t i = AsInteger(index);
    int32_t size = (int32_t)array->Values->size();
    // The same bounds as for reading apply, so a write never grows the array.
    if (i < 0 || i >= size) {
        thread->ThrowRuntimeError(false, "Index %d is out of bounds of array of size %d.", i, size);
        return false;
    }
    (*array->Values)[(size_t)i] = value;
    return true;
}

// Stores the value and an owned copy of the key text; the copy made for an
// earlier value of the same key is freed, not leaked, and an equal copy is
// kept as it is.
void PutMapEntry(ObjMap* map, ObjString* key, VMValue value) {
    uint32_t hash = GetMapKeyHash(key);
    // Both tables place the key by the same mix of its hash.
    uint32_t mix = HashMap<VMValue>::MixKey(hash);
    // The value table takes the mix computed above instead of mixing the hash again.
    map->Values->Put(hash, mix, value);
    // The key table is searched with the same hash and mix, so its slot lines up with the value's
    // entry.
    int slot = map->Keys->FindSlot(hash, mix);
    if (slot < 0) {
        // A key seen for the first time has its text copied into the key table.
        PutNewMapKey(map->Keys, hash, mix, key->Chars, strlen(key->Chars));
        return;
    }
    char*& stored = map->Keys->Data[slot].Data;
    // Identical text under this hash keeps the stored copy. Differing text gets a new copy made
    // before the old one is freed, so stored never points at freed memory.
    if (strcmp(stored, key->Chars) != 0) {
        char* copy = CopyMapKey(key->Chars);
        FreeMapKey(stored);
        stored = copy;
    }
}

bool SetMapElement(VMThread* thread, ObjMap* map, VMValue index, VMValue value) {
    if (!IsString(index)) {
        thread->ThrowRuntimeError(false, "Cannot get value from map using non-String value as an index.");
        return false;
    }
    // These are the same rules as for reading: string keys only, the empty key refused, and
    // nothing stored on failure.
    if (!*AsCString(index)) {
        thread->ThrowRuntimeError(false, "Cannot find value at empty key.");
        return false;
    }
    PutMapEntry(map, AsString(index), value);
    return true;
}

}  // namespace

OPFUNC(OP_GET_ELEMENT) {
    UNUSED_FRAME;
    // The index is above the container on the stack, so it is popped first. Exactly one result is
    // pushed back on every path.
    VMValue index = thread->Pop();
    VMValue container = thread->Pop();
    if (!IsObject(container)) {
        thread->ThrowRuntimeError(false, "Cannot get value from non-Array or non-Map.");
        thread->Push(NullVal());
        return 0;
    }

    // The lock covers the element read, including any class ElementGet hook.
    ScriptLock lock;
    VMValue result = NullVal();
    Obj* object = AsObject(container);
    if (object->Type == OBJ_ARRAY) {
        result = GetArrayElement(thread, (ObjArray*)object, index);
    }
    else if (object->Type == OBJ_MAP) {
        result = GetMapElement(thread, (ObjMap*)object, index);
    }
    else if (!object->Class || !object->Class->ElementGet ||
             !object->Class->ElementGet(object, index, &result, thread->ID)) {
        thread->ThrowRuntimeError(false, "Cannot get value from object that's non-Array or non-Map.");
        result = NullVal();
    }
    thread->Push(result);
    return 0;
}

OPFUNC(OP_SET_ELEMENT) {
    UNUSED_FRAME;
    // The stack holds container, index and value from bottom to top. All three are popped, and the
    // pushed result is the value if it was stored and null otherwise.
    VMValue value = thread->Pop();
    VMValue index = thread->Pop();
    VMValue container = thread->Pop();
    bool stored = false;
    if (!IsObject(container)) {
        thread->ThrowRuntimeError(false, "Cannot set value in non-Array or non-Map.");
    }
    else {
        ScriptLock lock;
        Obj* object = AsObject(container);
        if (object->Type == OBJ_ARRAY)
            stored = SetArrayElement(thread, (ObjArray*)object, index, value);
        else if (object->Type == OBJ_MAP)
            stored = SetMapElement(thread, (ObjMap*)object, index, value);
        else if (object->Class && object->Class->ElementSet)
            stored = object->Class->ElementSet(object, index, value, thread->ID);
        // Arrays and maps have already reported their own errors, so only other objects get this
        // message.
        if (!stored && object->Type != OBJ_ARRAY && object->Type != OBJ_MAP)
            thread->ThrowRuntimeError(false, "Cannot set value in object that's non-Array or non-Map.");
    }
    thread->Push(stored ? value : NullVal());
    return 0;
}

OPFUNC(OP_NEW_ARRAY) {
    uint32_t count = ReadUInt32(frame);
    // The count is checked against STACK_SIZE_MAX before the int cast. With too few values the
    // stack is left untouched and nothing is pushed.
    if (count > STACK_SIZE_MAX || !thread->HasValues((int)count))
        return 0;
    ScriptLock lock;
    ObjArray* array = NewArray();
    array->Values->reserve(count);
    // Elements are taken in push order, starting from the deepest. With count 3 over [a, b, c], i
    // = 3 reads Peek(2) = a, then b, then c, giving [a, b, c].
    for (uint32_t i = count; i > 0; i--)
        array->Values->push_back(thread->Peek((int)i - 1));
    // The items are popped only after they have been copied into the array.
    thread->Pop(count);
    thread->Push(ObjectVal(array));
    return 0;
}

OPFUNC(OP_NEW_MAP) {
    uint32_t count = ReadUInt32(frame);
    // Each entry is a key pushed before its value, so 2 * count values are needed.
    if (count > STACK_SIZE_MAX / 2 || !thread->HasValues((int)count * 2))
        return 0;
    ScriptLock lock;
    ObjMap* map = NewMap();
    for (uint32_t i = count; i > 0; i--) {
        // With count 2 over [k1, v1, k2, v2], i = 2 reads Peek(3) = k1 and Peek(2) = v1, then i =
        // 1 reads k2 and v2. Pairs are stored in source order, so a repeated key ends up with its
        // later value.
        VMValue key = thread->Peek((int)i * 2 - 1);
        VMValue value = thread->Peek((int)i * 2 - 2);
        // A pair whose key is not a string is dropped without an error.
        if (IsString(key))
            PutMapEntry(map, AsString(key), value);
    }
    thread->Pop(count * 2);
    thread->Push(ObjectVal(map));
    return 0;
}

// ==== jumps ========================================================================================

OPFUNC(OP_JUMP) {
    (void)thread;
    int16_t offset = ReadSInt16(frame);
    // The offset counts from the IP after the two operand bytes, so an offset of 0 falls through
    // to the next instruction.
    JumpTo(frame, frame->IP + offset);
    return 0;
}

OPFUNC(OP_JUMP_BACK) {
    (void)thread;
    int16_t offset = ReadSInt16(frame);
    // Backward jumps subtract a positive offset instead of adding a negative one.
    JumpTo(frame, frame->IP - offset);
    return 0;
}

OPFUNC(OP_JUMP_IF_FALSE) {
    int16_t offset = ReadSInt16(frame);
    // The condition is only peeked on both paths, so it stays on the stack for the code that
    // follows.
    if (thread->HasValues(1) && ScriptManager::ValueFalsey(thread->Peek(0)))
        JumpTo(frame, frame->IP + offset);
    return 0;
}

// ==== calls, objects and imports ==================================================================

OPFUNC(OP_CALL) {
    int argCount = ReadByte(frame);
    // The stack needs the callee plus argCount arguments; with too few values nothing happens.
    if (!thread->HasValues(argCount + 1))
        return 0;
    // The stack layout is callee, then arguments: with 2 arguments the callee sits three below the
    // top.
    VMValue* calleeSlot = thread->StackTop - argCount - 1;
    VMValue callee = *calleeSlot;
    // A failed lock and a non-object callee lead to the same error and cleanup.
    bool locked = ScriptManager::Lock();
    if (!locked || !IsObject(callee)) {
        ScriptManager::Unlock();
        thread->ThrowRuntimeError(false, "Could not call value!");
        thread->DropFailedCall(calleeSlot);
        return 0;
    }
    // Only functions, bound methods and natives are called. Any other object type raises two
    // errors, the type error first and then the generic one.
    switch (ObjectType(callee)) {
    case OBJ_FUNCTION:
    case OBJ_BOUND_METHOD:
    case OBJ_NATIVE: {
        // The lock is released right after CallValue and before any error is raised.
        bool called = thread->CallValue(callee, argCount);
        ScriptManager::Unlock();
        if (!called) {
            thread->ThrowRuntimeError(false, "Could not call value!");
            // DropFailedCall is given the callee slot, the base of the failed call.
            thread->DropFailedCall(calleeSlot);
        }
        return 0;
    }
    default:
        thread->ThrowRuntimeError(false, "Cannot call value of type %s.", GetObjectTypeString(ObjectType(callee)));
        ScriptManager::Unlock();
        thread->ThrowRuntimeError(false, "Could not call value!");
        thread->DropFailedCall(calleeSlot);
        return 0;
    }
}

OPFUNC(OP_NEW) {
    int argCount = ReadByte(frame);
    if (!thread->HasValues(argCount + 1))
        return 0;
    // The class value sits below its constructor arguments, in the same place a callee would.
    VMValue* classSlot = thread->StackTop - argCount - 1;
    if (!thread->InstantiateClass(*classSlot, argCount)) {
        thread->ThrowRuntimeError(false, "Could not instantiate class!");
        thread->DropFailedCall(classSlot);
    }
    return 0;
}

namespace {

// Searches only this class's own method table, and holds the lock only for the lookup, releasing
// it before the call runs.
bool InvokeOnClass(VMThread* thread, ObjClass* klass, uint32_t hash, int argCount) {
    VMValue method;
    {
        ScriptLock lock;
        if (!klass->Methods->Exists(hash)) {
            thread->ThrowRuntimeError(false, "Method %s does not exist in class %s.",
                                      VMThread::GetVariableOrMethodName(hash), ClassNameText(klass));
            return false;
        }
        method = klass->Methods->Get(hash);
    }
    if (thread->CallValue(method, argCount))
        return true;
    thread->ThrowRuntimeError(false, "Could not invoke %s!", VMThread::GetVariableOrMethodName(hash));
    return false;
}

// For other objects the methods come from the object's class. A missing class is reported as a
// missing method.
bool InvokeOnObject(VMThread* thread, Obj* object, uint32_t hash, int argCount) {
    ObjClass* klass = object->Class;
    VMValue method;
    {
        ScriptLock lock;
        if (!klass || !klass->Methods->Exists(hash)) {
            thread->ThrowRuntimeError(false, "Method %s does not exist in object.",
                                      VMThread::GetVariableOrMethodName(hash));
            return false;
        }
        method = klass->Methods->Get(hash);
    }
    if (thread->CallForObject(method, argCount))
        return true;
    thread->ThrowRuntimeError(false, "Could not invoke %s!", VMThread::GetVariableOrMethodName(hash));
    return false;
}

}  // namespace

OPFUNC(OP_INVOKE) {
    int argCount = ReadByte(frame);
    uint32_t hash = ReadUInt32(frame);
    // The operands are argCount, a 32-bit name hash and a super flag. All are read before the
    // stack check, so IP moves past them even on an early return.
    bool isSuper = ReadByte(frame) != 0;
    if (!thread->HasValues(argCount + 1))
        return 0;
    VMValue* receiverSlot = thread->StackTop - argCount - 1;
    VMValue receiver = *receiverSlot;

    bool called = false;
    if (!IsObject(receiver)) {
        thread->ThrowRuntimeError(false, "Only instances and classes have methods.");
    }
    else if (ObjectType(receiver) == OBJ_INSTANCE) {
        // Only instances see the super flag; classes and other objects ignore it.
        called = thread->InvokeForInstance(hash, argCount, isSuper);
        if (!called)
            thread->ThrowRuntimeError(false, "Could not invoke %s!", GetVariableOrMethodName(hash));
    }
    else if (ObjectType(receiver) == OBJ_CLASS) {
        called = InvokeOnClass(thread, AsClass(receiver), hash, argCount);
    }
    else {
        called = InvokeOnObject(thread, AsObject(receiver), hash, argCount);
    }
    // Every failure path hands the receiver slot to DropFailedCall.
    if (!called)
        thread->DropFailedCall(receiverSlot);
    return 0;
}

OPFUNC(OP_SUPER) {
    (void)thread;
    UNUSED_FRAME;
    return 0;
}

OPFUNC(OP_GET_PROPERTY) {
    uint32_t hash = ReadUInt32(frame);
    if (!thread->HasValues(1))
        return 0;
    // The receiver is peeked. Each error here overwrites that slot with null, so the stack keeps
    // its size.
    VMValue value = thread->Peek(0);
    if (!IsObject(value)) {
        thread->ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
                                  GetValueTypeString(value));
        thread->StackTop[-1] = NullVal();
        return 0;
    }

    Obj* object = AsObject(value);
    const char* failure = nullptr;
    switch (object->Type) {
    case OBJ_INSTANCE: {
        ObjInstance* instance = (ObjInstance*)object;
        ScriptLock lock;
        VMValue link;
        // Linked fields are tried first, then the class's properties through GetProperty with the
        // instance's own PropertyGet hook.
        if (VMValue* field = LinkedFields::FindField(instance, hash, &link))
            thread->StackTop[-1] = ScriptManager::DelinkValue(*field);
        else if (!instance->Class ||
                 !thread->GetProperty(instance, instance->Class, hash, false, instance->PropertyGet))
            failure = "Could not find %s in instance!";
        break;
    }
    case OBJ_CLASS: {
        ObjClass* klass = (ObjClass*)object;
        if (!thread->GetProperty(klass, klass, hash, true, klass->PropertyGet))
            failure = "Could not find %s in class!";
        break;
    }
    case OBJ_NAMESPACE:
    case OBJ_ENUM: {
        // Enumerations read like namespaces: their members are their fields.
        HashMap<VMValue>* fields = object->Type == OBJ_NAMESPACE ? ((ObjNamespace*)object)->Fields
                                                                 : ((ObjEnum*)object)->Fields;
        ScriptLock lock;
        if (fields->Exists(hash))
            thread->StackTop[-1] = ScriptManager::DelinkValue(fields->Get(hash));
        else
            failure = object->Type == OBJ_NAMESPACE ? "Could not find %s in namespace!"
                                                    : "Could not find %s in enumeration!";
        break;
    }
    default:
        // A non-script object needs a class to have properties; without one it gets the same error
        // as a non-object.
        if (!object->Class) {
            thread->ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
                                      GetValueTypeString(value));
            thread->StackTop[-1] = NullVal();
            return 0;
        }
        if (!thread->GetProperty(object, object->Class, hash, true, object->Class->PropertyGet))
            failure = "Could not find %s in object!";
        break;
    }
    if (failure) {
        // One message covers every lookup failure, formatted with the member's name.
        thread->ThrowRuntimeError(false, failure, GetVariableOrMethodName(hash));
        thread->StackTop[-1] = NullVal();
    }
    return 0;
}

OPFUNC(OP_HAS_PROPERTY) {
    uint32_t hash = ReadUInt32(frame);
    if (!thread->HasValues(1))
        return 0;
    VMValue value = thread->Peek(0);
    bool has = false;
    Obj* object = IsObject(value) ? AsObject(value) : nullptr;
    // OBJ_TYPE_COUNT stands for "not an object" and matches none of the type tests below.
    uint32_t type = object ? object->Type : (uint32_t)OBJ_TYPE_COUNT;
    // The accepted kinds match OP_GET_PROPERTY's: instances, classes, namespaces, enumerations,
    // and objects with a class.
    bool usable = object && (type == OBJ_INSTANCE || type == OBJ_CLASS || type == OBJ_NAMESPACE ||
                             type == OBJ_ENUM || object->Class);
    if (!usable) {
        thread->ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
                                  GetValueTypeString(value));
    }
    else if (type == OBJ_INSTANCE) {
        ObjInstance* instance = (ObjInstance*)object;
        VMValue link;
        has = LinkedFields::FindField(instance, hash, &link) ||
              (instance->Class && thread->HasProperty(instance, instance->Class, hash, false, instance->PropertyGet));
    }
    else if (type == OBJ_CLASS) {
        ObjClass* klass = (ObjClass*)object;
        has = thread->HasProperty(klass, klass, hash, true, klass->PropertyGet);
    }
    else if (type == OBJ_NAMESPACE) {
        has = ((ObjNamespace*)object)->Fields->Exists(hash);
    }
    else if (type == OBJ_ENUM) {
        has = ((ObjEnum*)object)->Fields->Exists(hash);
    }
    else {
        has = thread->HasProperty(object, object->Class, hash, true, object->Class->PropertyGet);
    }
    // The receiver is replaced by integer 1 or 0; an unusable receiver gives 0 after the error.
    thread->StackTop[-1] = IntegerVal(has ? 1 : 0);
    return 0;
}

OPFUNC(OP_SET_PROPERTY) {
    uint32_t hash = ReadUInt32(frame);
    if (!thread->HasValues(2))
        return 0;
    VMValue value = thread->Peek(0);
    // The value is on top and the target is under it.
    VMValue target = thread->Peek(1);

    const char* refusal = nullptr;
    Obj* object = IsObject(target) ? AsObject(target) : nullptr;
    // Namespaces and enumerations are read-only. Other receivers without properties are refused as
    // in the read path.
    if (!object || (object->Type != OBJ_INSTANCE && object->Type != OBJ_CLASS && object->Type != OBJ_NAMESPACE &&
                    object->Type != OBJ_ENUM && !object->Class))
        refusal = "Only instances and classes have properties; value was of type %s.";
    else if (object->Type == OBJ_NAMESPACE)
        refusal = "Cannot modify a namespace.";
    else if (object->Type == OBJ_ENUM)
        refusal = "Cannot modify the values of an enumeration.";
    if (refusal) {
        thread->ThrowRuntimeError(false, refusal, GetValueTypeString(target));
        // A refusal pops target and value and pushes null.
        thread->Pop(2);
        thread->Push(NullVal());
        return 0;
    }

    HashMap<VMValue>* table;
    PropertySetter setter;
    if (object->Type == OBJ_INSTANCE) {
        table = ((ObjInstance*)object)->Fields;
        setter = ((ObjInstance*)object)->PropertySet;
    }
    else if (object->Type == OBJ_CLASS) {
        table = ((ObjClass*)object)->Fields;
        setter = ((ObjClass*)object)->PropertySet;
    }
    else {
        // Other objects store into their class's field table, which every object of that class
        // reads.
        table = object->Class->Fields;
        setter = object->Class->PropertySet;
    }

    ScriptLock lock;
    // The value is popped first, and the target is popped after the store.
    thread->Pop();
    bool stored = true;
    VMValue link;
    // Instances check their linked fields first; other kinds search their table directly.
    VMValue* field = object->Type == OBJ_INSTANCE ? LinkedFields::FindField((ObjInstance*)object, hash, &link)
                                                  : table->Find(hash);
    // An existing field goes through SetProperty, and a false return from it makes the result
    // null. With no field, the setter hook gets the first chance; if the hook is absent or
    // declines, the value becomes a new field and the result stays the value.
    if (field)
        stored = thread->SetProperty(table, hash, *field, value);
    else if (!setter || !setter(object, hash, value, thread->ID))
        table->Put(hash, value);
    thread->Pop();
    thread->Push(stored ? value : NullVal());
    return 0;
}

OPFUNC(OP_IMPORT) {
    // The module name comes from the constant table.
    VMValue name = ReadConstant(frame);
    thread->Import(name);
    return 0;
}

OPFUNC(OP_IMPORT_MODULE) {
    VMValue name = ReadConstant(frame);
    if (!thread->ImportModule(name))
        thread->ThrowRuntimeError(false, "Could not import module!");
    return 0;
}

OPFUNC(OP_USE_NAMESPACE) {
    uint32_t hash = ReadUInt32(frame);
    ScriptLock lock;
    if (!lock.Held())
        return 0;
    // Globals are searched before constants.
    VMValue value = GetGlobalOrConstant(hash, false);
    // A null result means the name is missing only when neither table holds the hash, since a
    // stored null also comes back as null.
    if (IsNull(value) && !ScriptManager::Globals->Exists(hash) && !ScriptManager::Constants->Exists(hash)) {
        thread->ThrowRuntimeError(false, "Namespace %s does not exist.", GetVariableOrMethodName(hash));
        return 0;
    }
    if (!IsNamespace(value)) {
        thread->ThrowRuntimeError(false, "Value was not a namespace.");
        return 0;
    }
    ObjNamespace* ns = AsNamespace(value);
    // A namespace already in use is not copied again, so a second use is a no-op.
    if (ns->InUse)
        return 0;
    // Each member becomes a global and overwrites any plain global of the same hash. A class
    // member over an existing class is merged into that class instead.
    ns->Fields->ForAll([thread](uint32_t memberHash, VMValue member) {
        VMValue existing = GetGlobalOrConstant(memberHash, false);
        if (IsClass(existing) && IsClass(member))
            thread->DoClassExtension(member, existing, false);
        else
            ScriptManager::Globals->Put(memberHash, member);
    });
    ns->InUse = true;
    return 0;
}

// ==== operators ====================================================================================

namespace {

// Both operands plain integers: the common case, done in place.
inline bool IntegerOperands(VMThread* thread) {
    VMValue* top = thread->StackTop;
    // Needs at least two values, both exactly VAL_INTEGER. Linked integers and decimals take the
    // slow path.
    return top - thread->Stack >= 2 && top[-1].Type == VAL_INTEGER && top[-2].Type == VAL_INTEGER;
}

}  // namespace

// Works on the top two values in place: the result replaces the left operand and the stack shrinks
// by one. Operands are read as uint32_t so overflow wraps instead of being signed overflow:
// 2147483647 + 1 gives -2147483648.
#define QUERN_INTEGER_FAST_PATH(expression)                          \
    if (QUERN_LIKELY(IntegerOperands(thread))) {                      \
        VMValue* top = thread->StackTop;                              \
        uint32_t a = (uint32_t)top[-2].as.Integer;                    \
        uint32_t b = (uint32_t)top[-1].as.Integer;                    \
        (void)a;                                                      \
        (void)b;                                                      \
        top[-2] = IntegerVal(expression);                             \
        thread->StackTop = top - 1;                                   \
        return 0;                                                     \
    }

OPFUNC(OP_ADD) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)(a + b))
    thread->Push(thread->Values_Plus());
    return 0;
}

OPFUNC(OP_SUBTRACT) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)(a - b))
    thread->Push(thread->Values_Minus());
    return 0;
}

OPFUNC(OP_MULTIPLY) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)(a * b))
    thread->Push(thread->Values_Multiply());
    return 0;
}

OPFUNC(OP_DIVIDE) {
    UNUSED_FRAME;
    // Division and remainder have no fast path, because divisors of 0 and -1 need the checks in
    // ArithmeticOperation.
    thread->Push(thread->Values_Division());
    return 0;
}

OPFUNC(OP_MODULO) {
    UNUSED_FRAME;
    thread->Push(thread->Values_Modulo());
    return 0;
}

OPFUNC(OP_BITSHIFT_LEFT) {
    UNUSED_FRAME;
    // Shifts also go straight to the general path.
    thread->Push(thread->Values_BitwiseLeft());
    return 0;
}

OPFUNC(OP_BITSHIFT_RIGHT) {
    UNUSED_FRAME;
    thread->Push(thread->Values_BitwiseRight());
    return 0;
}

OPFUNC(OP_BW_AND) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)(a & b))
    thread->Push(thread->Values_BitwiseAnd());
    return 0;
}

OPFUNC(OP_BW_OR) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)(a | b))
    thread->Push(thread->Values_BitwiseOr());
    return 0;
}

OPFUNC(OP_BW_XOR) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)(a ^ b))
    thread->Push(thread->Values_BitwiseXor());
    return 0;
}

OPFUNC(OP_LESS) {
    UNUSED_FRAME;
    // Comparisons cast back to signed: -1 < 1 gives 1, where comparing the unsigned bit patterns
    // would give 0.
    QUERN_INTEGER_FAST_PATH((int32_t)a < (int32_t)b ? 1 : 0)
    thread->Push(thread->Values_LessThan());
    return 0;
}

OPFUNC(OP_LESS_EQUAL) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)a <= (int32_t)b ? 1 : 0)
    thread->Push(thread->Values_LessThanOrEqual());
    return 0;
}

OPFUNC(OP_GREATER) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)a > (int32_t)b ? 1 : 0)
    thread->Push(thread->Values_GreaterThan());
    return 0;
}

OPFUNC(OP_GREATER_EQUAL) {
    UNUSED_FRAME;
    QUERN_INTEGER_FAST_PATH((int32_t)a >= (int32_t)b ? 1 : 0)
    thread->Push(thread->Values_GreaterThanOrEqual());
    return 0;
}

#undef QUERN_INTEGER_FAST_PATH

OPFUNC(OP_ENUM_NEXT) {
    UNUSED_FRAME;
    // When both top values are numbers they are added through the + operator, so 3 and 1 give 4.
    // Otherwise two values are popped and null is pushed.
    if (thread->HasValues(2) && IsNumber(thread->Peek(0)) && IsNumber(thread->Peek(1))) {
        thread->Push(thread->Values_Plus());
        return 0;
    }
    thread->Pop(2);
    thread->Push(NullVal());
    return 0;
}

OPFUNC(OP_EQUAL) {
    UNUSED_FRAME;
    VMValue right = thread->Pop();
    VMValue left = thread->Pop();
    // Equality uses the manager's loose comparison and yields integer 1 or 0; OP_EQUAL_NOT gives
    // the inverse.
    thread->Push(IntegerVal(ScriptManager::ValuesSortaEqual(left, right) ? 1 : 0));
    return 0;
}

OPFUNC(OP_EQUAL_NOT) {
    UNUSED_FRAME;
    VMValue right = thread->Pop();
    VMValue left = thread->Pop();
    thread->Push(IntegerVal(ScriptManager::ValuesSortaEqual(left, right) ? 0 : 1));
    return 0;
}

namespace {

// The logical operators the compiler never emits: numbers only, decimals give 0.
int32_t LogicalOperand(VMThread* thread, VMValue value, const char* word, bool* decimal) {
    if (IsDecimalLike(value)) {
        *decimal = true;
        return 0;
    }
    if (IsIntegerLike(value))
        return AsIntegerLike(value);
    // A non-number is reported and counts as 0.
    thread->ThrowRuntimeError(false, "Cannot perform %s operation on non-number value of type %s.", word,
                              GetValueTypeString(value));
    return 0;
}

int LogicalOperation(VMThread* thread, bool isAnd) {
    VMValue right = thread->Pop();
    VMValue left = thread->Pop();
    const char* word = isAnd ? "\"logical and\"" : "\"logical or\"";
    bool decimal = false;
    int32_t a = LogicalOperand(thread, left, word, &decimal);
    int32_t b = LogicalOperand(thread, right, word, &decimal);
    // Both operands are already evaluated, so nothing short-circuits. 2 || 0 gives 1, while 2 ||
    // 0.5 gives 0 because of the decimal.
    bool result = !decimal && (isAnd ? (a && b) : (a || b));
    thread->Push(IntegerVal(result ? 1 : 0));
    return 0;
}

}  // namespace

OPFUNC(OP_LG_AND) {
    UNUSED_FRAME;
    return LogicalOperation(thread, true);
}

OPFUNC(OP_LG_OR) {
    UNUSED_FRAME;
    return LogicalOperation(thread, false);
}

OPFUNC(OP_NEGATE) {
    UNUSED_FRAME;
    VMValue value = thread->Pop();
    if (IsIntegerLike(value)) {
        // Negation is done in unsigned arithmetic and wraps, so -(-2147483648) stays -2147483648.
        thread->Push(IntegerVal((int32_t)(0u - (uint32_t)AsIntegerLike(value))));
    }
    else if (IsDecimalLike(value)) {
        thread->Push(DecimalVal(-AsDecimalLike(value)));
    }
    else {
        thread->ThrowRuntimeError(false, "Cannot perform %s operation on non-number value of type %s.",
                                  "\"negate\"", GetValueTypeString(value));
        // A non-number gives 0.
        thread->Push(IntegerVal(0));
    }
    return 0;
}

namespace {

int StepOperation(VMThread* thread, int step, const char* word) {
    VMValue value = thread->Pop();
    if (IsIntegerLike(value)) {
        // Integer steps wrap: incrementing 2147483647 gives -2147483648.
        thread->Push(IntegerVal((int32_t)((uint32_t)AsIntegerLike(value) + (uint32_t)step)));
    }
    else if (IsDecimalLike(value)) {
        thread->Push(DecimalVal(AsDecimalLike(value) + (float)step));
    }
    else {
        thread->ThrowRuntimeError(false, "Cannot perform %s operation on non-number value of type %s.", word,
                                  GetValueTypeString(value));
        // A non-number is treated as 0 and then stepped, so increment pushes 1 and decrement
        // pushes -1.
        thread->Push(IntegerVal(step));
    }
    return 0;
}

}  // namespace

OPFUNC(OP_INCREMENT) {
    UNUSED_FRAME;
    return StepOperation(thread, 1, "\"increment\"");
}

OPFUNC(OP_DECREMENT) {
    UNUSED_FRAME;
    return StepOperation(thread, -1, "\"decrement\"");
}

OPFUNC(OP_BW_NOT) {
    UNUSED_FRAME;
    VMValue value = thread->Pop();
    if (IsIntegerLike(value)) {
        // ~5 gives -6.
        thread->Push(IntegerVal(~AsIntegerLike(value)));
    }
    else if (IsDecimalLike(value)) {
        // A decimal is turned into an integer, complemented, and returned as a decimal.
        thread->Push(DecimalVal((float)~ScriptManager::DecimalToInteger(AsDecimalLike(value))));
    }
    else {
        thread->ThrowRuntimeError(false, "Cannot perform %s operation on non-number value of type %s.",
                                  "\"bitwise NOT\"", GetValueTypeString(value));
        // A non-number gives -1, the complement of 0.
        thread->Push(IntegerVal(-1));
    }
    return 0;
}

OPFUNC(OP_LG_NOT) {
    UNUSED_FRAME;
    VMValue value = thread->Pop();
    if (IsIntegerLike(value)) {
        // An integer gives integer 1 for 0 and 0 for anything else.
        thread->Push(IntegerVal(AsIntegerLike(value) == 0 ? 1 : 0));
    }
    else if (IsDecimalLike(value)) {
        float decimal = AsDecimalLike(value);
        // A decimal gives decimal 1.0 or 0.0. decimal != decimal holds only for NaN, so NaN counts
        // as false just like 0.0.
        thread->Push(DecimalVal(decimal == 0.0f || decimal != decimal ? 1.0f : 0.0f));
    }
    else {
        // Null is the only non-number that counts as false; every object gives 0.
        thread->Push(IntegerVal(IsNull(value) ? 1 : 0));
    }
    return 0;
}

OPFUNC(OP_TYPEOF) {
    UNUSED_FRAME;
    // The table is indexed by object type, so the words must follow the object type enumeration. A
    // type at or past OBJ_TYPE_COUNT never reaches the table and stays "unknown".
    static const char* const objectWords[OBJ_TYPE_COUNT] = {
        "event", "class", "closure", "event", "instance", "native", "string", "upvalue",
        "array", "map", "stream", "namespace", "enum", "module", "material",
    };
    VMValue value = thread->Pop();
    const char* word = "unknown";
    if (IsNull(value))
        word = "null";
    else if (IsIntegerLike(value))
        word = "integer";
    else if (IsDecimalLike(value))
        word = "decimal";
    else if (IsObject(value) && ObjectType(value) < OBJ_TYPE_COUNT)
        word = objectWords[ObjectType(value)];
    // The result string is allocated under the lock.
    ScriptLock lock;
    thread->Push(ObjectVal(CopyString(word)));
    return 0;
}

// ==== classes, enumerations and events =============================================================

OPFUNC(OP_CLASS) {
    uint32_t hash = ReadUInt32(frame);
    // The operands are a 32-bit name hash followed by a type byte, which is stored on the new
    // class.
    uint8_t type = ReadByte(frame);
    ScriptLock lock;
    ObjClass* klass = NewClass(hash);
    klass->Type = type;
    // The name is the debug text for the hash, or the hash's hex form.
    klass->Name = MakeDeclarationName(hash);
    thread->Push(ObjectVal(klass));
    return 0;
}

OPFUNC(OP_INHERIT) {
    uint32_t hash = ReadUInt32(frame);
    // Only the parent's hash is recorded. The class itself is found later, as OP_GET_SUPERCLASS
    // does through GetClassParent.
    if (thread->HasValues(1) && IsClass(thread->Peek(0)))
        AsClass(thread->Peek(0))->ParentHash = hash;
    return 0;
}

OPFUNC(OP_METHOD) {
    uint8_t index = ReadByte(frame);
    uint32_t hash = ReadUInt32(frame);
    std::vector<ObjFunction*>* functions = frame->Module ? frame->Module->Functions : nullptr;
    // An index outside the module's function list does nothing and raises no error.
    if (!functions || index >= functions->size())
        return 0;
    // The class must be on top. It is only peeked, so it stays there for further methods.
    if (!thread->HasValues(1) || !IsClass(thread->Peek(0))) {
        thread->ThrowRuntimeError(false, "Unexpected value type; value was of type %s.",
                                  thread->StackSize() > 0 ? GetValueTypeString(thread->Peek(0)) : "Null");
        return 0;
    }
    ScriptLock lock;
    ScriptManager::DefineMethod(thread, (*functions)[index], hash);
    return 0;
}

OPFUNC(OP_EVENT) {
    uint8_t index = ReadByte(frame);
    std::vector<ObjFunction*>* functions = frame->Module ? frame->Module->Functions : nullptr;
    // An out-of-range index pushes nothing.
    if (functions && index < functions->size())
        thread->Push(ObjectVal((*functions)[index]));
    return 0;
}

OPFUNC(OP_NEW_ENUM) {
    uint32_t hash = ReadUInt32(frame);
    ScriptLock lock;
    ObjEnum* enumeration = NewEnum(hash);
    enumeration->Name = MakeDeclarationName(hash);
    thread->Push(ObjectVal(enumeration));
    return 0;
}

OPFUNC(OP_ADD_ENUM) {
    uint32_t hash = ReadUInt32(frame);
    ScriptLock lock;
    // The stack holds the enumeration, then the value. Both are popped, and only the value is
    // pushed back after it is stored under the hash.
    if (!lock.Held() || !thread->HasValues(2))
        return 0;
    VMValue value = thread->Pop();
    VMValue enumeration = thread->Pop();
    if (!IsEnum(enumeration)) {
        thread->ThrowRuntimeError(false, "Unexpected value type; value was of type %s.",
                                  GetValueTypeString(enumeration));
        thread->Push(NullVal());
        return 0;
    }
    AsEnum(enumeration)->Fields->Put(hash, value);
    thread->Push(value);
    return 0;
}

OPFUNC(OP_GET_SUPERCLASS) {
    UNUSED_FRAME;
    if (!thread->HasValues(1))
        return 0;
    VMValue value = thread->Peek(0);
    ObjClass* klass = nullptr;
    // A class is its own subject; any other object uses its class.
    if (IsClass(value))
        klass = AsClass(value);
    else if (IsObject(value))
        klass = AsObject(value)->Class;
    if (!klass) {
        thread->ThrowRuntimeError(false, "Only instances and classes have superclasses; value was of type %s.",
                                  GetValueTypeString(value));
        // Failures replace the top with null, so the stack keeps its size.
        thread->StackTop[-1] = NullVal();
        return 0;
    }
    ScriptLock lock;
    ObjClass* parent = ScriptManager::GetClassParent(klass);
    if (!parent) {
        thread->ThrowRuntimeError(false, "Class '%s' has no superclass!", ClassNameText(klass));
        thread->StackTop[-1] = NullVal();
        return 0;
    }
    thread->StackTop[-1] = ObjectVal(parent);
    return 0;
}

// ==== function end and markers ===================================================================

OPFUNC(OP_RETURN) {
    // The result is popped before the frame is left and kept in ReturnValue, which is where it
    // stays when the run ends with -1.
    VMValue result = thread->Pop();
    thread->ReturnValue = result;
    thread->FrameCount--;
    // Frames are entered and left one at a time, so the run's own frame
    // count is met exactly, never passed.
    QUERN_ASSERT(thread->FrameCount >= thread->ReturnFrame);
    if (thread->FrameCount == thread->ReturnFrame)
        return -1;
    // Dropping the stack to the frame's first slot discards the frame's values before the result
    // is pushed for the caller.
    thread->StackTop = frame->Slots;
    thread->Push(result);
    return 0;
}

OPFUNC(OP_FAILSAFE) {
    (void)thread;
    uint16_t offset = ReadUInt16(frame);
    // The failsafe address is kept on the function's chunk, so every frame running that function
    // shares it. The offset counts from IPStart.
    frame->Function->Chunk.Failsafe = frame->IPStart + offset;
    return 0;
}

OPFUNC(OP_ERROR) {
    (void)thread;
    UNUSED_FRAME;
    return 0;
}

// ==== switches ====================================================================================

OPFUNC(OP_SWITCH_TABLE) {
    // The opcode byte has already been read, so the instruction starts at IP - 1. That address is
    // kept so the whole instruction can be skipped when nothing matches.
    uint8_t* start = frame->IP - 1;
    uint16_t count = ReadUInt16(frame);
    VMValue subject = thread->Pop();
    uint8_t* entries = frame->IP;
    // After the count come count entries of three bytes each (a constant index, then a 16-bit
    // offset), followed by three more bytes. Offsets count from the end of those bytes, so with
    // count 2 the base is entries + 9.
    uint8_t* base = entries + 3 * count + 3;
    int defaultOffset = -1;
    std::vector<VMValue>* constants = frame->Function->Chunk.Constants;
    for (int i = 0; i < count; i++) {
        uint8_t index = entries[3 * i];
        // The low byte comes first.
        uint16_t offset = (uint16_t)(entries[3 * i + 1] | (entries[3 * i + 2] << 8));
        // The default entry is remembered and used only after every case fails, wherever it sits
        // in the table.
        if (index == SWITCH_TABLE_DEFAULT) {
            defaultOffset = offset;
        }
        else if (ScriptManager::ValuesSortaEqual(subject, (*constants)[index])) {
            // The first equal case wins.
            JumpTo(frame, base + offset);
            return 0;
        }
    }
    // With no match and no default, execution moves to the instruction after the whole table.
    if (defaultOffset >= 0)
        JumpTo(frame, base + defaultOffset);
    else
        JumpTo(frame, start + GetInstructionSize(start));
    return 0;
}

namespace {

// Globals come before constants here, the reverse of OP_GET_GLOBAL, so a hash found in both tables
// is compared against the global.
VMValue SwitchGlobal(VMThread* thread, uint32_t hash) {
    ScriptLock lock;
    if (ScriptManager::Globals->Exists(hash))
        return ScriptManager::DelinkValue(ScriptManager::Globals->Get(hash));
    if (ScriptManager::Constants->Exists(hash))
        return ScriptManager::DelinkValue(ScriptManager::Constants->Get(hash));
    thread->ThrowRuntimeError(false, "Variable %s does not exist.", VMThread::GetVariableOrMethodName(hash));
    return NullVal();
}

}  // namespace

OPFUNC(OP_SWITCH) {
    uint8_t* start = frame->IP - 1;
    uint16_t tableSize = ReadUInt16(frame);
    uint16_t count = ReadUInt16(frame);
    VMValue subject = thread->Pop();
    // Case entries of varying size follow the two 16-bit counts. tableSize is their length in
    // bytes, and offsets count from one byte past them.
    uint8_t* base = frame->IP + tableSize + 1;
    int defaultOffset = -1;
    for (int i = 0; i < count; i++) {
        // Entries are read one after another through the Read helpers, which move IP; a jump on a
        // match resets it.
        uint8_t kind = ReadByte(frame);
        uint16_t offset = ReadUInt16(frame);
        VMValue candidate;
        switch (kind) {
        case SWITCH_CASE_CONSTANT:
            candidate = (*frame->Function->Chunk.Constants)[ReadByte(frame)];
            break;
        case SWITCH_CASE_LOCAL: {
            uint8_t slot = ReadByte(frame);
            // An out-of-range local slot compares as null after its error.
            candidate = LocalInRange(thread, frame, slot) ? frame->Slots[slot] : NullVal();
            break;
        }
        case SWITCH_CASE_GLOBAL:
            // Global candidates are looked up when reached, so their current values are the ones
            // compared.
            candidate = SwitchGlobal(thread, ReadUInt32(frame));
            break;
        case SWITCH_CASE_DEFAULT:
            // A default entry records only its offset and is skipped in the comparison.
            defaultOffset = offset;
            continue;
        default:
            continue;
        }
        if (ScriptManager::ValuesSortaEqual(subject, candidate)) {
            JumpTo(frame, base + offset);
            return 0;
        }
    }
    if (defaultOffset >= 0)
        JumpTo(frame, base + defaultOffset);
    else
        JumpTo(frame, start + GetInstructionSize(start));
    return 0;
}

// ==== with ==========================================================================================

namespace {

bool Usable(Entity* entity) {
    // Only entities that are both active and interactable receive a with block.
    return entity->Active && entity->Interactable;
}

VMValue InstanceOf(Entity* entity) {
    // Each entity reached here is taken to be a ScriptEntity. One without an instance gives a null
    // receiver.
    ObjInstance* instance = static_cast<ScriptEntity*>(entity)->Instance;
    return instance ? ObjectVal(instance) : NullVal();
}

Entity* NextUsable(Entity* entity) {
    // Walks forward from the given entity to the first usable one, or to null.
    while (entity && !Usable(entity))
        entity = entity->NextEntityInList;
    return entity;
}

// Saves the receiver slot and opens a record; false when the frame's with
// stacks are full.
bool BeginWith(VMThread* thread, CallFrame* frame, uint8_t slot, WithIterator record, VMValue receiver) {
    if (frame->WithIteratorStackTop >= frame->WithIteratorStack + WITH_STACK_MAX ||
        frame->WithReceiverStackTop >= frame->WithReceiverStack + WITH_STACK_MAX) {
        thread->ThrowRuntimeError(false, "Too many nested with blocks. (Count %d / %d)", WITH_STACK_MAX,
                                  WITH_STACK_MAX);
        return false;
    }
    *frame->WithReceiverStackTop++ = frame->Slots[slot];
    frame->Slots[slot] = receiver;
    *frame->WithIteratorStackTop++ = record;
    return true;
}

void WithStart(VMThread* thread, CallFrame* frame, uint8_t slot, uint8_t* skip) {
    VMValue subject = thread->Pop();
    if (!LocalInRange(thread, frame, slot)) {
        VMThread::JumpTo(frame, skip);
        return;
    }
    // An instance runs the block once, since its record has neither an entity nor a registry.
    if (IsInstance(subject)) {
        WithIterator record = {nullptr, nullptr, 0, nullptr, slot};
        if (!BeginWith(thread, frame, slot, record, subject))
            VMThread::JumpTo(frame, skip);
        return;
    }
    if (!IsString(subject)) {
        // Any other subject runs no block, like null.
        VMThread::JumpTo(frame, skip);
        return;
    }

    const char* name = AsCString(subject);
    // Registries are searched by name before object lists.
    if (Scene::ObjectRegistries && Scene::ObjectRegistries->Exists(name)) {
        ObjectRegistry* registry = Scene::ObjectRegistries->Get(name);
        // The block starts at the first usable entity, and its index goes into the record so
        // WithStep can continue from there.
        for (int i = 0; i < registry->Count(); i++) {
            Entity* entity = registry->GetNth(i);
            if (entity && Usable(entity)) {
                WithIterator record = {nullptr, nullptr, i, registry, slot};
                // A full with stack stops the search, and the block is skipped.
                if (!BeginWith(thread, frame, slot, record, InstanceOf(entity)))
                    break;
                return;
            }
        }
    }
    else if (Scene::ObjectLists && Scene::ObjectLists->Exists(name)) {
        ObjectList* list = Scene::ObjectLists->Get(name);
        // An empty list, or one with no usable entity, skips the block.
        Entity* entity = list->Count() > 0 ? NextUsable(list->EntityFirst) : nullptr;
        if (entity) {
            // The entity after the current one is stored in the record.
            WithIterator record = {entity, entity->NextEntityInList, 0, nullptr, slot};
            if (BeginWith(thread, frame, slot, record, InstanceOf(entity)))
                return;
        }
    }
    // Reached for an unknown name or when nothing usable was found.
    VMThread::JumpTo(frame, skip);
}

void WithStep(VMThread* thread, CallFrame* frame, uint8_t* loop) {
    // With no open record there is nothing to step.
    if (frame->WithIteratorStackTop == frame->WithIteratorStack)
        return;
    WithIterator* record = frame->WithIteratorStackTop - 1;
    // The saved value goes back into the slot first, so the slot is already restored whenever the
    // loop ends here.
    frame->Slots[record->ReceiverSlot] = frame->WithReceiverStackTop[-1];

    if (record->Entity) {
        // Lists continue from the stored next entity and skip unusable ones. On a hit the receiver
        // is replaced and control jumps back into the loop.
        Entity* next = NextUsable(record->NextEntity);
        if (next) {
            record->Entity = next;
            record->NextEntity = next->NextEntityInList;
            frame->Slots[record->ReceiverSlot] = InstanceOf(next);
            VMThread::JumpTo(frame, loop);
        }
        return;
    }
    if (record->Registry) {
        // Registries advance by index. Entries are not tested for usability here, and a null entry
        // gives a null receiver.
        if (record->Index + 1 < record->Registry->Count()) {
            record->Index++;
            Entity* entity = record->Registry->GetNth(record->Index);
            frame->Slots[record->ReceiverSlot] = entity ? InstanceOf(entity) : NullVal();
            VMThread::JumpTo(frame, loop);
        }
        return;
    }
    // The dump goes with a line the log writes, not with a counted one: a
    // with over one instance comes here every time it runs.
    if (Log::Print(LOG_ERROR, "hey you might need to handle the stack here (receiverStack: %d, iterator: %d)",
                   (int)(frame->WithReceiverStackTop - frame->WithReceiverStack),
                   (int)(frame->WithIteratorStackTop - frame->WithIteratorStack)))
        thread->PrintStack();
}

void WithEnd(CallFrame* frame) {
    // If either stack is empty there is nothing to close.
    if (frame->WithIteratorStackTop == frame->WithIteratorStack ||
        frame->WithReceiverStackTop == frame->WithReceiverStack)
        return;
    WithIterator* record = --frame->WithIteratorStackTop;
    // Pops both stacks together and puts the saved value back in the receiver slot.
    frame->Slots[record->ReceiverSlot] = *--frame->WithReceiverStackTop;
}

}  // namespace

OPFUNC(OP_WITH) {
    uint8_t mode = ReadByte(frame);
    // Only the START_SLOT mode carries a slot byte; plain START uses slot 0.
    uint8_t slot = mode == WITH_MODE_START_SLOT ? ReadByte(frame) : 0;
    // For the start modes the offset counts forward from IP to the end of the block. For the step
    // mode it counts back to the start of the loop.
    int16_t offset = ReadSInt16(frame);
    switch (mode) {
    case WITH_MODE_START:
    case WITH_MODE_START_SLOT:
        if (!thread->HasValues(1))
            return 0;
        // A null subject is popped and the block is skipped at once.
        if (IsNull(thread->Peek(0))) {
            thread->Pop();
            JumpTo(frame, frame->IP + offset);
            return 0;
        }
        WithStart(thread, frame, slot, frame->IP + offset);
        return 0;
    case WITH_MODE_STEP:
        WithStep(thread, frame, frame->IP - offset);
        return 0;
    case WITH_MODE_END:
        WithEnd(frame);
        return 0;
    default:
        // Unknown modes do nothing.
        return 0;
    }
}
