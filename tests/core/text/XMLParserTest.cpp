// The XML parser on small documents, on every syntax error it knows, and on
// the example maps and tilesets of Debian's tiled package compared with
// Python's ElementTree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "core/hash/HashMap.h"
#include "core/io/File.h"
#include "core/io/MemoryStream.h"
#include "core/io/ResourceManager.h"
#include "core/Memory.h"
#include "core/text/XMLParser.h"
#include "support/LogFixture.h"
#include "support/PythonTool.h"
#include "support/TempDir.h"

namespace {

// Parses a copy of the text; the tree owns it.
XMLNode* ParseText(const std::string& text) {
    MemoryStream* stream = MemoryStream::New(text.size());
    stream->WriteBytes(text.data(), text.size());
    return XMLParser::ParseFromStream(stream);
}

std::string Text(Token token) {
    return XMLParser::TokenToStdString(token);
}

std::string Attribute(XMLNode* node, const char* name) {
    return Text(XMLParser::GetAttribute(node, name));
}

// One line per node: "<name a=v ...>" for an element, "'text'" for text,
// indented by depth.
void Outline(XMLNode* node, int depth, std::string& out) {
    for (XMLNode* child : node->Children) {
        out += std::string((size_t)depth * 2, ' ');
        if (child->Name.Type == XML_TOKEN_TEXT) {
            out += "'" + Text(child->Name) + "'\n";
            continue;
        }
        out += "<" + Text(child->Name);
        for (const XMLAttribute& attribute : child->Attributes) {
            std::string key = Text(attribute.Name());
            out += " " + key + "=" + Attribute(child, key.c_str());
        }
        out += ">\n";
        Outline(child, depth + 1, out);
    }
}

std::string Outline(const std::string& text) {
    XMLNode* root = ParseText(text);
    std::string out;
    Outline(root, 0, out);
    XMLParser::Free(root);
    return out;
}

TEST(XMLParser, DocumentShapes) {
    struct Case {
        const char* text;
        const char* outline;
    } cases[] = {
        {"<a x=\"1\" y=\"two\"/>", "<a x=1 y=two>\n"},
        {"<a>Hello world</a>", "<a>\n  'Hello world'\n"},
        {"<a>  <b/>  </a>", "<a>\n  <b>\n"},
        {"<a>x &amp; &lt;y&gt;</a>", "<a>\n  'x &amp; &lt;y&gt;'\n"},
        {"<a v=\"&quot;\"/>", "<a v=&quot;>\n"},
        {"<a></b><c/>", "<a>\n<c>\n"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map/>", "<map>\n"},
        {"<!-- first --><a/>", "<a>\n"},
        {"<?xml version=\"1.0\"?><!-- a-b c --><a/>", "<a>\n"},
        {"<a v=\"say \\\"hi\\\"\"/>", "<a v=say \\\"hi\\\">\n"},
        {"<a>one\n two \n</a>", "<a>\n  'one\n two \n'\n"},
        {"<a>\"quoted\" more</a>", "<a>\n  'quoted\" more'\n"},
        {"<a>\"never closed</a>", "<a>\n"},
        {"<a>#x</a>", "<a>\n  'x'\n"},
        {"<!DOCTYPE html><html/>", "'DOCTYPE html>'\n<html>\n"},
        {"<a x=\"1\" x=\"2\"/>", "<a x=2 x=2>\n"},
        // An instruction's attributes join those of the open element, after
        // its own, however many other elements' came between.
        {"<a x=\"1\"><b y=\"2\"/><c w=\"4\"/><?p z=\"3\"?></a>", "<a x=1 z=3>\n  <b y=2>\n  <c w=4>\n"},
        {"<a><b>1</b><c>2</c></a>tail", "<a>\n  <b>\n    '1'\n  <c>\n    '2'\n'tail'\n"},
        {"<a><b>", "<a>\n  <b>\n"},
        // End tags beyond the root are ignored rather than climbing past it.
        {"<a></a></b></c><d/>", "<a>\n<d>\n"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Outline(c.text), c.outline) << c.text;
}

TEST(XMLParser, DeclarationAttributesLandOnTheRoot) {
    XMLNode* root = ParseText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><map/>");
    ASSERT_EQ(root->Children.size(), 1u);
    EXPECT_EQ(root->Name.Length, 0);
    EXPECT_EQ(root->Parent, nullptr);
    ASSERT_EQ(root->Attributes.size(), 2u);
    EXPECT_EQ(Text(root->Attributes[0].Name()), "version");
    EXPECT_EQ(Text(root->Attributes[0].Value()), "1.0");
    EXPECT_EQ(Attribute(root, "encoding"), "UTF-8");
    EXPECT_EQ(root->Children[0]->Parent, root);
    EXPECT_EQ(root->Children[0]->Name.Type, XML_TOKEN_ELEMENT);
    XMLParser::Free(root);
}

TEST(XMLParser, TokensKnowTheirLineAndColumn) {
    XMLNode* root = ParseText("<a>\n  <b c=\"x\ny\"/>\n\t<d>text \"q\n<e/></d></a>");
    XMLNode* a = root->Children[0];
    XMLNode* b = a->Children[0];
    XMLNode* d = a->Children[1];
    EXPECT_EQ(a->Name.Line, 1);
    EXPECT_EQ(a->Name.Pos, 2);
    EXPECT_EQ(b->Name.Line, 2);
    EXPECT_EQ(b->Name.Pos, 4);
    EXPECT_EQ(d->Name.Line, 4);
    EXPECT_EQ(d->Name.Pos, 3);
    // The text run stops at "<" although its quote is never closed; the
    // element after it is still found, on the right line.
    ASSERT_EQ(d->Children.size(), 2u);
    EXPECT_EQ(Text(d->Children[0]->Name), "text \"q\n");
    EXPECT_EQ(d->Children[0]->Name.Type, XML_TOKEN_TEXT);
    EXPECT_EQ(d->Children[1]->Name.Line, 5);
    EXPECT_EQ(d->Children[1]->Name.Pos, 2);
    XMLParser::Free(root);
}

TEST(XMLParser, SearchAndTokenHelpers) {
    XMLNode* root = ParseText("<game><engine><framerate>0x1A</framerate></engine><n>2.5</n><e></e></game>");
    XMLNode* game = XMLParser::SearchNode(root, "game");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(XMLParser::SearchNode(root, "engine"), nullptr);
    EXPECT_EQ(XMLParser::SearchNode(game, "gam"), nullptr);
    EXPECT_EQ(XMLParser::SearchNode(game, ""), nullptr);
    XMLNode* n = XMLParser::SearchNode(game, "n");
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(n->Children[0]->Name), 2.5f);
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(n->Name), 0.0f);
    EXPECT_TRUE(XMLParser::MatchToken(n->Name, "n"));
    EXPECT_FALSE(XMLParser::MatchToken(Token{}, ""));

    char buffer[4];
    XMLParser::CopyTokenToString(game->Name, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "gam");
    char* copy = XMLParser::TokenToString(game->Name);
    EXPECT_STREQ(copy, "game");
    Memory::Free(copy);
    copy = XMLParser::TokenToString(Token{});
    EXPECT_STREQ(copy, "");
    Memory::Free(copy);
    EXPECT_FALSE(XMLParser::HasAttribute(game, "x"));
    EXPECT_EQ(XMLParser::GetAttribute(game, "x").Length, 0);
    EXPECT_TRUE(XMLParser::SearchNode(game, "e")->Children.empty());
    XMLParser::Free(root);
}

// Nodes without attributes hold none, and a long run of elements costs
// memory in proportion to its text: 1,000,000 nested elements, never
// closed, as a hostile configuration file might hold.
TEST(XMLParser, AttributesStayWithTheirNodes) {
    XMLNode* root = ParseText("<r a=\"1\"><b/><c>t</c></r>");
    XMLNode* r = XMLParser::SearchNode(root, "r");
    ASSERT_EQ(r->Attributes.size(), 1u);
    EXPECT_EQ(Attribute(r, "a"), "1");
    EXPECT_TRUE(root->Attributes.empty());
    for (XMLNode* child : r->Children)
        EXPECT_TRUE(child->Attributes.empty()) << Text(child->Name);
    EXPECT_TRUE(XMLParser::SearchNode(r, "c")->Children[0]->Attributes.empty());
    XMLParser::Free(root);

    const int depth = 1000000;
    std::string text;
    for (int i = 0; i < depth; i++)
        text += "<a>";
    root = ParseText(text);
    int levels = 0;
    bool anyAttribute = false;
    for (XMLNode* node = root; !node->Children.empty(); node = node->Children[0]) {
        levels++;
        anyAttribute |= !node->Children[0]->Attributes.empty();
    }
    EXPECT_EQ(levels, depth);
    EXPECT_FALSE(anyAttribute);
    XMLParser::Free(root);
}

// ---- syntax errors ------------------------------------------------------------------

// Parses in a child process whose log goes to standard error, where the
// death test reads it.
void ParseLoggingToStderr(const std::string& text) {
    LogToStderr();
    ParseText(text);
}

// Every syntax error the parser knows, with its message as a pattern and
// where the recoverable form reports it (line, column).
struct SyntaxCase {
    const char* text;
    const char* message;
    const char* place;
};

const SyntaxCase SyntaxCases[] = {
    {"", "SXML_ERROR_XMLINVALID", "line 1, column 1"},
    {"text<a/>", "SXML_ERROR_XMLINVALID", "line 1, column 1"},
    {"<?xml version=\"1.0\"", "Missing '\\?' after instruction tokens\\.", "line 1, column 20"},
    {"<?xml version=\"1.0\"?", "Missing '>' after instruction\\.", "line 1, column 21"},
    {"<a/><!-x-->", "Missing '-' at start of comment\\.", "line 1, column 8"},
    {"<!-- a - b --><a/>", "Missing second '-' at end of comment\\.", "line 1, column 10"},
    {"<!-- a -- b --><a/>", "Missing '>' at end of comment\\.", "line 1, column 11"},
    {"<a/><!-- never closed", "Unterminated comment\\.", "line 1, column 22"},
    {"<a></a", "Missing '>' after end\\.", "line 1, column 7"},
    {"<a", "Missing '>' after start\\.", "line 1, column 3"},
    {"<a x/>", "Missing '=' after attribute name\\.", "line 1, column 5"},
    {"<a>\n <b x=1/>", "Invalid token for attribute value\\.", "line 2, column 7"},
};

// The message names the text's place in one line and ends the process:
// nothing of the text itself follows it.
TEST(XMLParserDeathTest, EverySyntaxErrorEndsTheProcessWithItsPlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    for (const SyntaxCase& c : SyntaxCases)
        EXPECT_EXIT(ParseLoggingToStderr(c.text), testing::ExitedWithCode(255),
                    std::string("(^|\n)    ERROR: Syntax error in XML text on ") + c.place + ": " + c.message + "\n$")
            << c.text;
}

// Level data goes through the Try forms: a syntax error fails the one
// document with a line naming it and the place, and the process goes on.
class XMLTryParse : public LogFixture {};

TEST_F(XMLTryParse, ASyntaxErrorFailsOnlyThatDocument) {
    for (const SyntaxCase& c : SyntaxCases) {
        SCOPED_TRACE(c.text);
        MemoryStream* stream = MemoryStream::New((void*)c.text, strlen(c.text));
        CaptureOutput();
        EXPECT_EQ(XMLParser::TryParseFromStream(stream, "Maps/broken.tmx"), nullptr);
        stream->Close();
        std::string log = CapturedOutput();
        EXPECT_THAT(log, testing::MatchesRegex(std::string("    ERROR: Syntax error in \"Maps/broken\\.tmx\" on ") +
                                               c.place + ": " + c.message + "\n"));
        // The parser is left ready for the next document.
        EXPECT_EQ(Outline("<a><b/></a>"), "<a>\n  <b>\n");
    }
}

TEST_F(XMLTryParse, ReadsAGoodDocumentAndNamesAResourceItCannotParse) {
    std::filesystem::create_directories(dir.File("Resources"));
    WriteWholeFile(dir.File("Resources/good.tsx"), "<tileset name=\"t\"><image source=\"a.png\"/></tileset>");
    WriteWholeFile(dir.File("Resources/bad.tsx"), "<tileset name=t><image source=\"a.png\"/></tileset>");
    ResourceManager::Init(nullptr);
    XMLNode* root = XMLParser::TryParseFromResource("good.tsx");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Attribute(root->Children[0], "name"), "t");
    XMLParser::Free(root);
    CaptureOutput();
    EXPECT_EQ(XMLParser::TryParseFromResource("bad.tsx"), nullptr);
    EXPECT_EQ(XMLParser::TryParseFromResource("missing.tsx"), nullptr);
    EXPECT_EQ(CapturedOutput(),
              "    ERROR: Syntax error in \"bad.tsx\" on line 1, column 15: Invalid token for attribute value.\n");
    ResourceManager::Dispose();
}

