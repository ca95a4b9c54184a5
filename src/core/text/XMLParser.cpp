#include "Prelude.h"

#include "core/text/XMLParser.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/Host.h"
#include "core/io/MemoryStream.h"
#include "core/io/ResourceStream.h"
#include "core/io/WholeRead.h"
#include "core/LoadGuard.h"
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

// ---- storage ----------------------------------------------------------------------
//
// A tree is built without an allocation per node: nodes lie in blocks that
// never move (so that nodes can point at each other while the text is
// read), each block twice as large as the last up to a limit; once the text
// is read, every node's children and attributes are laid out in one array
// each for the whole document.

// Items appended in blocks; memory running out raises std::bad_alloc.
template <typename T>
class BlockList {
public:
    BlockList() = default;
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;
    ~BlockList() { Clear(); }

    T* Append() {
        if (!last || last->Used == last->Capacity)
            AddBlock();
        total++;
        return new (last->Items() + last->Used++) T();
    }
    size_t Count() const { return total; }

    // Calls f on every item in order.
    template <typename F>
    void ForEach(F f) const {
        for (Block* block = first; block; block = block->Next)
            for (size_t i = 0; i < block->Used; i++)
                f(block->Items()[i]);
    }
    // Calls f on every item in order, freeing each block once it is done.
    template <typename F>
    void Drain(F f) {
        while (first) {
            for (size_t i = 0; i < first->Used; i++)
                f(first->Items()[i]);
            Block* next = first->Next;
            Memory::Free(first);
            first = next;
        }
        last = nullptr;
        total = 0;
    }
    void Clear() {
        Drain([](T&) {});
    }

private:
    struct Block {
        Block* Next;
        size_t Used;
        size_t Capacity;
        T* Items() { return reinterpret_cast<T*>(this + 1); }
    };
    static_assert(alignof(T) <= alignof(Block), "items follow the block header");
    static_assert(std::is_trivially_destructible<T>::value, "blocks are freed without destroying their items");
    // A small document takes little; a large one takes few blocks.
    enum : size_t { FirstBlockItems = 16, BlockItemsMax = 8192 };

    Block* first = nullptr;
    Block* last = nullptr;
    size_t total = 0;

    void AddBlock() {
        size_t capacity = last ? last->Capacity * 2 : FirstBlockItems;
        if (capacity > BlockItemsMax)
            capacity = BlockItemsMax;
        Block* block = (Block*)Memory::TrackedMalloc("XMLParser::Nodes", sizeof(Block) + capacity * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        block->Next = nullptr;
        block->Used = 0;
        block->Capacity = capacity;
        (last ? last->Next : first) = block;
        last = block;
    }
};

// The root of a parsed text: it owns the text and every node.
struct XMLDocument : XMLNode {
    MemoryStream* BaseStream = nullptr;
    BlockList<XMLNode> Nodes;
    XMLNode** ChildList = nullptr;
    XMLAttribute* AttributeList = nullptr;

    ~XMLDocument() {
        if (BaseStream)
            BaseStream->Close();
        Memory::Free(ChildList);
        Memory::Free(AttributeList);
    }
};

// An attribute read but not yet placed in its node's run.
struct PendingAttribute {
    XMLNode* Owner;
    XMLAttribute Attribute;
};

template <typename T>
T* NewArray(size_t count, const char* name) {
    if (!count)
        return nullptr;
    T* items = (T*)Memory::TrackedMalloc(name, count * sizeof(T));
    if (!items)
        throw std::bad_alloc();
    return items;
}

// ---- parsing ----------------------------------------------------------------------

// A copy that cannot be made fails the load that asked for it (LoadGuard)
// rather than the game.
[[noreturn]] void OutOfMemory() {
    Log::Print(LOG_ERROR, "Out of memory converting XML token to string!");
    throw std::bad_alloc();
}

// One parse of one text. Every parse has its own, so that parses on
// different threads (a map loading beside a script reading XML) never share
// a cursor or a node.
class DocumentParse {
public:
    // Reads the stream's text into the document, which owns the stream.
    // sourceName is the file that an error names, or null for a text of no
    // file. A parse that endsProcess ends it on a syntax error; any other
    // fails.
    DocumentParse(XMLDocument* document, const char* sourceName, bool endsProcess);

