// Drawing the scene's views: the view order, making a view current with its
// draw target, the three entity passes over the draw groups with the tile
// layers, and putting each view's picture on the window.
#include "Prelude.h"

#include <SDL2/SDL.h>

#include <cmath>

#include "core/Clock.h"
#include "core/Host.h"
#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "scene/Entity.h"
#include "scene/EventTiming.h"
#include "scene/Scene.h"

namespace {

// Returns the Clock ticks elapsed since start. Every timing field in this file is filled from it.
double Since(double start) {
    return Clock::GetTicks() - start;
}

// Clamps ViewsActive to the range 0 to MAX_SCENE_VIEWS, because Render uses this count to index
// ViewRenderList. A count of -2 gives 0, and one above the maximum gives the maximum.
int ActiveViewCount() {
    int count = Scene::ViewsActive;
    if (count < 0)
        return 0;
    return count < MAX_SCENE_VIEWS ? count : MAX_SCENE_VIEWS;
}

// A view narrower or lower than a pixel has nothing to draw into.
bool HasArea(const View& view) {
    return Math::ToInt32(view.Width) > 0 && Math::ToInt32(view.Height) > 0;
}

// Needs both the flag and a texture that has been made. A view that asks for a target but has none
// is therefore neither bound nor presented as one.
bool DrawsIntoTarget(const View& view) {
    return view.UseDrawTarget && view.DrawTarget;
}

// ==== entities ====

bool IsCulled(const Entity* entity, float vx, float vy, float width, float height, float box[4]) {
    // Builds the render box relative to the view into box as left, top, right, bottom. Explicit
    // Left/Right (or Top/Bottom) distances win over a width (or height) centred on the entity.
    // Example: entity X 500, view X 100, RenderRegionW 64 gives rx 400 and a box from 368 to 432.
    float rx = entity->X - vx, ry = entity->Y - vy;
    if (entity->RenderRegionLeft != 0.0f || entity->RenderRegionRight != 0.0f) {
        box[0] = rx - entity->RenderRegionLeft;
        box[2] = rx + entity->RenderRegionRight;
    }
    else if (entity->RenderRegionW != 0.0f) {
        box[0] = rx - entity->RenderRegionW * 0.5f;
        box[2] = rx + entity->RenderRegionW * 0.5f;
    }
    else {
        // With no horizontal extent the entity is never culled. The box is left half filled, which
        // DrawRegions ignores because HasBox is false then.
        return false;
    }
    if (entity->RenderRegionTop != 0.0f || entity->RenderRegionBottom != 0.0f) {
        box[1] = ry - entity->RenderRegionTop;
        box[3] = ry + entity->RenderRegionBottom;
    }
    else if (entity->RenderRegionH != 0.0f) {
        box[1] = ry - entity->RenderRegionH * 0.5f;
        box[3] = ry + entity->RenderRegionH * 0.5f;
    }
    else {
        return false;
    }
    // Culled only when the box lies wholly outside the view: in the example, 368 >= a width of 320
    // culls it. A box touching the left or top edge at 0 is still drawn.
    return box[0] >= width || box[2] < 0.0f || box[1] >= height || box[3] < 0.0f;
}

// Repeats IsCulled's tests. It is true exactly when IsCulled filled all four sides of box.
bool HasBox(const Entity* entity) {
    bool horizontal =
        entity->RenderRegionLeft != 0.0f || entity->RenderRegionRight != 0.0f || entity->RenderRegionW != 0.0f;
    bool vertical =
        entity->RenderRegionTop != 0.0f || entity->RenderRegionBottom != 0.0f || entity->RenderRegionH != 0.0f;
    return horizontal && vertical;
}

void DrawRegions(const Entity* entity, const float box[4], float vx, float vy) {
    // The box is relative to the view, so vx and vy are added back to draw it in world
    // coordinates. The blue box is the render region and the red one below is the update region.
    if (HasBox(entity)) {
        Graphics::SetBlendColor(0.0f, 0.0f, 1.0f, 0.5f);
        Graphics::FillRectangle(box[0] + vx, box[1] + vy, box[2] - box[0], box[3] - box[1]);
    }
    float x, y, w, h;
    // Explicit update distances give the width as their sum: at X 100, Left 16 and Right 32 give x
    // 84 and width 48. Otherwise the on-screen hitbox is centred on the entity.
    if (entity->UpdateRegionLeft != 0.0f || entity->UpdateRegionRight != 0.0f) {
        x = entity->X - entity->UpdateRegionLeft;
        w = entity->UpdateRegionLeft + entity->UpdateRegionRight;
    }
    else {
        x = entity->X - entity->OnScreenHitboxW * 0.5f;
        w = entity->OnScreenHitboxW;
    }
    if (entity->UpdateRegionTop != 0.0f || entity->UpdateRegionBottom != 0.0f) {
        y = entity->Y - entity->UpdateRegionTop;
        h = entity->UpdateRegionTop + entity->UpdateRegionBottom;
    }
    else {
        y = entity->Y - entity->OnScreenHitboxH * 0.5f;
        h = entity->OnScreenHitboxH;
    }
    Graphics::SetBlendColor(1.0f, 0.0f, 0.0f, 0.5f);
    Graphics::FillRectangle(x, y, w, h);
}

// Calls fn on each entity of the group. Events may add entities to or take
// them out of the group, or change the groups themselves: every step
// re-reads the group and its array, so the walk never reads freed storage.
template <typename F>
void WalkGroup(int index, F fn) {
    for (size_t i = 0;; i++) {
        if (!Scene::PriorityLists || index >= Scene::PriorityPerLayer)
            return;
        std::vector<Entity*>* entities = Scene::PriorityLists[index].Entities;
        if (!entities || i >= entities->size())
            return;
        // Because the walk goes by index, an entity removed below i shifts the next one down, and
        // that one is skipped this pass. One appended during the walk is still visited.
        fn((*entities)[i]);
    }
}

// The RenderEarly and RenderLate passes.
template <typename F>
void SimplePass(F event) {
    // Sets CurrentDrawGroup before each group so the events can read it. Inactive entities are
    // skipped, but there is no culling or view check here, unlike the main pass.
    for (int group = 0; Scene::PriorityLists && group < Scene::PriorityPerLayer; group++) {
        Scene::CurrentDrawGroup = group;
        WalkGroup(group, [&event](Entity* entity) {
            if (entity->Active)
                event(entity);
        });
    }
}

// Sorts only the groups flagged NeedsSorting. This runs once per view before RenderEarly, so the
// three passes walk this order unless events change the groups.
void SortGroups() {
    for (int group = 0; Scene::PriorityLists && group < Scene::PriorityPerLayer; group++) {
        DrawGroupList& list = Scene::PriorityLists[group];
        if (list.NeedsSorting)
            list.Sort();
    }
}

// ==== passes ====

struct ViewContext {
    int Index;
    // Holds this view's bit, 1 << Index, and is tested against the entity and scene view flags.
    // View 3 gives 8.
    int Mask;
    float X, Y, Width, Height;
    // CX and CY are the integer camera position passed to Entity::Render. FX, FY and FZ are the
    // floored position used for translations and the orthographic projection.
    int CX, CY;
    float FX, FY, FZ;
    ViewRenderPerf* Perf;  // null when not measuring
};

// Culls first, then draws the region overlay even for entities that are hidden or not shown in
// this view. Three tests follow: Visible; the entity's ViewRenderFlag has the view's bit; and the
// scene-wide flag or the entity's override has it. For view 2 (mask 4), a scene flag of 0 with
// override 4 still draws. The draw is timed into the object list's render average.
void RenderEntity(const ViewContext& view, Entity* entity) {
    float box[4] = {};
    if (IsCulled(entity, view.X, view.Y, view.Width, view.Height, box))
        return;
    if (Scene::ShowObjectRegions)
        DrawRegions(entity, box, view.X, view.Y);
    if (!entity->Visible || !(entity->ViewRenderFlag & view.Mask) ||
        !((Scene::ObjectViewRenderFlag | entity->ViewOverrideFlag) & view.Mask))
        return;
    RunTimedEvent(entity, &ObjectList::AverageRenderTime, &ObjectList::RenderCount,
                  [entity, &view] { entity->Render(view.CX, view.CY); });
}

// Works inside Save/Restore, shifted by the floored camera. A blending layer draws with its
// opacity as alpha and its own blend mode, and a plain layer draws fully opaque. The clip is
// cleared before Restore so the next draw starts unclipped.
void DrawLayer(const ViewContext& view, size_t index) {
    SceneLayer& layer = Scene::Layers[index];
    double start = Clock::GetTicks();
    Graphics::Save();
    Graphics::Translate(view.FX, view.FY, view.FZ);
    Graphics::TextureBlend = layer.Blending;
    if (layer.Blending) {
        Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, layer.Opacity);
        Graphics::SetBlendMode(layer.BlendMode);
    }
    else {
        Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    Graphics::DrawSceneLayer(&layer, &Scene::Views[view.Index], (int)index, true);
    Graphics::ClearClip();
    Graphics::Restore();
    // Layers past the timing slots are drawn but not timed.
    if (view.Perf && index < VIEW_LAYER_TIMING_SLOTS)
        view.Perf->LayerTileRenderTime[index] = Since(start);
}

void DrawGroupLayers(const ViewContext& view, int group) {
    // No layers are drawn under the dev switch, with no tilesets, or when TileViewRenderFlag lacks
    // this view's bit. TextureBlend is saved because DrawLayer overwrites it for each layer.
    if (Scene::DEV_NoTiles || Scene::Tilesets.empty() || !(Scene::TileViewRenderFlag & view.Mask))
        return;
    bool textureBlend = Graphics::TextureBlend;
    // Indices, not references: a layer's script function may change the
    // layer list.
    for (size_t i = 0; i < Scene::Layers.size(); i++) {
        if (Scene::Layers[i].DrawGroup == group && Scene::Layers[i].Visible)
            DrawLayer(view, i);
    }
    Graphics::TextureBlend = textureBlend;
}

// Goes group by group, entities first and then that group's layers. A group's layers therefore
// cover its entities and sit under the next group's entities. Layers are still drawn when object
// rendering is switched off. ObjectRenderTime adds up over all the groups after RenderView has
// reset it.
void RenderPass(const ViewContext& view) {
    for (int group = 0; Scene::PriorityLists && group < Scene::PriorityPerLayer; group++) {
        if (!Scene::DEV_NoObjectRender) {
            double start = Clock::GetTicks();
            Scene::CurrentDrawGroup = group;
            WalkGroup(group, [&view](Entity* entity) {
                if (entity->Active)
                    RenderEntity(view, entity);
            });
            if (view.Perf)
                view.Perf->ObjectRenderTime += Since(start);
        }
        DrawGroupLayers(view, group);
    }
}

// Perspective uses the aspect Width / Height. Orthographic projection adds a flipped variant when
// the view draws straight to the screen.
void SetProjection(View& view, float fx, float fy, float fz) {
    Matrix4x4* projection = view.ProjectionMatrix;
    if (view.UsePerspective) {
        Graphics::UpdatePerspective(view.FOV, view.Width / view.Height, view.NearPlane, view.FarPlane);
    }
    else {
        Graphics::UpdateOrtho(view.Width, view.Height);
        if (!view.UseDrawTarget)
            Graphics::UpdateOrthoFlipped(view.Width, view.Height);
    }
    // The X, Y and Z rotations are applied in place to the view's own matrix, in that order.
    // Perspective then moves by the exact negated camera position and keeps a copy as the base
    // matrix. Orthographic projection moves by the floored fx, fy, fz that DrawLayer also uses.
    if (projection) {
        Matrix4x4::Rotate(projection, projection, view.RotateX, 1.0f, 0.0f, 0.0f);
        Matrix4x4::Rotate(projection, projection, view.RotateY, 0.0f, 1.0f, 0.0f);
        Matrix4x4::Rotate(projection, projection, view.RotateZ, 0.0f, 0.0f, 1.0f);
        if (view.UsePerspective) {
            Matrix4x4::Translate(projection, projection, -view.X, -view.Y, -view.Z);
            if (view.BaseProjectionMatrix)
                Matrix4x4::Copy(view.BaseProjectionMatrix, projection);
        }
        else {
            Matrix4x4::Translate(projection, projection, -fx, -fy, -fz);
        }
    }
    Graphics::UpdateProjectionMatrix();
}

// ==== presentation ====

void PresentView(const View& view, int windowWidth, int windowHeight) {
    // Draws the view's target texture onto the window in window pixels, with depth testing and
    // texture blending off for the copy.
    Graphics::UpdateOrthoFlipped((float)windowWidth, (float)windowHeight);
    Graphics::UpdateProjectionMatrix();
    Graphics::SetDepthTesting(false);
    Graphics::TextureBlend = false;
    // Alpha blending leaves a translucent draw's colour already weighted in
    // the target (and the target's alpha below 1 even over opaque pixels):
    // blending it by that alpha once more would darken it in the window.
    Graphics::SetBlendMode(BlendFactor_ONE, BlendFactor_INV_SRC_ALPHA, BlendFactor_ONE, BlendFactor_INV_SRC_ALPHA);

    float winW = (float)windowWidth, winH = (float)windowHeight;
    float x, y, w, h;
    // A single view is letterboxed with its aspect kept. For a 424x240 view in a 1280x1024 window,
    // 1024/240 ≈ 4.27 is larger than 1280/424 ≈ 3.02. So the width fills, h = 240*1280/424 ≈ 724.5
    // and y ≈ 149.7.
    if (ActiveViewCount() == 1) {
        if (winH / view.Height > winW / view.Width) {
            x = 0.0f;
            w = winW;
            h = view.Height * winW / view.Width;
            y = (winH - h) / 2.0f;
        }
        else {
            y = 0.0f;
            h = winH;
            w = view.Width * winH / view.Height;
            x = (winW - w) / 2.0f;
        }
    }
    else {
        // With several views, each output rectangle is given in Host window units and scaled to
        // the real window size.
        float gameW = (float)Host::WindowWidth, gameH = (float)Host::WindowHeight;
        x = view.OutputX / gameW * winW;
        y = view.OutputY / gameH * winH;
        w = view.OutputWidth / gameW * winW;
        h = view.OutputHeight / gameH * winH;
    }
    Graphics::DrawTexture(view.DrawTarget, 0.0f, 0.0f, view.Width, view.Height, x, y + Graphics::PixelOffset, w,
                          h + Graphics::PixelOffset);
    // Puts back the normal blend mode and the configured depth testing for the views that follow.
    Graphics::SetBlendMode(BlendMode_NORMAL);
    Graphics::SetDepthTesting(Graphics::UseDepthTesting);
}

// Uses the SDL window's real size when there is a window, and the Host size otherwise.
void WindowSize(int& width, int& height) {
    width = Host::WindowWidth;
    height = Host::WindowHeight;
    if (Host::Window)
        SDL_GetWindowSize(Host::Window, &width, &height);
}

}  // namespace

