// Script runs that cannot go on: a recursion out of frames, an allocation
// out of memory. Each ends the whole run that the engine started (through
// natives that run scripts too), is reported once, and the next run works.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "script/Compiler.h"
#include "script/ObjectAllocator.h"
#include "script/ScriptManager.h"
#include "script/support/ScriptFixture.h"
#include "support/CappedMemory.h"

namespace {

class ScriptRunEndTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Compiler::Init();
        Compiler::ReportErrorsToConsole = true;
        ScriptManager::LinkStandardLibrary();
    }
    void TearDown() override {
        ObjectAllocator::FreshBytesLeft = SIZE_MAX;
        Compiler::Dispose();
        ScriptTest::TearDown();
    }

    // Runs the event; the global `reached` afterwards.
    int RunEvent(const char* name) {
        ScriptManager::Globals->Put("reached", IntegerVal(0));
        EXPECT_TRUE(ScriptManager::CallFunction(name)) << name;
        EXPECT_EQ(Thread()->FrameCount, 0) << name;
        EXPECT_EQ(Thread()->StackSize(), 0) << name;
        EXPECT_FALSE(Thread()->RunAborted()) << name;
        return AsInteger(ScriptManager::Globals->Get("reached"));
    }
    // Whether the game goes on: the next event runs as usual.
    void ExpectTheNextRunWorks() {
        ScriptManager::ForceGarbageCollection();
        EXPECT_EQ(RunEvent("Next"), 2);
    }
};

// Each recursion would go on for 2^64 calls and log a 64-frame trace for
// each overflow if a caller went on after its callee's overflow; `calls`
// stops the old behaviour at 100,000 so that it fails rather than hangs.
const char* OverflowSource = R"(
var reached = 0;
var calls = 0;
class Tree {
    Grow() {
        calls++;
        if (calls > 100000) return;
        this.Grow();
        this.Grow();
    }
}
event Twice() {
    var tree = new Tree();
    tree.Grow();
    reached = 1;
}
event SortAgain(a, b) {
    calls++;
    if (calls > 100000) return 0;
    Array.Sort([2, 1], SortAgain);
    Array.Sort([2, 1], SortAgain);
    return 1;
}
event ThroughSort() {
    var sorted = [2, 1];
    Array.Sort(sorted, SortAgain);
    reached = sorted[0];
}
event Next() { reached = 2; }
)";

TEST_F(ScriptRunEndTest, AFrameOverflowEndsTheWholeRunAndIsReportedOnce) {
    LoadSource("overflow.qsl", OverflowSource);
    // The event's frame and 63 recursive ones take every frame; the next
    // call is refused, and nothing runs after it.
    for (const char* event : {"Twice", "ThroughSort"}) {
        SCOPED_TRACE(event);
        ScriptManager::Globals->Put("calls", IntegerVal(0));
        NewLog();
        EXPECT_EQ(RunEvent(event), 0);
        std::string log = NewLog();
        EXPECT_EQ(AsInteger(ScriptManager::Globals->Get("calls")), 63);
        EXPECT_EQ(Count(log, "Frame overflow. (Count 64 / 64)"), 1) << log.substr(0, 2000);
        EXPECT_EQ(Count(log, "    ERROR: "), 1);
        EXPECT_EQ(Count(log, "\n    called "), 64);
        ExpectTheNextRunWorks();
    }
}

// Scripts that allocate without end, through natives, through instructions
// and inside a comparator's nested run. The sweep after each frees the
// objects of the failed run, those made when memory ran out included.
const char* AllocationSource = R"(
var reached = 0;
event ArrayGrowth() {
    var a = [];
    while (true) Array.Push(a, a);
    reached = 1;
}
event BigArray() {
    var a = Array.Create(16777216, 1);
    reached = 1;
}
event NestedArrays() {
    var list = null;
    while (true) list = [list, list];
    reached = 1;
}
event MapKeys() {
    var map = {};
    var i = 0;
    while (true) {
        map["key " + i] = new Thing();
        i++;
    }
    reached = 1;
}
event StringDoubling() {
    var text = "0123456789abcdef";
    while (true) text = text + text;
    reached = 1;
}
event Allocate(a, b) {
    var list = null;
    while (true) list = [list];
    return 1;
}
event SortThatAllocates() {
    Array.Sort([2, 1], Allocate);
    reached = 1;
}
class Thing {}
event Next() { reached = 2; }
)";

