// A small tokenising XML parser for configuration files, Tiled maps and the
// script XML natives. It accepts the subset those files use, validates
// nothing and decodes no entities. A syntax error is logged in one line
// naming the file (or "XML text" for a text of no file), the line and the
// column; it ends the process in the Parse forms, which the engine's own
// configuration goes through, and fails only that document in the Try
// forms, which level data and script texts go through.
//
// Names, attribute values and texts are Tokens into the one source block,
// which the root keeps (BaseStream) until XMLParser::Free. Each parse keeps
// its state to itself, so parses may run on several threads at once.
#ifndef QUERN_CORE_TEXT_XML_PARSER_H
#define QUERN_CORE_TEXT_XML_PARSER_H

#include "Prelude.h"

#include <string>
#include <vector>

#include "core/text/Token.h"

template <typename T>
class HashMap;
class MemoryStream;
class Stream;

enum {
    XML_TOKEN_LESS = 0,
    XML_TOKEN_GREATER = 1,
    XML_TOKEN_EXCLAMATION = 2,
    XML_TOKEN_QUESTION = 3,
    XML_TOKEN_DASH = 4,
    XML_TOKEN_SLASH = 5,
    XML_TOKEN_EQUALS = 6,
    XML_TOKEN_IDENTIFIER = 7,
    XML_TOKEN_STRING = 8,
    XML_TOKEN_NUMBER = 9,
    XML_TOKEN_ERROR = 10,
    XML_TOKEN_EOF = 11,
    XML_TOKEN_ELEMENT = 12,
    XML_TOKEN_TEXT = 15,
};

struct XMLAttributes {
    // Attribute names in document order, repeats included; owned copies.
    std::vector<char*> KeyVector;
    // Murmur hash of a name to its value's string token; a repeated name
    // keeps the last value. An absent name gives an empty token. Null while
    // the node has no attributes.
    HashMap<Token>* ValueMap = nullptr;
};

struct XMLNode {
    // An element's name (XML_TOKEN_ELEMENT) or a text node's text
    // (XML_TOKEN_TEXT); empty on the root.
    Token Name = {};
    XMLAttributes Attributes;
    std::vector<XMLNode*> Children;
    XMLNode* Parent = nullptr;
    // On the root only: the stream that owns the source text.
    MemoryStream* BaseStream = nullptr;
};

class XMLParser {
public:
    // Null when the resource exists nowhere.
    static XMLNode* ParseFromResource(const char* path);
    // Parses a copy of the stream from its position; the caller keeps the
    // stream.
    static XMLNode* ParseFromStream(Stream* stream);
    // Parses the stream's block in place; the tree takes the stream.
    static XMLNode* ParseFromStream(MemoryStream* stream);
    // As the forms above, but a syntax error gives null and the process goes
    // on. Name is the file the error names; null for a text of no file.
    static XMLNode* TryParseFromResource(const char* path);
    static XMLNode* TryParseFromStream(Stream* stream, const char* name);
    // Frees the tree and closes the root's stream.
    static void Free(XMLNode* root);

    // The first direct child whose name (or text) is exactly name; null
    // when none.
    static XMLNode* SearchNode(XMLNode* node, const char* name);
    // The value token of the node's attribute, empty when absent.
    static Token GetAttribute(XMLNode* node, const char* name);
    static bool HasAttribute(XMLNode* node, const char* name);
    static bool MatchToken(Token token, const char* text);
    // The token text as a number, 0 when it is not one.
    static float TokenToNumber(Token token);
    // A new NUL-terminated copy for the caller to Memory::Free.
    static char* TokenToString(Token token);
    static std::string TokenToStdString(Token token);
    // Copies at most size - 1 bytes of the text and a NUL.
    static void CopyTokenToString(Token token, char* buffer, size_t size);
};

#endif
