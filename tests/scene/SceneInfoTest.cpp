// The scene list read from SceneConfig.xml text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/io/MemoryStream.h"
#include "core/text/XMLParser.h"
#include "scene/Scene.h"
#include "scene/SceneInfo.h"

namespace {

// Each test parses a scene list into the document and loads SceneInfo's static state from it;
// TearDown disposes that state first and frees the parsed document after it.
class SceneInfoTest : public testing::Test {
protected:
    // Keeps the parsed tree alive while a test reads the loaded list, so TearDown can free it at
    // the end.
    XMLNode* document = nullptr;

    void TearDown() override {
        SceneInfo::Dispose();
        XMLParser::Free(document);
    }

    // Loads the list from the children of <scenes>.
    bool LoadList(const std::string& body) {
        // Wraps the body in a <scenes> root, so the body is the list of that root's children; for
        // example "<other/>" gives a root whose one child is neither a category nor a scene.
        std::string text = "<?xml version=\"1.0\"?>\n<scenes>" + body + "</scenes>";
        MemoryStream* stream = MemoryStream::New(text.size());
        stream->WriteBytes(text.data(), text.size());
        document = XMLParser::ParseFromStream(stream);
        // Load's result is handed back so each test can assert on it; ALoadWithoutCategoriesFails
        // expects false for "<other/>".
        return SceneInfo::Load(XMLParser::SearchNode(document, "scenes"));
    }
};

TEST_F(SceneInfoTest, EntriesNameTheirFilesByFolderIdAndType) {
    ASSERT_TRUE(LoadList(R"(
        <category name="Main">
            <scene name="A" folder="F" id="1" fileExtension="bin"/>
            <scene name="Title" folder="Menu" type="tmx"/>
            <scene name="Bare"/>
            <scene name="Direct" path="Custom/Path.qcsn" folder="Ignored"/>
        </category>)"));
    // All four scenes land in the one category, and NumTotalScenes counts each of them.
    ASSERT_EQ(SceneInfo::Categories.size(), 1u);
    EXPECT_STREQ(SceneInfo::Categories[0].Name, "Main");
    EXPECT_EQ(SceneInfo::NumTotalScenes, 4);

    struct Case {
        int entry;
        const char* filename;
        const char* tileConfig;
        const char* id;
    } cases[] = {
        {0, "Stages/F/Scene1.bin", "Stages/F/TileConfig.bin", "1"},
        {1, "Scenes/Menu/Title.tmx", "Scenes/Menu/TileConfig.bin", "Title"},
        {2, "Scenes/Bare", "Scenes/TileConfig.bin", "Bare"},
        {3, "Custom/Path.qcsn", "Scenes/Ignored/TileConfig.bin", "Direct"},
    };
    // The table holds these naming rules. An entry with a fileExtension of "bin" is read from
    // Stages/<folder>/Scene<id>.bin. Any other entry is read from Scenes/<folder>/<name>, with
    // ".<type>" added when a type is given. The id falls back to the name. A path attribute
    // replaces the filename only; the tile config still comes from the folder.
    for (auto& c : cases) {
        EXPECT_EQ(SceneInfo::GetFilename(0, c.entry), c.filename);
        EXPECT_EQ(SceneInfo::GetTileConfigFilename(0, c.entry), c.tileConfig);
        EXPECT_EQ(SceneInfo::GetID(0, c.entry), c.id);
    }
    EXPECT_EQ(SceneInfo::GetFolder(0, 0), "F");
    // The entry has no resourceFolder attribute, so its folder stands in for it.
    EXPECT_EQ(SceneInfo::GetResourceFolder(0, 0), "F");
    // Without a folder attribute the folder is empty, which is why entry 2 reads "Scenes/Bare"
    // with no folder segment.
    EXPECT_EQ(SceneInfo::GetFolder(0, 2), "");
    EXPECT_STREQ(SceneInfo::GetEntryProperty(0, 3, "path"), "Custom/Path.qcsn");
    EXPECT_EQ(SceneInfo::Categories[0].Entries[3].Path, SceneInfo::GetEntryProperty(0, 3, "path"));
}

TEST_F(SceneInfoTest, PropertiesHoldTheFixedKeysAndEveryOtherAttribute) {
    ASSERT_TRUE(LoadList(R"(
        <category name="Zones" music="Theme.ogg" name2="x">
            <scene name="Z" resourceFolder="Res" spriteFolder="Spr" act="2"/>
            <scene/>
        </category>)"));
    EXPECT_STREQ(SceneInfo::GetCategoryProperty(0, "name"), "Zones");
    EXPECT_STREQ(SceneInfo::GetCategoryProperty(0, "music"), "Theme.ogg");
    // Every attribute of a category becomes a property, including ones with no meaning of their
    // own, such as name2.
    EXPECT_TRUE(SceneInfo::HasCategoryProperty(0, "name2"));
    EXPECT_FALSE(SceneInfo::HasCategoryProperty(0, "other"));

    // When both are given, spriteFolder's value is what resourceFolder reads as, not "Res".
    EXPECT_STREQ(SceneInfo::GetEntryProperty(0, 0, "resourceFolder"), "Spr");
    EXPECT_STREQ(SceneInfo::GetEntryProperty(0, 0, "spriteFolder"), "Spr");
    // Both keys read as the same text, but from two separate strings.
    EXPECT_NE(SceneInfo::GetEntryProperty(0, 0, "resourceFolder"), SceneInfo::GetEntryProperty(0, 0, "spriteFolder"));
    EXPECT_STREQ(SceneInfo::GetEntryProperty(0, 0, "act"), "2");
    // "folder" is one of the fixed keys. It is present on every entry, and it holds null when the
    // scene sets no folder attribute.
    EXPECT_EQ(SceneInfo::GetEntryProperty(0, 0, "folder"), nullptr);
    EXPECT_TRUE(SceneInfo::HasEntryProperty(0, 0, "folder"));
    EXPECT_FALSE(SceneInfo::HasEntryProperty(0, 0, "missing"));

    // An entry without attributes.
    EXPECT_EQ(SceneInfo::GetName(0, 1), "Unknown");
    EXPECT_EQ(SceneInfo::GetID(0, 1), "Unknown");
    // With no folder and no type, the filename is just "Scenes/" plus the fallback name.
    EXPECT_EQ(SceneInfo::GetFilename(0, 1), "Scenes/Unknown");
}

TEST_F(SceneInfoTest, CategoriesMergeByNameAndUnnamedOnesAreNumbered) {
    ASSERT_TRUE(LoadList(R"(<category name="A"><scene name="A1"/></category><category/>
        <category name="A"><scene name="A2"/></category>
        <scene name="S"/><scene name="T" type="bin"/>)"));
    // Blanks make no nodes: the children are A, the unnamed one, A, S and T.
    ASSERT_EQ(SceneInfo::Categories.size(), 3u);
    // The two categories named "A" merge into one holding A1 and A2.
    EXPECT_STREQ(SceneInfo::Categories[0].Name, "A");
    EXPECT_EQ(SceneInfo::Categories[0].Entries.size(), 2u);
    // The unnamed category is numbered by its place among the root's children: it is the second
    // child.
    EXPECT_STREQ(SceneInfo::Categories[1].Name, "Category #2");
    // Scenes placed straight under the root gather in a "global" category, added after the named
    // ones.
    EXPECT_STREQ(SceneInfo::Categories[2].Name, "global");
    EXPECT_EQ(SceneInfo::GetID(2, 0), "S");
    EXPECT_EQ(SceneInfo::GetFilename(2, 0), "Scenes/S");
    // The second top-level scene counts one scene before it.
    EXPECT_EQ(SceneInfo::GetFilename(2, 1), "Stages/Scene2.bin");
    // The total is A1, A2, S and T.
    EXPECT_EQ(SceneInfo::NumTotalScenes, 4);
}

// After a reset the list reads as in a fresh process: no category name
// found from the list before, so the same list loads whole again.
TEST_F(SceneInfoTest, AResetListLoadsAgainAsInAFreshProcess) {
    const std::string list = R"(<category name="A"><scene name="A1"/></category><scene name="S"/>)";
    ASSERT_TRUE(LoadList(list));
    // The reset frees nothing; the first list is this test's to free.
    std::vector<SceneListCategory> first = SceneInfo::Categories;
    XMLParser::Free(document);
    SceneInfo::ResetState();
    // The reset empties the name lookup, so a name from the earlier list is no longer found.
    EXPECT_EQ(SceneInfo::GetCategoryID("A"), -1);

    ASSERT_TRUE(LoadList(list));
    // If the old names were still known, the second load could merge into categories that are
    // gone.
    ASSERT_EQ(SceneInfo::Categories.size(), 2u);
    EXPECT_EQ(SceneInfo::GetEntryID("A", "A1"), 0);
    EXPECT_EQ(SceneInfo::GetEntryID("global", "S"), 0);
    EXPECT_EQ(SceneInfo::NumTotalScenes, 2);

    // Disposes the second list, then puts back the first one and disposes it too. This way both
    // lists are released, and TearDown's own Dispose comes after.
    SceneInfo::Dispose();
    SceneInfo::Categories = first;
    SceneInfo::Dispose();
}

// Categories are found by name in constant time: 200,000 of them, each
// unnamed and so numbered, would take a search through all the ones before
// minutes in all.
TEST_F(SceneInfoTest, ManyCategoriesLoadInLinearTime) {
    const int count = 200000;
    std::string body;
    for (int i = 0; i < count; i++)
        body += "<category/>";
    // This name matches the number given to the seventh unnamed category, so it merges into that
    // one and adds no category of its own.
    body += "<category name=\"Category #7\"><scene name=\"Late\"/></category>";
    ASSERT_TRUE(LoadList(body));
    ASSERT_EQ(SceneInfo::Categories.size(), (size_t)count);
    // The last unnamed category is number 200000 and sits at index 199999.
    EXPECT_EQ(SceneInfo::GetCategoryID("Category #200000"), count - 1);
    EXPECT_EQ(SceneInfo::GetEntryID("Category #7", "Late"), 0);
    EXPECT_EQ(SceneInfo::GetCategoryID("Category #200001"), -1);
}

TEST_F(SceneInfoTest, StagesCountAndOtherElementsShiftBinIds) {
    ASSERT_TRUE(LoadList(R"(<category name="C">
        <scene name="One" type="bin"/><note/><stage name="Three" type="bin"/>
        </category>)"));
    // Bin ids count every child element of the category, not only scenes: One is 1, <note/> takes
    // 2, and the stage is 3.
    EXPECT_EQ(SceneInfo::GetID(0, 0), "1");
    EXPECT_EQ(SceneInfo::GetID(0, 1), "3");
    EXPECT_EQ(SceneInfo::GetFilename(0, 1), "Stages/Scene3.bin");
}

TEST_F(SceneInfoTest, LookupsAndInvalidIndices) {
    ASSERT_TRUE(LoadList(R"(<category name="Menu"><scene name="Title"/><scene name="Options"/></category>
        <category name="Empty"/>)"));
    EXPECT_EQ(SceneInfo::GetCategoryID("Menu"), 0);
    // Category names are matched case-sensitively.
    EXPECT_EQ(SceneInfo::GetCategoryID("menu"), -1);
    EXPECT_EQ(SceneInfo::GetCategoryID(nullptr), -1);
    EXPECT_EQ(SceneInfo::GetEntryID("Menu", "Options"), 1);
    EXPECT_EQ(SceneInfo::GetEntryID("Nope", "Options"), -1);
    // A null entry name and a category index past the end both give -1 instead of failing.
    EXPECT_EQ(SceneInfo::GetEntryID(0, nullptr), -1);
    EXPECT_EQ(SceneInfo::GetEntryID(5, "Title"), -1);
    EXPECT_TRUE(SceneInfo::CategoryHasEntries(0));
    EXPECT_FALSE(SceneInfo::CategoryHasEntries(1));
    // An index past the last category reads as having no entries.
    EXPECT_FALSE(SceneInfo::CategoryHasEntries(2));
    EXPECT_FALSE(SceneInfo::IsEntryValid(0, 2));
    EXPECT_FALSE(SceneInfo::IsEntryValid(-1, 0));
    // A bad index gives an empty string or null from the getters, not an error.
    EXPECT_EQ(SceneInfo::GetFilename(0, -1), "");
    EXPECT_EQ(SceneInfo::GetParentPath(1, 0), "");
    EXPECT_EQ(SceneInfo::GetEntryProperty(0, 9, "name"), nullptr);
    EXPECT_EQ(SceneInfo::GetCategoryProperty(-1, "name"), nullptr);
}

TEST_F(SceneInfoTest, ALoadWithoutCategoriesFails) {
    EXPECT_FALSE(LoadList("<other/>"));
    // A failed load leaves the scene total at zero.
    EXPECT_EQ(SceneInfo::NumTotalScenes, 0);
}

TEST_F(SceneInfoTest, TheSceneCopiesTheCurrentEntrysIdentity) {
    ASSERT_TRUE(LoadList(R"(<category name="Zones"><scene name="Z1"/>
        <scene name="Z2" folder="Zone" id="Act2" spriteFolder="Sprites2"/></category>)"));
    Scene::ActiveCategory = 0;
    Scene::CurrentSceneInList = 1;
    // SetInfoFromCurrentID reads ActiveCategory and CurrentSceneInList, so both must be set before
    // it is called.
    Scene::SetInfoFromCurrentID();
    EXPECT_STREQ(Scene::CurrentID, "Act2");
    EXPECT_STREQ(Scene::CurrentCategory, "Zones");
    EXPECT_STREQ(Scene::CurrentFolder, "Zone");
    // The current resource folder comes from the entry's spriteFolder.
    EXPECT_STREQ(Scene::CurrentResourceFolder, "Sprites2");

    Scene::CurrentSceneInList = 7;  // invalid: nothing changes
    Scene::SetInfoFromCurrentID();
    EXPECT_STREQ(Scene::CurrentID, "Act2");
}

}  // namespace
