#include "Prelude.h"

#include "core/text/XMLParser.h"

#include <cstdlib>
#include <cstring>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/Host.h"
#include "core/io/MemoryStream.h"
#include "core/io/ResourceStream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"

namespace {

struct Scanner {
    int Line;
    char* End;             // the terminating NUL
    char* Start;           // first byte of the token being scanned
    char* Current;         // the cursor
    char* LineStart;       // first byte of the cursor's line
    char* TokenLineStart;  // first byte of the line of the last token
};

// ---- scanning ---------------------------------------------------------------------
//
// Character classes are ASCII only: bytes 0x80 to 0xFF belong to no class.

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsIdentifierStart(char c) {
    return IsLetter(c) || c == ':' || c == '_';
}

bool IsIdentifierPart(char c) {
    return IsLetter(c) || IsDigit(c) || c == ':' || c == '-' || c == '.' || c == '_';
}

void NewLine(Scanner& scanner, char* next) {
    scanner.Line++;
    scanner.LineStart = next;
}

Token MakeToken(const Scanner& scanner, int type) {
    Token token;
    token.Type = type;
    token.Start = scanner.Start;
    token.Length = (int32_t)(scanner.Current - scanner.Start);
    token.Line = scanner.Line;
    token.Pos = (int32_t)(scanner.Start - scanner.LineStart) + 1;
    return token;
}

Token ErrorToken(const Scanner& scanner, const char* message) {
    Token token;
    token.Type = XML_TOKEN_ERROR;
    token.Start = (char*)message;
    token.Length = (int32_t)strlen(message);
    token.Line = scanner.Line;
    token.Pos = (int32_t)(scanner.Current - scanner.LineStart);
    return token;
}

void SkipWhitespace(Scanner& scanner) {
    for (;;) {
        char c = *scanner.Current;
        if (c == ' ' || c == '\t' || c == '\r') {
            scanner.Current++;
        }
        else if (c == '\n') {
            scanner.Current++;
            NewLine(scanner, scanner.Current);
        }
        else {
            return;
        }
    }
}

Token ScanNumber(Scanner& scanner, char first) {
    if (first == '0' && (*scanner.Current == 'x' || *scanner.Current == 'X')) {
        scanner.Current++;
        while (IsHexDigit(*scanner.Current))
            scanner.Current++;
        return MakeToken(scanner, XML_TOKEN_NUMBER);
    }
    while (IsDigit(*scanner.Current))
        scanner.Current++;
    if (scanner.Current[0] == '.' && IsDigit(scanner.Current[1])) {
        scanner.Current++;
        while (IsDigit(*scanner.Current))
            scanner.Current++;
    }
    return MakeToken(scanner, XML_TOKEN_NUMBER);
}

Token ScanIdentifier(Scanner& scanner) {
    while (IsIdentifierPart(*scanner.Current))
        scanner.Current++;
    return MakeToken(scanner, XML_TOKEN_IDENTIFIER);
}

// Escapes are not decoded; a backslash only keeps the byte after it from
// ending the string (but never steps over the terminating NUL).
Token ScanString(Scanner& scanner) {
    while (*scanner.Current != '"' && *scanner.Current) {
        if (*scanner.Current == '\\' && scanner.Current[1])
            scanner.Current++;
        if (*scanner.Current == '\n')
            NewLine(scanner, scanner.Current + 1);
        scanner.Current++;
    }
    if (!*scanner.Current)
        return ErrorToken(scanner, "Unterminated string.");
    scanner.Current++;
    Token token = MakeToken(scanner, XML_TOKEN_STRING);
    token.Start++;
    token.Length -= 2;
    return token;
}

Token ScanToken(Scanner& scanner) {
    SkipWhitespace(scanner);
    scanner.Start = scanner.Current;
    scanner.TokenLineStart = scanner.LineStart;
    if (!*scanner.Current)
        return MakeToken(scanner, XML_TOKEN_EOF);

    char c = *scanner.Current++;
    if (IsDigit(c))
        return ScanNumber(scanner, c);
    if (IsIdentifierStart(c))
        return ScanIdentifier(scanner);
    switch (c) {
    case '<':
        return MakeToken(scanner, XML_TOKEN_LESS);
    case '>':
        return MakeToken(scanner, XML_TOKEN_GREATER);
    case '!':
        return MakeToken(scanner, XML_TOKEN_EXCLAMATION);
    case '?':
        return MakeToken(scanner, XML_TOKEN_QUESTION);
    case '-':
        return MakeToken(scanner, XML_TOKEN_DASH);
    case '/':
        return MakeToken(scanner, XML_TOKEN_SLASH);
    case '=':
        return MakeToken(scanner, XML_TOKEN_EQUALS);
    case '"':
        return ScanString(scanner);
    default:
        return ErrorToken(scanner, "Unexpected character.");
    }
}

// ---- parsing ----------------------------------------------------------------------

[[noreturn]] void OutOfMemory() {
    Log::Print(LOG_ERROR, "Out of memory converting XML token to string!");
    abort();
}

XMLNode* NewNode(XMLNode* parent) {
    XMLNode* node = new XMLNode();
    node->Parent = parent;
    if (parent)
        parent->Children.push_back(node);
    return node;
}

// One parse of one text. Every parse has its own, so that parses on
// different threads (a map loading beside a script reading XML) never share
// a cursor or a node.
class DocumentParse {
public:
    // sourceName is the file that an error names, or null for a text of no
    // file. A parse that endsProcess ends it on a syntax error; any other
    // fails.
    DocumentParse(MemoryStream* stream, const char* sourceName, bool endsProcess);

