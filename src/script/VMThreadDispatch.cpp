// The dispatch loop of the interpreter.
//
// The instruction pointer, the stack top and the frame's slots live in
// locals. The common instructions run inline on their fast path: plain
// integers and decimals, locals, jumps, calls of script functions with
// exactly their parameters, instance fields and array elements, and only
// while one interpreter thread runs (so the global lock is free). Whenever a
// fast path's conditions do not hold, the instruction runs through its own
// handler instead, with the state written back first (Lua's "Protect"): the
// handlers stay the one definition of every instruction's full behaviour,
// errors included, and a fast path only ever does what its handler would.
#include "Prelude.h"

#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "script/DispatchKinds.h"
#include "script/GarbageCollector.h"
#include "script/LinkedFields.h"
#include "script/Operators.h"
#include "script/ScriptManager.h"
#include "script/VMThread.h"

// Merging the identical dispatch tails of the instructions back into one
// jump would undo the table dispatch.
#if QUERN_COMPUTED_GOTO && defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-crossjumping")
#endif

namespace {

inline uint16_t U16At(const uint8_t* at) {
    return (uint16_t)(at[0] | (at[1] << 8));
}

inline uint32_t U32At(const uint8_t* at) {
    uint32_t value;
    memcpy(&value, at, 4);
    return value;
}

inline float F32At(const uint8_t* at) {
    float value;
    memcpy(&value, at, 4);
    return value;
}

// The integer that INTEGER k, TRUE or FALSE at an address pushes (TRUE and
// FALSE are the compiler's 1 and 0), and the length of that instruction.
QUERN_ALWAYS_INLINE VMValue LiteralAt(const uint8_t* at, int* length) {
    if (*at == OP_INTEGER) {
        *length = 5;
        return IntegerVal((int32_t)U32At(at + 1));
    }
    *length = 1;
    return IntegerVal(*at == OP_TRUE ? 1 : 0);
}

// Copies a value as its two words. The loop writes a value's type and its
// payload with two stores; a copy that read them back as one 16-byte block
// could not take them from the store buffer and would wait for both to
// reach the cache, which a loop that reads back what it just wrote does all
// the time.
QUERN_ALWAYS_INLINE void CopyValue(VMValue* to, const VMValue* from) {
    uint32_t type = from->Type;
    Obj* payload = from->as.Object;
    to->Type = type;
    to->as.Object = payload;
}

// Steps a local as `s++;` and `s--;` do, its old value kept where
// SAVE_VALUE keeps it; false for a local that is no plain number.
QUERN_ALWAYS_INLINE bool StepLocal(VMValue* local, uint8_t op, VMValue* saved) {
    int step = op == OP_INCREMENT ? 1 : -1;
    if (local->Type == VAL_INTEGER) {
        CopyValue(saved, local);
        *local = IntegerVal((int32_t)((uint32_t)local->as.Integer + (uint32_t)step));
        return true;
    }
    if (local->Type == VAL_DECIMAL) {
        CopyValue(saved, local);
        *local = DecimalVal(local->as.Decimal + (float)step);
        return true;
    }
    return false;
}

// Plain integers or decimals, at least one decimal (no linked values).
inline bool DecimalOperands(const VMValue* top) {
    uint32_t a = top[-2].Type, b = top[-1].Type;
    return (a == VAL_DECIMAL || a == VAL_INTEGER) && (b == VAL_DECIMAL || b == VAL_INTEGER) &&
           (a == VAL_DECIMAL || b == VAL_DECIMAL);
}

inline float DecimalOf(VMValue value) {
    return value.Type == VAL_DECIMAL ? value.as.Decimal : (float)value.as.Integer;
}

// The stored value of a key, looked up first in the slot where this
// instruction found its key last time; a full lookup moves the cache to
// wherever it finds the key. Instances of a class get their fields in the
// same order, so one instruction finds a field in the same slot of each.
inline VMValue* FindValueCached(HashMap<VMValue>* table, uint32_t hash, uint8_t* cache) {
    uint32_t slot;
    memcpy(&slot, cache, 4);
    if (slot < (uint32_t)table->Capacity) {
        HashMapElement<VMValue>& element = table->Data[slot];
        if (element.Used && element.Key == hash)
            return &element.Data;
    }
    int found = table->FindSlot(hash);
    if (found < 0)
        return nullptr;
    slot = (uint32_t)found;
    memcpy(cache, &slot, 4);
    return &table->Data[found].Data;
}

// A cache that holds a linked member, not a slot of the instance's own
// table: the member's place in the entity, and whether it is a decimal. A
// linked name reaches the same member of every entity for the whole run.
const uint32_t LINKED_MEMBER = 0x80000000u;
const uint32_t LINKED_DECIMAL = 0x40000000u;
const uint32_t LINKED_OFFSET = 0x3FFFFFFFu;

QUERN_ALWAYS_INLINE char* LinkedMemberPlace(ScriptEntity* entity, uint32_t cached) {
    return (char*)entity + (cached & LINKED_OFFSET);
}

QUERN_ALWAYS_INLINE VMValue LinkedMemberValue(ScriptEntity* entity, uint32_t cached) {
    char* place = LinkedMemberPlace(entity, cached);
    return (cached & LINKED_DECIMAL) ? LinkedDecimalVal((float*)place) : LinkedIntegerVal((int32_t*)place);
}

// A field that its instruction's cache did not place: the full lookup of
// LinkedFields::FindField, which moves the cache to wherever it finds the
// name.
QUERN_NEVER_INLINE VMValue* FindFieldUncached(ObjInstance* instance, uint32_t hash, uint8_t* cache, VMValue* link) {
    // Code that sets an instance's entity by hand links no field.
    if (instance->LinkedEntity && LinkedFields::Table) {
        int linked = LinkedFields::Table->FindSlot(hash);
        if (linked >= 0) {
            const LinkedMember& member = LinkedFields::Table->Data[linked].Data;
            QUERN_ASSERT(member.Offset <= LINKED_OFFSET);
            uint32_t cached =
                LINKED_MEMBER | (member.Type == VAL_LINKED_DECIMAL ? LINKED_DECIMAL : 0) | member.Offset;
            memcpy(cache, &cached, 4);
            *link = LinkedMemberValue(instance->LinkedEntity, cached);
            return link;
        }
    }
    int found = instance->Fields->FindSlot(hash);
    if (found < 0)
        return nullptr;
    memcpy(cache, &found, 4);
    return &instance->Fields->Data[found].Data;
}

// The field of an instance that an instruction reads or writes, as
// LinkedFields::FindField finds it: an entity's member is made into *link.
// The cache holds where the instruction found the name last time: a slot
// of the instance's own table, or a linked member (LINKED_MEMBER). An own
// slot that holds the name settles it: the own table of an instance with an
// entity never holds a linked name.
QUERN_ALWAYS_INLINE VMValue* FindFieldCached(ObjInstance* instance, uint32_t hash, uint8_t* cache, VMValue* link) {
    HashMap<VMValue>* fields = instance->Fields;
    uint32_t slot;
    memcpy(&slot, cache, 4);
    if (slot < (uint32_t)fields->Capacity) {
        HashMapElement<VMValue>& element = fields->Data[slot];
        if (element.Used && element.Key == hash)
            return &element.Data;
    }
    else if ((slot & LINKED_MEMBER) && instance->LinkedEntity) {
        // Only this instruction's name was found there, and any instance
        // with an entity has that member.
        *link = LinkedMemberValue(instance->LinkedEntity, slot);
        return link;
    }
    return FindFieldUncached(instance, hash, cache, link);
}

// The value that GET_GLOBAL reads under a name: a constant's before a
// global's; null when neither table holds the name.
QUERN_ALWAYS_INLINE VMValue* FindGlobalCached(uint32_t hash, GlobalCache* cache) {
    HashMap<VMValue>* constants = ScriptManager::Constants;
    HashMap<VMValue>* globals = ScriptManager::Globals;
    if (cache->ConstantsGeneration == constants->Generation && cache->GlobalsGeneration == globals->Generation)
        return cache->Value;
    VMValue* value = constants->Find(hash);
    if (!value)
        value = globals->Find(hash);
    if (value)
        *cache = {constants->Generation, globals->Generation, value};
    return value;
}

// The global that SET_GLOBAL writes; null when there is none.
QUERN_ALWAYS_INLINE VMValue* FindGlobalToSet(uint32_t hash, GlobalCache* cache) {
    HashMap<VMValue>* globals = ScriptManager::Globals;
    if (cache->GlobalsGeneration == globals->Generation)
        return cache->Value;
    VMValue* value = globals->Find(hash);
    if (value)
        *cache = {0, globals->Generation, value};
    return value;
}

// A method found from a class up: in the class or else the nearest
// superclass that has it. Null when the call takes the handler: no class,
// a superclass not yet resolved, or no such method.
QUERN_ALWAYS_INLINE VMValue* FindInClasses(ObjClass* klass, uint32_t hash, uint8_t* cache) {
    if (!klass)
        return nullptr;
    VMValue* method = FindValueCached(klass->Methods, hash, cache);
    // A bounded walk: a chain of classes that loops ends in the handler.
    for (int depth = 0; !method && depth < 16; depth++) {
        klass = klass->Parent;
        if (!klass)
            return nullptr;
        method = klass->Methods->Find(hash);
    }
    return method;
}

// The method that a call of a name on an instance runs, found as
// InvokeForInstance finds it; null also for a field of that name (a
// callable field), which the handler calls.
QUERN_ALWAYS_INLINE VMValue* FindMethod(ObjInstance* instance, uint32_t hash, uint8_t* cache) {
    if (instance->Fields->FindSlot(hash) >= 0)
        return nullptr;
    if (QUERN_UNLIKELY(instance->LinkedEntity != nullptr) && LinkedFields::Has(hash))
        return nullptr;
    return FindInClasses(instance->Class, hash, cache);
}

inline bool IsLinked(VMValue value) {
    return value.Type == VAL_LINKED_INTEGER || value.Type == VAL_LINKED_DECIMAL;
}

// Stores a value in the field of an instance that a field write replaces,
// when one interpreter thread runs: a plain field in place, a linked field
// through its link when the value needs no conversion that could fail (an
// integer or decimal into a linked decimal, an integer into a linked
// integer). False when the write takes its handler (no instance, a new
// field, any other value for a linked field), with nothing stored.
QUERN_ALWAYS_INLINE bool StoreField(VMValue object, uint32_t hash, uint8_t* cache, const VMValue* value) {
    if (ScriptManager::ThreadCount != 1 || !IsInstance(object))
        return false;
    ObjInstance* instance = AsInstance(object);
    uint32_t cached;
    memcpy(&cached, cache, 4);
    VMValue link;
    // A linked member that the cache holds, the common write of an entity's
    // script, is reached without the own table's slot test.
    if ((cached & LINKED_MEMBER) && instance->LinkedEntity)
        link = LinkedMemberValue(instance->LinkedEntity, cached);
    else {
        VMValue* field = FindFieldCached(instance, hash, cache, &link);
        if (!field)
            return false;
        if (!IsLinked(*field)) {
            CopyValue(field, value);
            return true;
        }
        link = *field;
    }
    if (link.Type == VAL_LINKED_DECIMAL) {
        if (value->Type == VAL_DECIMAL)
            *link.as.LinkedDecimal = value->as.Decimal;
        else if (value->Type == VAL_INTEGER)
            *link.as.LinkedDecimal = (float)value->as.Integer;
        else
            return false;
        return true;
    }
    if (value->Type != VAL_INTEGER)
        return false;
    *link.as.LinkedInteger = value->as.Integer;
    return true;
}

// A plain copy of a value read from a table: linked values read through,
// as ScriptManager::DelinkValue reads them. Every engine field an entity's
// script reads is linked.
QUERN_ALWAYS_INLINE void CopyDelinked(VMValue* to, const VMValue* from) {
    if (QUERN_UNLIKELY(IsLinked(*from)))
        *to = from->Type == VAL_LINKED_DECIMAL ? DecimalVal(*from->as.LinkedDecimal)
                                               : IntegerVal(*from->as.LinkedInteger);
    else
        CopyValue(to, from);
}

// Reads a field as FindFieldCached finds it into *to, read through when
// linked; false when the instance has no field of the name. A member that
// the cache holds is read straight into *to.
QUERN_ALWAYS_INLINE bool ReadFieldCached(ObjInstance* instance, uint32_t hash, uint8_t* cache, VMValue* to) {
    uint32_t cached;
    memcpy(&cached, cache, 4);
    if ((cached & LINKED_MEMBER) && instance->LinkedEntity) {
        char* place = LinkedMemberPlace(instance->LinkedEntity, cached);
        *to = (cached & LINKED_DECIMAL) ? DecimalVal(*(float*)place) : IntegerVal(*(int32_t*)place);
        return true;
    }
    VMValue link;
    VMValue* field = FindFieldCached(instance, hash, cache, &link);
    if (!field)
        return false;
    CopyDelinked(to, field);
    return true;
}

// A comparison of two plain numbers as the interpreter's operators make
// it; false when either is no plain number.
QUERN_ALWAYS_INLINE bool CompareDecimals(uint8_t op, float x, float y) {
    // Loose equality: neither less nor greater.
    if (op == OP_EQUAL || op == OP_EQUAL_NOT)
        return (!(x < y) && !(x > y)) == (op == OP_EQUAL);
    return CompareWith(op, x, y);
}

QUERN_ALWAYS_INLINE bool CompareNumbers(uint8_t op, VMValue a, VMValue b, bool* holds) {
    if (a.Type == VAL_INTEGER && b.Type == VAL_INTEGER) {
        *holds = CompareWith(op, a.as.Integer, b.as.Integer);
        return true;
    }
    if (a.Type == VAL_DECIMAL && b.Type == VAL_DECIMAL) {
        *holds = CompareDecimals(op, a.as.Decimal, b.as.Decimal);
        return true;
    }
    if ((a.Type != VAL_INTEGER && a.Type != VAL_DECIMAL) || (b.Type != VAL_INTEGER && b.Type != VAL_DECIMAL))
        return false;
    *holds = CompareDecimals(op, DecimalOf(a), DecimalOf(b));
    return true;
}

// The element at an index of an array; null outside it (negative indices
// included).
QUERN_ALWAYS_INLINE VMValue* ArrayElement(ObjArray* array, int32_t index) {
    ArrayValues* values = array->Values;
    return (uint32_t)index < values->size() ? values->data() + (uint32_t)index : nullptr;
}

// An element read as the handler makes it for an array and an integer
// index in range, or a map and a non-empty string key; false for anything
// else.
QUERN_ALWAYS_INLINE bool ReadElement(VMValue container, VMValue index, VMValue* result) {
    if (container.Type != VAL_OBJECT)
        return false;
    Obj* object = container.as.Object;
    if (object->Type == OBJ_ARRAY && index.Type == VAL_INTEGER) {
        VMValue* element = ArrayElement((ObjArray*)object, index.as.Integer);
        if (element)
            CopyValue(result, element);
        return element != nullptr;
    }
    if (object->Type == OBJ_MAP && IsString(index) && AsCString(index)[0]) {
        *result = ((ObjMap*)object)->Values->Get(GetMapKeyHash(AsString(index)));
        return true;
    }
    return false;
}

// An element write as the handler makes it for an array and an integer
// index in range, or a map and a key already held with its text and a
// value (only the value changes); false for anything else.
QUERN_ALWAYS_INLINE bool WriteElement(VMValue container, VMValue index, const VMValue* value) {
    if (container.Type != VAL_OBJECT)
        return false;
    Obj* object = container.as.Object;
    if (object->Type == OBJ_ARRAY && index.Type == VAL_INTEGER) {
        VMValue* element = ArrayElement((ObjArray*)object, index.as.Integer);
        if (element)
            CopyValue(element, value);
        return element != nullptr;
    }
    if (object->Type != OBJ_MAP || !IsString(index) || !AsCString(index)[0])
        return false;
    ObjMap* map = (ObjMap*)object;
    uint32_t hash = GetMapKeyHash(AsString(index));
    int slot = map->Values->FindSlot(hash);
    if (slot < 0)
        return false;
    // The two tables take their keys together, so the key text is usually
    // in the same slot as the value.
    HashMap<char*>* keys = map->Keys;
    int keySlot = slot < keys->Capacity && keys->Data[slot].Used && keys->Data[slot].Key == hash
                      ? slot
                      : keys->FindSlot(hash);
    if (keySlot < 0 || strcmp(keys->Data[keySlot].Data, AsCString(index)) != 0)
        return false;
    CopyValue(&map->Values->Data[slot].Data, value);
    return true;
}

// The script's `==` of two values as ScriptManager::ValuesSortaEqual makes
// it, for nulls, plain numbers, strings and objects compared by identity;
// false when the values need the general comparison (linked values, bound
// methods).
QUERN_ALWAYS_INLINE bool LooselyEqual(VMValue a, VMValue b, bool* equal) {
    if (a.Type == VAL_INTEGER && b.Type == VAL_INTEGER) {
        *equal = a.as.Integer == b.as.Integer;
        return true;
    }
    if (a.Type == VAL_NULL || b.Type == VAL_NULL) {
        if (IsLinked(a) || IsLinked(b))
            return false;
        *equal = a.Type == b.Type;
        return true;
    }
    if (a.Type == VAL_OBJECT && b.Type == VAL_OBJECT) {
        Obj* x = a.as.Object;
        Obj* y = b.as.Object;
        if (x->Type == OBJ_STRING && y->Type == OBJ_STRING) {
            ObjString* left = (ObjString*)x;
            ObjString* right = (ObjString*)y;
            *equal = left->Length == right->Length && memcmp(left->Chars, right->Chars, left->Length) == 0;
            return true;
        }
        if (x->Type == OBJ_BOUND_METHOD && y->Type == OBJ_BOUND_METHOD)
            return false;
        *equal = x == y;
        return true;
    }
    return CompareNumbers(OP_EQUAL, a, b, equal);
}

// A comparison as its instruction makes it: the loose equality for `==`
// and `!=`, an ordering of two plain numbers otherwise; false when the
// values need the instruction's handler.
QUERN_ALWAYS_INLINE bool Compare(uint8_t op, VMValue a, VMValue b, bool* holds) {
    if (op != OP_EQUAL && op != OP_EQUAL_NOT)
        return CompareNumbers(op, a, b, holds);
    bool equal;
    if (!LooselyEqual(a, b, &equal))
        return false;
    *holds = equal == (op == OP_EQUAL);
    return true;
}

// Whether a condition is false as ScriptManager::ValueFalsey makes it;
// false for linked values, which the jump's handler reads through.
QUERN_ALWAYS_INLINE bool Falsey(VMValue condition, bool* falsey) {
    switch (condition.Type) {
    case VAL_INTEGER: *falsey = condition.as.Integer == 0; return true;
    case VAL_NULL: *falsey = true; return true;
    case VAL_OBJECT: *falsey = false; return true;
    case VAL_DECIMAL: *falsey = condition.as.Decimal == 0.0f || std::isnan(condition.as.Decimal); return true;
    default: return false;
    }
}

// An integer operator on two plain numbers as the interpreter's operators
// make it: any of them on integers, and the arithmetic ones on decimals
// too; false for other operands and for the results the handler makes.
QUERN_ALWAYS_INLINE bool OperateOn(uint8_t op, VMValue a, VMValue b, VMValue* result) {
    if (a.Type == VAL_INTEGER && b.Type == VAL_INTEGER) {
        int32_t integer;
        if (!IntegerOperation(op, (uint32_t)a.as.Integer, (uint32_t)b.as.Integer, &integer))
            return false;
        *result = IntegerVal(integer);
        return true;
    }
    if (!IsArithmetic(op))
        return false;
    float x, y;
    if (a.Type == VAL_DECIMAL && b.Type == VAL_DECIMAL) {
        x = a.as.Decimal;
        y = b.as.Decimal;
    }
    else if ((a.Type == VAL_INTEGER || a.Type == VAL_DECIMAL) && (b.Type == VAL_INTEGER || b.Type == VAL_DECIMAL)) {
        x = DecimalOf(a);
        y = DecimalOf(b);
    }
    else {
        return false;
    }
    float decimal;
    if (!DecimalOperation(op, x, y, &decimal))
        return false;
    *result = DecimalVal(decimal);
    return true;
}

// Where an instruction of the engine's run begins, for a collection for
// memory in its midst (VMThread::InstructionObject). While other threads
// run, the object list is theirs to change too, and no such collection
// runs: every object then counts as the instruction's. An instruction of a
// run that a native started belongs to the native's instruction, which
// goes on: it only raises InstructionTop.
QUERN_ALWAYS_INLINE void NoteInstruction(VMThread* thread, VMValue* top) {
    if (thread->ReturnFrame == 0) {
        thread->InstructionObject = ScriptManager::ThreadCount == 1 ? GarbageCollector::RootObject : nullptr;
        thread->InstructionTop = top;
    }
    else if (top > thread->InstructionTop) {
        thread->InstructionTop = top;
    }
}

}  // namespace

