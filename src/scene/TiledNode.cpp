/*
 * Thin helpers over the XML parser for reading Tiled files: element tests by exact name, first
 * element or text child, and attribute values turned into strings, decimals or clamped integers.
 * Each number helper goes through Text and strtod, so a missing attribute reads as 0, and the
 * integer helpers then clamp that decimal to their result type.
 */
#include "Prelude.h"

#include "scene/TiledNode.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/text/XMLParser.h"

bool TiledNode::Is(XMLNode* node, const char* name) {
    return node->Name.Type == XML_TOKEN_ELEMENT && XMLParser::MatchToken(node->Name, name);
}

XMLNode* TiledNode::FirstElement(XMLNode* document) {
    for (XMLNode* child : document->Children) {
        if (child->Name.Type == XML_TOKEN_ELEMENT)
            return child;
    }
    return nullptr;
}

// Only the first child is looked at; a text node that follows an element child is not found.
XMLNode* TiledNode::FirstText(XMLNode* node) {
    if (node->Children.empty() || node->Children[0]->Name.Type != XML_TOKEN_TEXT)
        return nullptr;
    return node->Children[0];
}

bool TiledNode::Has(XMLNode* node, const char* attribute) {
    return XMLParser::HasAttribute(node, attribute);
}

bool TiledNode::Equals(XMLNode* node, const char* attribute, const char* text) {
    return XMLParser::MatchToken(XMLParser::GetAttribute(node, attribute), text);
}

std::string TiledNode::Text(XMLNode* node, const char* attribute) {
    return XMLParser::TokenToStdString(XMLParser::GetAttribute(node, attribute));
}

double TiledNode::Number(XMLNode* node, const char* attribute) {
    std::string text = Text(node, attribute);
    return strtod(text.c_str(), nullptr);
}

// The range checks come before the cast because converting an out-of-range double to int is
// undefined; e.g. 3.9 gives 3, -3.9 gives -3 and 1e12 gives INT_MAX.
int TiledNode::ToInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= (double)INT_MIN)
        return INT_MIN;
    if (value >= (double)INT_MAX)
        return INT_MAX;
    return (int)value;
}

int TiledNode::Integer(XMLNode* node, const char* attribute) {
    return ToInteger(Number(node, attribute));
}

int64_t TiledNode::Integer64(XMLNode* node, const char* attribute) {
    double value = Number(node, attribute);
    if (std::isnan(value))
        return 0;
    // The limits sit just inside ±2^63 (about 9.223e18), so every value that reaches the cast is
    // representable.
    if (value <= -9.2e18)
        return INT64_MIN;
    if (value >= 9.2e18)
        return INT64_MAX;
    return (int64_t)value;
}
