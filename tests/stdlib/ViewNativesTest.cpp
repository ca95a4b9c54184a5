// The view field natives, each a row of the View table: every getter takes
// the view alone and every setter the view and a value, and both answer a
// wrong count, a wrong type and a view outside the scene's with the same
// reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/Scene.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/ViewNatives.h"
#include "support/NativeLookup.h"

namespace {

const char* const Getters[] = {
    "GetX",
    "GetY",
    "GetZ",
    "GetWidth",
    "GetHeight",
    "GetCenterX",
    "GetCenterY",
    "IsUsingDrawTarget",
    "IsUsingSoftwareRenderer",
    "IsEnabled",
    "IsVisible",
};
const char* const Setters[] = {
    "SetX",
    "SetY",
    "SetZ",
    "SetOutputX",
    "SetOutputY",
    "SetUseDrawTarget",
    "SetUseSoftwareRenderer",
    "SetVisible",
    "SetFieldOfView",
};

class ViewNativesTest : public ScriptTest {
protected:
    // Calls the view native with the arguments and expects the message once.
    void ExpectReport(const char* name, int count, std::vector<VMValue> args, const std::string& message) {
        NativeFn native = FindNative(ViewNativeList(), name);
        ASSERT_NE(native, nullptr) << name;
        while ((int)args.size() < count)
            args.push_back(IntegerVal(1));
        NewLog();
        native((int)args.size(), args.data(), 0);
        std::string log = NewLog();
        EXPECT_EQ(Count(log, message), 1) << name << "\n" << log;
    }

    void ExpectFamilyReports(const char* name, int count) {
        std::vector<VMValue> tooMany((size_t)count + 1, IntegerVal(0));
        ExpectReport(name, count, tooMany,
                     "Expected " + std::to_string(count) + " arguments but got " + std::to_string(count + 1) + ".");
        ExpectReport(name, count, {ObjectVal((Obj*)CopyString("view"))},
                     "Expected argument 1 to be of type Integer instead of String.");
        ExpectReport(name, count, {IntegerVal(MAX_SCENE_VIEWS)}, "View index 8 out of range. (0 - 7)");
    }
};

TEST_F(ViewNativesTest, EveryFieldNativeReportsCountTypeAndRangeAlike) {
    for (const char* name : Getters)
        ExpectFamilyReports(name, 1);
    for (const char* name : Setters)
        ExpectFamilyReports(name, 2);
}

}  // namespace
