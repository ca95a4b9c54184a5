// The face list of the 3D path: vertices in 16.16 fixed point and the faces
// that use them, each face's vertices following those of the face before.
#ifndef QUERN_RENDER_VERTEX_BUFFER_H
#define QUERN_RENDER_VERTEX_BUFFER_H

#include "Prelude.h"

#include "core/math/Vector.h"
#include "render/FaceInfo.h"

struct VertexAttribute {
    Vector4 Position;
    Vector4 Normal;
    Vector2 UV;  // fractions of the texture size, 65536 the whole
    uint32_t Color;  // 0xRRGGBB
};

struct VertexBuffer {
    VertexAttribute* Vertices = nullptr;  // Capacity entries
    FaceInfo* Faces = nullptr;            // Capacity / 3 + 1 entries
    uint32_t Capacity = 0;
    uint32_t VertexCount = 0;
    uint32_t FaceCount = 0;
    // Entries of Faces: at least Capacity / 3 + 1, more when a buffer holds
    // many faces of one or two vertices.
    uint32_t FaceSlots = 0;
    int32_t UnloadPolicy = 0;  // 0 scene scope, 1 game scope
    // What the hardware renderer keeps with the buffer, or null.
    void* DriverData = nullptr;

    // A capacity of 0 means the default, 192 vertices.
    explicit VertexBuffer(uint32_t capacity);
    ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Resizes only when the capacity changes.
    void Init(uint32_t capacity);
    // Empties the buffer and zero-fills its vertices.
    void Clear();
    // Reallocates both arrays, keeping their contents and the counts; faces
    // whose vertices no longer fit are dropped.
    void Resize(uint32_t capacity);
    // Grows the face array to hold at least count faces.
    void ReserveFaces(uint32_t count);

    static constexpr uint32_t DefaultCapacity = 192;
    // Vertex counts a script may ask for.
    static constexpr uint32_t MaxCapacity = 1u << 20;
    static uint32_t FaceCapacity(uint32_t capacity) { return capacity / 3 + 1; }

private:
    void DropFacesBeyondCapacity();
};

#endif