// ---- threads ----------------------------------------------------------------------

// Each parse keeps its state to itself: a map loading on the main thread
// beside a script thread reading XML each get their own document.
TEST(XMLParserThreads, ParsesOnTwoThreadsAtOnceKeepTheirOwnState) {
    std::string layers, items;
    for (int i = 0; i < 50; i++) {
        layers += "<layer name=\"l" + std::to_string(i) + "\">1,2,3</layer><!-- c -->";
        items += "\n  <i x=\"" + std::to_string(i) + "\">one</i>\n  <i>two</i>";
    }
    const std::string texts[2] = {"<?xml version=\"1.0\"?>\n<map width=\"4\">" + layers + "</map>",
                                  "<r>" + items + "\n</r>"};
    std::string expected[2] = {Outline(texts[0]), Outline(texts[1])};
    ASSERT_EQ(expected[0].find("<map width=4>\n  <layer name=l0>\n    '1,2,3'\n  <layer name=l1>"), 0u);
    std::atomic<int> mismatches{0};
    auto parseMany = [&](int which) {
        for (int i = 0; i < 300; i++)
            if (Outline(texts[which]) != expected[which])
                mismatches++;
    };
    std::thread first(parseMany, 0), second(parseMany, 1);
    first.join();
    second.join();
    EXPECT_EQ(mismatches, 0);
}

