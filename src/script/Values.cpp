#include "Prelude.h"

#include "script/Values.h"

#include "media/Material.h"

namespace {

// The arrays and maps being printed around the current value, innermost
// first. A container that contains itself, directly or through others, is
// met again on its own path; it then prints as "[...]" or "{...}" instead
// of being printed forever.
struct PrintPath {
    const Obj* Container;
    const PrintPath* Outer;
};

bool IsOnPath(const PrintPath* path, const Obj* object) {
    for (; path; path = path->Outer) {
        if (path->Container == object)
            return true;
    }
    return false;
}

void PrintValueOnPath(PrintBuffer* buffer, VMValue value, int indent, bool pretty, const PrintPath* path);
void PrintObjectOnPath(PrintBuffer* buffer, VMValue value, int indent, bool pretty, const PrintPath* path);

const char* NameText(ObjString* name) {
    return name ? name->Chars : "(null)";
}

void PrintIndent(PrintBuffer* buffer, int indent) {
    for (int i = 0; i < indent; i++)
        buffer_printf(buffer, "    ");
}

void PrintArray(PrintBuffer* buffer, ObjArray* array, int indent, bool pretty, const PrintPath* outer) {
    if (IsOnPath(outer, array)) {
        buffer_printf(buffer, "[...]");
        return;
    }
    PrintPath path = {array, outer};
    buffer_printf(buffer, "[");
    if (pretty)
        buffer_printf(buffer, "\n");
    size_t count = array->Values->size();
    for (size_t i = 0; i < count; i++) {
        if (i > 0)
            buffer_printf(buffer, pretty ? ",\n" : ",");
        if (pretty)
            PrintIndent(buffer, indent + 1);
        PrintValueOnPath(buffer, (*array->Values)[i], indent + 1, pretty, &path);
    }
    if (pretty) {
        buffer_printf(buffer, "\n");
        PrintIndent(buffer, indent);
    }
    buffer_printf(buffer, "]");
}

void PrintMapKey(PrintBuffer* buffer, ObjMap* map, uint32_t hash) {
    if (map->Keys && map->Keys->Exists(hash))
        buffer_printf(buffer, "\"%s\": ", map->Keys->Get(hash));
    else
        buffer_printf(buffer, "0x%08X: ", hash);
}

// Entries in slot order: the table's storage order, not insertion order.
void PrintMap(PrintBuffer* buffer, ObjMap* map, int indent, bool pretty, const PrintPath* outer) {
    if (IsOnPath(outer, map)) {
        buffer_printf(buffer, "{...}");
        return;
    }
    PrintPath path = {map, outer};
    buffer_printf(buffer, "{");
    if (pretty)
        buffer_printf(buffer, "\n");
    bool first = true;
    map->Values->ForAll([&](uint32_t hash, VMValue value) {
        if (!first)
            buffer_printf(buffer, pretty ? ",\n" : ",");
        first = false;
        if (pretty && indent >= 0)
            PrintIndent(buffer, indent + 1);
        PrintMapKey(buffer, map, hash);
        PrintValueOnPath(buffer, value, indent + 1, pretty, &path);
    });
    if (pretty) {
        buffer_printf(buffer, "\n");
        PrintIndent(buffer, indent);
    }
    buffer_printf(buffer, "}");
}

void PrintValueOnPath(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint, const PrintPath* path) {
    switch (value.Type) {
    case VAL_NULL:
        buffer_printf(buffer, "null");
        break;
    case VAL_INTEGER:
        buffer_printf(buffer, "%d", value.as.Integer);
        break;
    case VAL_LINKED_INTEGER:
        buffer_printf(buffer, "%d", *value.as.LinkedInteger);
        break;
    case VAL_DECIMAL:
        buffer_printf(buffer, "%f", (double)value.as.Decimal);
        break;
    case VAL_LINKED_DECIMAL:
        buffer_printf(buffer, "%f", (double)*value.as.LinkedDecimal);
        break;
    case VAL_OBJECT:
        PrintObjectOnPath(buffer, value, indent, prettyPrint, path);
        break;
    default:
        buffer_printf(buffer, "<unknown value type 0x%02X>", value.Type);
        break;
    }
}

void PrintObjectOnPath(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint, const PrintPath* path) {
    Obj* object = AsObject(value);
    switch (object->Type) {
    case OBJ_BOUND_METHOD: {
        ObjFunction* method = ((ObjBoundMethod*)object)->Method;
        buffer_printf(buffer, "<bound method %s>", method ? NameText(method->Name) : "(null)");
        break;
    }
    case OBJ_CLASS:
        buffer_printf(buffer, "<class %s>", NameText(((ObjClass*)object)->Name));
        break;
    case OBJ_CLOSURE: {
        ObjFunction* function = ((ObjClosure*)object)->Function;
        buffer_printf(buffer, "<closure %s>", function ? NameText(function->Name) : "(null)");
        break;
    }
    case OBJ_FUNCTION:
        buffer_printf(buffer, "<fn %s>", NameText(((ObjFunction*)object)->Name));
        break;
    case OBJ_INSTANCE: {
        ObjClass* klass = object->Class;
        buffer_printf(buffer, "<class %s> instance", klass ? NameText(klass->Name) : "(null)");
        break;
    }
    case OBJ_NATIVE:
        buffer_printf(buffer, "<native fn>");
        break;
    case OBJ_STRING:
        buffer_printf(buffer, "\"%s\"", ((ObjString*)object)->Chars);
        break;
    case OBJ_UPVALUE:
        buffer_printf(buffer, "<upvalue>");
        break;
    case OBJ_ARRAY:
        PrintArray(buffer, (ObjArray*)object, indent, prettyPrint, path);
        break;
    case OBJ_MAP:
        PrintMap(buffer, (ObjMap*)object, indent, prettyPrint, path);
        break;
    case OBJ_STREAM:
        buffer_printf(buffer, "<stream>");
        break;
    case OBJ_NAMESPACE:
        buffer_printf(buffer, "<namespace %s>", NameText(((ObjNamespace*)object)->Name));
        break;
    case OBJ_MODULE:
        buffer_printf(buffer, "<module %s>", NameText(((ObjModule*)object)->SourceFilename));
        break;
    case OBJ_MATERIAL: {
        Material* material = ((ObjMaterial*)object)->EngineMaterial;
        const char* name = material && material->Name ? material->Name : "(null)";
        buffer_printf(buffer, "<material %s>", name);
        break;
    }
    default:
        buffer_printf(buffer, "<unknown object type 0x%02X>", object->Type);
        break;
    }
}

}  // namespace

void Values::PrintValue(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint) {
    PrintValueOnPath(buffer, value, indent, prettyPrint, nullptr);
}

void Values::PrintValue(PrintBuffer* buffer, VMValue value, bool prettyPrint) {
    PrintValue(buffer, value, 0, prettyPrint);
}

void Values::PrintValue(PrintBuffer* buffer, VMValue value) {
    PrintValue(buffer, value, 0, false);
}

void Values::PrintValue(VMValue value) {
    PrintValue(nullptr, value, 0, false);
}

void Values::PrintObject(PrintBuffer* buffer, VMValue value, int indent, bool prettyPrint) {
    PrintObjectOnPath(buffer, value, indent, prettyPrint, nullptr);
}
