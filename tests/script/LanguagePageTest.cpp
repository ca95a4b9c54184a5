// The script language's page, docs/language.md, read as a newcomer reads
// it: every example on it compiles, and every example followed by a box of
// output prints what the box shows when run the way the engine runs a
// loaded file, without a script error.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "script/Compiler.h"
#include "script/support/ScriptFixture.h"
#include "support/TempDir.h"

namespace {

struct Example {
    int Line;
    std::string Code;
    bool Runs;
    std::string Output;
};

// Each ```qsl box, with the ```text box that may follow it after one empty
// line.
std::vector<Example> PageExamples(const std::string& page) {
    std::regex box("```qsl\\n([\\s\\S]*?)```\\n(\\n```text\\n([\\s\\S]*?)```\\n)?");
    std::vector<Example> examples;
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it) {
        int line = 1 + (int)std::count(page.begin(), page.begin() + it->position(), '\n');
        examples.push_back({line, (*it)[1].str(), (*it)[2].matched, (*it)[3].str()});
    }
    return examples;
}

// The token types of the code, as the compiler's scanner reads it.
std::set<int> TokenTypes(const std::string& code) {
    Compiler scanning;
    Compiler::scanner = {1, code.c_str(), code.c_str(), code.c_str(), "language.md"};
    std::set<int> types;
    for (Token token = scanning.ScanToken(); token.Type != TOKEN_EOF; token = scanning.ScanToken())
        types.insert(token.Type);
    return types;
}

// The words in backquotes of the page's section under the heading.
std::vector<std::string> SectionWords(const std::string& page, const std::string& heading) {
    size_t start = page.find("\n## " + heading + "\n");
    if (start == std::string::npos)
        return {};
    size_t end = page.find("\n## ", start + 1);
    std::string section = page.substr(start, end - start);
    std::regex word("`([a-z]+)`");
    std::vector<std::string> words;
    for (std::sregex_iterator it(section.begin(), section.end(), word), last; it != last; ++it)
        words.push_back((*it)[1].str());
    return words;
}

class LanguagePageTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ScriptManager::LinkStandardLibrary();
        Compiler::Init();
        Compiler::GetStandardConstants();
        // A syntax error names the page's line and ends the run.
        Compiler::ReportErrorsToConsole = true;
    }
    void TearDown() override {
        Compiler::Dispose();
        ScriptTest::TearDown();
    }

    // Runs the file's top-level code; what it printed, a line each.
    std::string Run(BytecodeContainer container, uint32_t hash) {
        ScriptManager::Sources->Put(hash, container);
        NewLog();
        EXPECT_TRUE(ScriptManager::RunBytecode(container, hash));
        std::string log = NewLog(), printed;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            if (line.compare(0, 11, "     INFO: ") == 0)
                printed += line.substr(11) + "\n";
        }
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        return printed;
    }
};

TEST_F(LanguagePageTest, EveryExampleCompilesAndPrintsWhatThePageShows) {
    std::string page = ReadWholeFile(QUERN_SOURCE_DIR "/docs/language.md");
    ASSERT_FALSE(page.empty());
    std::vector<Example> examples = PageExamples(page);
    int runs = 0;
    for (const Example& example : examples) {
        SCOPED_TRACE("the example on line " + std::to_string(example.Line) + " of docs/language.md");
        BytecodeContainer container =
            CompileToContainer("language.md:" + std::to_string(example.Line), example.Code);
        if (!example.Runs) {
            Memory::Free(container.Data);
            continue;
        }
        EXPECT_EQ(Run(container, 0x1000 + (uint32_t)runs), example.Output);
        runs++;
    }
    EXPECT_GE(examples.size(), 15u);
    EXPECT_GE(runs, 12);
}

// The page names every keyword, and its examples use every keyword and
// every operator and punctuation mark of the language (the reserved `and`
// and `or` excepted, which no construct takes).
TEST_F(LanguagePageTest, ShowsEveryKeywordAndOperatorInUse) {
    std::string page = ReadWholeFile(QUERN_SOURCE_DIR "/docs/language.md");
    ASSERT_FALSE(page.empty());
    std::set<int> listed;
    for (const std::string& word : SectionWords(page, "Keywords")) {
        std::set<int> types = TokenTypes(word);
        EXPECT_TRUE(types.size() == 1 && *types.begin() != TOKEN_IDENTIFIER) << word << " is no keyword";
        listed.insert(types.begin(), types.end());
    }
    const int keywordCount = 3 + (TOKEN_PRINT - TOKEN_FALSE + 1);  // typeof, new, has and the rest
    EXPECT_EQ(listed.size(), (size_t)keywordCount);

    std::set<int> used;
    for (const Example& example : PageExamples(page)) {
        std::set<int> types = TokenTypes(example.Code);
        used.insert(types.begin(), types.end());
    }
    for (int type = 0; type < TOKEN_ERROR; type++) {
        if (type != TOKEN_AND && type != TOKEN_OR) {
            EXPECT_EQ(used.count(type), 1u) << "no example uses token type " << type;
        }
    }
    EXPECT_EQ(used.count(TOKEN_ERROR), 0u);
}

}  // namespace
