// A small tokenising XML parser for configuration files, Tiled maps and the
// script XML natives. It accepts the subset those files use, validates
// nothing and decodes no entities. A syntax error is logged in one line
// naming the file (or "XML text" for a text of no file), the line and the
// column; it ends the process in the Parse forms, which the engine's own
// configuration goes through, and fails only that document in the Try
// forms, which level data and script texts go through. Running out of memory
// does the same, with "Out of memory loading ...".
//
// Names, attribute values and texts are spans of the one source block,
// which the document keeps until XMLParser::Free. A tree costs a small
// multiple of its text: the nodes lie in blocks of their own, and the
// children and attributes of every node in one array each for the whole
// document, so no node makes an allocation of its own. Each parse keeps its
// state to itself, so parses may run on several threads at once.
#ifndef QUERN_CORE_TEXT_XML_PARSER_H
#define QUERN_CORE_TEXT_XML_PARSER_H

#include "Prelude.h"

#include <string>

#include "core/text/Token.h"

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

// One attribute: its name and its value (between the quotes) in the text.
struct XMLAttribute {
    char* NameStart;
    char* ValueStart;
    uint32_t NameLength;
    uint32_t ValueLength;
    int32_t ValueLine;
    int32_t ValuePos;

    // The name as an identifier token and the value as a string token.
    Token Name() const;
    Token Value() const;
};

// A node's run of items in document order, repeats included; it reads as a
// standard container of T: for (T item : run), size(), empty(), run[i].
template <typename T>
struct XMLRun {
    T* Items = nullptr;
    uint32_t Count = 0;

    T* begin() const { return Items; }
    T* end() const { return Items + Count; }
    size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    T& operator[](size_t i) const { return Items[i]; }
};

struct XMLNode {
    // An element's name (XML_TOKEN_ELEMENT) or a text node's text
    // (XML_TOKEN_TEXT); empty on the root. Its Line is where the element
    // starts.
    Token Name = {};
    XMLNode* Parent = nullptr;
    XMLRun<XMLNode*> Children;
    // An element's attributes; a name given twice is listed twice, and a
    // lookup by name finds the last.
    XMLRun<XMLAttribute> Attributes;
};

class XMLParser {
public:
    // Null when the resource exists nowhere or is larger than a document
    // may be.
    static XMLNode* ParseFromResource(const char* path);
    // Parses a copy of the stream from its position; the caller keeps the
    // stream.
    static XMLNode* ParseFromStream(Stream* stream);
    // Parses the stream's block in place; the tree takes the stream.
    static XMLNode* ParseFromStream(MemoryStream* stream);
    // As the forms above, but a syntax error or exhausted memory gives null
    // and the process goes on. Name is the file the error names; null for a
    // text of no file.
    static XMLNode* TryParseFromResource(const char* path);
    static XMLNode* TryParseFromStream(Stream* stream, const char* name);
    // Frees the tree and closes its text's stream; root is what a parse
    // returned, or null.
    static void Free(XMLNode* root);

    // The first direct child whose name (or text) is exactly name; null
    // when none.
    static XMLNode* SearchNode(XMLNode* node, const char* name);
    // The value token of the node's last attribute of that name, empty
    // when absent.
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
