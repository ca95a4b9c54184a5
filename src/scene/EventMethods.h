// Where the events of script entities find their methods up a class chain,
// kept per class so that an event costs no table probe per entity however
// deep the chain.
#ifndef QUERN_SCENE_EVENT_METHODS_H
#define QUERN_SCENE_EVENT_METHODS_H

#include "Prelude.h"

#include "core/hash/HashMap.h"
#include "script/Types.h"

// A member name as the events look it up: its hash, the mix that places it
// in a table (HashMap::MixKey), and for an event its number and bit (-1 and
// 0 for any other name).
struct EventName {
    uint32_t Hash;
    uint32_t Mix;
    int Index;
    uint32_t Bit;
};

class EventMethods {
public:
    enum { COUNT = 12 };

    // Where the first class of klass's chain that has the event's name
    // holds its member: *slot, null when no class has it. False when the
    // chain is not kept (a parent that is not loaded yet, a chain longer
    // than an entry holds or looping): the caller walks it itself.
    static bool Find(ObjClass* klass, const EventName& name, VMValue** slot) {
        Entry& entry = EntryOf(klass);
        if (QUERN_LIKELY(Holds(entry, klass) && (entry.Found & name.Bit))) {
            *slot = entry.Slots[name.Index];
            return true;
        }
        return FindSlow(entry, klass, name, slot);
    }

private:
    enum {
        CHAIN_KEPT = 8,
        ENTRIES = 64,
    };

    // An entry holds while every method table of its chain keeps the
    // generation it had (a method under a new name, a table grown or
    // replaced changes it) and the chain ends as it did. Members are read
    // through their slots, so a method replaced in place is seen at once.
    struct Entry {
        ObjClass* Chain[CHAIN_KEPT];
        uint64_t Generations[CHAIN_KEPT];
        int Depth;       // 0 for an empty entry
        uint32_t Found;  // the events looked up so far
        VMValue* Slots[COUNT];
    };

    // By class address. A class freed and another made at its address has
    // new tables, so a stale entry never holds, and checking one follows
    // only live links. Events run on the main thread only.
    static Entry Entries[ENTRIES];

    static Entry& EntryOf(const ObjClass* klass) {
        uint32_t bits = (uint32_t)((uintptr_t)klass >> 4);
        return Entries[(bits * 2654435761u) >> 26];
    }

    static bool Holds(const Entry& entry, ObjClass* klass) {
        for (int level = 0;;) {
            if (klass != entry.Chain[level] || klass->Methods->Generation != entry.Generations[level])
                return false;
            if (++level == entry.Depth)
                return !klass->Parent && klass->ParentHash == 0;
            klass = klass->Parent;
        }
    }

    static bool FindSlow(Entry& entry, ObjClass* klass, const EventName& name, VMValue** slot);
};

#endif
