#include "Prelude.h"

#include "script/Values.h"

#include "media/Material.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace {

// Prints a value and everything nested in it without native recursion: the
// arrays and maps still open around the current element live on an explicit
// stack, so any depth of nesting that the script heap can hold prints, in
// time linear in the text written. A container met again inside itself
// (directly or through others) prints as "[...]" or "{...}" there instead
// of being printed forever.
class ValuePrinter {
public:
    ValuePrinter(PrintBuffer* buffer, bool pretty) : Buffer(buffer), Pretty(pretty) {}

    void Print(VMValue value, int indent);

private:
    struct OpenContainer {
        Obj* Container;
        // The next element of an array, or the next slot of a map's table.
        size_t Next;
        int Indent;
        bool First;
    };

    PrintBuffer* Buffer;
    bool Pretty;
    std::vector<OpenContainer> Open;
    std::unordered_set<const Obj*> OnPath;

    void PrintOne(VMValue value, int indent);
    void OpenArrayOrMap(Obj* container, int indent);
    bool PrintNextElement(OpenContainer& open);
    bool NextArrayElement(OpenContainer& open, VMValue* element);
    bool NextMapEntry(OpenContainer& open, VMValue* element);
    void Close(const OpenContainer& open);
    bool Stopped() const;
};

void PrintScalar(PrintBuffer* buffer, VMValue value);
void PrintObjectScalar(PrintBuffer* buffer, Obj* object);

// Fixed pieces are copied, not formatted: a big container is mostly
// brackets, separators and indents.
int Put(PrintBuffer* buffer, const char* text) {
    return buffer_print_text(buffer, text, SIZE_MAX);
}

const char* NameText(ObjString* name) {
    return name ? name->Chars : "(null)";
}

void PrintIndent(PrintBuffer* buffer, int indent) {
    for (int i = 0; i < indent; i++) {
        if (Put(buffer, "    ") < 0)
            return;
    }
}

// The characters up to the first NUL, as "%s" prints them, but reading no
// further into a long string than the buffer has room for.
void PrintText(PrintBuffer* buffer, ObjString* string) {
    buffer_print_text(buffer, string->Chars, string->Length);
}

bool IsContainer(VMValue value) {
    if (value.Type != VAL_OBJECT)
        return false;
    uint32_t type = AsObject(value)->Type;
    return type == OBJ_ARRAY || type == OBJ_MAP;
}

void ValuePrinter::Print(VMValue value, int indent) {
    PrintOne(value, indent);
    while (!Open.empty()) {
        if (Stopped())
            return;
        OpenContainer& open = Open.back();
        if (!PrintNextElement(open)) {
            Close(open);
            Open.pop_back();
        }
    }
}

void ValuePrinter::PrintOne(VMValue value, int indent) {
    if (IsContainer(value))
        OpenArrayOrMap(AsObject(value), indent);
    else
        PrintScalar(Buffer, value);
}

void ValuePrinter::OpenArrayOrMap(Obj* container, int indent) {
    bool isArray = container->Type == OBJ_ARRAY;
    if (OnPath.count(container)) {
        Put(Buffer, isArray ? "[...]" : "{...}");
        return;
    }
    OnPath.insert(container);
    Put(Buffer, isArray ? "[" : "{");
    if (Pretty)
        Put(Buffer, "\n");
    Open.push_back({container, 0, indent, true});
}

// Writes the separator, the indent and (for a map) the key of the next
// element, then the element itself, which may open a container of its own;
// false when the container has no element left.
bool ValuePrinter::PrintNextElement(OpenContainer& open) {
    bool isArray = open.Container->Type == OBJ_ARRAY;
    VMValue element;
    if (!(isArray ? NextArrayElement(open, &element) : NextMapEntry(open, &element)))
        return false;
    int indent = open.Indent;
    open.First = false;
    // The element may push onto Open, which moves what open refers to.
    PrintOne(element, indent + 1);
    return true;
}

bool ValuePrinter::NextArrayElement(OpenContainer& open, VMValue* element) {
    ObjArray* array = (ObjArray*)open.Container;
    if (open.Next >= array->Values->size())
        return false;
    if (!open.First)
        Put(Buffer, Pretty ? ",\n" : ",");
    if (Pretty)
        PrintIndent(Buffer, open.Indent + 1);
    *element = (*array->Values)[open.Next++];
    return true;
}