// ==== view bookkeeping ===========================================================================

void Scene::SortViews() {
    // Collects active view indices by their Active flag, then orders them by ascending Priority.
    // Render walks only ActiveViewCount() entries of this list, so ViewsActive has to match the
    // number of Active views for all of them to be drawn.
    int count = 0;
    for (int i = 0; i < MAX_SCENE_VIEWS; i++) {
        if (Views[i].Active)
            ViewRenderList[count++] = i;
    }
    // Insertion sort: stable, and eight entries at most.
    for (int i = 1; i < count; i++) {
        // Equal priorities keep index order: views 0 (priority 2), 3 (1) and 5 (1) give 3, 5, 0.
        int view = ViewRenderList[i], j = i;
        for (; j > 0 && Views[ViewRenderList[j - 1]].Priority > Views[view].Priority; j--)
            ViewRenderList[j] = ViewRenderList[j - 1];
        ViewRenderList[j] = view;
    }
}

// The count is kept within the eight views whatever a caller did before.
void Scene::SetViewActive(int view, bool active) {
    // Out-of-range or unchanged requests do nothing, so the count moves only on a real change.
    if (view < 0 || view >= MAX_SCENE_VIEWS || Views[view].Active == active)
        return;
    Views[view].Active = active;
    ViewsActive += active ? 1 : -1;
    if (ViewsActive < 0)
        ViewsActive = 0;
    else if (ViewsActive > MAX_SCENE_VIEWS)
        ViewsActive = MAX_SCENE_VIEWS;
    SortViews();
}

