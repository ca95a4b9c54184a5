// The matrix natives that are rows of the Matrix tables: each counts its
// arguments and reads the array it writes into alike, whatever it makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/support/ScriptFixture.h"
#include "stdlib/MatrixNatives.h"
#include "support/NativeLookup.h"

namespace {

// Each test gets a fresh script environment from the fixture, and the table below is checked row
// by row inside one test.
class MatrixNativesTest : public ScriptTest {};

TEST_F(MatrixNativesTest, EveryMakerCountsItsArgumentsAndReadsItsArrayAlike) {
    // Each row gives the list to search, the native's name and the argument count it demands; a
    // count of 0 marks a maker that takes nothing and returns a new matrix.
    const struct {
        NativeList (*List)();
        const char* Name;
        int Count;
    } natives[] = {
        {MatrixNativeList, "Create", 0},          {MatrixNativeList, "Identity", 1},
        {MatrixNativeList, "Multiply", 3},        {RSDKMatrixNativeList, "Create256", 0},
        {RSDKMatrixNativeList, "Identity256", 1}, {RSDKMatrixNativeList, "Multiply256", 3},
        {RSDKMatrixNativeList, "RotateX256", 2},  {RSDKMatrixNativeList, "RotateY256", 2},
        {RSDKMatrixNativeList, "RotateZ256", 2},
    };
    for (const auto& row : natives) {
        NativeFn native = FindNative(row.List(), row.Name);
        ASSERT_NE(native, nullptr) << row.Name;
        // One argument more than demanded, all Integer zeros, so the count check trips first: for
        // Multiply, 4 arguments give "Expected 3 arguments but got 4.".
        std::vector<VMValue> args((size_t)row.Count + 1, IntegerVal(0));
        NewLog();
        EXPECT_TRUE(IsNull(native((int)args.size(), args.data(), 0))) << row.Name;
        std::string count = std::to_string(row.Count);
        EXPECT_EQ(
            Count(NewLog(), "Expected " + count + " arguments but got " + std::to_string(row.Count + 1) + "."), 1)
            << row.Name;
        // Called properly, a maker with no arguments returns a 4x4 matrix as a flat array of 16
        // values.
        if (row.Count == 0) {
            VMValue made = native(0, nullptr, 0);
            ASSERT_TRUE(IsObjectType(made, OBJ_ARRAY)) << row.Name;
            EXPECT_EQ(AsArray(made)->Values->size(), 16u) << row.Name;
            continue;
        }
        // Exactly the demanded count now, but the first argument is an Integer where the native
        // writes into an Array.
        args.pop_back();
        EXPECT_TRUE(IsNull(native((int)args.size(), args.data(), 0))) << row.Name;
        EXPECT_EQ(Count(NewLog(), "Expected argument 1 to be of type Array instead of Integer."), 1) << row.Name;
    }
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

}  // namespace
