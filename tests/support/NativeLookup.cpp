/*
 * Finds a native by scanning a class's table in order, so the first entry whose name matches wins.
 */
#include "support/NativeLookup.h"

#include <cstring>

NativeFn FindNative(NativeList list, const char* name) {
    for (size_t i = 0; i < list.Count; i++) {
        if (strcmp(list.Entries[i].Name, name) == 0)
            return list.Entries[i].Function;
    }
    return nullptr;
}
