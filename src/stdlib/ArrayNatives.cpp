#include "Prelude.h"

#include "stdlib/ArrayNatives.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#include "script/ScriptLock.h"
#include "script/ScriptManager.h"

namespace {

// ==== sorting ======================================================================================

// Decides whether a must come before b.
class SortOrder {
public:
    SortOrder(ObjFunction* compare, uint32_t thread) : comparator(compare), threadID(thread) {}

    bool Before(VMValue a, VMValue b) const { return comparator ? CallComparator(a, b) : NumberBefore(a, b); }
    // Whether a comparator's run ended the script run that sorts (a frame
    // overflow, no memory left): the sort stops, its order is no answer.
    bool Abandoned() const { return comparator && ScriptManager::Threads[threadID].RunAborted(); }

private:
    ObjFunction* comparator;
    uint32_t threadID;

    // Only the integer 1 counts as "comes first".
    bool CallComparator(VMValue a, VMValue b) const {
        VMThread* thread = &ScriptManager::Threads[threadID];
        thread->Push(ObjectVal(comparator));
        thread->Push(a);
        thread->Push(b);
        VMValue result = thread->RunEntityFunction(comparator, 2);
        thread->StackTop -= 3;  // the comparator and its two arguments
        return IsInteger(result) && AsInteger(result) == 1;
    }

    // Non-numbers come before nothing and nothing comes before them.
    static bool NumberBefore(VMValue a, VMValue b) {
        if (!IsNumber(a) || !IsNumber(b))
            return false;
        if (IsDecimalLike(a) || IsDecimalLike(b))
            return AsDecimal(ScriptManager::CastValueAsDecimal(a)) < AsDecimal(ScriptManager::CastValueAsDecimal(b));
        return AsIntegerLike(a) < AsIntegerLike(b);
    }
};

// A top-down merge sort of values[begin, end) through scratch. It touches
// only indexes inside the range whatever the order answers, so a
// comparator that contradicts itself cannot lead it astray.
void MergeSort(ArrayValues& values, std::vector<VMValue>& scratch, size_t begin, size_t end,
               const SortOrder& order) {
    if (end - begin < 2 || order.Abandoned())
        return;
    size_t middle = begin + (end - begin) / 2;
    MergeSort(values, scratch, begin, middle, order);
    MergeSort(values, scratch, middle, end, order);
    size_t left = begin, right = middle, out = begin;
    while (left < middle && right < end && !order.Abandoned()) {
        // Equal elements keep their order: the right one goes first only
        // when it must.
        if (order.Before(values[right], values[left]))
            scratch[out++] = values[right++];
        else
            scratch[out++] = values[left++];
    }
    while (left < middle)
        scratch[out++] = values[left++];
    while (right < end)
        scratch[out++] = values[right++];
    std::copy(scratch.begin() + (ptrdiff_t)begin, scratch.begin() + (ptrdiff_t)end,
              values.begin() + (ptrdiff_t)begin);
}

// ==== bounds =======================================================================================

// A bound not below the length (compared unsigned, so negative ones too)
// becomes the last index.
size_t PullIntoRange(int bound, size_t length) {
    return (size_t)(uint32_t)bound < length ? (size_t)(uint32_t)bound : length - 1;
}

// Reports a bad range on the caller's thread; false when the range is usable.
bool CheckReverseRange(int start, int end, size_t length, uint32_t threadID) {
    if (start < 0 || (size_t)start >= std::min((size_t)std::max(end, 0), length)) {
        LOCAL::Report(threadID, "Start index out of range.");
        return false;
    }
    if ((size_t)end > length) {
        LOCAL::Report(threadID, "End index out of range.");
        return false;
    }
    return true;
}

// Lengths and indexes are script integers: an array of 2^31 elements would
// give a negative length. (It takes 32 GiB; a machine may have them.)
bool HasRoom(const ArrayValues* values, uint32_t threadID) {
    if (values->size() < (size_t)INT32_MAX)
        return true;
    LOCAL::Report(threadID, "Array cannot hold more than %d elements.", (int)INT32_MAX);
    return false;
}

}  // namespace

// ==== natives ======================================================================================