    // The root, whether or not every element was closed.
    XMLNode* Run();
    bool HadError() const { return hadError; }

private:
    Scanner scanner;
    Token current = {};
    Token previous = {};
    XMLNode* xmlCurrent = nullptr;
    const char* name;
    bool fatal;
    bool hadError = false;

    void SyntaxError(const char* message);
    void Advance();
    bool Check(int type) const { return current.Type == type; }
    bool Match(int type);
    bool Consume(int type, const char* message);
    void ReadAttributes(XMLNode* node);
    void ProcessingInstruction();
    void Comment();
    void EndTag();
    void ElementStart();
    void AfterLess(bool allowEndTag);
    void TextRun();
};

DocumentParse::DocumentParse(MemoryStream* stream, const char* sourceName, bool endsProcess)
    : name(sourceName), fatal(endsProcess) {
    // The NUL goes after the content without changing its length.
    stream->SeekEnd(0);
    stream->WriteByte(0);
    stream->Seek(0);
    char* source = (char*)stream->Start;
    scanner.End = source + stream->Length();
    scanner.Line = 1;
    scanner.Start = scanner.Current = scanner.LineStart = scanner.TokenLineStart = source;
}

// One line naming the text and the place, whatever the text's size or
// bytes. A parse that goes on sends the scanner to the end of the text, so
// that every rule still running finds the end and returns; later errors of
// the same parse are not reported.
void DocumentParse::SyntaxError(const char* message) {
    if (hadError)
        return;
    hadError = true;
    if (name)
        Log::Print(LOG_ERROR, "Syntax error in \"%s\" on line %d, column %d: %s", name, current.Line, current.Pos,
                   message);
    else
        Log::Print(LOG_ERROR, "Syntax error in XML text on line %d, column %d: %s", current.Line, current.Pos,
                   message);
    if (fatal)
        Host::FatalExitNow();
    scanner.Current = scanner.End;
    current = ScanToken(scanner);
}

// Error tokens never reach the grammar: unexpected bytes are skipped, and an
// unterminated string leaves the cursor at the end of the text.
void DocumentParse::Advance() {
    previous = current;
    do
        current = ScanToken(scanner);
    while (current.Type == XML_TOKEN_ERROR);
}

bool DocumentParse::Match(int type) {
    if (!Check(type))
        return false;
    Advance();
    return true;
}

bool DocumentParse::Consume(int type, const char* message) {
    if (Match(type))
        return true;
    SyntaxError(message);
    return false;
}

void DocumentParse::ReadAttributes(XMLNode* node) {
    while (Check(XML_TOKEN_IDENTIFIER)) {
        Token attribute = current;
        Advance();
        if (!Consume(XML_TOKEN_EQUALS, "Missing '=' after attribute name."))
            return;
        if (!Check(XML_TOKEN_STRING)) {
            SyntaxError("Invalid token for attribute value.");
            return;
        }
        char* key = StringUtils::Create(attribute);
        if (!key)
            OutOfMemory();
        node->Attributes.KeyVector.push_back(key);
        // Only nodes that have attributes get a table: most nodes have none,
        // and a table per node would cost hundreds of bytes each.
        if (!node->Attributes.ValueMap)
            node->Attributes.ValueMap = new HashMap<Token>(Murmur::EncryptData, 16);
        node->Attributes.ValueMap->Put(Murmur::EncryptData(attribute.Start, (uint32_t)attribute.Length), current);
        Advance();
    }
}

// After "<?": the instruction's attributes land on the current node.
void DocumentParse::ProcessingInstruction() {
    Advance();
    ReadAttributes(xmlCurrent);
    if (Consume(XML_TOKEN_QUESTION, "Missing '?' after instruction tokens."))
        Consume(XML_TOKEN_GREATER, "Missing '>' after instruction.");
}

// After "<!": a comment when "-" follows, else nothing (what follows is
// read as text, so a document type declaration becomes a text node).
void DocumentParse::Comment() {
    if (!Match(XML_TOKEN_DASH))
        return;
    if (!Consume(XML_TOKEN_DASH, "Missing '-' at start of comment."))
        return;
    while (!Check(XML_TOKEN_DASH)) {
        if (Check(XML_TOKEN_EOF)) {
            SyntaxError("Unterminated comment.");
            return;
        }
        Advance();
    }
    Advance();
    if (Consume(XML_TOKEN_DASH, "Missing second '-' at end of comment."))
        Consume(XML_TOKEN_GREATER, "Missing '>' at end of comment.");
}

// After "</": end tags are not matched against the open element. An end tag
// with no element open is ignored, so the root stays current.
void DocumentParse::EndTag() {
    Advance();
    if (xmlCurrent->Parent)
        xmlCurrent = xmlCurrent->Parent;
    Consume(XML_TOKEN_GREATER, "Missing '>' after end.");
}

void DocumentParse::ElementStart() {
    XMLNode* node = NewNode(xmlCurrent);
    node->Name = current;
    node->Name.Type = XML_TOKEN_ELEMENT;
    xmlCurrent = node;
    Advance();
    ReadAttributes(node);
    if (Match(XML_TOKEN_SLASH))
        xmlCurrent = node->Parent;
    Consume(XML_TOKEN_GREATER, "Missing '>' after start.");
}

void DocumentParse::AfterLess(bool allowEndTag) {
    if (Match(XML_TOKEN_QUESTION))
        ProcessingInstruction();
    else if (Match(XML_TOKEN_EXCLAMATION))
        Comment();
    else if (allowEndTag && Match(XML_TOKEN_SLASH))
        EndTag();
    else
        ElementStart();
}

// A text run starts at the current token and runs up to the next "<"; the
// scanner then resumes at that "<", recounting the lines in between.
void DocumentParse::TextRun() {
    Token first = current;
    char* end = first.Start;
    scanner.Line = first.Line;
    scanner.LineStart = scanner.TokenLineStart;
    for (; *end && *end != '<'; end++)
        if (*end == '\n')
            NewLine(scanner, end + 1);

    XMLNode* node = NewNode(xmlCurrent);
    node->Name = first;
    node->Name.Type = XML_TOKEN_TEXT;
    node->Name.Length = (int32_t)(end - first.Start);

    scanner.Current = end;
    Advance();
}

XMLNode* DocumentParse::Run() {
    XMLNode* root = NewNode(nullptr);
    xmlCurrent = root;
    Advance();
    if (Match(XML_TOKEN_LESS))
        AfterLess(false);
    else
        SyntaxError("SXML_ERROR_XMLINVALID");
    while (!Check(XML_TOKEN_EOF)) {
        if (Match(XML_TOKEN_LESS))
            AfterLess(true);
        else
            TextRun();
    }
    xmlCurrent = nullptr;
    return root;
}

// Parses the stream's block in place; the tree takes the stream. A parse
// that is not fatal gives null on a syntax error.
XMLNode* ParseOwnedStream(MemoryStream* stream, const char* name, bool fatal) {
    if (!stream)
        return nullptr;
    DocumentParse parse(stream, name, fatal);
    XMLNode* root = parse.Run();
    root->BaseStream = stream;
    if (parse.HadError()) {
        XMLParser::Free(root);
        return nullptr;
    }
    return root;
}

// A copy of the resource in a stream of its own; null when it exists nowhere.
MemoryStream* CopyResource(const char* path) {
    ResourceStream* resource = ResourceStream::New(path);
    if (!resource)
        return nullptr;
    MemoryStream* stream = MemoryStream::New(resource);
    resource->Close();
    return stream;
}

void FreeNode(XMLNode* node) {
    for (char* key : node->Attributes.KeyVector)
        Memory::Free(key);
    if (node->Attributes.ValueMap)
        node->Attributes.ValueMap->Dispose();
    delete node;
}

}  // namespace

