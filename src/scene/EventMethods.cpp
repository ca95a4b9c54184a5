/*
 * Holds the shared entry table and the slow path of the event lookup. When an entry no longer
 * holds for a class, it is rebuilt; then one event's slot is looked up and cached.
 */
#include "Prelude.h"

#include "scene/EventMethods.h"

#include "script/ScriptManager.h"

EventMethods::Entry EventMethods::Entries[EventMethods::ENTRIES];

// Renews the entry for klass when it does not hold, then looks the event
// up once.
bool EventMethods::FindSlow(Entry& entry, ObjClass* klass, const EventName& name, VMValue** slot) {
    QUERN_ASSERT(klass && name.Index >= 0 && name.Index < COUNT);
    if (!Holds(entry, klass)) {
        entry = Entry{};
        int depth = 0;
        for (ObjClass* link = klass; link && depth < CHAIN_KEPT; link = ScriptManager::GetClassParent(link)) {
            entry.Chain[depth] = link;
            entry.Generations[depth] = link->Methods->Generation;
            depth++;
        }
        // A last kept class that still has a parent, loaded or known only by hash, means the chain
        // was cut at eight classes or is unresolved. The entry is cleared and the caller walks the
        // chain itself.
        ObjClass* last = entry.Chain[depth - 1];
        if (last->Parent || last->ParentHash != 0) {
            entry = Entry{};
            return false;
        }
        entry.Depth = depth;
    }
    VMValue* found = nullptr;
    for (int level = 0; level < entry.Depth && !found; level++)
        found = entry.Chain[level]->Methods->Find(name.Hash, name.Mix);
    entry.Slots[name.Index] = found;
    entry.Found |= name.Bit;
    *slot = found;
    return true;
}
