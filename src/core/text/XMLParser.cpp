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
    char* SourceStart;
};

struct Parser {
    Token Current;
    Token Previous;
    bool HadError;
    bool PanicMode;
    // Set for a parse whose syntax errors fail only that parse; Name is the
    // file that the error line names.
    bool Recoverable;
    const char* Name;
};

Scanner s_Scanner;
Parser s_Parser;
XMLNode* s_XMLCurrent = nullptr;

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
    s_Scanner.Line++;
    s_Scanner.LineStart = next;
}

Token MakeToken(int type) {
    Token token;
    token.Type = type;
    token.Start = s_Scanner.Start;
    token.Length = (int32_t)(s_Scanner.Current - s_Scanner.Start);
    token.Line = s_Scanner.Line;
    token.Pos = (int32_t)(s_Scanner.Start - s_Scanner.LineStart) + 1;
    return token;
}

Token ErrorToken(const char* message) {
    Token token;
    token.Type = XML_TOKEN_ERROR;
    token.Start = (char*)message;
    token.Length = (int32_t)strlen(message);
    token.Line = s_Scanner.Line;
    token.Pos = (int32_t)(s_Scanner.Current - s_Scanner.LineStart);
    return token;
}

void SkipWhitespace() {
    for (;;) {
        char c = *s_Scanner.Current;
        if (c == ' ' || c == '\t' || c == '\r') {
            s_Scanner.Current++;
        }
        else if (c == '\n') {
            s_Scanner.Current++;
            NewLine(s_Scanner.Current);
        }
        else {
            return;
        }
    }
}

Token ScanNumber(char first) {
    if (first == '0' && (*s_Scanner.Current == 'x' || *s_Scanner.Current == 'X')) {
        s_Scanner.Current++;
        while (IsHexDigit(*s_Scanner.Current))
            s_Scanner.Current++;
        return MakeToken(XML_TOKEN_NUMBER);
    }
    while (IsDigit(*s_Scanner.Current))
        s_Scanner.Current++;
    if (s_Scanner.Current[0] == '.' && IsDigit(s_Scanner.Current[1])) {
        s_Scanner.Current++;
        while (IsDigit(*s_Scanner.Current))
            s_Scanner.Current++;
    }
    return MakeToken(XML_TOKEN_NUMBER);
}

Token ScanIdentifier() {
    while (IsIdentifierPart(*s_Scanner.Current))
        s_Scanner.Current++;
    return MakeToken(XML_TOKEN_IDENTIFIER);
}

// Escapes are not decoded; a backslash only keeps the byte after it from
// ending the string (but never steps over the terminating NUL).
Token ScanString() {
    while (*s_Scanner.Current != '"' && *s_Scanner.Current) {
        if (*s_Scanner.Current == '\\' && s_Scanner.Current[1])
            s_Scanner.Current++;
        if (*s_Scanner.Current == '\n')
            NewLine(s_Scanner.Current + 1);
        s_Scanner.Current++;
    }
    if (!*s_Scanner.Current)
        return ErrorToken("Unterminated string.");
    s_Scanner.Current++;
    Token token = MakeToken(XML_TOKEN_STRING);
    token.Start++;
    token.Length -= 2;
    return token;
}