// ---- entry points ---------------------------------------------------------------

XMLNode* XMLParser::ParseFromResource(const char* path) {
    return ParseOwnedStream(CopyResource(path), path, true);
}

XMLNode* XMLParser::ParseFromStream(Stream* stream) {
    return ParseOwnedStream(MemoryStream::New(stream), nullptr, true);
}

XMLNode* XMLParser::ParseFromStream(MemoryStream* stream) {
    return ParseOwnedStream(stream, nullptr, true);
}

XMLNode* XMLParser::TryParseFromResource(const char* path) {
    return ParseOwnedStream(CopyResource(path), path, false);
}

XMLNode* XMLParser::TryParseFromStream(Stream* stream, const char* name) {
    return ParseOwnedStream(MemoryStream::New(stream), name, false);
}

// Iterative, so that a deeply nested document cannot exhaust the stack.
void XMLParser::Free(XMLNode* root) {
    if (!root)
        return;
    if (root->BaseStream)
        root->BaseStream->Close();
    std::vector<XMLNode*> pending = {root};
    while (!pending.empty()) {
        XMLNode* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->Children.begin(), node->Children.end());
        FreeNode(node);
    }
}

// ---- tokens -----------------------------------------------------------------------

XMLNode* XMLParser::SearchNode(XMLNode* node, const char* name) {
    if (!node || !name)
        return nullptr;
    for (XMLNode* child : node->Children)
        if (MatchToken(child->Name, name))
            return child;
    return nullptr;
}

