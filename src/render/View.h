// A camera of the scene and the timing of its last drawing.
#ifndef QUERN_RENDER_VIEW_H
#define QUERN_RENDER_VIEW_H

#include "Prelude.h"

class Matrix4x4;
struct Texture;

// The fields every view holds before the scene is initialised; scene
// initialisation sizes the views to the window.
struct View {
    bool Active = false;
    bool Visible = true;
    bool Software = false;
    int Priority = 0;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float RotateX = 0.0f;
    float RotateY = 0.0f;
    float RotateZ = 0.0f;
    float Width = 1.0f;
    float Height = 1.0f;
    float OutputX = 0.0f;
    float OutputY = 0.0f;
    float OutputWidth = 1.0f;
    float OutputHeight = 1.0f;
    int Stride = 1;
    float FOV = 45.0f;
    float NearPlane = 0.1f;
    float FarPlane = 1000.0f;
    bool UsePerspective = false;
    bool UseDrawTarget = false;
    // The texture the view is drawn into when it uses one; owned by the view
    // and null until the view is first drawn.
    Texture* DrawTarget = nullptr;
    bool UseStencil = false;
    // One byte per pixel of the draw target while the stencil is in use.
    uint8_t* StencilBuffer = nullptr;
    uint32_t StencilBufferSize = 0;
    // Owned by the view; null until view rendering makes them. The
    // renderer's UpdateOrtho and UpdatePerspective build the base matrix and
    // copy it into the projection the draws upload.
    Matrix4x4* ProjectionMatrix = nullptr;
    Matrix4x4* BaseProjectionMatrix = nullptr;

    // Sets the size and the software row stride (the width raised to a
    // power of two); resizes the stencil when it is in use.
    void SetSize(float width, float height);
    void SetStencilEnabled(bool enabled);
    // Makes the draw target, or remakes it when the view's size in whole
    // pixels (the stride wide for a software view) has changed; nothing for
    // a view without area or not using a target. True when a texture was
    // made.
    bool PrepareDrawTarget();
    // Grows the stencil to one byte per draw-target pixel, zero-filled; a
    // buffer already large enough is kept as it is. Nothing without a
    // draw target.
    void ReallocStencil();
    void ClearStencil();
    void DeleteStencil();
};

enum {
    MAX_SCENE_VIEWS = 8,
    VIEW_LAYER_TIMING_SLOTS = 32,
};

// The views, in one record whose initialisers are a fresh process's values;
// the names bound to its members are bound when the program is linked, so
// that a global initialiser in any file may read them.
struct ViewTableState {
    View Views[MAX_SCENE_VIEWS];
    int Current = 0;
};

// The scene's views, kept with the renderers so that they reach the view a
// script addresses without the scene; Scene::Views and Scene::ViewCurrent
// are these.
struct ViewTable {
    static ViewTableState State;
    static View (&Views)[MAX_SCENE_VIEWS];
    // The view scripts address, by index; may lie outside the table.
    static int& Current;
    // The addressed view, or null when Current lies outside the table.
    static View* Addressed();
    // Fresh views, the first addressed.
    static void ResetState();
};

// Milliseconds spent in each step of a view's last drawing, as the
// performance snapshot reports them.
struct ViewRenderPerf {
    double RenderSetupTime;
    bool RecreatedDrawTarget;
    double ProjectionSetupTime;
    double ObjectRenderEarlyTime;
    double ObjectRenderTime;
    double ObjectRenderLateTime;
    double LayerTileRenderTime[VIEW_LAYER_TIMING_SLOTS];  // by layer index
    double RenderFinishTime;
    double RenderTotalTime;
};

#endif