VMValue Array_Create(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    int size = LOCAL::GetInteger(args, 0, threadID);
    VMValue fill = argCount == 2 ? args[1] : NullVal();
    if (size > ArrayCreateMax) {
        LOCAL::Report(threadID, "Array size %d is too large (at most %d elements).", size, (int)ArrayCreateMax);
        return NullVal();
    }
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ObjArray* array = NewArray();
    if (size > 0)
        array->Values->assign((size_t)size, fill);
    return ObjectVal(array);
}

VMValue Array_Length(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    ScriptLock lock;
    return lock.Held() ? IntegerVal((int)array->Values->size()) : NullVal();
}

VMValue Array_Push(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    ScriptLock lock;
    if (!lock.Held() || !HasRoom(array->Values, threadID))
        return NullVal();
    array->Values->push_back(args[1]);
    return NullVal();
}

VMValue Array_Pop(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    ScriptLock lock;
    if (!lock.Held() || array->Values->empty())
        return NullVal();
    VMValue last = array->Values->back();
    array->Values->pop_back();
    return last;
}

VMValue Array_Insert(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    int index = LOCAL::GetInteger(args, 1, threadID);
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ArrayValues* values = array->Values;
    if (index >= 0 && (size_t)index <= values->size() && HasRoom(values, threadID))
        values->insert(values->begin() + index, args[2]);
    return NullVal();
}

VMValue Array_Erase(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    int index = LOCAL::GetInteger(args, 1, threadID);
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ArrayValues* values = array->Values;
    if (index >= 0 && (size_t)index < values->size())
        values->erase(values->begin() + index);
    return NullVal();
}

VMValue Array_Clear(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    array->Values->clear();
    return NullVal();
}

VMValue Array_Shift(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    int direction = LOCAL::GetInteger(args, 1, threadID);
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ArrayValues* values = array->Values;
    if (values->size() < 2)
        return NullVal();
    if (direction == 0)
        std::rotate(values->begin(), values->begin() + 1, values->end());
    else
        std::rotate(values->begin(), values->end() - 1, values->end());
    return NullVal();
}

VMValue Array_SetAll(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    int start = LOCAL::GetInteger(args, 1, threadID);
    int end = LOCAL::GetInteger(args, 2, threadID);
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ArrayValues* values = array->Values;
    if (values->empty())
        return NullVal();
    size_t first = PullIntoRange(start, values->size());
    size_t last = PullIntoRange(end, values->size());
    for (size_t i = first; i <= last; i++)
        (*values)[i] = args[3];
    return NullVal();
}

VMValue Array_Reverse(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    int start = argCount >= 2 ? LOCAL::GetInteger(args, 1, threadID) : 0;
    int end = argCount >= 3 ? LOCAL::GetInteger(args, 2, threadID) : -1;
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ArrayValues* values = array->Values;
    if (argCount < 3)
        end = (int)values->size();
    if (!CheckReverseRange(start, end, values->size(), threadID))
        return NullVal();
    std::reverse(values->begin() + start, values->begin() + end);
    return NullVal();
}

VMValue Array_Sort(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    ObjFunction* comparator = nullptr;
    if (argCount >= 2) {
        comparator = LOCAL::GetFunction(args, 1, threadID);
        if (!comparator)
            return NullVal();
    }
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    // The comparator runs script code: sort a copy, so that it cannot pull
    // the storage from under the sort. The copy is an array of its own, so
    // that a collection for memory during a comparison keeps the elements
    // that the comparator has taken out of the sorted array.
    ObjArray* copy = NewArray();
    ArrayValues& values = *copy->Values;
    values.assign(array->Values->begin(), array->Values->end());
    std::vector<VMValue> scratch(values.size());
    SortOrder order(comparator, threadID);
    MergeSort(values, scratch, 0, values.size(), order);
    if (!order.Abandoned())
        array->Values->assign(values.begin(), values.end());
    return NullVal();
}

NativeList ArrayNativeList() {
    static const NativeEntry natives[] = {
        {"Create", Array_Create},
        {"Length", Array_Length},
        {"Push", Array_Push},
        {"Pop", Array_Pop},
        {"Insert", Array_Insert},
        {"Erase", Array_Erase},
        {"Clear", Array_Clear},
        {"Shift", Array_Shift},
        {"SetAll", Array_SetAll},
        {"Reverse", Array_Reverse},
        {"Sort", Array_Sort},
    };
    return MakeNativeList(natives);
}