Token ScanToken() {
    SkipWhitespace();
    s_Scanner.Start = s_Scanner.Current;
    s_Scanner.TokenLineStart = s_Scanner.LineStart;
    if (!*s_Scanner.Current)
        return MakeToken(XML_TOKEN_EOF);

    char c = *s_Scanner.Current++;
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

// The fatal form prints the whole text. A recoverable error names the file
// and the place in one line, whatever the file's size, and sends the scanner
// to the end of the text, so that every rule still running finds the end
// and returns; later errors of the same parse are not reported.
void SyntaxError(const char* message) {
    if (!s_Parser.Recoverable) {
        Log::Print(LOG_ERROR, "%s\n\n%d\n\n%s\n", message, (int)(s_Scanner.Current - s_Scanner.SourceStart),
                   s_Scanner.SourceStart);
        Host::FatalExitNow();
    }
    if (s_Parser.HadError)
        return;
    s_Parser.HadError = true;
    Log::Print(LOG_ERROR, "Syntax error in \"%s\" on line %d, column %d: %s", s_Parser.Name,
               s_Parser.Current.Line, s_Parser.Current.Pos, message);
    s_Scanner.Current = s_Scanner.End;
    s_Parser.Current = ScanToken();
}

[[noreturn]] void OutOfMemory() {
    Log::Print(LOG_ERROR, "Out of memory converting XML token to string!");
    abort();
}

// Error tokens never reach the grammar: unexpected bytes are skipped, and an
// unterminated string leaves the cursor at the end of the text.
void Advance() {
    s_Parser.Previous = s_Parser.Current;
    do
        s_Parser.Current = ScanToken();
    while (s_Parser.Current.Type == XML_TOKEN_ERROR);
}

bool Check(int type) {
    return s_Parser.Current.Type == type;
}

bool Match(int type) {
    if (!Check(type))
        return false;
    Advance();
    return true;
}

bool Consume(int type, const char* message) {
    if (Match(type))
        return true;
    SyntaxError(message);
    return false;
}

XMLNode* NewNode(XMLNode* parent) {
    XMLNode* node = new XMLNode();
    node->Parent = parent;
    if (parent)
        parent->Children.push_back(node);
    return node;
}

void ReadAttributes(XMLNode* node) {
    while (Check(XML_TOKEN_IDENTIFIER)) {
        Token name = s_Parser.Current;
        Advance();
        if (!Consume(XML_TOKEN_EQUALS, "Missing '=' after attribute name."))
            return;
        if (!Check(XML_TOKEN_STRING)) {
            SyntaxError("Invalid token for attribute value.");
            return;
        }
        char* key = StringUtils::Create(name);
        if (!key)
            OutOfMemory();
        node->Attributes.KeyVector.push_back(key);
        // Only nodes that have attributes get a table: most nodes have none,
        // and a table per node would cost hundreds of bytes each.
        if (!node->Attributes.ValueMap)
            node->Attributes.ValueMap = new HashMap<Token>(Murmur::EncryptData, 16);
        node->Attributes.ValueMap->Put(Murmur::EncryptData(name.Start, (uint32_t)name.Length), s_Parser.Current);
        Advance();
    }
}

// After "<?": the instruction's attributes land on the current node.
void ProcessingInstruction() {
    Advance();
    ReadAttributes(s_XMLCurrent);
    if (Consume(XML_TOKEN_QUESTION, "Missing '?' after instruction tokens."))
        Consume(XML_TOKEN_GREATER, "Missing '>' after instruction.");
}

// After "<!": a comment when "-" follows, else nothing (what follows is
// read as text, so a document type declaration becomes a text node).
void Comment() {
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
void EndTag() {
    Advance();
    if (s_XMLCurrent->Parent)
        s_XMLCurrent = s_XMLCurrent->Parent;
    Consume(XML_TOKEN_GREATER, "Missing '>' after end.");
}

void ElementStart() {
    XMLNode* node = NewNode(s_XMLCurrent);
    node->Name = s_Parser.Current;
    node->Name.Type = XML_TOKEN_ELEMENT;
    s_XMLCurrent = node;
    Advance();
    ReadAttributes(node);
    if (Match(XML_TOKEN_SLASH))
        s_XMLCurrent = node->Parent;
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
    Token first = s_Parser.Current;
    char* end = first.Start;
    s_Scanner.Line = first.Line;
    s_Scanner.LineStart = s_Scanner.TokenLineStart;
    for (; *end && *end != '<'; end++)
        if (*end == '\n')
            NewLine(end + 1);

    XMLNode* node = NewNode(s_XMLCurrent);
    node->Name = first;
    node->Name.Type = XML_TOKEN_TEXT;
    node->Name.Length = (int32_t)(end - first.Start);

    s_Scanner.Current = end;
    Advance();
}

void Prepare(MemoryStream* stream) {
    // The NUL goes after the content without changing its length.
    stream->SeekEnd(0);
    stream->WriteByte(0);
    stream->Seek(0);
    char* source = (char*)stream->Start;
    s_Scanner.End = source + stream->Length();
    s_Scanner.Line = 1;
    s_Scanner.Start = s_Scanner.Current = s_Scanner.LineStart = s_Scanner.TokenLineStart = source;
    s_Scanner.SourceStart = source;
    s_Parser.HadError = false;
    s_Parser.PanicMode = false;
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
    s_Parser.Recoverable = false;
    XMLNode* root = Parse();
    root->BaseStream = stream;
    return root;
}

XMLNode* XMLParser::TryParseFromResource(const char* path) {
    ResourceStream* resource = ResourceStream::New(path);
    if (!resource)
        return nullptr;
    XMLNode* root = TryParseFromStream(resource, path);
    resource->Close();
    return root;
}

XMLNode* XMLParser::TryParseFromStream(Stream* stream, const char* name) {
    MemoryStream* copy = MemoryStream::New(stream);
    if (!copy)
        return nullptr;
    Prepare(copy);
    s_Parser.Recoverable = true;
    s_Parser.Name = name ? name : "";
    XMLNode* root = Parse();
    s_Parser.Recoverable = false;
    root->BaseStream = copy;
    if (s_Parser.HadError) {
        Free(root);
        return nullptr;
    }
    return root;
}

XMLNode* XMLParser::Parse() {
    XMLNode* root = NewNode(nullptr);
    s_XMLCurrent = root;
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
    s_XMLCurrent = nullptr;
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
