// The performance report, checked against text built from fixed timings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/Application.h"
#include "core/hash/CombinedHash.h"
#include "core/hash/HashMap.h"
#include "core/Log.h"
#include "core/text/INI.h"
#include "scene/Scene.h"
#include "script/GarbageCollector.h"
#include "support/FakeClock.h"
#include "support/LogFixture.h"

namespace {

// The report for the scene that SetUp builds.
const char* const Golden =
    "IMPORTANT: General Performance Snapshot:\n"
    "     INFO: Event Polling:            0.250 ms\n"
    "     INFO: Garbage Collector:        1.500 ms\n"
    "     INFO: Input Polling:            0.125 ms\n"
    "     INFO: Entity Update:            6.750 ms\n"
    "     INFO: Clear Time:               0.500 ms\n"
    "     INFO: World Render Commands:    9.250 ms\n"
    "     INFO: Frame Present Time:       2.000 ms\n"
    "     INFO: ==================================\n"
    "     INFO: Frame Total Time:        21.000 ms\n"
    "     INFO: FPS:                        47.500\n"
    "IMPORTANT: View Rendering Performance Snapshot:\n"
    "     INFO: View 0:\n"
    "           - Render Setup:           0.500 ms \n"
    "           - Projection Setup:       0.250 ms\n"
    "           - Object RenderEarly:     0.125 ms\n"
    "           - Object Render:          3.500 ms\n"
    "           - Object RenderLate:      0.062 ms\n"
    "           - Layer Tiles Total:      2.250 ms\n"
    "     >               Background:      1.000 ms\n"
    "     >                       FG:      0.750 ms\n"
    "     > Foreground Decorations Far:      0.500 ms\n"
    "           - Finish:                 0.375 ms\n"
    "           - Total:                  7.000 ms\n"
    "     INFO: View 2:\n"
    "           - Render Setup:           1.250 ms (recreated draw target)\n"
    "           - Projection Setup:       0.000 ms\n"
    "           - Object RenderEarly:     0.000 ms\n"
    "           - Object Render:          1.000 ms\n"
    "           - Object RenderLate:      0.000 ms\n"
    "           - Layer Tiles Total:      2.750 ms\n"
    "     >               Background:      0.250 ms\n"
    "     >                       FG:      0.000 ms\n"
    "     > Foreground Decorations Far:      2.500 ms\n"
    "           - Finish:                 0.500 ms\n"
    "           - Total:                  5.500 ms\n"
    "IMPORTANT: Object Performance Snapshot:\n"
    "     INFO: Object \"Ring\":\n"
    "           - Avg Update Early    0.0 mcs (Total    0.0 mcs, Count 0)\n"
    "           - Avg Update         62.5 mcs (Total 2500.0 mcs, Count 40)\n"
    "           - Avg Update Late     0.0 mcs (Total    0.0 mcs, Count 0)\n"
    "           - Avg Render         31.2 mcs (Total 1250.0 mcs, Count 40)\n"
    "     INFO: Object \"Player\":\n"
    "           - Avg Update Early  125.0 mcs (Total  250.0 mcs, Count 2)\n"
    "           - Avg Update        500.0 mcs (Total 1000.0 mcs, Count 2)\n"
    "           - Avg Update Late     0.0 mcs (Total    0.0 mcs, Count 0)\n"
    "           - Avg Render        250.0 mcs (Total  250.0 mcs, Count 1)\n"
    "  WARNING: Total Update Early:  250.000 mcs / 0.250 ms\n"
    "  WARNING: Total Update: 3500.000 mcs / 3.500 ms\n"
    "  WARNING: Total Update Late:    0.000 mcs / 0.000 ms\n"
    "  WARNING: Total Render: 1500.000 mcs / 1.500 ms\n"
    "IMPORTANT: Garbage Size:\n"
    "     INFO: 123456\n";

// Fills the engine's globals with fixed timings, layers, views and object lists so that
// GetPerformanceSnapshot writes exactly Golden; each test starts from SetUp's scene and TearDown
// frees what BuildScene allocated and resets what it set.
class PerformanceSnapshotTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        // Level 0 is set before any report is written, since Golden holds INFO lines as well as
        // WARNING and IMPORTANT ones.
        Log::SetLogLevel(0);
        BuildScene();
    }

    void TearDown() override {
        // The map holds raw pointers made with new in AddList, so each list is deleted before the
        // map is disposed; nulling it lets the next SetUp build a fresh map.
        if (Scene::ObjectLists) {
            Scene::ObjectLists->WithAll([](uint32_t, ObjectList* list) { delete list; });
            Scene::ObjectLists->Dispose();
            Scene::ObjectLists = nullptr;
        }
        // Without this the next SetUp would append its three layers after these and the report
        // would show six.
        Scene::Layers.clear();
        // Settings exist only after a test calls InitSettings, as the slow-frames test does.
        if (Application::Settings) {
            Application::Settings->Dispose();
            Application::Settings = nullptr;
        }
        FakeClock::Uninstall();
        LogFixture::TearDown();
    }

    // Times are average milliseconds per run; the report shows them in microseconds with totals of
    // average times count, e.g. Player's update 0.5 ms x 2 = 1.0 ms = 1000.0 mcs.
    static void AddList(const char* name, double early, double earlyCount, double update, double updateCount,
                        double render, double renderCount) {
        ObjectList* list = new ObjectList(name);
        list->AverageUpdateEarlyTime = early;
        list->UpdateEarlyCount = earlyCount;
        list->AverageUpdateTime = update;
        list->UpdateCount = updateCount;
        list->AverageRenderTime = render;
        list->RenderCount = renderCount;
        Scene::ObjectLists->Put(name, list);
    }

    static void AddLayer(const char* name) {
        SceneLayer layer;
        snprintf(layer.Name, sizeof layer.Name, "%s", name);
        Scene::Layers.push_back(layer);
    }

    // Only views marked active are reported, which is why Golden lists View 0 and View 2 and
    // nothing for View 1.
    static void SetView(int index, ViewRenderPerf perf) {
        Scene::Views[index].Active = true;
        Scene::PERF_ViewRender[index] = perf;
    }

    static void BuildScene() {
        Application::MetricEventTime = 0.25;
        Application::MetricAfterSceneTime = 1.5;
        Application::MetricPollTime = 0.125;
        Application::MetricUpdateTime = 6.75;
        Application::MetricClearTime = 0.5;
        Application::MetricRenderTime = 9.25;
        Application::MetricPresentTime = 2.0;
        Application::MetricFrameTime = 21.0;
        Application::CurrentFPS = 47.5f;
        GarbageCollector::GarbageSize = 123456;

        AddLayer("Background");
        AddLayer("FG");
        AddLayer("Foreground Decorations Far");
        // Fields in report order: render setup, the recreated-target flag, projection, early,
        // render, late, the layer times, finish, total; 0.0625 prints as 0.062 at three decimals,
        // and the layer times 1.0 + 0.75 + 0.5 give the 2.250 Layer Tiles Total.
        SetView(0, {0.5, false, 0.25, 0.125, 3.5, 0.0625, {1.0, 0.75, 0.5}, 0.375, 7.0});
        SetView(2, {1.25, true, 0.0, 0.0, 1.0, 0.0, {0.25, 0.0, 2.5}, 0.5, 5.5});

        Scene::ObjectLists = new HashMap<ObjectList*>(CombinedHash::EncryptData, 4);
        // Player's totals are early 0.125 x 2 = 250 mcs, update 1000 mcs and render 250 mcs, so
        // Total Update Early is 250 mcs with no share from Spawner.
        AddList("Player", 0.125, 2, 0.5, 2, 0.25, 1);
        // Only early and late updates ran: not listed, not counted.
        AddList("Spawner", 0.5, 1, 0.0, 0, 0.0, 0);
        // Set after Put through Get, since AddList has no late-update arguments.
        Scene::ObjectLists->Get("Spawner")->AverageUpdateLateTime = 0.25;
        Scene::ObjectLists->Get("Spawner")->UpdateLateCount = 1;
        // A time without a count is no run either.
        AddList("Idle", 0.0, 0, 0.5, 0, 0.5, 0);
        // The larger update-plus-render total comes first.
        AddList("Ring", 0.0, 0, 0.0625, 40, 0.03125, 40);
    }
};