    // Builds the tree, whether or not every element was closed; memory
    // running out raises std::bad_alloc.
    void Run();
    bool HadError() const { return hadError; }

private:
    XMLDocument* document;
    BlockList<PendingAttribute> attributes;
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
    XMLNode* NewNode(XMLNode* parent);
    void ReadAttributes(XMLNode* node);
    void ProcessingInstruction();
    void Comment();
    void EndTag();
    void ElementStart();
    void AfterLess(bool allowEndTag);
    void TextRun();
    void LayOutChildren();
    void LayOutAttributes();
};

DocumentParse::DocumentParse(XMLDocument* target, const char* sourceName, bool endsProcess)
    : document(target), name(sourceName), fatal(endsProcess) {
    MemoryStream* stream = document->BaseStream;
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

// The node is counted among its parent's children; the runs are laid out
// once the whole text is read.
XMLNode* DocumentParse::NewNode(XMLNode* parent) {
    XMLNode* node = document->Nodes.Append();
    node->Parent = parent;
    parent->Children.Count++;
    return node;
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
        PendingAttribute* pending = attributes.Append();
        pending->Owner = node;
        XMLAttribute& read = pending->Attribute;
        read.NameStart = attribute.Start;
        read.NameLength = (uint32_t)attribute.Length;
        read.ValueStart = current.Start;
        read.ValueLength = (uint32_t)current.Length;
        read.ValueLine = current.Line;
        read.ValuePos = current.Pos;
        node->Attributes.Count++;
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

// Gives every node, the document first, its stretch of list, as long as
// the count the parse left in its run, which is set back to 0 for the
// filling that follows.
template <typename T>
void PlaceRuns(XMLDocument* document, XMLRun<T> XMLNode::*member, T* list) {
    size_t offset = 0;
    auto place = [&offset, member, list](XMLNode& node) {
        XMLRun<T>& run = node.*member;
        run.Items = list + offset;
        offset += run.Count;
        run.Count = 0;
    };
    place(*document);
    document->Nodes.ForEach(place);
}

// Each node's run of children is a stretch of one array, in the order the
// nodes were made, which is document order.
void DocumentParse::LayOutChildren() {
    XMLNode** list = NewArray<XMLNode*>(document->Nodes.Count(), "XMLParser::Children");
    document->ChildList = list;
    PlaceRuns(document, &XMLNode::Children, list);
    document->Nodes.ForEach([](XMLNode& node) {
        XMLRun<XMLNode*>& siblings = node.Parent->Children;
        siblings.Items[siblings.Count++] = &node;
    });
}

// The same for attributes, which an instruction may add to a node long
// after its own were read.
void DocumentParse::LayOutAttributes() {
    XMLAttribute* list = NewArray<XMLAttribute>(attributes.Count(), "XMLParser::Attributes");
    document->AttributeList = list;
    PlaceRuns(document, &XMLNode::Attributes, list);
    attributes.Drain([](PendingAttribute& pending) {
        XMLRun<XMLAttribute>& run = pending.Owner->Attributes;
        run.Items[run.Count++] = pending.Attribute;
    });
}

void DocumentParse::Run() {
    xmlCurrent = document;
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
    if (hadError)
        return;
    LayOutChildren();
    LayOutAttributes();
}

// The scanner stops at a NUL after the content, which goes there without
// changing the content's length. A resource's block has one already;
// writing one to any other text may need memory.
void Terminate(MemoryStream* stream, bool terminated) {
    stream->SeekEnd(0);
    if (!terminated && stream->WriteBytes("", 1) != 1)
        throw std::bad_alloc();
    stream->Seek(0);
}

// Parses the stream's block in place; the tree takes the stream. A parse
// that is not fatal gives null on a syntax error, and on running out of
// memory for a file; for a text of no file (a script's), running out of
// memory goes on to the caller as it came.
XMLNode* ParseOwnedStream(MemoryStream* stream, const char* name, bool fatal, bool terminated = false) {
    if (!stream)
        return nullptr;
    XMLDocument* document = nullptr;
    try {
        document = new XMLDocument();
        document->BaseStream = stream;
        Terminate(stream, terminated);
        DocumentParse parse(document, name, fatal);
        parse.Run();
        if (!parse.HadError())
            return document;
    }
    catch (const std::bad_alloc&) {
        if (document)
            delete document;
        else
            stream->Close();
        if (!name && !fatal)
            throw;
        LoadGuard::ReportOutOfMemory(name ? name : "XML text");
        if (fatal)
            Host::FatalExitNow();
        return nullptr;
    }
    delete document;
    return nullptr;
}

// The resource's own block holds the text and the NUL after it.
MemoryStream* OpenResource(const char* path) {
    return ResourceStream::New(path, WholeRead::Document);
}

}  // namespace

// ---- entry points ---------------------------------------------------------------

XMLNode* XMLParser::ParseFromResource(const char* path) {
    return ParseOwnedStream(OpenResource(path), path, true, true);
}

XMLNode* XMLParser::ParseFromStream(Stream* stream) {
    return ParseOwnedStream(MemoryStream::New(stream), nullptr, true);
}

XMLNode* XMLParser::ParseFromStream(MemoryStream* stream) {
    return ParseOwnedStream(stream, nullptr, true);
}

XMLNode* XMLParser::TryParseFromResource(const char* path) {
    return ParseOwnedStream(OpenResource(path), path, false, true);
}

XMLNode* XMLParser::TryParseFromStream(Stream* stream, const char* name) {
    return ParseOwnedStream(MemoryStream::New(stream), name, false);
}

void XMLParser::Free(XMLNode* root) {
    delete static_cast<XMLDocument*>(root);
}

// ---- attributes -------------------------------------------------------------------

Token XMLAttribute::Name() const {
    return Token{XML_TOKEN_IDENTIFIER, NameStart, (int32_t)NameLength, ValueLine, 0};
}

Token XMLAttribute::Value() const {
    return Token{XML_TOKEN_STRING, ValueStart, (int32_t)ValueLength, ValueLine, ValuePos};
}

namespace {

// The last attribute of that name, or null.
const XMLAttribute* FindAttribute(XMLNode* node, const char* name) {
    if (!node || !name)
        return nullptr;
    size_t length = strlen(name);
    for (size_t i = node->Attributes.size(); i-- > 0;) {
        const XMLAttribute& attribute = node->Attributes[i];
        if (attribute.NameLength == length && memcmp(attribute.NameStart, name, length) == 0)
            return &attribute;
    }
    return nullptr;
}

}  // namespace

Token XMLParser::GetAttribute(XMLNode* node, const char* name) {
    const XMLAttribute* attribute = FindAttribute(node, name);
    return attribute ? attribute->Value() : Token{};
}

bool XMLParser::HasAttribute(XMLNode* node, const char* name) {
    return FindAttribute(node, name) != nullptr;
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
