/*
 * Writes a performance snapshot to the log. It covers the frame phase timings from Application's
 * metrics, the render timings of each active view, the update and render timings of each object
 * list, and the garbage collector's size. GetPerformanceSnapshot is the only entry point and calls
 * the helpers in that order; it does nothing until Scene::ObjectLists exists. Object lists are
 * kept only if they did some update or render work, and are ordered by total cost. Object times
 * are stored as average milliseconds and printed as microseconds by multiplying by 1000, with each
 * total being the average times the count.
 */
#include "Prelude.h"

#include "app/Application.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/hash/HashMap.h"
#include "core/Log.h"
#include "scene/Scene.h"
#include "script/GarbageCollector.h"

namespace {

// Total update cost of a list, as average times count; e.g. a 0.02 ms average over 50 updates
// gives 1.0 ms.
double UpdateTotal(const ObjectList* list) {
    return list->AverageUpdateTime * list->UpdateCount;
}

double RenderTotal(const ObjectList* list) {
    return list->AverageRenderTime * list->RenderCount;
}

// Each phase needs both a positive average and a positive count, and only update and render are
// tested, so a list whose early or late update alone ran is left out of the snapshot.
bool RanUpdateOrRender(const ObjectList* list) {
    return (list->AverageUpdateTime > 0.0 && list->UpdateCount > 0.0) ||
           (list->AverageRenderTime > 0.0 && list->RenderCount > 0.0);
}

// The classes that ran, the costliest first.
std::vector<ObjectList*> CollectLists() {
    std::vector<ObjectList*> lists;
    Scene::ObjectLists->WithAll([&lists](uint32_t, ObjectList* list) {
        // Null entries in the map are skipped.
        if (list && RanUpdateOrRender(list))
            lists.push_back(list);
    });
    // The strict > gives descending order, and stable_sort keeps ties in map order; e.g. totals
    // 1.5, 3.0, 1.5 come out as 3.0, then the two 1.5 lists in their original order.
    std::stable_sort(lists.begin(), lists.end(), [](const ObjectList* a, const ObjectList* b) {
        return UpdateTotal(a) + RenderTotal(a) > UpdateTotal(b) + RenderTotal(b);
    });
    return lists;
}

// The count toward zero, held to the int range.
int TruncateCount(double count) {
    // NaN compares false with everything, so it must be caught before the range tests, or it would
    // reach the cast.
    if (std::isnan(count))
        return 0;
    // Converting a double outside int's range is undefined, hence the clamps at both ends; e.g.
    // 3e10 gives INT_MAX and -2.7 gives -2.
    if (count <= INT_MIN)
        return INT_MIN;
    return count >= INT_MAX ? INT_MAX : (int)count;
}

void LogGeneral() {
    Log::Print(LOG_IMPORTANT, "General Performance Snapshot:");
    Log::Print(LOG_INFO, "Event Polling:         %8.3f ms", Application::MetricEventTime);
    Log::Print(LOG_INFO, "Garbage Collector:     %8.3f ms", Application::MetricAfterSceneTime);
    Log::Print(LOG_INFO, "Input Polling:         %8.3f ms", Application::MetricPollTime);
    Log::Print(LOG_INFO, "Entity Update:         %8.3f ms", Application::MetricUpdateTime);
    Log::Print(LOG_INFO, "Clear Time:            %8.3f ms", Application::MetricClearTime);
    Log::Print(LOG_INFO, "World Render Commands: %8.3f ms", Application::MetricRenderTime);
    Log::Print(LOG_INFO, "Frame Present Time:    %8.3f ms", Application::MetricPresentTime);
    Log::Print(LOG_INFO, "==================================");
    Log::Print(LOG_INFO, "Frame Total Time:      %8.3f ms", Application::MetricFrameTime);
    Log::Print(LOG_INFO, "FPS:                   %11.3f", Application::CurrentFPS);
}

// One line per scene layer with its tile-drawing time in the view; returns
// the sum of those times. The text grows with the layers. Layers past the
// timing record's slots are not timed and show 0.
double LayerLines(const ViewRenderPerf& perf, std::string& text) {
    double sum = 0.0;
    char line[128];
    for (size_t i = 0; i < Scene::Layers.size(); i++) {
        double time = i < VIEW_LAYER_TIMING_SLOTS ? perf.LayerTileRenderTime[i] : 0.0;
        const SceneLayer& layer = Scene::Layers[i];
        // The precision sizeof layer.Name stops the read at the end of the Name array even if no
        // terminator is there; the name is right-aligned in 24 columns, and snprintf cuts the line
        // at 128 bytes.
        snprintf(line, sizeof line, "     > %24.*s:   %8.3f ms\n", (int)sizeof layer.Name, layer.Name, time);
        text += line;
        sum += time;
    }
    return sum;
}

void LogView(int index) {
    // index must be below MAX_SCENE_VIEWS; LogViews passes only active views.
    const ViewRenderPerf& perf = Scene::PERF_ViewRender[index];
    std::string layers;
    // The layer lines are built first so that their sum can appear in the Layer Tiles Total row,
    // which is printed above them.
    double layerSum = LayerLines(perf, layers);
    // The per-layer lines are spliced in through %s right after the total, and the setup row gets
    // a note when the draw target was recreated.
    Log::Print(LOG_INFO,
               "View %d:\n"
               "           - Render Setup:        %8.3f ms %s\n"
               "           - Projection Setup:    %8.3f ms\n"
               "           - Object RenderEarly:  %8.3f ms\n"
               "           - Object Render:       %8.3f ms\n"
               "           - Object RenderLate:   %8.3f ms\n"
               "           - Layer Tiles Total:   %8.3f ms\n"
               "%s"
               "           - Finish:              %8.3f ms\n"
               "           - Total:               %8.3f ms",
               index, perf.RenderSetupTime, perf.RecreatedDrawTarget ? "(recreated draw target)" : "",
               perf.ProjectionSetupTime, perf.ObjectRenderEarlyTime, perf.ObjectRenderTime,
               perf.ObjectRenderLateTime, layerSum, layers.c_str(), perf.RenderFinishTime, perf.RenderTotalTime);
}

void LogViews() {
    Log::Print(LOG_IMPORTANT, "View Rendering Performance Snapshot:");
    for (int i = 0; i < MAX_SCENE_VIEWS; i++)
        if (Scene::Views[i].Active)
            LogView(i);
}

void LogObject(const ObjectList* list) {
    // Counts are doubles: they are truncated to int only for the Count fields, while the totals
    // use the full values.
    const double early = list->AverageUpdateEarlyTime, earlyCount = list->UpdateEarlyCount;
    const double update = list->AverageUpdateTime, updateCount = list->UpdateCount;
    const double late = list->AverageUpdateLateTime, lateCount = list->UpdateLateCount;
    const double render = list->AverageRenderTime, renderCount = list->RenderCount;
    Log::Print(LOG_INFO,
               "Object \"%s\":\n"
               "           - Avg Update Early %6.1f mcs (Total %6.1f mcs, Count %d)\n"
               "           - Avg Update       %6.1f mcs (Total %6.1f mcs, Count %d)\n"
               "           - Avg Update Late  %6.1f mcs (Total %6.1f mcs, Count %d)\n"
               "           - Avg Render       %6.1f mcs (Total %6.1f mcs, Count %d)",
               list->ObjectName ? list->ObjectName : "", early * 1000.0, early * earlyCount * 1000.0,
               TruncateCount(earlyCount), update * 1000.0, update * updateCount * 1000.0,
               TruncateCount(updateCount), late * 1000.0, late * lateCount * 1000.0, TruncateCount(lateCount),
               render * 1000.0, render * renderCount * 1000.0, TruncateCount(renderCount));
}

void LogObjects(const std::vector<ObjectList*>& lists) {
    Log::Print(LOG_IMPORTANT, "Object Performance Snapshot:");
    // These sums use the same average × count × 1000 product that is printed per object; e.g. a
    // 0.05 ms average over 20 updates adds 1000 mcs.
    double early = 0.0, update = 0.0, late = 0.0, render = 0.0;
    for (const ObjectList* list : lists) {
        LogObject(list);
        early += list->AverageUpdateEarlyTime * list->UpdateEarlyCount * 1000.0;
        update += list->AverageUpdateTime * list->UpdateCount * 1000.0;
        late += list->AverageUpdateLateTime * list->UpdateLateCount * 1000.0;
        render += list->AverageRenderTime * list->RenderCount * 1000.0;
    }
    // Each total is shown in microseconds and, scaled by 0.001, in milliseconds.
    Log::Print(LOG_WARN, "Total Update Early: %8.3f mcs / %1.3f ms", early, early * 0.001);
    Log::Print(LOG_WARN, "Total Update: %8.3f mcs / %1.3f ms", update, update * 0.001);
    Log::Print(LOG_WARN, "Total Update Late: %8.3f mcs / %1.3f ms", late, late * 0.001);
    Log::Print(LOG_WARN, "Total Render: %8.3f mcs / %1.3f ms", render, render * 0.001);
}

}  // namespace

void Application::GetPerformanceSnapshot() {
    // Without the object-list map nothing is logged at all, not even the general metrics.
    if (!Scene::ObjectLists)
        return;
    LogGeneral();
    LogViews();
    LogObjects(CollectLists());
    Log::Print(LOG_IMPORTANT, "Garbage Size:");
    Log::Print(LOG_INFO, "%u", GarbageCollector::GarbageSize);
}