const char* AllocatingEvents[] = {"ArrayGrowth",  "BigArray",          "NestedArrays",
                                  "MapKeys",      "SortThatAllocates", "StringDoubling"};

TEST_F(ScriptRunEndTest, AnAllocationThatFailsIsOutOfMemoryAndEndsTheRun) {
    LoadSource("allocate.qsl", AllocationSource);
    for (const char* event : AllocatingEvents) {
        SCOPED_TRACE(event);
        NewLog();
        ObjectAllocator::FreshBytesLeft = (size_t)4 << 20;
        EXPECT_EQ(RunEvent(event), 0);
        ObjectAllocator::FreshBytesLeft = SIZE_MAX;
        std::string log = NewLog();
        EXPECT_EQ(Count(log, "    ERROR: "), 1) << log;
        EXPECT_EQ(Count(log, "\n    Out of memory\n"), 1) << log;
        ExpectTheNextRunWorks();
    }
}

// Natives and instructions that build text in storage of their own before
// it becomes a string: when that storage cannot be had, the run ends as for
// any script allocation, rather than giving a shortened or empty result, or
// null, or printing the rest to standard output.
const char* TextSource = R"(
var reached = 0;
var big = "0123456789abcdef";
var numbers = null;
var json = null;
event Prepare() {
    repeat (16) { big = big + big; }
    numbers = Array.Create(200000, 12345);
    var items = "1,";
    repeat (16) { items = items + items; }
    json = "{\"a\": [" + items + "1]}";
}
event Format() {
    reached = 1;
    var t = String.Format("%s%s", big, big);
    reached = 2;
}
event UpperCase() {
    reached = 1;
    var t = String.ToUpperCase(big);
    reached = 2;
}
event LastIndexOf() {
    reached = 1;
    var at = String.LastIndexOf(big, big);
    reached = 2;
}
event Parse() {
    reached = 1;
    var map = JSON.Parse(json);
    reached = 2;
}
event Join() {
    reached = 1;
    var t = "numbers: " + numbers;
    reached = 2;
}
event ToText() {
    reached = 1;
    var t = JSON.ToString(numbers, 0);
    reached = 2;
}
event Print() {
    reached = 1;
    print numbers;
    reached = 2;
}
event Next() { reached = 2; }
)";

const char* TextEvents[] = {"Format", "UpperCase", "LastIndexOf", "Parse", "Join", "ToText", "Print"};

TEST_F(ScriptRunEndTest, TextThatMemoryCannotHoldIsOutOfMemory) {
    LoadSource("text.qsl", TextSource);
    ScriptManager::CallFunction("Prepare");
    for (const char* event : TextEvents) {
        SCOPED_TRACE(event);
        ScriptManager::ForceGarbageCollection();
        NewLog();
        testing::internal::CaptureStdout();
        ObjectAllocator::FreshBytesLeft = (size_t)64 << 10;
        EXPECT_EQ(RunEvent(event), 1);
        ObjectAllocator::FreshBytesLeft = SIZE_MAX;
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("12345,12345"), std::string::npos) << printed.substr(0, 200);
        std::string log = NewLog();
        EXPECT_EQ(Count(log, "    ERROR: "), 1) << log;
        EXPECT_EQ(Count(log, "\n    Out of memory\n"), 1) << log;
        ExpectTheNextRunWorks();
    }
}