Token XMLParser::GetAttribute(XMLNode* node, const char* name) {
    if (!node || !name || !node->Attributes.ValueMap)
        return Token{};
    return node->Attributes.ValueMap->Get(Murmur::EncryptString(name));
}

bool XMLParser::HasAttribute(XMLNode* node, const char* name) {
    return node && name && node->Attributes.ValueMap &&
           node->Attributes.ValueMap->Exists(Murmur::EncryptString(name));
}

bool XMLParser::MatchToken(Token token, const char* text) {
    if (token.Length <= 0 || !text)
        return false;
    return strlen(text) == (size_t)token.Length && memcmp(token.Start, text, (size_t)token.Length) == 0;
}

float XMLParser::TokenToNumber(Token token) {
    std::string text = TokenToStdString(token);
    return (float)strtod(text.c_str(), nullptr);
}

char* XMLParser::TokenToString(Token token) {
    char* text = token.Length > 0 ? StringUtils::Create(token) : StringUtils::Duplicate("");
    if (!text)
        OutOfMemory();
    return text;
}

std::string XMLParser::TokenToStdString(Token token) {
    if (token.Length <= 0)
        return std::string();
    return std::string(token.Start, (size_t)token.Length);
}

void XMLParser::CopyTokenToString(Token token, char* buffer, size_t size) {
    if (!buffer || !size)
        return;
    size_t length = token.Length > 0 ? (size_t)token.Length : 0;
    if (length > size - 1)
        length = size - 1;
    if (length)
        memcpy(buffer, token.Start, length);
    buffer[length] = '\0';
}
