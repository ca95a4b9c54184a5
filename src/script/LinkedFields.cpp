/*
 * Holds the table of linked names. The first Add creates it, a later Add of the same hash replaces
 * that entry, and Has is false until some Add has run.
 */
#include "Prelude.h"

#include "script/LinkedFields.h"

#include "core/hash/Murmur.h"

HashMap<LinkedMember>* LinkedFields::Table = nullptr;

void LinkedFields::Add(uint32_t hash, uint32_t offset, ValueType type) {
    if (!Table)
        Table = new HashMap<LinkedMember>(Murmur::EncryptData, 512);
    Table->Put(hash, LinkedMember{offset, type});
}

bool LinkedFields::Has(uint32_t hash) {
    return Table && Table->Exists(hash);
}