#if QUERN_ADDRESS_SANITIZER || defined(__SANITIZE_THREAD__)
const bool SanitizerReservesAddressSpace = true;
#else
const bool SanitizerReservesAddressSpace = false;
#endif

// The process's address space now, in bytes.
size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * (size_t)sysconf(_SC_PAGESIZE);
}

// The same scripts with the system's memory really exhausted: a child of
// the test runs them with 64 MiB of address space left. Nothing aborts,
// each run ends with its report, and the game goes on.
TEST_F(ScriptRunEndTest, UnderAnAddressSpaceCapEveryRunEndsAndTheGameGoesOn) {
    if (SanitizerReservesAddressSpace)
        GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
    LoadSource("allocate.qsl", AllocationSource);
    VMThread::InstructionIgnoreMap[0] = true;
    NewLog();
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit cap = {};
        cap.rlim_cur = cap.rlim_max = AddressSpaceInUse() + ((size_t)64 << 20);
        int failed = setrlimit(RLIMIT_AS, &cap) != 0;
        // The string limit, not memory, may end the doubling: left out.
        for (const char* event : AllocatingEvents) {
            if (std::string(event) == "StringDoubling")
                continue;
            ScriptManager::Globals->Put("reached", IntegerVal(0));
            ScriptManager::CallFunction(event);
            failed |= AsInteger(ScriptManager::Globals->Get("reached")) != 0 || Thread()->FrameCount != 0;
            ScriptManager::ResetStack();
            ScriptManager::ForceGarbageCollection();
            ScriptManager::CallFunction("Next");
            failed |= AsInteger(ScriptManager::Globals->Get("reached")) != 2;
        }
        fflush(nullptr);
        _exit(failed);
    }
    int status = 0;
    // A child that hangs (a lock held by another thread at the fork) is
    // ended rather than waited for.
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; waited++) {
        if (waited == 6000)
            kill(child, SIGKILL);
        usleep(10000);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string log = NewLog();
    EXPECT_EQ(Count(log, "Out of memory"), 5) << log.substr(0, 4000);
}

// ==== collections for memory =====================================================================

// Each event makes far more garbage of one kind than the memory it may
// have, keeping a little structure alive throughout, which it checks at
// the end.
const char* GarbageSource = R"(
var reached = 0;
var kept = null;
class Thing {
    Thing() { this.value = 1; }
}
event Keep() { kept = [1, "two", {"three": [3]}, new Thing()]; }
event Check() {
    if (kept[1] == "two" && kept[2]["three"][0] == 3 && kept[3].value == 1) reached = 1;
}
event Instances() {
    repeat (100000) { var t = new Thing(); }
    Check();
}
event BigArrays() {
    repeat (60, i) { var a = Array.Create(50000, i); }
    Check();
}
event ArrayGrowth() {
    repeat (30) {
        var a = [];
        repeat (20000) { Array.Push(a, 1); }
    }
    Check();
}
event Joins() {
    var text = "0123456789abcdef";
    repeat (14) { text = text + text; }
    repeat (100, i) { var t = text + i; }
    Check();
}
event MapTables() {
    repeat (20) {
        var m = {};
        repeat (5000, k) { m["key " + k] = k; }
    }
    Check();
}
event Literals() {
    repeat (30000, i) { var x = [[i, i], {"a": [i], "b": "s" + i}]; }
    Check();
}
event Conversions() {
    var text = "abc";
    repeat (15) { text = text + text; }
    repeat (100) { var t = String.ToUpperCase(text); }
    Check();
}
event Formats() {
    var text = "abc";
    repeat (15) { text = text + text; }
    repeat (100) { var t = String.Format("%s%s", text, text); }
    Check();
}
)";

const char* GarbageEvents[] = {"Instances", "BigArrays",   "ArrayGrowth", "Joins",
                               "MapTables", "Literals",    "Conversions", "Formats"};

