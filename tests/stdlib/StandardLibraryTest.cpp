/*
 * Checks the StandardLibrary argument helpers and the linking of the native classes. A table of
 * getters runs against one sample of each value type; it checks which types each getter accepts,
 * the exact error line for the rest and the value returned. Further tests cover the count checks,
 * a list of zero-argument natives found by name, and a getter failing while a thread is held. The
 * last test links the library and checks the RSDK namespace, the two Math classes and the method
 * count of each class.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/hash/Murmur.h"
#include "script/StandardLibrary.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/ApplicationNatives.h"
#include "stdlib/AudioNatives.h"
#include "stdlib/ControllerNatives.h"
#include "stdlib/Draw3DNatives.h"
#include "stdlib/DrawNatives.h"
#include "stdlib/DrawStateNatives.h"
#include "stdlib/MathNatives.h"
#include "stdlib/NumberNatives.h"
#include "stdlib/SceneControlNatives.h"
#include "stdlib/SceneLayerNatives.h"
#include "stdlib/ViewNatives.h"
#include "support/NativeLookup.h"

namespace {

class StandardLibraryTest : public ScriptTest {};

// One value of every type a getter can meet, and its display name.
struct Sample {
    VMValue Value;
    // The name the error line uses for this type; linked values report as their plain type.
    const char* TypeName;
};

// The linked samples point at the caller's variables, so those variables must outlive the returned
// values; the class and the function are each used twice, by the instance and by the bound method.
std::vector<Sample> Samples(int* linkedInteger, float* linkedDecimal) {
    ObjClass* klass = NewClass(1);
    ObjFunction* function = NewFunction();
    return {
        {NullVal(), "Null"},
        {IntegerVal(7), "Integer"},
        {LinkedIntegerVal(linkedInteger), "Integer"},
        {DecimalVal(2.5f), "Decimal"},
        {LinkedDecimalVal(linkedDecimal), "Decimal"},
        {ObjectVal(CopyString("text")), "String"},
        {ObjectVal(NewArray()), "Array"},
        {ObjectVal(NewMap()), "Map"},
        {ObjectVal(NewInstance(klass)), "Instance"},
        {ObjectVal(function), "Function"},
        {ObjectVal(NewStream(nullptr, false)), "Stream"},
        {ObjectVal(NewBoundMethod(NullVal(), function)), "Bound Method"},
        {ObjectVal(klass), "Class"},
    };
}

// Every getter against every type: the accepted ones give the value, the
// others report with the argument's number, the wanted and the given type,
// and give the fallback.
TEST_F(StandardLibraryTest, GettersAcceptTheirTypesAndReportTheRest) {
    int linkedInteger = -3;
    float linkedDecimal = 0.75f;
    std::vector<Sample> samples = Samples(&linkedInteger, &linkedDecimal);

    struct Getter {
        // The type name that the getter's error line gives as expected.
        const char* Wanted;
        // The getter's result as text, "fallback" for its fallback.
        std::function<std::string(VMValue*, int)> Read;
        // The sample type names for which no error is expected; Decimal also takes Integer.
        std::vector<const char*> Accepts;
    } getters[] = {
        {"Integer",
         [](VMValue* args, int index) {
             int value = StandardLibrary::GetInteger(args, index, 0);
             return std::to_string(value);
         },
         {"Integer"}},
        {"Decimal",
         [](VMValue* args, int index) { return std::to_string(StandardLibrary::GetDecimal(args, index, 0)); },
         {"Integer", "Decimal"}},
        {"String",
         [](VMValue* args, int index) {
             // A rejected value gives a null pointer, which is shown as "fallback".
             char* text = StandardLibrary::GetString(args, index, 0);
             return text ? std::string(text) : "fallback";
         },
         {"String"}},
        {"String",
         [](VMValue* args, int index) {
             ObjString* string = StandardLibrary::GetVMString(args, index, 0);
             return string ? std::string(string->Chars) : "fallback";
         },
         {"String"}},
        {"Array",
         [](VMValue* args, int index) { return StandardLibrary::GetArray(args, index, 0) ? "ok" : "fallback"; },
         {"Array"}},
        {"Map",
         [](VMValue* args, int index) { return StandardLibrary::GetMap(args, index, 0) ? "ok" : "fallback"; },
         {"Map"}},
        {"Instance",
         [](VMValue* args, int index) { return StandardLibrary::GetInstance(args, index, 0) ? "ok" : "fallback"; },
         {"Instance"}},
        {"Function",
         [](VMValue* args, int index) { return StandardLibrary::GetFunction(args, index, 0) ? "ok" : "fallback"; },
         {"Function"}},
        {"Stream",
         [](VMValue* args, int index) { return StandardLibrary::GetStream(args, index, 0) ? "ok" : "fallback"; },
         {"Stream"}},
    };

    // Drains the log, so the first comparison sees only the output of its own call.
    NewLog();
    for (const Getter& getter : getters) {
        for (const Sample& sample : samples) {
            // The argument sits at index 1, after a receiver.
            VMValue args[2] = {NullVal(), sample.Value};
            // With the value at index 1, the error names argument 2, because the report counts
            // from one.
            std::string result = getter.Read(args, 1);
            std::string log = NewLog();
            bool accepted = false;
            for (const char* type : getter.Accepts)
                accepted |= std::string(type) == sample.TypeName;
            if (accepted) {
                EXPECT_EQ(log, "") << getter.Wanted << " " << sample.TypeName;
                continue;
            }
            std::string message = std::string("    ERROR: Expected argument 2 to be of type ") + getter.Wanted +
                                  " instead of " + sample.TypeName + ".\n";
            EXPECT_NE(log.find(message), std::string::npos) << message << log;
            bool number = std::string(getter.Wanted) == "Integer" || std::string(getter.Wanted) == "Decimal";
            // Number getters report and return zero, printed by std::to_string as "0" or
            // "0.000000"; the first letter of the wanted type tells the two apart.
            EXPECT_EQ(result, number ? (getter.Wanted[0] == 'I' ? "0" : "0.000000") : "fallback");
        }
    }

    // Values read through links and conversions.
    VMValue args[3] = {LinkedIntegerVal(&linkedInteger), LinkedDecimalVal(&linkedDecimal), IntegerVal(3)};
    // A linked integer is read through its pointer as -3, and GetDecimal converts it to -3.0;
    // plain and linked values convert the same way.
    EXPECT_EQ(StandardLibrary::GetInteger(args, 0, 0), -3);
    EXPECT_EQ(StandardLibrary::GetDecimal(args, 0, 0), -3.0f);
    EXPECT_EQ(StandardLibrary::GetDecimal(args, 1, 0), 0.75f);
    EXPECT_EQ(StandardLibrary::GetDecimal(args, 2, 0), 3.0f);
    EXPECT_EQ(NewLog(), "");
}

TEST_F(StandardLibraryTest, CountChecksReportOnThreadZeroAndLetTheNativeGoOn) {
    NewLog();
    // Too few and too many arguments both fail with a report; CheckAtLeastArgCount accepts any
    // count from the minimum up and logs nothing then.
    EXPECT_FALSE(StandardLibrary::CheckArgCount(1, 2));
    EXPECT_NE(NewLog().find("    ERROR: Expected 2 arguments but got 1.\n"), std::string::npos);
    EXPECT_FALSE(StandardLibrary::CheckArgCount(3, 2));
    EXPECT_NE(NewLog().find("Expected 2 arguments but got 3."), std::string::npos);
    EXPECT_TRUE(StandardLibrary::CheckArgCount(2, 2));
    EXPECT_TRUE(StandardLibrary::CheckAtLeastArgCount(3, 2));
    EXPECT_TRUE(StandardLibrary::CheckAtLeastArgCount(2, 2));
    EXPECT_EQ(NewLog(), "");
    EXPECT_FALSE(StandardLibrary::CheckAtLeastArgCount(0, 1));
    EXPECT_NE(NewLog().find("    ERROR: Expected at least 1 arguments but got 0.\n"), std::string::npos);
}

// The natives of no argument that read one value or run one action, rows
// of their classes' tables: each reports stray arguments alike and then
// answers null; a reader given none answers an integer.
TEST_F(StandardLibraryTest, NativesOfNoArgumentReportStrayArgumentsAlike) {
    const struct {
        NativeList (*List)();
        const char* Name;
        bool Reads;
    } natives[] = {
        {AudioNativeList, "GetMasterVolume", true},
        {AudioNativeList, "GetMusicVolume", true},
        {AudioNativeList, "GetSoundVolume", true},
        {ApplicationNativeList, "GetEngineVersionMajor", true},
        {ApplicationNativeList, "GetEngineVersionMinor", true},
        {ApplicationNativeList, "GetEngineVersionPatch", true},
        {ApplicationNativeList, "GetTargetFrameRate", true},
        {WindowNativeList, "GetWidth", true},
        {WindowNativeList, "GetHeight", true},
        {DisplayNativeList, "GetWidth", true},
        {DisplayNativeList, "GetHeight", true},
        {WindowNativeList, "GetFullscreen", true},
        {WindowNativeList, "IsResizeable", true},
        {DeviceNativeList, "GetPlatform", true},
        {DeviceNativeList, "IsPC", true},
        {DeviceNativeList, "IsMobile", true},
        {ControllerNativeList, "GetCount", true},
        {DrawStateNativeList, "GetCurrentDrawGroup", true},
        {RandomNativeList, "GetSeed", true},
        {SceneLayerNativeList, "GetTileWidth", true},
        {SceneLayerNativeList, "GetTileHeight", true},
        {SceneNativeList, "GetListPos", true},
        {SceneNativeList, "GetActiveCategory", true},
        {SceneNativeList, "GetStageCount", true},
        {SceneNativeList, "GetDebugMode", true},
        {SceneNativeList, "GetDrawGroupCount", true},
        {SceneNativeList, "GetInstanceCount", true},
        {SceneNativeList, "GetStaticInstanceCount", true},
        {SceneNativeList, "GetDynamicInstanceCount", true},
        {SceneNativeList, "IsCurrentEntryValid", true},
        {SceneNativeList, "CheckValidScene", true},
        {ViewNativeList, "GetCount", true},
        {ViewNativeList, "GetActiveCount", true},
        {ViewNativeList, "GetCurrent", true},
        {DrawNativeList, "Clear", false},
        {Draw3DNativeList, "UnbindVertexBuffer", false},
        {RSDKMathNativeList, "ClearTrigLookupTables", false},
        {RSDKMathNativeList, "CalculateTrigAngles", false},
    };
    // Two counts in turn, as the same report over and over is cut short.
    VMValue strays[2] = {IntegerVal(1), IntegerVal(2)};
    // For each row, both stray counts must give null and exactly one report; readers are then
    // called with no arguments and must answer an integer. The log must be empty at the end, so
    // the zero-argument calls report nothing.
    for (const auto& row : natives) {
        NativeFn native = FindNative(row.List(), row.Name);
        ASSERT_NE(native, nullptr) << row.Name;
        for (int given = 1; given <= 2; given++) {
            NewLog();
            EXPECT_TRUE(IsNull(native(given, strays, 0))) << row.Name;
            std::string report = "Expected 0 arguments but got " + std::to_string(given) + ".";
            EXPECT_EQ(Count(NewLog(), report), 1) << row.Name;
        }
        if (row.Reads) {
            EXPECT_TRUE(IsInteger(native(0, nullptr, 0))) << row.Name;
        }
    }
    EXPECT_EQ(NewLog(), "");
}

TEST_F(StandardLibraryTest, AFailingObjectGetterLeavesTheLockFreeWithThreadsRunning) {
    // AcquireThread gives an id above 0, while the getters below still pass 0 as their last
    // argument.
    int id = ScriptManager::AcquireThread();
    ASSERT_GT(id, 0);
    VMValue args[1] = {IntegerVal(1)};
    // Both getters reject the integer and give null while the thread is held.
    EXPECT_EQ(StandardLibrary::GetMap(args, 0, 0), nullptr);
    EXPECT_EQ(StandardLibrary::GetString(args, 0, 0), nullptr);
    // Another thread can take the lock at once.
    int taken = -1;
    // The try runs on a second thread because an SDL mutex can be locked again by the thread that
    // holds it, so a try on the test's own thread would succeed even while the lock is held.
    std::thread other([&] {
        // SDL_TryLockMutex returns 0 only when it took the lock; the lock is released at once so
        // it is left as it was found.
        taken = SDL_TryLockMutex((SDL_mutex*)ScriptManager::GlobalLock);
        if (taken == 0)
            SDL_UnlockMutex((SDL_mutex*)ScriptManager::GlobalLock);
    });
    other.join();
    EXPECT_EQ(taken, 0);
    ScriptManager::ReleaseThread(id);
}

// The native classes sit in the constants table, except the second Math,
// which only the RSDK namespace reaches under the same name.
TEST_F(StandardLibraryTest, LinkRegistersTheClassesAndTheRSDKNamespace) {
    StandardLibrary::Link();
    VMValue rsdk = ScriptManager::Constants->Get("RSDK");
    ASSERT_TRUE(IsNamespace(rsdk));
    EXPECT_STREQ(AsNamespace(rsdk)->Name->Chars, "RSDK");
    // Link registers exactly one namespace, and it is the RSDK object itself.
    ASSERT_EQ(ScriptManager::AllNamespaces.size(), 1u);
    EXPECT_EQ(ScriptManager::AllNamespaces[0], AsNamespace(rsdk));

    VMValue math = ScriptManager::Constants->Get("Math");
    // Namespace fields are looked up by Murmur::EncryptString of the name rather than by the
    // string itself.
    VMValue rsdkMath = AsNamespace(rsdk)->Fields->Get(Murmur::EncryptString("Math"));
    ASSERT_TRUE(IsClass(math));
    ASSERT_TRUE(IsClass(rsdkMath));
    // Two distinct classes share one hash: the RSDK one carries the RSDK math natives such as
    // Sin256, and the plain one does not.
    EXPECT_NE(AsObject(math), AsObject(rsdkMath));
    EXPECT_EQ(AsClass(rsdkMath)->Hash, AsClass(math)->Hash);
    EXPECT_EQ(AsNative(AsClass(rsdkMath)->Methods->Get("Sin256"))->Function,
              FindNative(RSDKMathNativeList(), "Sin256"));
    EXPECT_FALSE(AsClass(math)->Methods->Exists("Sin256"));

    VMValue number = ScriptManager::Constants->Get("Number");
    ASSERT_TRUE(IsClass(number));
    EXPECT_STREQ(AsClass(number)->Name->Chars, "Number");
    EXPECT_EQ(AsNative(AsClass(number)->Methods->Get("ToString"))->Function, Number_ToString);

    EXPECT_TRUE(ScriptManager::IsStandardLibraryClass("String"));
    // RSDK is a namespace, not a class, so it is not reported as a standard library class.
    EXPECT_FALSE(ScriptManager::IsStandardLibraryClass("RSDK"));

    const struct {
        const char* Class;
        int Natives;
    } classes[] = {
        {"Array", 11},     {"Controller", 23},   {"Date", 7},         {"Directory", 4}, {"Ease", 31},
        {"File", 3},       {"Geometry", 4},      {"HTTP", 2},         {"Input", 41},    {"JSON", 2},
        {"Math", 22},      {"Matrix", 8},        {"Number", 3},       {"Random", 4},    {"Serializer", 2},
        {"Settings", 18},  {"SocketClient", 11}, {"Stream", 35},      {"String", 13},   {"Thread", 2},
        {"Touch", 5},      {"XML", 1},           {"Animator", 31},    {"Draw", 85},     {"Image", 2},
        {"Palette", 13},   {"Shader", 2},        {"Sprite", 15},      {"Texture", 2},   {"Scene", 123},
        {"View", 35},      {"Window", 11},       {"Application", 23}, {"Audio", 6},     {"Device", 3},
        {"Display", 2},    {"Instance", 10},     {"Music", 12},       {"Object", 3},    {"Resources", 9},
        {"SceneList", 11}, {"Sound", 19},        {"Video", 24},       {"TileInfo", 7}};
    for (const auto& klass : classes)
        EXPECT_EQ(AsClass(ScriptManager::Constants->Get(klass.Class))->Methods->Count, klass.Natives)
            << klass.Class;
    // The RSDK copies differ in count: RSDK Math has 23 methods against Math's 22, and RSDK Matrix
    // has 9 against Matrix's 8.
    EXPECT_EQ(AsClass(rsdkMath)->Methods->Count, 23);
    VMValue rsdkMatrix = AsNamespace(rsdk)->Fields->Get(Murmur::EncryptString("Matrix"));
    ASSERT_TRUE(IsClass(rsdkMatrix));
    EXPECT_EQ(AsClass(rsdkMatrix)->Methods->Count, 9);

    // Every one of the 51 classes exists, whether or not its natives do yet.
    int classCount = 0;
    // The namespace itself is not a class, so the classes under RSDK are counted through its field
    // count to reach 51.
    ScriptManager::Constants->WithAll([&](uint32_t, VMValue value) { classCount += IsClass(value); });
    EXPECT_EQ(classCount + AsNamespace(rsdk)->Fields->Count, 51);
}

}  // namespace
