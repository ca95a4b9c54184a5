#include "Prelude.h"

#include "stdlib/XMLNatives.h"

#include <string>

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

// Each attribute as "#name" = its value text, in document order.
void AddAttributes(ObjMap* map, XMLNode* node) {
    for (char* name : node->Attributes.KeyVector) {
        Token value = node->Attributes.ValueMap->Get(name);
        std::string key = std::string("#") + name;
        LOCAL::PutMapValue(map, key.c_str(), key.size(), TokenValue(value));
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

VMValue ConvertNode(XMLNode* node) {
    bool hasAttributes = !node->Attributes.KeyVector.empty();
    if (node->Children.size() == 1 && node->Children[0]->Children.empty()) {
        VMValue text = TokenValue(node->Children[0]->Name);
        if (!hasAttributes)
            return text;
        ObjMap* map = NewMap();
        LOCAL::PutMapValue(map, "#text", 5, text);
        AddAttributes(map, node);
        return ObjectVal(map);
    }
    ObjMap* map = NewMap();
    for (XMLNode* child : node->Children)
        AddChild(map, child->Name, ConvertNode(child));
    AddAttributes(map, node);
    return ObjectVal(map);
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
    // The parser works on its own copy of the text.
    MemoryStream* view = MemoryStream::New(text->Chars, text->Length);
    if (!view)
        return NullVal();
    XMLNode* root = XMLParser::ParseFromStream((Stream*)view);
    view->Close();
    if (!root)
        return NullVal();
    VMValue result = ConvertNode(root);
    XMLParser::Free(root);
    return result;
}

NativeList XMLNativeList() {
    static const NativeEntry natives[] = {
        {"Parse", XML_Parse},
    };
    return MakeNativeList(natives);
}