// The render order is rebuilt at once, so the change applies from the next Render.
void Scene::SetViewPriority(int view, int priority) {
    if (view < 0 || view >= MAX_SCENE_VIEWS)
        return;
    Views[view].Priority = priority;
    SortViews();
}

// Leaves view 0 as the only active view, with every priority at 0.
void Scene::ResetViews() {
    for (int i = 0; i < MAX_SCENE_VIEWS; i++) {
        Views[i].Priority = 0;
        Views[i].Active = i == 0;
    }
    ViewsActive = 1;
    SortViews();
}

// Tests the box against every active view, whether visible or not. The object's right and bottom
// edges are inclusive: x 90 with w 10 touches a view at X 100 and counts as on screen.
bool Scene::CheckPosOnScreen(float x, float y, float w, float h) {
    for (const View& view : Views) {
        if (view.Active && x + w >= view.X && y + h >= view.Y && x < view.X + view.Width &&
            y < view.Y + view.Height)
            return true;
    }
    return false;
}

// ==== drawing ====================================================================================

void Scene::SetView(int index) {
    // Indexes Views directly with no range check, so callers pass 0 to MAX_SCENE_VIEWS-1.
    // RenderView checks this before calling. The target is prepared again here for callers that
    // come straight to SetView.
    View& view = Views[index];
    Graphics::CurrentView = &view;
    view.PrepareDrawTarget();
    // Every drawing of a view starts from a cleared target, whichever
    // renderer draws it: a software view left as it was would blend each
    // frame over the last. The software renderer clears the pixels it
    // draws into and uploads.
    if (DrawsIntoTarget(view)) {
        Graphics::SetRenderTarget(view.DrawTarget);
        if (view.Software)
            Graphics::SoftwareStart();
        Graphics::Clear();
    }
    ViewCurrent = index;
}