TEST_F(ScriptRunEndTest, AnAllocationThatFindsNoMemoryCollectsTheGarbageAndIsMadeAgain) {
    LoadSource("garbage.qsl", GarbageSource);
    ScriptManager::CallFunction("Keep");
    for (const char* event : GarbageEvents) {
        SCOPED_TRACE(event);
        ScriptManager::ForceGarbageCollection();
        NewLog();
        ObjectAllocator::FreshBytesLeft = (size_t)4 << 20;
        EXPECT_EQ(RunEvent(event), 1);
        ObjectAllocator::FreshBytesLeft = SIZE_MAX;
        std::string log = NewLog();
        EXPECT_EQ(Count(log, "Out of memory"), 0) << log.substr(0, 2000);
    }
}

// What an instruction or a native holds where no root reaches it, at the
// moment an allocation of its own collects: memory is so short that the
// collections come every few iterations, in the midst of each kind of work.
const char* HeldSource = R"(
var reached = 0;
// The stored value and the key are the instruction's operands alone while
// the map's table grows for the fourth key.
event StoredOperands() {
    var ok = 1;
    repeat (3000, i) {
        var m = {"a": 1, "b": 2, "c": 3};
        m["d" + i] = [i, "value " + i];
        if (m["d" + i][0] != i || m["d" + i][1] != "value " + i) ok = 0;
    }
    reached = ok;
}
// An array, a map or an instance is half made while its elements, its
// keys or its fields table are allocated: it is the instruction's alone.
class Box {
    Box(n) { this.n = n; }
}
event NewObjects() {
    var ok = 1;
    var ring = Array.Create(64, null);
    repeat (3000, i) {
        ring[i % 64] = ["a" + i, ["b" + i, i], {"c": "d" + i}, new Box(i)];
    }
    // A half-made object that was freed would be made again for a later
    // one: both places would hold the later one.
    repeat (64, k) {
        var x = ring[k];
        var n = x[1][1];
        if (n % 64 != k || x[0] != "a" + n || x[1][0] != "b" + n || x[2]["c"] != "d" + n || x[3].n != n) ok = 0;
    }
    reached = ok;
}

// Natives build their results out of new objects.
event NativeResults() {
    var ok = 1;
    var text = "a";
    repeat (200, i) { text = text + ",w" + i; }
    repeat (300) {
        var parts = String.Split(text, ",");
        if (Array.Length(parts) != 201 || parts[200] != "w199") ok = 0;
        var parsed = JSON.Parse("{\"list\": [[1, \"x\"], {\"k\": [2, 3]}], \"name\": \"json\"}");
        if (parsed["list"][1]["k"][1] != 3 || parsed["name"] != "json") ok = 0;
    }
    reached = ok;
}
// A comparator that empties the array being sorted: the sort's copy holds
// the elements alone.
var sorting = null;
event Compare(x, y) {
    Array.Clear(sorting);
    var junk = [x, {"y": y}];
    return x[1] < y[1] ? 1 : 0;
}
event SortedCopies() {
    var ok = 1;
    repeat (200) {
        sorting = [];
        repeat (20, i) { Array.Push(sorting, ["item " + i, 20 - i]); }
        Array.Sort(sorting, Compare);
        if (Array.Length(sorting) != 20 || sorting[0][0] != "item 19" || sorting[19][0] != "item 0") ok = 0;
    }
    reached = ok;
}
)";

const char* HeldEvents[] = {"StoredOperands", "NewObjects", "NativeResults", "SortedCopies"};

TEST_F(ScriptRunEndTest, ACollectionForMemoryKeepsWhatTheWorkInProgressHolds) {
    LoadSource("held.qsl", HeldSource);
    for (const char* event : HeldEvents) {
        SCOPED_TRACE(event);
        ScriptManager::ForceGarbageCollection();
        NewLog();
        ObjectAllocator::FreshBytesLeft = (size_t)256 << 10;
        EXPECT_EQ(RunEvent(event), 1);
        ObjectAllocator::FreshBytesLeft = SIZE_MAX;
        std::string log = NewLog();
        EXPECT_EQ(Count(log, "Out of memory"), 0) << log.substr(0, 2000);
    }
}