// The opcodes with a case of their own in the loop below; the others run
// through their handlers alone.
#define INLINE_OPCODES(X)                                                                        \
    X(NULL) X(TRUE) X(FALSE) X(INTEGER) X(DECIMAL) X(CONSTANT)                                   \
    X(POP) X(POPN) X(COPY) X(GET_LOCAL) X(SET_LOCAL) X(SAVE_VALUE) X(LOAD_VALUE)                 \
    X(ADD) X(SUBTRACT) X(MULTIPLY) X(DIVIDE) X(MODULO)                                           \
    X(BITSHIFT_LEFT) X(BITSHIFT_RIGHT) X(BW_AND) X(BW_OR) X(BW_XOR)                              \
    X(LESS) X(LESS_EQUAL) X(GREATER) X(GREATER_EQUAL) X(EQUAL) X(EQUAL_NOT)                      \
    X(INCREMENT) X(DECREMENT) X(NEGATE) X(JUMP) X(JUMP_BACK) X(JUMP_IF_FALSE)                    \
    X(CALL) X(INVOKE) X(RETURN)                                                                  \
    X(GET_GLOBAL) X(SET_GLOBAL) X(GET_PROPERTY) X(SET_PROPERTY) X(GET_ELEMENT) X(SET_ELEMENT)

