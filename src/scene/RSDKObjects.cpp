// The object definitions of an RSDK scene: read and checked with the rest
// of the file, then spawned as script entities once the file is known to
// be whole.
#include "Prelude.h"

#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/hash/CRC32.h"
#include "core/hash/HashMap.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/Wait.h"
#include "scene/RSDKSceneReader.h"
#include "scene/Scene.h"
#include "scene/SceneInput.h"
#include "scene/ScriptEntity.h"

namespace {

typedef RSDKSceneReader::ObjectDefinition ObjectDefinition;
typedef RSDKSceneReader::EntityRecord EntityRecord;

enum {
    DIGEST_SIZE = 16,
    TYPE_STRING = 8,
    TYPE_POINT = 9,
    // Player entities of one scene, which need no slot: as many as there
    // are slots, so that a damaged file cannot make the scene spawn entities
    // without end.
    MAX_PLAYERS = RSDK_SLOT_COUNT,
};

uint32_t ReadDigestHash(SceneInput& input) {
    uint8_t digest[DIGEST_SIZE];
    input.Bytes(digest, sizeof digest);
    return CRC32::EncryptData(digest, sizeof digest);
}

// ==== attribute values ============================================================================

// Bytes of a value of the type; -1 for a text, whose length comes first.
int ValueSize(uint8_t type) {
    static const int sizes[] = {1, 2, 4, 1, 2, 4, 4, 4, -1, 8, 0, 4};
    return type < sizeof sizes / sizeof sizes[0] ? sizes[type] : 0;
}

void SkipValue(SceneInput& input, uint8_t type) {
    int size = ValueSize(type);
    input.Skip(size >= 0 ? (size_t)size : 2 * (size_t)input.UInt16());
}

// Bytes of one entity's values when none is a text, else -1.
int64_t FixedValuesSize(const ObjectDefinition& definition) {
    int64_t total = 0;
    for (const RSDKSceneReader::Attribute& attribute : definition.Attributes) {
        int size = ValueSize(attribute.Type);
        if (size < 0)
            return -1;
        total += size;
    }
    return total;
}

// Each 16-bit character keeps its low byte.
VMValue ReadText(SceneInput& input) {
    size_t length = input.UInt16();
    std::string text(length, '\0');
    for (size_t i = 0; i < length; i++)
        text[i] = (char)(input.UInt16() & 0xFF);
    return ObjectVal((Obj*)CopyString(text.data(), (uint32_t)length));
}

VMValue ReadPoint(SceneInput& input) {
    int32_t x = (int32_t)input.UInt32(), y = (int32_t)input.UInt32();
    ObjArray* array = NewArray();
    array->Values->push_back(DecimalVal((float)x / 65536.0f));
    array->Values->push_back(DecimalVal((float)y / 65536.0f));
    return ObjectVal((Obj*)array);
}

VMValue ReadValue(SceneInput& input, uint8_t type) {
    switch (type) {
    case 0:
        return IntegerVal(input.Byte());
    case 1:
        return IntegerVal(input.UInt16());
    case 3:
        return IntegerVal((int8_t)input.Byte());
    case 4:
        return IntegerVal((int16_t)input.UInt16());
    case 2:
    case 5:
    case 6:
    case 7:
    case 11:
        return IntegerVal((int32_t)input.UInt32());
    case TYPE_STRING:
        return ReadText(input);
    case TYPE_POINT:
        return ReadPoint(input);
    default:
        return NullVal();
    }
}

// Values of attributes whose name the property list holds go into the
// entity's properties; the rest are read past.
void ReadValues(SceneInput& input, const ObjectDefinition& definition, const EntityRecord& record,
                ScriptEntity* entity) {
    input.Seek(record.ValuesAt);
    HashMap<const char*>* names = RSDKSceneReader::PropertyHashes;
    for (const RSDKSceneReader::Attribute& attribute : definition.Attributes) {
        if (!names || !names->Exists(attribute.NameHash)) {
            SkipValue(input, attribute.Type);
            continue;
        }
        entity->Properties->Put(names->Get(attribute.NameHash), ReadValue(input, attribute.Type));
    }
}

// ==== spawning ====================================================================================

// The class list of each definition, or null for a name the object list
// does not hold; false when a list cannot be made.
bool ResolveClasses(const std::vector<ObjectDefinition>& definitions, std::vector<ObjectList*>& lists) {
    for (const ObjectDefinition& definition : definitions) {
        HashMap<const char*>* names = RSDKSceneReader::ObjectHashes;
        if (!names || !names->Exists(definition.NameHash)) {
            Log::Print(LOG_VERBOSE, "Could not find object name with hash: 0x%08X", definition.NameHash);
            lists.push_back(nullptr);
            continue;
        }
        const char* name = names->Get(definition.NameHash);
        ObjectList* list = Scene::GetStaticObjectList(name);
        if (!list) {
            Log::Print(LOG_ERROR, "Could not create object list for '%s'!", name);
            return false;
        }
        lists.push_back(list->SpawnFunction ? list : nullptr);
    }
    return true;
}

// Which entity each slot ends up holding, by (definition, record): only
// that one is spawned, so that no entity is made for a slot another takes
// over later, nor for a slot outside the slots.
class SlotPlan {
public:
    SlotPlan(const std::vector<ObjectDefinition>& definitions, const std::vector<ObjectList*>& lists)
        : Owners(RSDK_SLOT_COUNT, std::make_pair(-1, -1)) {
        for (size_t d = 0; d < definitions.size(); d++) {
            if (!lists[d] || definitions[d].NameHash == RSDKSceneReader::HACK_PlayerNameHash)
                continue;
            const std::vector<EntityRecord>& records = definitions[d].Entities;
            for (size_t e = 0; e < records.size(); e++) {
                if (records[e].Slot < RSDK_SLOT_COUNT)
                    Owners[records[e].Slot] = std::make_pair((int)d, (int)e);
            }
        }
    }