// Runs that fill memory with objects they hold until it runs out; their
// objects are garbage once the run has ended.
const char* FillingSource = R"(
var reached = 0;
class Thing {
    Thing() { this.value = 1; }
}
event SmallObjects() {
    var list = null;
    while (true) list = [new Thing(), list];
}
event BigArrays() {
    var list = null;
    while (true) list = [Array.Create(1000000, 1), list];
}
event LongStrings() {
    var text = "0123456789abcdef";
    repeat (16) { text = text + text; }
    var list = null;
    var i = 0;
    while (true) {
        list = [text + i, list];
        i++;
    }
}
event BigMaps() {
    var list = null;
    while (true) {
        var m = {};
        repeat (2000, k) { m["key " + k] = k; }
        list = [m, list];
    }
}
event Next() { reached = 2; }
)";

const char* FillingEvents[] = {"SmallObjects", "BigArrays", "LongStrings", "BigMaps"};

// After "Out of memory" the memory the run took is there for whatever asks
// next: a driver's malloc, the collector of the next scene load, the next
// run.
TEST_F(ScriptRunEndTest, AfterOutOfMemoryTheNextAllocationElsewhereSucceeds) {
    if (SanitizersReserveAddressSpace())
        GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
    LoadSource("filling.qsl", FillingSource);
    VMThread::InstructionIgnoreMap[0] = true;
    for (const char* event : FillingEvents) {
        SCOPED_TRACE(event);
        NewLog();
        std::string failure = RunWithCappedMemory((size_t)256 << 20, [this, event] {
            ScriptManager::CallFunction(event);
            void* elsewhere = malloc((size_t)64 << 20);
            bool fine = elsewhere != nullptr;
            free(elsewhere);
            ScriptManager::ResetStack();
            ScriptManager::ForceGarbageCollection();
            ScriptManager::CallFunction("Next");
            return fine && AsInteger(ScriptManager::Globals->Get("reached")) == 2;
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(Count(NewLog(), "Out of memory"), 1);
    }
}

// Natives whose first allocation is their own work in a standard container
// (the points of a polygon), before any script object: operator new finds
// no memory, while the garbage of an earlier run would make room.
const char* ContainerSource = R"(
var reached = 0;
var polygon = null;
event Prepare() {
    polygon = [];
    repeat (200000, i) { Array.Push(polygon, [i * 1.0, (i % 2) * 1.0]); }
    repeat (8) { var garbage = Array.Create(1000000, 1); }
}
event PointInside() {
    Geometry.IsPointInsidePolygon(polygon, 0.5, 0.5);
    reached = 1;
}
event LineCrossing() {
    Geometry.IsLineIntersectingPolygon(polygon, 0.0, 0.0, 1.0, 1.0);
    reached = 1;
}
)";

const char* ContainerEvents[] = {"PointInside", "LineCrossing"};

TEST_F(ScriptRunEndTest, WorkInStandardContainersCollectsTheGarbageWhenMemoryIsFull) {
    if (SanitizersReserveAddressSpace())
        GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
    LoadSource("containers.qsl", ContainerSource);
    for (const char* event : ContainerEvents) {
        SCOPED_TRACE(event);
        NewLog();
        std::string failure = RunWithCappedMemory((size_t)256 << 20, [this, event] {
            ScriptManager::CallFunction("Prepare");
            MemoryFiller filler;
            filler.Fill();
            ScriptManager::CallFunction(event);
            bool reached = AsInteger(ScriptManager::Globals->Get("reached")) == 1;
            filler.Release();
            return reached;
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(Count(NewLog(), "Out of memory"), 0);
    }
}

}  // namespace