// A null ObjectLists stands for no scene started; the map is restored before the check so TearDown
// still frees it.
TEST_F(PerformanceSnapshotTest, NothingIsWrittenBeforeTheSceneStarts) {
    HashMap<ObjectList*>* lists = Scene::ObjectLists;
    Scene::ObjectLists = nullptr;
    Application::GetPerformanceSnapshot();
    Scene::ObjectLists = lists;
    EXPECT_EQ(LogFileText(), "");
}

TEST_F(PerformanceSnapshotTest, TheReportMatchesTheGoldenText) {
    Application::GetPerformanceSnapshot();
    EXPECT_EQ(LogFileText(), Golden);
}

// The threshold is 20 ms and the interval 2 seconds, counted from clock zero: 2500 ms is past 2000
// ms and snapshots, 6600 - 4600 = 2000 ms does not.
TEST_F(PerformanceSnapshotTest, SlowFramesWriteSnapshotsAtMostOncePerInterval) {
    WriteWholeFile(dir.File("config.ini"),
                   "[dev]\nautoPerfSnapshots=true\napsMinFrameTime=20\napsMinInterval=2\n");
    Application::InitSettings("config.ini");
    // Reapplied after InitSettings so the snapshots below are written at the level SetUp gave.
    Log::SetLogLevel(0);
    ASSERT_TRUE(Application::AutomaticPerformanceSnapshots);
    FakeClock::Install();

    struct Frame {
        double at, frameTime;
        bool snapshot;
    } frames[] = {
        {1000, 21.0, false},  // within the interval from the start
        {2500, 21.0, true},
        {3000, 21.0, false},  // 500 ms after the last one
        {4600, 20.0, false},  // not slower than the threshold
        {4600, 21.0, true},   // 2100 ms after the last one
        {6600, 21.0, false},  // exactly the interval: not past it
    };
    std::string expected;
    for (const Frame& frame : frames) {
        // Milliseconds times 1e6, so 2500 ms becomes 2,500,000,000 clock units.
        FakeClock::Now = (uint64_t)(frame.at * 1e6);
        Application::MetricFrameTime = frame.frameTime;
        // The log file keeps everything written so far, so the expected text grows by one Golden
        // per snapshot.
        Application::CheckAutomaticSnapshot();
        if (frame.snapshot)
            expected += Golden;
        EXPECT_EQ(LogFileText(), expected) << "frame at " << frame.at << " ms";
    }

    // MetricFrameTime is still 21 ms and 20 s have passed, so only the switch keeps the report
    // from being written.
    Application::AutomaticPerformanceSnapshots = false;
    FakeClock::Now = (uint64_t)(20000 * 1e6);
    Application::CheckAutomaticSnapshot();
    EXPECT_EQ(LogFileText(), expected);
}