void Scene::RenderView(int index, bool measure) {
    if (index < 0 || index >= MAX_SCENE_VIEWS)
        return;
    View& view = Views[index];
    // Perf is null when not measuring. Render always measures, so every timing write below is
    // guarded by perf.
    ViewRenderPerf* perf = measure ? &PERF_ViewRender[index] : nullptr;
    double start = Clock::GetTicks();
    if (perf) {
        perf->RecreatedDrawTarget = false;
        perf->ObjectRenderTime = 0.0;
    }
    // Recorded before PrepareDrawTarget, so a remade target is told apart from the first one ever
    // made.
    bool hadTarget = view.DrawTarget != nullptr;
    bool recreated = false;
    // A view that draws into a target is drawn even while hidden, so its
    // target is made before the test: on its first drawing it has none yet.
    if (HasArea(view) && view.UseDrawTarget)
        recreated = view.PrepareDrawTarget();
    // Returns when the view has no area, or when it draws straight to the screen while hidden.
    // Setup time is still recorded.
    if (!HasArea(view) || (!DrawsIntoTarget(view) && !view.Visible)) {
        if (perf)
            perf->RenderSetupTime = Since(start);
        return;
    }
    SetView(index);
    // Read once after SetView, before any event runs, so the finishing step follows the state
    // SetView bound.
    bool intoTarget = DrawsIntoTarget(view);
    if (perf) {
        perf->RenderSetupTime = Since(start);
        // Told by the remaking itself: a new target may reuse the old address.
        perf->RecreatedDrawTarget = hadTarget && recreated;
    }

    ViewContext context;
    context.Index = index;
    // The view's bit; view 3 gives mask 8.
    context.Mask = 1 << index;
    context.X = view.X;
    context.Y = view.Y;
    context.Width = view.Width;
    context.Height = view.Height;
    context.CX = Math::ToInt32(view.X);
    context.CY = Math::ToInt32(view.Y);
    // Floored so tile layers and the orthographic projection line up on whole pixels: X 10.7 gives
    // 10.
    context.FX = floorf(view.X);
    context.FY = floorf(view.Y);
    context.FZ = floorf(view.Z);
    context.Perf = perf;

    double step = Clock::GetTicks();
    SetProjection(view, context.FX, context.FY, context.FZ);
    if (perf)
        perf->ProjectionSetupTime = Since(step);

    step = Clock::GetTicks();
    // Groups are sorted before RenderEarly so the early, main and late passes see one order.
    if (!DEV_NoObjectRender) {
        SortGroups();
        SimplePass([](Entity* entity) { entity->RenderEarly(); });
    }
    if (perf)
        perf->ObjectRenderEarlyTime = Since(step);

    RenderPass(context);

    step = Clock::GetTicks();
    if (!DEV_NoObjectRender)
        SimplePass([](Entity* entity) { entity->RenderLate(); });
    // Set to -1 so code running after the passes sees that no draw group is being drawn.
    CurrentDrawGroup = -1;
    if (perf)
        perf->ObjectRenderLateTime = Since(step);

    step = Clock::GetTicks();
    // Ends the software rendering that SetView started for a software view with a target.
    if (intoTarget && view.Software)
        Graphics::SoftwareEnd();
    if (perf)
        perf->RenderFinishTime = Since(step);
}

