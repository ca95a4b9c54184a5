#include "Prelude.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/hash/HashMap.h"
#include "core/text/XMLParser.h"
#include "scene/TiledMapReader.h"
#include "scene/TiledNode.h"
#include "script/Types.h"

namespace {

VMValue NewText(const std::string& text) {
    return ObjectVal((Obj*)CopyString(text.data(), (uint32_t)text.size()));
}

VMValue NewPoint(float x, float y) {
    ObjArray* point = NewArray();
    point->Values->push_back(DecimalVal(x));
    point->Values->push_back(DecimalVal(y));
    return ObjectVal((Obj*)point);
}

// "#AARRGGBB" is the engine's colour as it stands; anything that does not
// read as hexadecimal digits after the '#' gives 0.
VMValue ParseColour(const std::string& value) {
    if (value.empty() || value[0] != '#')
        return IntegerVal(0);
    char* end;
    unsigned long long colour = strtoull(value.c_str() + 1, &end, 16);
    return IntegerVal(end == value.c_str() + 1 ? 0 : (int32_t)(uint32_t)colour);
}

// A string unless it reads as "vec2 x,y".
VMValue ParseUntyped(const std::string& value) {
    float x, y;
    if (sscanf(value.c_str(), "vec2 %f,%f", &x, &y) == 2)
        return NewPoint(x, y);
    return NewText(value);
}

VMValue ParseTyped(XMLNode* property, const std::string& value) {
    if (TiledNode::Equals(property, "type", "int") || TiledNode::Equals(property, "type", "object"))
        return IntegerVal(TiledNode::Integer(property, "value"));
    if (TiledNode::Equals(property, "type", "float"))
        return DecimalVal((float)TiledNode::Number(property, "value"));
    if (TiledNode::Equals(property, "type", "bool"))
        return IntegerVal(value == "false" ? 0 : 1);
    if (TiledNode::Equals(property, "type", "color"))
        return ParseColour(value);
    if (TiledNode::Equals(property, "type", "file"))
        return NewText(value);
    return ParseUntyped(value);
}

}  // namespace

void TiledMapReader::ParsePropertyNode(XMLNode* property, HashMap<VMValue>* map) {
    if (!TiledNode::Has(property, "name"))
        return;
    map->Put(TiledNode::Text(property, "name").c_str(), ParseProperty(property));
}

// Without a value, Tiled writes a multi-line string as the element's text.
VMValue TiledMapReader::ParseProperty(XMLNode* property) {
    if (TiledNode::Has(property, "value"))
        return ParseTyped(property, TiledNode::Text(property, "value"));
    XMLNode* text = TiledNode::FirstText(property);
    return text ? NewText(XMLParser::TokenToStdString(text->Name)) : NullVal();
}

// Points are "x,y" pairs parted by runs of spaces, read up to the first
// pair that is not two numbers.
VMValue TiledMapReader::ParsePolyPoints(XMLNode* element) {
    if (!TiledNode::Has(element, "points"))
        return NullVal();
    std::string points = TiledNode::Text(element, "points");
    ObjArray* array = NewArray();
    VMValue result = ObjectVal((Obj*)array);
    size_t start = points.find_first_not_of(' ');
    while (start != std::string::npos) {
        size_t end = points.find(' ', start);
        std::string pair = points.substr(start, end == std::string::npos ? std::string::npos : end - start);
        float x, y;
        if (sscanf(pair.c_str(), "%f,%f", &x, &y) != 2)
            break;
        array->Values->push_back(NewPoint(x, y));
        start = points.find_first_not_of(' ', end);
    }
    return result;
}