// Entries in slot order: the table's storage order, not insertion order.
bool ValuePrinter::NextMapEntry(OpenContainer& open, VMValue* element) {
    ObjMap* map = (ObjMap*)open.Container;
    const auto* table = map->Values;
    while (open.Next < (size_t)table->Capacity && !table->Data[open.Next].Used)
        open.Next++;
    if (open.Next >= (size_t)table->Capacity)
        return false;
    if (!open.First)
        Put(Buffer, Pretty ? ",\n" : ",");
    if (Pretty && open.Indent >= 0)
        PrintIndent(Buffer, open.Indent + 1);
    uint32_t hash = table->Data[open.Next].Key;
    if (map->Keys && map->Keys->Exists(hash)) {
        Put(Buffer, "\"");
        buffer_print_text(Buffer, map->Keys->Get(hash), SIZE_MAX);
        Put(Buffer, "\": ");
    }
    else
        buffer_printf(Buffer, "0x%08X: ", hash);
    *element = table->Data[open.Next++].Data;
    return true;
}

void ValuePrinter::Close(const OpenContainer& open) {
    if (Pretty) {
        Put(Buffer, "\n");
        PrintIndent(Buffer, open.Indent);
    }
    Put(Buffer, open.Container->Type == OBJ_ARRAY ? "]" : "}");
    OnPath.erase(open.Container);
}

// Once the text has passed its limit, or the buffer could not grow and has
// dropped it, nothing that follows would be kept: the walk ends there rather
// than going on through what may be far more elements than the heap holds
// (arrays that share their children) or a pretty form that grows
// quadratically with the depth.
bool ValuePrinter::Stopped() const {
    return Buffer && Buffer->Buffer && (!*Buffer->Buffer || Buffer->Cut);
}

void PrintScalar(PrintBuffer* buffer, VMValue value) {
    switch (value.Type) {
    case VAL_NULL:
        Put(buffer, "null");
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
        PrintObjectScalar(buffer, AsObject(value));
        break;
    default:
        buffer_printf(buffer, "<unknown value type 0x%02X>", value.Type);
        break;
    }
}

// Every object but arrays and maps, which ValuePrinter opens.
void PrintObjectScalar(PrintBuffer* buffer, Obj* object) {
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
        Put(buffer, "<native fn>");
        break;
    case OBJ_STRING:
        Put(buffer, "\"");
        PrintText(buffer, (ObjString*)object);
        Put(buffer, "\"");
        break;
    case OBJ_UPVALUE:
        Put(buffer, "<upvalue>");
        break;
    case OBJ_STREAM:
        Put(buffer, "<stream>");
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
    ValuePrinter(buffer, prettyPrint).Print(value, indent);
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
    ValuePrinter(buffer, prettyPrint).Print(value, indent);
}

namespace {

std::string DescribeSize(VMValue value) {
    std::string kind = GetValueTypeString(value);
    if (!IsObject(value))
        return kind;
    char size[48];
    switch (AsObject(value)->Type) {
    case OBJ_STRING:
        snprintf(size, sizeof size, ", %u bytes", AsString(value)->Length);
        break;
    case OBJ_ARRAY:
        snprintf(size, sizeof size, ", %zu elements", AsArray(value)->Values->size());
        break;
    case OBJ_MAP:
        snprintf(size, sizeof size, ", %u entries", (unsigned)AsMap(value)->Values->Count);
        break;
    default:
        return kind;
    }
    return kind + size;
}

}  // namespace

Values::Summary Values::Summarize(VMValue value, size_t max) {
    Summary summary;
    char* text = (char*)malloc(64);
    // Without storage the printer would write to standard output, unbounded.
    if (!text) {
        summary.Size = DescribeSize(value);
        return summary;
    }
    text[0] = '\0';
    PrintBuffer buffer = {&text, 0, 64};
    buffer.Limit = (uint32_t)std::min<size_t>(max, STRING_LENGTH_MAX);
    PrintValue(&buffer, value);
    if (text)
        summary.Text.assign(text, (size_t)buffer.WriteIndex);
    if (buffer.Cut || !text)
        summary.Size = DescribeSize(value);
    free(text);
    return summary;
}