// The label addresses kept between runs are only this function's own while
// it is neither inlined nor cloned.
#if QUERN_COMPUTED_GOTO && defined(__GNUC__) && !defined(__clang__)
__attribute__((noinline, noclone))
#endif
void VMThread::RunDispatchLoop() {
    // Runs start with a frame entered above the one the run returns to.
    QUERN_ASSERT(FrameCount > ReturnFrame && ReturnFrame >= 0 && FrameCount <= FRAMES_MAX);
    VMValue* const stackEnd = Stack + STACK_SIZE_MAX;
    CallFrame* frame;
    uint8_t* ip;
    uint8_t* code;
    uint8_t* kinds;
    VMValue* sp;
    VMValue* slots;

#define LOAD_FRAME()                          \
    do {                                      \
        frame = &Frames[FrameCount - 1];      \
        ip = frame->IP;                       \
        code = frame->IPStart;                \
        kinds = frame->Function->Chunk.Kinds; \
        slots = frame->Slots;                 \
        sp = StackTop;                        \
    } while (0)

// The cache of the field instruction at an address: the kind bytes under
// its hash operand, which no dispatch reads.
#define FIELD_CACHE(at) (kinds + ((at) - code) + 1)
// A statement that ends a loop body is followed by the jump back to the
// loop's condition or increment: taken at once, it needs no dispatch.
// Backward jumps are where a loop of any kind passes (the loader lets no
// other jump go backward): an interrupt sends the jump through the slow
// path, which handles it.
#define INTERRUPTED() QUERN_UNLIKELY(Interrupt.load(std::memory_order_relaxed) != 0)
#define FOLLOW_JUMP_BACK()                          \
    do {                                            \
        if (*ip == OP_JUMP_BACK && !INTERRUPTED())  \
            ip += 3 - (int16_t)U16At(ip + 1);       \
    } while (0)
// The cache of the global instruction at an address: its index is in the
// kind bytes under its hash operand.
#define GLOBAL_CACHE(at) (frame->Function->Chunk.GlobalCaches + U32At(kinds + ((at) - code) + 1))
// Two operands of a binary operator are on the stack.
#define HAS_TWO() (sp >= Stack + 2)
// An operator on two plain numbers: integers, or for the arithmetic
// operators integers and decimals with at least one decimal.
#define BINARY_OPERATOR(op)                                                                           \
    if (HAS_TWO() && sp[-2].Type == VAL_INTEGER && sp[-1].Type == VAL_INTEGER) {                      \
        int32_t result;                                                                               \
        if (!IntegerOperation(op, (uint32_t)sp[-2].as.Integer, (uint32_t)sp[-1].as.Integer, &result)) \
            goto slow;                                                                                \
        sp[-2] = IntegerVal(result);                                                                  \
        sp--;                                                                                         \
        ip++;                                                                                         \
        NEXT();                                                                                       \
    }                                                                                                 \
    if (IsArithmetic(op) && HAS_TWO() && DecimalOperands(sp)) {                                       \
        float result;                                                                                 \
        bool both = sp[-2].Type == sp[-1].Type;                                                       \
        float a = both ? sp[-2].as.Decimal : DecimalOf(sp[-2]);                                       \
        float b = both ? sp[-1].as.Decimal : DecimalOf(sp[-1]);                                       \
        if (!DecimalOperation(op, a, b, &result))                                                     \
            goto slow;                                                                                \
        sp[-2] = DecimalVal(result);                                                                  \
        sp--;                                                                                         \
        ip++;                                                                                         \
        NEXT();                                                                                       \
    }
#define ORDERING(op)                                                                        \
    if (HAS_TWO() && sp[-2].Type == VAL_INTEGER && sp[-1].Type == VAL_INTEGER) {            \
        sp[-2] = IntegerVal(CompareWith(op, sp[-2].as.Integer, sp[-1].as.Integer) ? 1 : 0); \
        sp--;                                                                               \
        ip++;                                                                               \
        NEXT();                                                                             \
    }                                                                                       \
    if (HAS_TWO() && DecimalOperands(sp)) {                                                 \
        bool both = sp[-2].Type == sp[-1].Type;                                             \
        float a = both ? sp[-2].as.Decimal : DecimalOf(sp[-2]);                             \
        float b = both ? sp[-1].as.Decimal : DecimalOf(sp[-1]);                             \
        sp[-2] = IntegerVal(CompareWith(op, a, b) ? 1 : 0);                                 \
        sp--;                                                                               \
        ip++;                                                                               \
        NEXT();                                                                             \
    }

#if QUERN_COMPUTED_GOTO
    // One indirect jump per instruction, at the end of each: the branch
    // predictor then learns which instruction follows which. The table of
    // label addresses is the record's own, filled on its first run: filling
    // it on every entry would cost an engine-started call (an entity event)
    // more than a short method's instructions. It is reached from `this`,
    // which holds no register of its own.
    if (QUERN_UNLIKELY(!DispatchLabelsFilled)) {
        for (int i = 0; i < 256; i++)
            DispatchLabels[i] = &&slow;
#define OPCODE_LABEL(op) DispatchLabels[OP_##op] = &&L_OP_##op;
#define SINGLE_LABEL(family, unused, pattern) DispatchLabels[KIND_##family] = &&L_KIND_##family;
#define FUSED_LABEL(family, op, pattern) DispatchLabels[KIND_##family + FUSED_##op] = &&L_##family##_##op;
#define COMPARISON_LABELS(op) QUERN_COMPARISON_FUSIONS(FUSED_LABEL, op)
#define OPERATOR_LABELS(op) QUERN_OPERATOR_FUSIONS(FUSED_LABEL, op)
#define ARITHMETIC_LABELS(op) QUERN_ARITHMETIC_FUSIONS(FUSED_LABEL, op)
        INLINE_OPCODES(OPCODE_LABEL)
        QUERN_SINGLE_FUSIONS(SINGLE_LABEL, )
        QUERN_FUSED_COMPARISONS(COMPARISON_LABELS)
        QUERN_FUSED_OPERATORS(OPERATOR_LABELS)
        QUERN_ARITHMETIC_OPERATORS(ARITHMETIC_LABELS)
#undef OPCODE_LABEL
#undef SINGLE_LABEL
#undef FUSED_LABEL
#undef COMPARISON_LABELS
#undef OPERATOR_LABELS
#undef ARITHMETIC_LABELS
        DispatchLabelsFilled = true;
    }
#define DISPATCH_SWITCH goto* DispatchLabels[kind];
#define CASE(kind) L_##kind
#define FUSED_CASE(family, op) L_##family##_##op
#define NEXT()                      \
    do {                            \
        kind = kinds[ip - code];    \
        goto* DispatchLabels[kind]; \
    } while (0)
#else
#define DISPATCH_SWITCH switch (kind)
#define CASE(kind) case kind
#define FUSED_CASE(family, op) case KIND_##family + FUSED_##op
#define NEXT() continue
#endif

    uint8_t kind;
    LOAD_FRAME();
    for (;;) {
        kind = kinds[ip - code];
    dispatch:
        DISPATCH_SWITCH {
        // ---- constants --------------------------------------------------------------
        CASE(OP_NULL):
            if (sp >= stackEnd)
                goto slow;
            *sp++ = NullVal();
            ip++;
            NEXT();
        CASE(OP_TRUE):
        CASE(OP_FALSE):
            if (sp >= stackEnd)
                goto slow;
            *sp++ = IntegerVal(*ip == OP_TRUE ? 1 : 0);
            ip++;
            NEXT();
        CASE(OP_INTEGER):
            if (sp >= stackEnd)
                goto slow;
            *sp++ = IntegerVal((int32_t)U32At(ip + 1));
            ip += 5;
            NEXT();
        CASE(OP_DECIMAL): {
            if (sp >= stackEnd)
                goto slow;
            float decimal;
            memcpy(&decimal, ip + 1, 4);
            *sp++ = DecimalVal(decimal);
            ip += 5;
            NEXT();
        }
        CASE(OP_CONSTANT):
            if (sp >= stackEnd)
                goto slow;
            CopyValue(sp++, frame->Function->Chunk.Constants->data() + U32At(ip + 1));
            ip += 5;
            NEXT();

        // ---- stack and locals -------------------------------------------------------
        CASE(OP_POP):
            if (sp <= Stack)
                goto slow;
            sp--;
            ip++;
            NEXT();
        CASE(OP_POPN):
            if (sp - Stack < ip[1])
                goto slow;
            sp -= ip[1];
            ip += 2;
            NEXT();
        CASE(OP_COPY): {
            int count = ip[1];
            if (sp - Stack < count || stackEnd - sp < count)
                goto slow;
            for (int i = 0; i < count; i++)
                CopyValue(sp + i, sp + i - count);
            sp += count;
            ip += 2;
            NEXT();
        }
        CASE(OP_GET_LOCAL): {
            VMValue* local = slots + ip[1];
            if (local >= sp || sp >= stackEnd)
                goto slow;
            CopyValue(sp++, local);
            ip += 2;
            NEXT();
        }
        CASE(OP_SET_LOCAL): {
            VMValue* local = slots + ip[1];
            if (sp <= Stack || local >= sp)
                goto slow;
            CopyValue(local, sp - 1);
            ip += 2;
            NEXT();
        }
        CASE(OP_SAVE_VALUE):
            if (sp <= Stack)
                goto slow;
            CopyValue(&RegisterValue, --sp);
            ip++;
            NEXT();
        CASE(OP_LOAD_VALUE):
            if (sp >= stackEnd)
                goto slow;
            CopyValue(sp++, &RegisterValue);
            ip++;
            NEXT();

        // ---- arithmetic -------------------------------------------------------------
        CASE(OP_ADD):
            BINARY_OPERATOR(OP_ADD)
            if (HAS_TWO() && ScriptManager::ThreadCount == 1 && (IsString(sp[-2]) || IsString(sp[-1]))) {
                // The join allocates: a failure is reported here, and a
                // collection for it sees the operands on the stack.
                frame->IPLast = ip;
                frame->IP = ip + 1;
                StackTop = sp;
                NoteInstruction(this, sp);
                VMValue joined;
                if (JoinPlainValues(sp[-2], sp[-1], &joined)) {
                    sp[-2] = joined;
                    sp--;
                    ip++;
                    NEXT();
                }
            }
            goto slow;
#define OPERATOR_CASE(op)        \
    CASE(OP_##op):               \
        BINARY_OPERATOR(OP_##op) \
        goto slow;
        OPERATOR_CASE(SUBTRACT)
        OPERATOR_CASE(MULTIPLY)
        OPERATOR_CASE(DIVIDE)
        OPERATOR_CASE(MODULO)
        OPERATOR_CASE(BITSHIFT_LEFT)
        OPERATOR_CASE(BITSHIFT_RIGHT)
        OPERATOR_CASE(BW_AND)
        OPERATOR_CASE(BW_OR)
        OPERATOR_CASE(BW_XOR)
#undef OPERATOR_CASE
#define ORDERING_CASE(op)      \
    CASE(OP_##op):             \
        ORDERING(OP_##op)      \
        goto slow;
        ORDERING_CASE(LESS)
        ORDERING_CASE(LESS_EQUAL)
        ORDERING_CASE(GREATER)
        ORDERING_CASE(GREATER_EQUAL)
#undef ORDERING_CASE
        CASE(OP_EQUAL):
        CASE(OP_EQUAL_NOT): {
            bool equal;
            if (!HAS_TWO() || !LooselyEqual(sp[-2], sp[-1], &equal))
                goto slow;
            sp[-2] = IntegerVal(equal == (*ip == OP_EQUAL) ? 1 : 0);
            sp--;
            ip++;
            NEXT();
        }
        CASE(OP_INCREMENT):
        CASE(OP_DECREMENT): {
            if (sp <= Stack)
                goto slow;
            int step = *ip == OP_INCREMENT ? 1 : -1;
            if (sp[-1].Type == VAL_INTEGER)
                sp[-1] = IntegerVal((int32_t)((uint32_t)sp[-1].as.Integer + (uint32_t)step));
            else if (sp[-1].Type == VAL_DECIMAL)
                sp[-1] = DecimalVal(sp[-1].as.Decimal + (float)step);
            else
                goto slow;
            ip++;
            NEXT();
        }
        CASE(OP_NEGATE):
            if (sp <= Stack)
                goto slow;
            if (sp[-1].Type == VAL_INTEGER)
                sp[-1] = IntegerVal((int32_t)(0u - (uint32_t)sp[-1].as.Integer));
            else if (sp[-1].Type == VAL_DECIMAL)
                sp[-1] = DecimalVal(-sp[-1].as.Decimal);
            else
                goto slow;
            ip++;
            NEXT();

        // ---- jumps ------------------------------------------------------------------
        CASE(OP_JUMP):
            ip += 3 + (int16_t)U16At(ip + 1);
            NEXT();
        CASE(OP_JUMP_BACK):
            if (INTERRUPTED())
                goto slow;
            ip += 3 - (int16_t)U16At(ip + 1);
            NEXT();
        CASE(OP_JUMP_IF_FALSE): {
            if (sp <= Stack)
                goto slow;
            bool falsey;
            if (!Falsey(sp[-1], &falsey))
                goto slow;
            ip += 3 + (falsey ? (int16_t)U16At(ip + 1) : 0);
            NEXT();
        }

        // ---- calls ------------------------------------------------------------------
        CASE(OP_CALL): {
            int argCount = ip[1];
            if (ScriptManager::ThreadCount != 1 || sp - Stack < argCount + 1 || FrameCount == FRAMES_MAX)
                goto slow;
            VMValue callee = sp[-argCount - 1];
            if (!IsFunction(callee))
                goto slow;
            ObjFunction* function = AsFunction(callee);
            if (function->Arity != argCount || function->MinArity != argCount)
                goto slow;
            frame->IPLast = ip;
            frame->IP = ip + 2;
            StackTop = sp;
            EnterFrame(function);
            LOAD_FRAME();
            NEXT();
        }
        CASE(OP_INVOKE): {
            int argCount = ip[1];
            if (ScriptManager::ThreadCount != 1 || sp - Stack < argCount + 1 || FrameCount == FRAMES_MAX)
                goto slow;
            VMValue receiver = sp[-argCount - 1];
            if (!IsInstance(receiver) || !AsInstance(receiver)->Class)
                goto slow;
            ObjInstance* instance = AsInstance(receiver);
            uint32_t hash = U32At(ip + 2);
            VMValue* method;
            if (ip[6] == 0) {
                method = FindMethod(instance, hash, FIELD_CACHE(ip + 1));
            }
            else {
                // A super call starts above the class of the running method.
                method = FindInClasses(GetSuperCallClass(instance->Class)->Parent, hash, FIELD_CACHE(ip + 1));
            }
            if (!method || !IsFunction(*method))
                goto slow;
            ObjFunction* function = AsFunction(*method);
            if (function->Arity != argCount || function->MinArity != argCount)
                goto slow;
            frame->IPLast = ip;
            frame->IP = ip + 7;
            StackTop = sp;
            EnterFrame(function);
            LOAD_FRAME();
            NEXT();
        }
        // A return leaves its value in place of the callee and its slots.
        // The value is moved as its two words (see CopyValue): it was
        // usually written just before.
#define RETURN_VALUE(from, returnAt)                       \
    {                                                      \
        uint32_t type = (from)->Type;                      \
        Obj* payload = (from)->as.Object;                  \
        ReturnValue.Type = type;                           \
        ReturnValue.as.Object = payload;                   \
        FrameCount--;                                      \
        if (FrameCount == ReturnFrame) {                   \
            StackTop = sp;                                 \
            frame->IPLast = (returnAt);                    \
            frame->IP = (returnAt) + 1;                    \
            return;                                        \
        }                                                  \
        StackTop = frame->Slots;                           \
        LOAD_FRAME();                                      \
        sp->Type = type;                                   \
        sp->as.Object = payload;                           \
        sp++;                                              \
        NEXT();                                            \
    }
        CASE(OP_RETURN):
            if (sp <= Stack)
                goto slow;
            sp--;
            RETURN_VALUE(sp, ip)
        CASE(KIND_RETURN_LOCAL): {
            VMValue* local = slots + ip[1];
            if (local >= sp || sp >= stackEnd)
                goto plain;
            RETURN_VALUE(local, ip + 2)
        }
        CASE(KIND_RETURN_NULL): {
            if (sp >= stackEnd)
                goto plain;
            const VMValue null = NullVal();
            RETURN_VALUE(&null, ip + 1)
        }
#define OPERATE_RETURN_CASES(op)                                                           \
    FUSED_CASE(OPERATE_RETURN, op): {                                                      \
        VMValue result;                                                                    \
        if (!HAS_TWO() || !OperateOn(OP_##op, sp[-2], sp[-1], &result))                    \
            goto plain;                                                                    \
        sp -= 2;                                                                           \
        RETURN_VALUE(&result, ip + 1)                                                      \
    }
        QUERN_ARITHMETIC_OPERATORS(OPERATE_RETURN_CASES)
#undef OPERATE_RETURN_CASES
#undef RETURN_VALUE

        // ---- globals, fields and elements ---------------------------------------------
        CASE(OP_GET_GLOBAL): {
            if (ScriptManager::ThreadCount != 1 || sp >= stackEnd)
                goto slow;
            VMValue* value = FindGlobalCached(U32At(ip + 1), GLOBAL_CACHE(ip));
            if (!value)
                goto slow;
            CopyDelinked(sp++, value);
            ip += 5;
            NEXT();
        }
        CASE(OP_SET_GLOBAL): {
            if (ScriptManager::ThreadCount != 1 || sp <= Stack)
                goto slow;
            VMValue* global = FindGlobalToSet(U32At(ip + 1), GLOBAL_CACHE(ip));
            if (!global || IsLinked(*global))
                goto slow;
            CopyValue(global, sp - 1);
            ip += 5;
            NEXT();
        }
        CASE(OP_GET_PROPERTY): {
            if (ScriptManager::ThreadCount != 1 || sp <= Stack || !IsInstance(sp[-1]))
                goto slow;
            if (!ReadFieldCached(AsInstance(sp[-1]), U32At(ip + 1), FIELD_CACHE(ip), sp - 1))
                goto slow;
            ip += 5;
            NEXT();
        }
        CASE(OP_SET_PROPERTY): {
            if (!HAS_TWO() || !StoreField(sp[-2], U32At(ip + 1), FIELD_CACHE(ip), sp - 1))
                goto slow;
            CopyValue(sp - 2, sp - 1);
            sp--;
            ip += 5;
            NEXT();
        }
        CASE(OP_GET_ELEMENT):
            if (ScriptManager::ThreadCount != 1 || !HAS_TWO() || !ReadElement(sp[-2], sp[-1], sp - 2))
                goto slow;
            sp--;
            ip++;
            NEXT();
        CASE(OP_SET_ELEMENT):
            if (ScriptManager::ThreadCount != 1 || sp - Stack < 3 || !WriteElement(sp[-3], sp[-2], sp - 1))
                goto slow;
            CopyValue(sp - 3, sp - 1);
            sp -= 2;
            ip++;
            NEXT();
        // ---- fused sequences -----------------------------------------------------------
        CASE(KIND_STEP_LOCAL): {
            VMValue* local = slots + ip[1];
            if (local >= sp || stackEnd - sp < 2 || !StepLocal(local, ip[5], &RegisterValue))
                goto plain;
            ip += StepLocalLength;
            NEXT();
        }
        CASE(KIND_SET_LOCAL_POP): {
            VMValue* local = slots + ip[1];
            if (sp <= Stack || local >= sp)
                goto plain;
            CopyValue(local, --sp);
            ip += 3;
            FOLLOW_JUMP_BACK();
            NEXT();
        }
        CASE(KIND_SET_ELEMENT_POP):
            if (ScriptManager::ThreadCount != 1 || sp - Stack < 3 || !WriteElement(sp[-3], sp[-2], sp - 1))
                goto plain;
            sp -= 3;
            ip += 2;
            FOLLOW_JUMP_BACK();
            NEXT();
        // Element reads of locals. Operands the read's fast path does not
        // take are pushed for GET_ELEMENT to run on its own.
        CASE(KIND_LOCALS_ELEMENT): {
            VMValue* a = slots + ip[1];
            VMValue* i = slots + ip[3];
            if (a >= sp || i >= sp || stackEnd - sp < 2)
                goto plain;
            if (ScriptManager::ThreadCount == 1 && ReadElement(*a, *i, sp)) {
                sp++;
                ip += 5;
                NEXT();
            }
            CopyValue(sp, a);
            CopyValue(sp + 1, i);
            sp += 2;
            ip += 4;
            NEXT();
        }
        // The same after one or two locals, x and y (the same for one),
        // pushed first.
#define LOCALS_THEN_ELEMENT(count)                                                               \
    {                                                                                            \
        VMValue* x = slots + ip[1];                                                              \
        VMValue* y = slots + ip[2 * (count) - 1];                                                \
        VMValue* a = slots + ip[2 * (count) + 1];                                                \
        VMValue* i = slots + ip[2 * (count) + 3];                                                \
        if (x >= sp || y >= sp || a >= sp || i >= sp || stackEnd - sp < (count) + 2 ||           \
            ScriptManager::ThreadCount != 1 || !ReadElement(*a, *i, sp + (count)))               \
            goto plain;                                                                          \
        CopyValue(sp, x);                                                                        \
        CopyValue(sp + (count) - 1, y);                                                          \
        sp += (count) + 1;                                                                       \
        ip += 2 * (count) + 5;                                                                   \
        NEXT();                                                                                  \
    }
        CASE(KIND_LOCAL_LOCALS_ELEMENT):
            LOCALS_THEN_ELEMENT(1)
        CASE(KIND_LOCALS_LOCALS_ELEMENT):
            LOCALS_THEN_ELEMENT(2)
#undef LOCALS_THEN_ELEMENT
        CASE(KIND_LOCAL_ELEMENT): {
            VMValue* i = slots + ip[1];
            if (i >= sp || sp >= stackEnd)
                goto plain;
            if (ScriptManager::ThreadCount == 1 && ReadElement(sp[-1], *i, sp - 1)) {
                ip += 3;
                NEXT();
            }
            CopyValue(sp++, i);
            ip += 2;
            NEXT();
        }
        // A comparison ends in a JUMP_IF_FALSE at `jump`, then a POP (or
        // the JUMP of an `||`); its operands take `taken` values off the
        // stack. The result the jump leaves for a POP at its target is not
        // pushed when that POP is taken at once.
#define COMPARE_AND_BRANCH(op, a, b, jumpAt, taken)               \
    {                                                             \
        uint8_t* jump = (jumpAt);                                 \
        bool holds;                                               \
        if (!Compare(OP_##op, a, b, &holds))                      \
            goto plain;                                           \
        sp -= (taken);                                            \
        if (holds && jump[3] == OP_POP) {                         \
            /* A for loop's condition is followed by the jump     \
               to its body. */                                    \
            ip = jump + 4;                                        \
            if (*ip == OP_JUMP)                                   \
                ip += 3 + (int16_t)U16At(ip + 1);                 \
        }                                                         \
        else if (holds) {                                         \
            /* An `||` whose left operand holds: its true goes    \
               to the end, where a condition takes it at once. */ \
            ip = jump + 6 + (int16_t)U16At(jump + 4);             \
            if (*ip == OP_JUMP_IF_FALSE && ip[3] == OP_POP)       \
                ip += 4;                                          \
            else                                                  \
                *sp++ = IntegerVal(1);                            \
        }                                                         \
        else {                                                    \
            ip = jump + 3 + (int16_t)U16At(jump + 1);             \
            if (*ip == OP_POP)                                    \
                ip++;                                             \
            else                                                  \
                *sp++ = IntegerVal(0);                            \
        }                                                         \
        NEXT();                                                   \
    }
#define COMPARISON_CASES(op)                                                                   \
    FUSED_CASE(COMPARE_LOCALS_JUMP, op): {                                                     \
        VMValue* a = slots + ip[1];                                                            \
        VMValue* b = slots + ip[3];                                                            \
        if (a >= sp || b >= sp || stackEnd - sp < 2)                                           \
            goto plain;                                                                        \
        COMPARE_AND_BRANCH(op, *a, *b, ip + 5, 0)                                              \
    }                                                                                          \
    FUSED_CASE(COMPARE_LOCAL_INTEGER_JUMP, op): {                                              \
        VMValue* a = slots + ip[1];                                                            \
        if (a >= sp || stackEnd - sp < 2)                                                      \
            goto plain;                                                                        \
        COMPARE_AND_BRANCH(op, *a, IntegerVal((int32_t)U32At(ip + 3)), ip + 8, 0)              \
    }                                                                                          \
    FUSED_CASE(COMPARE_LOCAL_SMALL_JUMP, op): {                                                \
        VMValue* a = slots + ip[1];                                                            \
        if (a >= sp || stackEnd - sp < 2)                                                      \
            goto plain;                                                                        \
        COMPARE_AND_BRANCH(op, *a, IntegerVal(ip[2] == OP_TRUE ? 1 : 0), ip + 4, 0)            \
    }                                                                                          \
    FUSED_CASE(COMPARE_LOCAL_DECIMAL_JUMP, op): {                                              \
        VMValue* a = slots + ip[1];                                                            \
        if (a >= sp || stackEnd - sp < 2)                                                      \
            goto plain;                                                                        \
        COMPARE_AND_BRANCH(op, *a, DecimalVal(F32At(ip + 3)), ip + 8, 0)                       \
    }                                                                                          \
    FUSED_CASE(COMPARE_JUMP, op): {                                                            \
        if (!HAS_TWO())                                                                        \
            goto plain;                                                                        \
        COMPARE_AND_BRANCH(op, sp[-2], sp[-1], ip + 1, 2)                                      \
    }                                                                                          \
    FUSED_CASE(COMPARE_INTEGER_JUMP, op): {                                                    \
        if (sp <= Stack || sp >= stackEnd)                                                     \
            goto plain;                                                                        \
        COMPARE_AND_BRANCH(op, sp[-1], IntegerVal((int32_t)U32At(ip + 1)), ip + 6, 1)          \
    }                                                                                          \
    FUSED_CASE(COMPARE_SMALL_JUMP, op): {                                                      \
        if (sp <= Stack || sp >= stackEnd)                                                     \
            goto plain;                                                                        \
        COMPARE_AND_BRANCH(op, sp[-1], IntegerVal(*ip == OP_TRUE ? 1 : 0), ip + 2, 1)          \
    }                                                                                          \
    FUSED_CASE(COMPARE_DECIMAL_JUMP, op): {                                                    \
        if (sp <= Stack || sp >= stackEnd)                                                     \
            goto plain;                                                                        \
        COMPARE_AND_BRANCH(op, sp[-1], DecimalVal(F32At(ip + 1)), ip + 6, 1)                   \
    }                                                                                          \
    FUSED_CASE(STEP_COMPARE_LOCALS, op): {                                                     \
        VMValue* local = slots + ip[1];                                                        \
        uint8_t* test = STEP_CONDITION(ip);                                                    \
        VMValue* limit = slots + test[3];                                                      \
        if (local >= sp || limit >= sp || stackEnd - sp < 2 || INTERRUPTED() ||                \
            !StepLocal(local, ip[5], &RegisterValue))                                          \
            goto plain;                                                                        \
        ip = test;                                                                             \
        COMPARE_AND_BRANCH(op, *local, *limit, test + 5, 0)                                    \
    }                                                                                          \
    FUSED_CASE(STEP_COMPARE_LITERAL, op): {                                                    \
        VMValue* local = slots + ip[1];                                                        \
        uint8_t* test = STEP_CONDITION(ip);                                                    \
        if (local >= sp || stackEnd - sp < 2 || INTERRUPTED() ||                               \
            !StepLocal(local, ip[5], &RegisterValue))                                          \
            goto plain;                                                                        \
        ip = test;                                                                             \
        int length;                                                                            \
        VMValue limit = LiteralAt(test + 2, &length);                                          \
        COMPARE_AND_BRANCH(op, *local, limit, test + 3 + length, 0)                            \
    }
        // A step followed by its loop's condition: when the condition
        // cannot be compared inline, it runs from its start on its own.
#define STEP_CONDITION(at) ((at) + StepLocalLength + 3 - (int16_t)U16At((at) + StepLocalLength + 1))
        QUERN_FUSED_COMPARISONS(COMPARISON_CASES)
#undef STEP_CONDITION
#undef COMPARISON_CASES
#undef COMPARE_AND_BRANCH
        CASE(KIND_SET_PROPERTY_POP): {
            if (!HAS_TWO() || !StoreField(sp[-2], U32At(ip + 1), FIELD_CACHE(ip), sp - 1))
                goto plain;
            sp -= 2;
            ip += 6;
            FOLLOW_JUMP_BACK();
            NEXT();
        }
        CASE(KIND_GET_LOCAL_COPY_PROPERTY): {
            VMValue* local = slots + ip[1];
            if (ScriptManager::ThreadCount != 1 || local >= sp || stackEnd - sp < 2 || !IsInstance(*local))
                goto plain;
            if (!ReadFieldCached(AsInstance(*local), U32At(ip + 5), FIELD_CACHE(ip + 4), sp + 1))
                goto plain;
            CopyValue(sp, local);
            sp += 2;
            ip += 9;
            NEXT();
        }
        CASE(KIND_MOVE_LOCAL): {
            VMValue* from = slots + ip[1];
            VMValue* to = slots + ip[3];
            if (from >= sp || to >= sp || sp >= stackEnd)
                goto plain;
            CopyValue(to, from);
            ip += 5;
            FOLLOW_JUMP_BACK();
            NEXT();
        }
        CASE(KIND_GET_LOCALS): {
            VMValue* a = slots + ip[1];
            VMValue* b = slots + ip[3];
            if (a >= sp || b >= sp || stackEnd - sp < 2)
                goto plain;
            CopyValue(sp, a);
            CopyValue(sp + 1, b);
            sp += 2;
            ip += 4;
            NEXT();
        }
        // Compound assignments of a constant to a local. A loop's
        // increment clause is followed by the jump back to its condition.
#define ASSIGN_CASES(op)                                                                                        \
    FUSED_CASE(ASSIGN_INTEGER, op): {                                                                           \
        VMValue* local = slots + ip[1];                                                                         \
        int length;                                                                                             \
        if (local >= sp || stackEnd - sp < 2 || !OperateOn(OP_##op, *local, LiteralAt(ip + 2, &length), local)) \
            goto plain;                                                                                         \
        ip += 6 + length;                                                                                       \
        FOLLOW_JUMP_BACK();                                                                                     \
        NEXT();                                                                                                 \
    }                                                                                                           \
    FUSED_CASE(ASSIGN_DECIMAL, op): {                                                                           \
        VMValue* local = slots + ip[1];                                                                         \
        if (local >= sp || stackEnd - sp < 2 || !OperateOn(OP_##op, *local, DecimalVal(F32At(ip + 3)), local))  \
            goto plain;                                                                                         \
        ip += 11;                                                                                               \
        FOLLOW_JUMP_BACK();                                                                                     \
        NEXT();                                                                                                 \
    }                                                                                                           \
    FUSED_CASE(OPERATE_SET_LOCAL, op): {                                                                        \
        /* The local lies below the result, as SET_LOCAL's must. */                                             \
        VMValue* local = slots + ip[2];                                                                         \
        if (!HAS_TWO() || local >= sp - 1 || !OperateOn(OP_##op, sp[-2], sp[-1], local))                        \
            goto plain;                                                                                         \
        sp -= 2;                                                                                                \
        ip += 4;                                                                                                \
        FOLLOW_JUMP_BACK();                                                                                     \
        NEXT();                                                                                                 \
    }                                                                                                           \
    FUSED_CASE(OPERATE_SET_PROPERTY, op): {                                                                     \
        VMValue result;                                                                                         \
        if (sp - Stack < 3 || !OperateOn(OP_##op, sp[-2], sp[-1], &result) ||                                   \
            !StoreField(sp[-3], U32At(ip + 2), FIELD_CACHE(ip + 1), &result))                                   \
            goto plain;                                                                                         \
        sp -= 3;                                                                                                \
        ip += 7;                                                                                                \
        FOLLOW_JUMP_BACK();                                                                                     \
        NEXT();                                                                                                 \
    }
        QUERN_ARITHMETIC_OPERATORS(ASSIGN_CASES)
#undef ASSIGN_CASES
        // The fused forms ending in an integer operator. Operands that the
        // operator's fast path does not take from locals (strings to join,
        // say) are pushed for the operator to run on its own.
#define OPERATOR_CASES(op)                                                                           \
    FUSED_CASE(INTEGER_OPERATOR, op):                                                                \
        if (sp <= Stack || sp >= stackEnd ||                                                         \
            !OperateOn(OP_##op, sp[-1], IntegerVal((int32_t)U32At(ip + 1)), sp - 1))                 \
            goto plain;                                                                              \
        ip += 6;                                                                                     \
        NEXT();                                                                                      \
    FUSED_CASE(SMALL_INTEGER_OPERATOR, op):                                                          \
        if (sp <= Stack || sp >= stackEnd ||                                                         \
            !OperateOn(OP_##op, sp[-1], IntegerVal(*ip == OP_TRUE ? 1 : 0), sp - 1))                 \
            goto plain;                                                                              \
        ip += 2;                                                                                     \
        NEXT();                                                                                      \
    FUSED_CASE(LOCAL_INTEGER_OPERATOR, op): {                                                        \
        VMValue* a = slots + ip[1];                                                                  \
        int length;                                                                                  \
        if (a >= sp || stackEnd - sp < 2 || !OperateOn(OP_##op, *a, LiteralAt(ip + 2, &length), sp)) \
            goto plain;                                                                              \
        sp++;                                                                                        \
        ip += 3 + length;                                                                            \
        NEXT();                                                                                      \
    }                                                                                                \
    FUSED_CASE(LOCALS_OPERATOR, op): {                                                               \
        VMValue* a = slots + ip[1];                                                                  \
        VMValue* b = slots + ip[3];                                                                  \
        if (a >= sp || b >= sp || stackEnd - sp < 2)                                                 \
            goto plain;                                                                              \
        if (OperateOn(OP_##op, *a, *b, sp)) {                                                        \
            sp++;                                                                                    \
            ip += 5;                                                                                 \
            NEXT();                                                                                  \
        }                                                                                            \
        CopyValue(sp, a);                                                                            \
        CopyValue(sp + 1, b);                                                                        \
        sp += 2;                                                                                     \
        ip += 4;                                                                                     \
        NEXT();                                                                                      \
    }                                                                                                \
    FUSED_CASE(LOCAL_OPERATOR, op): {                                                                \
        VMValue* b = slots + ip[1];                                                                  \
        if (b >= sp || sp >= stackEnd)                                                               \
            goto plain;                                                                              \
        if (OperateOn(OP_##op, sp[-1], *b, sp - 1)) {                                                \
            ip += 3;                                                                                 \
            NEXT();                                                                                  \
        }                                                                                            \
        CopyValue(sp++, b);                                                                          \
        ip += 2;                                                                                     \
        NEXT();                                                                                      \
    }                                                                                                \
    FUSED_CASE(LOCAL_LOCAL_INTEGER_OPERATOR, op): {                                                  \
        VMValue* a = slots + ip[1];                                                                  \
        VMValue* b = slots + ip[3];                                                                  \
        int length;                                                                                  \
        if (a >= sp || b >= sp || stackEnd - sp < 3)                                                 \
            goto plain;                                                                              \
        if (!OperateOn(OP_##op, *b, LiteralAt(ip + 4, &length), sp + 1))                             \
            goto plain;                                                                              \
        CopyValue(sp, a);                                                                            \
        sp += 2;                                                                                     \
        ip += 5 + length;                                                                            \
        NEXT();                                                                                      \
    }                                                                                                \
    FUSED_CASE(LOCAL_LOCALS_OPERATOR, op): {                                                         \
        VMValue* a = slots + ip[1];                                                                  \
        VMValue* b = slots + ip[3];                                                                  \
        VMValue* c = slots + ip[5];                                                                  \
        if (a >= sp || b >= sp || c >= sp || stackEnd - sp < 3)                                      \
            goto plain;                                                                              \
        if (!OperateOn(OP_##op, *b, *c, sp + 1))                                                     \
            goto plain;                                                                              \
        CopyValue(sp, a);                                                                            \
        sp += 2;                                                                                     \
        ip += 7;                                                                                     \
        NEXT();                                                                                      \
    }
        QUERN_FUSED_OPERATORS(OPERATOR_CASES)
#undef OPERATOR_CASES
#define DECIMAL_OPERATOR_CASES(op)                                                                           \
    FUSED_CASE(DECIMAL_OPERATOR, op):                                                                        \
        if (sp <= Stack || sp >= stackEnd || !OperateOn(OP_##op, sp[-1], DecimalVal(F32At(ip + 1)), sp - 1)) \
            goto plain;                                                                                      \
        ip += 6;                                                                                             \
        NEXT();
        QUERN_ARITHMETIC_OPERATORS(DECIMAL_OPERATOR_CASES)
#undef DECIMAL_OPERATOR_CASES
        CASE(KIND_GET_LOCAL_PROPERTY): {
            VMValue* local = slots + ip[1];
            if (ScriptManager::ThreadCount != 1 || local >= sp || sp >= stackEnd || !IsInstance(*local))
                goto plain;
            if (!ReadFieldCached(AsInstance(*local), U32At(ip + 3), FIELD_CACHE(ip + 2), sp))
                goto plain;
            sp++;
            ip += 7;
            NEXT();
        }
        }
        // Every fused sequence has a case, which goes to `plain` when its
        // conditions fail; an instruction comes here when it has no fast
        // path or its fast path's conditions fail: its own handler runs,
        // with the state written back.
    slow: {
        frame->IPLast = ip;
        frame->IP = ip + 1;
        StackTop = sp;
        NoteInstruction(this, sp);
        int result = GetOpcodeFunc(*ip)(this, frame);
        if (QUERN_UNLIKELY(result < 0)) {
            QUERN_ASSERT(result != -1 || FrameCount == ReturnFrame);
            if (result != -1)
                Log::Print(LOG_ERROR, "Error Code: %d!", result);
            return;
        }
        if (QUERN_UNLIKELY(Interrupt.load(std::memory_order_relaxed) != 0) && HandleInterrupt())
            return;
        LOAD_FRAME();
        continue;
    }

    plain:
        // A fused sequence whose conditions fail: its first instruction
        // runs on its own.
        kind = *ip;
        goto dispatch;
    }

#undef LOAD_FRAME
#undef DISPATCH_SWITCH
#undef CASE
#undef FUSED_CASE
#undef INLINE_OPCODES
#undef NEXT
#undef HAS_TWO
#undef FIELD_CACHE
#undef GLOBAL_CACHE
#undef FOLLOW_JUMP_BACK
#undef INTERRUPTED
#undef BINARY_OPERATOR
#undef ORDERING
}
