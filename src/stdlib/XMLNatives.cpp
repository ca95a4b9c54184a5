#include "Prelude.h"

#include "stdlib/XMLNatives.h"

#include <new>
#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/io/MemoryStream.h"
#include "core/Memory.h"
#include "core/text/XMLParser.h"
#include "script/ScriptLock.h"

namespace {

VMValue TokenValue(Token token) {
    if (!token.Start || token.Length <= 0)
        return ObjectVal(CopyString(""));
    return ObjectVal(CopyString(token.Start, (uint32_t)token.Length));
}

// Each attribute as "#name" = its value text, in document order; a name
// given twice keeps its first place and its last value.
void AddAttributes(ObjMap* map, XMLNode* node) {
    for (const XMLAttribute& attribute : node->Attributes) {
        std::string key = "#" + std::string(attribute.NameStart, attribute.NameLength);
        LOCAL::PutMapValue(map, key.c_str(), key.size(), TokenValue(attribute.Value()));
    }
}

// A repeated key gathers its values into an array, first value first.
void AddChild(ObjMap* map, Token name, VMValue value) {
    uint32_t hash = Murmur::EncryptData(name.Start, (uint32_t)name.Length);
    if (!map->Keys->Exists(hash)) {
        LOCAL::PutMapValue(map, name.Start, (size_t)name.Length, value);
        return;
    }
    VMValue present = map->Values->Get(hash);
    if (!IsArray(present)) {
        ObjArray* array = NewArray();
        array->Values->push_back(present);
        present = ObjectVal(array);
        map->Values->Put(hash, present);
    }
    AsArray(present)->Values->push_back(value);
}

// A node with exactly one child that has none of its own (a text node or
// an empty element): that child's name, or a map of it and the attributes.
bool IsTextLike(XMLNode* node) {
    return node->Children.size() == 1 && node->Children[0]->Children.empty();
}

VMValue ConvertTextLike(XMLNode* node) {
    VMValue text = TokenValue(node->Children[0]->Name);
    if (node->Attributes.empty())
        return text;
    ObjMap* map = NewMap();
    LOCAL::PutMapValue(map, "#text", 5, text);
    AddAttributes(map, node);
    return ObjectVal(map);
}

// A map for a node whose children are still being converted.
struct PendingNode {
    XMLNode* Node;
    ObjMap* Map;
    size_t NextChild;
};

// The whole tree, converted with an explicit stack instead of native
// recursion: a document nested 100,000 levels deep is under a megabyte.
// Children enter their parent's map in document order, the attributes after
// them.
VMValue ConvertNode(XMLNode* root) {
    if (IsTextLike(root))
        return ConvertTextLike(root);
    std::vector<PendingNode> pending = {{root, NewMap(), 0}};
    for (;;) {
        PendingNode& top = pending.back();
        if (top.NextChild < top.Node->Children.size()) {
            XMLNode* child = top.Node->Children[top.NextChild++];
            if (IsTextLike(child))
                AddChild(top.Map, child->Name, ConvertTextLike(child));
            else
                pending.push_back({child, NewMap(), 0});
            continue;
        }
        AddAttributes(top.Map, top.Node);
        VMValue done = ObjectVal(top.Map);
        Token name = top.Node->Name;
        pending.pop_back();
        if (pending.empty())
            return done;
        AddChild(pending.back().Map, name, done);
    }
}

}  // namespace

VMValue XML_Parse(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjString* text = LOCAL::GetVMString(args, 0, threadID);
    if (!text)
        return NullVal();
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    // The parser works on its own copy of the text. The text may come from
    // a socket or a save file: a syntax error is logged and gives null.
    MemoryStream* view = MemoryStream::New(text->Chars, text->Length);
    if (!view)
        return NullVal();
    // Script allocations that find memory exhausted raise std::bad_alloc,
    // which the interpreter reports; the tree and the view go first.
    XMLNode* root = nullptr;
    try {
        root = XMLParser::TryParseFromStream(view, nullptr);
        view->Close();
        view = nullptr;
        VMValue result = root ? ConvertNode(root) : NullVal();
        XMLParser::Free(root);
        return result;
    }
    catch (const std::bad_alloc&) {
        if (view)
            view->Close();
        XMLParser::Free(root);
        throw;
    }
}

NativeList XMLNativeList() {
    static const NativeEntry natives[] = {
        {"Parse", XML_Parse},
    };
    return MakeNativeList(natives);
}
