// The engine members that an instance driving a scene entity shows as its
// fields (X, Y, XSpeed, ...). One read-only table serves every such
// instance: a name's hash gives the member's place in the entity and its
// type. An instance's own table then holds only the fields its script gave
// it, small enough to stay in a few cache lines.
//
// Invariant: a linked name always reaches the entity's member, before any
// field of the instance, so the own table of an instance with an entity
// never holds a linked name: a write of one goes through the link.
#ifndef QUERN_SCRIPT_LINKED_FIELDS_H
#define QUERN_SCRIPT_LINKED_FIELDS_H

#include "Prelude.h"

#include "core/hash/HashMap.h"
#include "script/Types.h"

struct LinkedMember {
    // Bytes from the start of the ScriptEntity.
    uint32_t Offset;
    // VAL_LINKED_INTEGER or VAL_LINKED_DECIMAL.
    ValueType Type;
};

class LinkedFields {
public:
    // Name hash to member; null until the first Add. Never freed: the
    // members' places hold for the whole run.
    static HashMap<LinkedMember>* Table;

    // Links a name to a member; a later Add of the name replaces it.
    static void Add(uint32_t hash, uint32_t offset, ValueType type);
    // Whether the name is a linked field's.
    static bool Has(uint32_t hash);

    // The linked value of a table slot's member in an entity.
    QUERN_ALWAYS_INLINE static VMValue ValueAt(ScriptEntity* entity, int slot) {
        const LinkedMember& member = Table->Data[slot].Data;
        char* place = (char*)entity + member.Offset;
        return member.Type == VAL_LINKED_DECIMAL ? LinkedDecimalVal((float*)place)
                                                 : LinkedIntegerVal((int32_t*)place);
    }

    // A field of an instance as scripts see it: the member of its entity
    // (made into *link) or else a value of its own table; null when it has
    // neither.
    static VMValue* FindField(ObjInstance* instance, uint32_t hash, VMValue* link) {
        if (instance->LinkedEntity && Table) {
            int slot = Table->FindSlot(hash);
            if (slot >= 0) {
                *link = ValueAt(instance->LinkedEntity, slot);
                return link;
            }
        }
        return instance->Fields->Find(hash);
    }
};

#endif