// Sixty names longer than Golden's widest layer name, more layers than VIEW_LAYER_TIMING_SLOTS,
// with only the slotted ones timed at 0.5 ms each.
TEST_F(PerformanceSnapshotTest, LayerLinesAreNeverCutAndUntimedLayersShowZero) {
    Scene::Layers.clear();
    // With View 2 inactive every layer line comes from View 0, so exactly 60 are expected.
    Scene::Views[2].Active = false;
    ViewRenderPerf perf = {};
    double expectedSum = 0.0;
    for (int i = 0; i < 60; i++) {
        char name[50];
        snprintf(name, sizeof name, "Parallax band number %02d of the far hills", i);
        AddLayer(name);
        if (i < VIEW_LAYER_TIMING_SLOTS) {
            perf.LayerTileRenderTime[i] = 0.5;
            expectedSum += 0.5;
        }
    }
    SetView(0, perf);
    Application::GetPerformanceSnapshot();

    std::string text = LogFileText();
    size_t lines = 0;
    // Searching on from at + 1 counts each layer line once.
    for (size_t at = text.find("     > "); at != std::string::npos; at = text.find("     > ", at + 1))
        lines++;
    EXPECT_EQ(lines, 60u);
    EXPECT_NE(text.find("> Parallax band number 31 of the far hills:      0.500 ms\n"), std::string::npos);
    // The last layer, beyond the timing slots, shows 0.000 ms and is followed directly by the
    // Finish line, so no layer line is dropped at the end.
    EXPECT_NE(text.find("> Parallax band number 59 of the far hills:      0.000 ms\n"
                        "           - Finish:"),
              std::string::npos);
    char total[80];
    // The total is the sum of the slotted times only, formatted as the report's column is.
    snprintf(total, sizeof total, "- Layer Tiles Total:   %8.3f ms\n", expectedSum);
    EXPECT_NE(text.find(total), std::string::npos) << text;
}

// View 0 still carries layer times of 1.0, 0.75 and 0.5, yet with no layers the total prints
// 0.000, so the total follows the scene's layers rather than the stored slots.
TEST_F(PerformanceSnapshotTest, AViewWithoutLayersHasAnEmptyLayerText) {
    Scene::Layers.clear();
    Application::GetPerformanceSnapshot();
    std::string text = LogFileText();
    EXPECT_EQ(text.find("     > "), std::string::npos);
    EXPECT_NE(text.find("           - Layer Tiles Total:      0.000 ms\n"
                        "           - Finish:                 0.375 ms\n"),
              std::string::npos)
        << text;
}

}  // namespace
