#include "Prelude.h"

#include "core/text/XMLParser.h"

#include <cstdlib>
#include <cstring>

#include "core/hash/HashMap.h"
#include "core/hash/Murmur.h"
#include "core/io/MemoryStream.h"
#include "core/io/ResourceStream.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"

namespace {

struct Scanner {
    int Line;
    char* Start;           // first byte of the token being scanned
    char* Current;         // the cursor
    char* LineStart;       // first byte of the cursor's line
    char* TokenLineStart;  // first byte of the line of the last token
    char* SourceStart;
};

struct Parser {
    Token Current;
    Token Previous;
    bool HadError;
    bool PanicMode;
};

Scanner scanner;
Parser parser;
XMLNode* XMLCurrent = nullptr;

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

void NewLine(char* next) {
    scanner.Line++;
    scanner.LineStart = next;
}

Token MakeToken(int type) {
    Token token;
    token.Type = type;
    token.Start = scanner.Start;
    token.Length = (int32_t)(scanner.Current - scanner.Start);
    token.Line = scanner.Line;
    token.Pos = (int32_t)(scanner.Start - scanner.LineStart) + 1;
    return token;
}

Token ErrorToken(const char* message) {
    Token token;
    token.Type = XML_TOKEN_ERROR;
    token.Start = (char*)message;
    token.Length = (int32_t)strlen(message);
    token.Line = scanner.Line;
    token.Pos = (int32_t)(scanner.Current - scanner.LineStart);
    return token;
}

void SkipWhitespace() {
    for (;;) {
        char c = *scanner.Current;
        if (c == ' ' || c == '\t' || c == '\r') {
            scanner.Current++;
        }
        else if (c == '\n') {
            scanner.Current++;
            NewLine(scanner.Current);
        }
        else {
            return;
        }
    }
}

Token ScanNumber(char first) {
    if (first == '0' && (*scanner.Current == 'x' || *scanner.Current == 'X')) {
        scanner.Current++;
        while (IsHexDigit(*scanner.Current))
            scanner.Current++;
        return MakeToken(XML_TOKEN_NUMBER);
    }
    while (IsDigit(*scanner.Current))
        scanner.Current++;
    if (scanner.Current[0] == '.' && IsDigit(scanner.Current[1])) {
        scanner.Current++;
        while (IsDigit(*scanner.Current))
            scanner.Current++;
    }
    return MakeToken(XML_TOKEN_NUMBER);
}

Token ScanIdentifier() {
    while (IsIdentifierPart(*scanner.Current))
        scanner.Current++;
    return MakeToken(XML_TOKEN_IDENTIFIER);
}

// Escapes are not decoded; a backslash only keeps the byte after it from
// ending the string (but never steps over the terminating NUL).
Token ScanString() {
    while (*scanner.Current != '"' && *scanner.Current) {
        if (*scanner.Current == '\\' && scanner.Current[1])
            scanner.Current++;
        if (*scanner.Current == '\n')
            NewLine(scanner.Current + 1);
        scanner.Current++;
    }
    if (!*scanner.Current)
        return ErrorToken("Unterminated string.");
    scanner.Current++;
    Token token = MakeToken(XML_TOKEN_STRING);
    token.Start++;
    token.Length -= 2;
    return token;
}

Token ScanToken() {
    SkipWhitespace();
    scanner.Start = scanner.Current;
    scanner.TokenLineStart = scanner.LineStart;
    if (!*scanner.Current)
        return MakeToken(XML_TOKEN_EOF);

    char c = *scanner.Current++;
    if (IsDigit(c))
        return ScanNumber(c);
    if (IsIdentifierStart(c))
        return ScanIdentifier();
    switch (c) {
    case '<':
        return MakeToken(XML_TOKEN_LESS);
    case '>':
        return MakeToken(XML_TOKEN_GREATER);
    case '!':
        return MakeToken(XML_TOKEN_EXCLAMATION);
    case '?':
        return MakeToken(XML_TOKEN_QUESTION);
    case '-':
        return MakeToken(XML_TOKEN_DASH);
    case '/':
        return MakeToken(XML_TOKEN_SLASH);
    case '=':
        return MakeToken(XML_TOKEN_EQUALS);
    case '"':
        return ScanString();
    default:
        return ErrorToken("Unexpected character.");
    }
}

// ---- parsing ----------------------------------------------------------------------

[[noreturn]] void SyntaxError(const char* message) {
    parser.HadError = true;
    Log::Print(LOG_ERROR, "%s\n\n%d\n\n%s\n", message, (int)(scanner.Current - scanner.SourceStart),
               scanner.SourceStart);
    exit(-1);
}

[[noreturn]] void OutOfMemory() {
    Log::Print(LOG_ERROR, "Out of memory converting XML token to string!");
    abort();
}

// Error tokens never reach the grammar: unexpected bytes are skipped, and an
// unterminated string leaves the cursor at the end of the text.
void Advance() {
    parser.Previous = parser.Current;
    do
        parser.Current = ScanToken();
    while (parser.Current.Type == XML_TOKEN_ERROR);
}

bool Check(int type) {
    return parser.Current.Type == type;
}

bool Match(int type) {
    if (!Check(type))
        return false;
    Advance();
    return true;
}

void Consume(int type, const char* message) {
    if (!Match(type))
        SyntaxError(message);
}

XMLNode* NewNode(XMLNode* parent) {
    XMLNode* node = new XMLNode();
    node->Attributes.ValueMap = new HashMap<Token>(Murmur::EncryptData, 16);
    node->Parent = parent;
    if (parent)
        parent->Children.push_back(node);
    return node;
}

void ReadAttributes(XMLNode* node) {
    while (Check(XML_TOKEN_IDENTIFIER)) {
        Token name = parser.Current;
        Advance();
        Consume(XML_TOKEN_EQUALS, "Missing '=' after attribute name.");
        if (!Check(XML_TOKEN_STRING))
            SyntaxError("Invalid token for attribute value.");
        char* key = StringUtils::Create(name);
        if (!key)
            OutOfMemory();
        node->Attributes.KeyVector.push_back(key);
        node->Attributes.ValueMap->Put(Murmur::EncryptData(name.Start, (uint32_t)name.Length), parser.Current);
        Advance();
    }
}

// After "<?": the instruction's attributes land on the current node.
void ProcessingInstruction() {
    Advance();
    ReadAttributes(XMLCurrent);
    Consume(XML_TOKEN_QUESTION, "Missing '?' after instruction tokens.");
    Consume(XML_TOKEN_GREATER, "Missing '>' after instruction.");
}

// After "<!": a comment when "-" follows, else nothing (what follows is
// read as text, so a document type declaration becomes a text node).
void Comment() {
    if (!Match(XML_TOKEN_DASH))
        return;
    Consume(XML_TOKEN_DASH, "Missing '-' at start of comment.");
    while (!Check(XML_TOKEN_DASH)) {
        if (Check(XML_TOKEN_EOF))
            SyntaxError("Unterminated comment.");
        Advance();
    }
    Advance();
    Consume(XML_TOKEN_DASH, "Missing second '-' at end of comment.");
    Consume(XML_TOKEN_GREATER, "Missing '>' at end of comment.");
}

// After "</": end tags are not matched against the open element. An end tag
// with no element open is ignored, so the root stays current.
void EndTag() {
    Advance();
    if (XMLCurrent->Parent)
        XMLCurrent = XMLCurrent->Parent;
    Consume(XML_TOKEN_GREATER, "Missing '>' after end.");
}

void ElementStart() {
    XMLNode* node = NewNode(XMLCurrent);
    node->Name = parser.Current;
    node->Name.Type = XML_TOKEN_ELEMENT;
    XMLCurrent = node;
    Advance();
    ReadAttributes(node);
    if (Match(XML_TOKEN_SLASH))
        XMLCurrent = node->Parent;
    Consume(XML_TOKEN_GREATER, "Missing '>' after start.");
}

void AfterLess(bool allowEndTag) {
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
void TextRun() {
    Token first = parser.Current;
    char* end = first.Start;
    scanner.Line = first.Line;
    scanner.LineStart = scanner.TokenLineStart;
    for (; *end && *end != '<'; end++)
        if (*end == '\n')
            NewLine(end + 1);

    XMLNode* node = NewNode(XMLCurrent);
    node->Name = first;
    node->Name.Type = XML_TOKEN_TEXT;
    node->Name.Length = (int32_t)(end - first.Start);

    scanner.Current = end;
    Advance();
}

void Prepare(MemoryStream* stream) {
    // The NUL goes after the content without changing its length.
    stream->SeekEnd(0);
    stream->WriteByte(0);
    stream->Seek(0);
    char* source = (char*)stream->Start;
    scanner.Line = 1;
    scanner.Start = scanner.Current = scanner.LineStart = scanner.TokenLineStart = source;
    scanner.SourceStart = source;
    parser.HadError = false;
    parser.PanicMode = false;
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
    ResourceStream* resource = ResourceStream::New(path);
    if (!resource)
        return nullptr;
    MemoryStream* stream = MemoryStream::New(resource);
    resource->Close();
    if (!stream)
        return nullptr;
    return ParseFromStream(stream);
}

XMLNode* XMLParser::ParseFromStream(Stream* stream) {
    MemoryStream* copy = MemoryStream::New(stream);
    if (!copy)
        return nullptr;
    return ParseFromStream(copy);
}

XMLNode* XMLParser::ParseFromStream(MemoryStream* stream) {
    if (!stream)
        return nullptr;
    Prepare(stream);
    XMLNode* root = Parse();
    root->BaseStream = stream;
    return root;
}

XMLNode* XMLParser::Parse() {
    XMLNode* root = NewNode(nullptr);
    XMLCurrent = root;
    Advance();
    if (!Match(XML_TOKEN_LESS))
        SyntaxError("SXML_ERROR_XMLINVALID");
    AfterLess(false);
    while (!Check(XML_TOKEN_EOF)) {
        if (Match(XML_TOKEN_LESS))
            AfterLess(true);
        else
            TextRun();
    }
    XMLCurrent = nullptr;
    return root;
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