// ---- real documents ---------------------------------------------------------------

// ElementTree's view of each file, one line per element, attribute and
// non-blank text (stripped), as "FILE name" blocks.
const char* const ReferenceScript = R"(
import os, xml.etree.ElementTree as ET
def dump(e, out):
    out.append('E ' + e.tag)
    for k, v in e.attrib.items():
        out.append('A %s=%s' % (k, v))
    if e.text and e.text.strip():
        out.append('T ' + e.text.strip())
    for c in e:
        dump(c, out)
        if c.tail and c.tail.strip():
            out.append('T ' + c.tail.strip())
    out.append('/E')
for folder, _, files in sorted(os.walk(ROOT)):
    for name in sorted(files):
        if name.rsplit('.', 1)[-1] not in ('tmx', 'tsx', 'tx', 'xml'):
            continue
        path = os.path.join(folder, name)
        out = ['FILE ' + os.path.relpath(path, ROOT)]
        dump(ET.parse(path).getroot(), out)
        print('\n'.join(out))
)";

std::string Strip(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

void Dump(XMLNode* element, std::string& out) {
    out += "E " + Text(element->Name) + "\n";
    for (const XMLAttribute& attribute : element->Attributes) {
        std::string key = Text(attribute.Name());
        out += "A " + key + "=" + Attribute(element, key.c_str()) + "\n";
    }
    for (XMLNode* child : element->Children) {
        if (child->Name.Type == XML_TOKEN_TEXT) {
            std::string text = Strip(Text(child->Name));
            if (!text.empty())
                out += "T " + text + "\n";
        }
        else {
            Dump(child, out);
        }
    }
    out += "/E\n";
}

TEST(XMLParser, ReadsTheTiledExamplesAsElementTreeDoes) {
    std::string folder = QUERN_BINARY_DIR "/fixtures/tiled";
    ASSERT_TRUE(File::Exists((folder + "/.complete").c_str()))
        << "the tiled examples are missing: run scripts/fetch-fixtures.sh " QUERN_BINARY_DIR;
    std::string expected = RunPython("ROOT = '" + folder + "'\n" + ReferenceScript);

    std::istringstream lines(expected);
    std::string line, actual;
    int files = 0;
    while (std::getline(lines, line)) {
        if (line.compare(0, 5, "FILE ") != 0)
            continue;
        files++;
        std::string name = line.substr(5);
        actual += line + "\n";
        char* bytes = nullptr;
        size_t length = File::ReadAllBytes((folder + "/" + name).c_str(), &bytes);
        ASSERT_NE(bytes, nullptr) << name;
        XMLNode* root = XMLParser::ParseFromStream(MemoryStream::New(bytes, length));
        Memory::Free(bytes);
        XMLNode* top = nullptr;
        for (XMLNode* child : root->Children)
            if (child->Name.Type == XML_TOKEN_ELEMENT && !top)
                top = child;
        ASSERT_NE(top, nullptr) << name;
        Dump(top, actual);
        XMLParser::Free(root);
    }
    EXPECT_GE(files, 25);
    EXPECT_EQ(actual, expected);
}

}  // namespace
