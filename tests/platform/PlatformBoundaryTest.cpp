// The operating system's own definitions stay inside src/platform: the rest
// of the engine builds on any system that has a C++17 compiler and the
// dependencies, and uses the platform layer's or the engine's own names.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path Sources = QUERN_SOURCE_DIR "/src";

bool IsNamePart(char c) {
    return std::isalnum((unsigned char)c) || c == '_';
}

// A word that starts with the name: M_PI_2 counts, NUM_PIXELS does not.
bool HoldsName(const std::string& text, const std::string& name) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at == 0 || !IsNamePart(text[at - 1]))
            return true;
    }
    return false;
}

TEST(PlatformBoundaryTest, SystemDefinitionsAreUsedOnlyByThePlatformLayer) {
    // M_PI is POSIX's, not C++'s: Math::Pi stands for it.
    const char* const names[] = {"M_PI", "_WIN32"};
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Sources)) {
        std::filesystem::path relative = std::filesystem::relative(entry.path(), Sources);
        if (!entry.is_regular_file() || *relative.begin() == "platform")
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        for (const char* name : names) {
            if (HoldsName(text.str(), name))
                found.push_back(relative.string() + ": " + name);
        }
    }
    EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