// Draws nothing until the priority lists exist. The palette is uploaded at most once per frame,
// and only when flagged.
void Scene::Render() {
    if (!PriorityLists)
        return;
    Graphics::ResetViewport();
    if (Graphics::PaletteUpdated) {
        Graphics::UpdateGlobalPalette();
        Graphics::PaletteUpdated = false;
    }
    int windowWidth, windowHeight;
    WindowSize(windowWidth, windowHeight);

    for (int i = 0; i < ActiveViewCount(); i++) {
        int index = ViewRenderList[i];
        View& view = Views[index];
        double start = Clock::GetTicks();
        // Views are drawn in ViewRenderList order, so a view later in the list is drawn after, and
        // over, the earlier ones.
        RenderView(index, true);
        // Drawing goes back to the screen before a target view is presented. A hidden target view
        // is still drawn but not shown.
        if (DrawsIntoTarget(view) && HasArea(view)) {
            Graphics::SetRenderTarget(nullptr);
            if (view.Visible) {
                double present = Clock::GetTicks();
                PresentView(view, windowWidth, windowHeight);
                // Presentation time is added to the finish time RenderView set, and the total
                // covers drawing and presenting.
                PERF_ViewRender[index].RenderFinishTime += Since(present);
            }
        }
        PERF_ViewRender[index].RenderTotalTime = Since(start);
    }
    // After all views the current view is cleared and ViewCurrent goes back to 0.
    Graphics::CurrentView = nullptr;
    ViewCurrent = 0;
}
