// XML.Parse on text that comes from outside the game: a socket, an HTTP
// reply or a save file.
#include <gtest/gtest.h>

#include <string>

#include "script/support/ScriptFixture.h"
#include "stdlib/XMLNatives.h"

namespace {

class XMLNativesTest : public ScriptTest {
protected:
    VMValue Parse(const std::string& text) {
        VMValue argument = ObjectVal(CopyString(text.data(), (uint32_t)text.size()));
        return XML_Parse(1, &argument, 0);
    }
};

// Text the parser cannot read gives null and one line saying where; the
// game goes on, and the next text parses.
TEST_F(XMLNativesTest, MalformedTextGivesNullAndItsPlaceInTheLog) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "line 1, column 1: SXML_ERROR_XMLINVALID"},
        {"<save>\n  <slot level=3/>\n</save>", "line 2, column 15: Invalid token for attribute value."},
        {"<save><!-- cut off by the connection", "line 1, column 37: Unterminated comment."},
        {std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03<a/>", 14), "line 1, column 4: SXML_ERROR_XMLINVALID"},
    };
    NewLog();
    for (auto& c : cases) {
        EXPECT_TRUE(IsNull(Parse(c.text))) << c.text;
        EXPECT_EQ(NewLog(), std::string("    ERROR: Syntax error in XML text on ") + c.error + "\n") << c.text;
    }
    EXPECT_EQ(PrintedValue(Parse("<save><slot level=\"3\"/></save>")), "{\"save\": \"slot\"}");
}

}  // namespace
