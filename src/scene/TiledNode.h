// Reading the elements and attributes of Tiled's XML files: names compared
// exactly, numbers read as decimals the way Tiled writes them.
#ifndef QUERN_SCENE_TILED_NODE_H
#define QUERN_SCENE_TILED_NODE_H

#include "Prelude.h"

#include <string>

struct XMLNode;

class TiledNode {
public:
    // Whether the node is an element of that name (text nodes never are).
    static bool Is(XMLNode* node, const char* name);
    // The first element child of a document, whatever its name; null when
    // there is none.
    static XMLNode* FirstElement(XMLNode* document);
    // The first child when it is a text node; null otherwise.
    static XMLNode* FirstText(XMLNode* node);
    static bool Has(XMLNode* node, const char* attribute);
    // Whether the attribute's value is exactly the text (never when the
    // value is empty).
    static bool Equals(XMLNode* node, const char* attribute, const char* text);
    // The attribute's value; "" when it is missing.
    static std::string Text(XMLNode* node, const char* attribute);
    // The attribute as a decimal; 0 when it is missing or empty, and as far
    // as it reads as a number.
    static double Number(XMLNode* node, const char* attribute);
    // The number truncated toward zero and held to the range of the
    // result; 0 for a value that is not a number.
    static int Integer(XMLNode* node, const char* attribute);
    static int64_t Integer64(XMLNode* node, const char* attribute);
    static int ToInteger(double value);
};

#endif