    bool Owns(size_t definition, size_t record, uint16_t slot) const {
        return slot < RSDK_SLOT_COUNT && Owners[slot] == std::make_pair((int)definition, (int)record);
    }

private:
    std::vector<std::pair<int, int>> Owners;
};

ScriptEntity* SpawnEntity(ObjectList* list, const EntityRecord& record) {
    ScriptEntity* entity = static_cast<ScriptEntity*>(Scene::SpawnFileEntity(list));
    if (!entity)
        return nullptr;
    entity->List = list;
    entity->SlotID = record.Slot;
    entity->X = entity->InitialX = (float)((double)record.X / 65536.0);
    entity->Y = entity->InitialY = (float)((double)record.Y / 65536.0);
    return entity;
}

// What spawning one definition's entities shares.
struct SpawnState {
    SceneInput& Input;
    const SlotPlan& Plan;
    Entity** Slots;
    int Players;
};

void ReportOutOfSlots(const ObjectDefinition& definition) {
    for (const EntityRecord& record : definition.Entities) {
        if (record.Slot >= RSDK_SLOT_COUNT) {
            LoadingFile::Report(LOG_ERROR, "Too many objects in scene! (Count: %d, Max: %d)", record.Slot + 1,
                                (int)RSDK_SLOT_COUNT);
            return;
        }
    }
}

// Player entities are filed at once, whatever their slot.
void SpawnPlayers(SpawnState& state, const ObjectDefinition& definition, ObjectList* list) {
    for (const EntityRecord& record : definition.Entities) {
        if (state.Players >= MAX_PLAYERS) {
            LoadingFile::Report(LOG_ERROR, "Too many objects in scene! (Count: %d, Max: %d)", state.Players + 1,
                                (int)MAX_PLAYERS);
            return;
        }
        ScriptEntity* entity = SpawnEntity(list, record);
        if (!entity)
            continue;
        state.Players++;
        Scene::AddStatic(list, entity);
        ReadValues(state.Input, definition, record, entity);
    }
}

void SpawnDefinition(SpawnState& state, size_t index, const ObjectDefinition& definition, ObjectList* list) {
    ReportOutOfSlots(definition);
    if (!list)
        return;
    if (definition.NameHash == RSDKSceneReader::HACK_PlayerNameHash)
        return SpawnPlayers(state, definition, list);
    for (size_t e = 0; e < definition.Entities.size(); e++) {
        const EntityRecord& record = definition.Entities[e];
        if (!state.Plan.Owns(index, e, record.Slot))
            continue;
        ScriptEntity* entity = SpawnEntity(list, record);
        if (!entity)
            continue;
        state.Slots[record.Slot] = entity;
        ReadValues(state.Input, definition, record, entity);
    }
}

}  // namespace

bool RSDKSceneReader::ReadObjectDefinition(SceneInput& input, ObjectDefinition* definition) {
    definition->NameHash = ReadDigestHash(input);
    int attributes = input.Byte();
    for (int i = 1; i < attributes && !input.Failed; i++) {
        uint32_t hash = ReadDigestHash(input);
        definition->Attributes.push_back(Attribute{hash, input.Byte()});
    }
    int count = input.UInt16();
    int64_t fixed = FixedValuesSize(*definition);
    for (int e = 0; e < count && !input.Failed; e++) {
        EntityRecord record;
        record.Slot = input.UInt16();
        record.X = input.UInt32();
        record.Y = input.UInt32();
        record.ValuesAt = input.Position();
        if (fixed >= 0)
            input.Skip((size_t)fixed);
        else
            for (const Attribute& attribute : definition->Attributes)
                SkipValue(input, attribute.Type);
        definition->Entities.push_back(record);
    }
    return !input.Failed;
}

bool RSDKSceneReader::SpawnObjects(SceneInput& input, const std::vector<ObjectDefinition>& definitions) {
    double start = Clock::GetTicks();
    Scene::AddManagers();
    Entity** slots = (Entity**)Memory::Calloc(RSDK_SLOT_COUNT, sizeof(Entity*));
    if (!slots) {
        Log::Print(LOG_ERROR, "Could not allocate memory for object slots!");
        return false;
    }
    std::vector<ObjectList*> lists;
    if (!ResolveClasses(definitions, lists)) {
        Memory::Free(slots);
        return false;
    }
    SlotPlan plan(definitions, lists);
    SpawnState state{input, plan, slots, 0};
    for (size_t d = 0; d < definitions.size() && !Wait::QuitRequested(); d++)
        SpawnDefinition(state, d, definitions[d], lists[d]);
    for (int slot = 0; slot < RSDK_SLOT_COUNT; slot++) {
        if (slots[slot])
            Scene::AddStatic(slots[slot]->List, slots[slot]);
    }
    Memory::Free(slots);
    Log::Print(LOG_VERBOSE, "Scene Object load took %.3f milliseconds.", Clock::GetTicks() - start);
    return true;
}
