// One of the 32 3D scene slots: a camera with projection, lights, fog and
// the vertex buffer that collects the scene's faces until it is drawn.
#ifndef QUERN_RENDER_SCENE_3D_H
#define QUERN_RENDER_SCENE_3D_H

#include "Prelude.h"

#include "core/math/Matrix4x4.h"

struct VertexBuffer;

enum {
    MAX_3D_SCENES = 32,
    MAX_VERTEX_BUFFERS = 2048,
};

struct Scene3D {
    VertexBuffer* Buffer = nullptr;
    uint32_t DrawMode = 0;     // DrawMode bits of the faces added
    uint8_t FaceCullMode = 0;  // a FaceCull
    float FOV = 90.0f;         // degrees
    float NearClippingPlane = 1.0f;
    float FarClippingPlane = 32768.0f;
    // Keeps ProjectionMatrix as a script set it.
    bool UseCustomProjection = false;
    Matrix4x4 ProjectionMatrix = {};
    Matrix4x4 ViewMatrix = {};
    float Ambient[3] = {};
    float Diffuse[3] = {};
    float Specular[3] = {};
    int FogEquation = 0;
    float FogStart = 0.0f;
    float FogEnd = 1.0f;
    float FogDensity = 1.0f;
    float FogSmoothness = 1.0f;
    float FogColor[3] = {};
    float PointSize = 1.0f;
    // Near and far clipping of faces on the software path.
    bool ClipPolygons = false;
    bool Initialized = false;  // the slot is in use
    int32_t UnloadPolicy = 0;  // 0 scene scope, 1 game scope
};

#endif
