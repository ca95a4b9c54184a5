// Directories: tests, creation and wildcard listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/io/Directory.h"
#include "core/io/File.h"
#include "support/TempDir.h"

namespace {

// The listing sorted (the file system's order is its own), the strings freed.
std::vector<std::string> Take(std::vector<char*> list) {
    std::vector<std::string> result;
    for (char* entry : list) {
        result.push_back(entry);
        free(entry);
    }
    std::sort(result.begin(), result.end());
    return result;
}

using Names = std::vector<std::string>;

void MakeTree(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        WriteWholeFile(file, "x");
    }
}

TEST(Directory, ExistsAndCreate) {
    TempDir dir;
    WriteWholeFile("file.txt", "x");
    EXPECT_FALSE(Directory::Exists("file.txt"));
    EXPECT_TRUE(File::Exists("file.txt"));
    EXPECT_FALSE(Directory::Exists("made"));

    EXPECT_TRUE(Directory::Create("made"));
    EXPECT_TRUE(Directory::Exists("made"));
    EXPECT_TRUE(File::Exists("made"));
    EXPECT_FALSE(Directory::Create("made")) << "already there";
    EXPECT_FALSE(Directory::Create("missing/child")) << "one level at a time";
    EXPECT_FALSE(File::Exists("missing"));
    EXPECT_FALSE(Directory::Exists(nullptr));
    EXPECT_FALSE(File::Exists(nullptr));

    char cwd[4096];
    ASSERT_TRUE(Directory::GetCurrentWorkingDirectory(cwd, sizeof cwd));
    EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::current_path());
    EXPECT_FALSE(Directory::GetCurrentWorkingDirectory(cwd, 2));
}

TEST(Directory, GetFilesMatchesNamesWithWildcards) {
    TempDir dir;
    MakeTree({"Data/a.png", "Data/b.PNG", "Data/c.png.txt", "Data/sub/d.png", "Data/sub/deeper/e.png"});
    std::filesystem::create_directory("Data/folder.png");

    Names top = {"Data/a.png"};
    EXPECT_EQ(Take(Directory::GetFiles("Data", "*.png", false)), top);
    EXPECT_EQ(Take(Directory::GetFiles("Data/", "*.png", false)), top) << "a trailing slash changes nothing";

    Names all = {"Data/a.png", "Data/sub/d.png", "Data/sub/deeper/e.png"};
    EXPECT_EQ(Take(Directory::GetFiles("Data", "*.png", true)), all);
    EXPECT_EQ(Take(Directory::GetFiles("Data", "?.*", false)), (Names{"Data/a.png", "Data/b.PNG", "Data/c.png.txt"}));

    std::vector<char*> list = {strdup("kept")};
    Directory::GetFiles(&list, "Nowhere", "*", true);
    EXPECT_EQ(Take(list), Names{"kept"});
}

TEST(Directory, GetDirectoriesDescendsIntoEveryDirectory) {
    TempDir dir;
    std::filesystem::create_directories("dir/a/xa/xb");
    std::filesystem::create_directories("dir/xc");
    WriteWholeFile("dir/xfile", "x");

    EXPECT_EQ(Take(Directory::GetDirectories("dir", "x*", true)), (Names{"dir/a/xa", "dir/a/xa/xb", "dir/xc"}));
    EXPECT_EQ(Take(Directory::GetDirectories("dir", "x*", false)), Names{"dir/xc"});
    EXPECT_EQ(Take(Directory::GetDirectories("dir", "*", false)), (Names{"dir/a", "dir/xc"}));
}

TEST(Directory, LinkedDirectoriesAreListedButNotWalked) {
    TempDir dir;
    MakeTree({"root/a.txt"});
    std::filesystem::create_directory_symlink("..", "root/up");  // a loop back to the parent

    EXPECT_EQ(Take(Directory::GetFiles("root", "*", true)), Names{"root/a.txt"});
    EXPECT_EQ(Take(Directory::GetDirectories("root", "*", true)), Names{"root/up"});
}

// Here a backslash is a byte of a name, but a listing gives it back as a
// slash: "..\x" would come back as "../x", "c\d" as the other file "c/d".
// Such entries are neither listed nor walked into.
TEST(Directory, NamesWithABackslashAreLeftOut) {
    TempDir dir;
    MakeTree({"root/a.txt", "root/..\\x", "root/c\\d", "root/c/d", "root/sub\\dir/b.txt"});
    EXPECT_EQ(Take(Directory::GetFiles("root", "*", true)), (Names{"root/a.txt", "root/c/d"}));
    EXPECT_EQ(Take(Directory::GetFiles("root", "*", false)), Names{"root/a.txt"});
    EXPECT_EQ(Take(Directory::GetDirectories("root", "*", true)), Names{"root/c"});
}

// A pattern of two million stars is matched against every name without
// native recursion, and one that would backtrack exponentially in time
// linear in the name.
TEST(Directory, PatternsOfManyStarsListInTime) {
    TempDir dir;
    std::string name(200, 'a');
    MakeTree({"root/" + name, "root/" + name + "q"});
    std::string stars(2097152, '*');
    std::string backtracking;
    for (int i = 0; i < 20; i++)
        backtracking += "*a";
    struct Case {
        std::string pattern;
        Names listed;
    } cases[] = {
        {stars + "q", Names{"root/" + name + "q"}},
        {stars, (Names{"root/" + name, "root/" + name + "q"})},
        {backtracking + "b", Names{}},
        {backtracking + "q", Names{"root/" + name + "q"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(Directory::GetFiles("root", c.pattern.c_str(), true)), c.listed) << c.pattern.substr(0, 40);
}

}  // namespace
