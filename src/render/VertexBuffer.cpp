/*
 * Owns the two heap arrays of a VertexBuffer. Resize reallocates the vertices first, trims the
 * counts to the new capacity, and only then sizes the face array, which never gets fewer slots
 * than the faces still kept.
 */
#include "Prelude.h"

#include "render/VertexBuffer.h"

#include <cstring>

#include "core/Memory.h"

VertexBuffer::VertexBuffer(uint32_t capacity) {
    Resize(capacity);
    // Resize leaves the counts unset on a new buffer; Clear zeroes them and the vertices.
    Clear();
}

VertexBuffer::~VertexBuffer() {
    Memory::Free(Vertices);
    Memory::Free(Faces);
}

void VertexBuffer::Init(uint32_t capacity) {
    // Compares the normalised capacity, so Init(0) on a 192-vertex buffer keeps it.
    if ((capacity ? capacity : DefaultCapacity) != Capacity)
        Resize(capacity);
}

void VertexBuffer::Clear() {
    VertexCount = 0;
    FaceCount = 0;
    memset(Vertices, 0, sizeof(VertexAttribute) * Capacity);
}

void VertexBuffer::Resize(uint32_t capacity) {
    Capacity = capacity ? capacity : DefaultCapacity;
    Vertices = (VertexAttribute*)Memory::Realloc(Vertices, sizeof(VertexAttribute) * Capacity);
    DropFacesBeyondCapacity();
    uint32_t slots = FaceCapacity(Capacity);
    // Faces kept after a shrink still fit: capacity 6 gives 3 slots, but 5 kept faces keep 5.
    FaceSlots = slots > FaceCount ? slots : FaceCount;
    Faces = (FaceInfo*)Memory::Realloc(Faces, sizeof(FaceInfo) * FaceSlots);
}

// Shrinking must not leave counts that point past the arrays.
void VertexBuffer::DropFacesBeyondCapacity() {
    if (VertexCount <= Capacity)
        return;
    uint32_t kept = 0, vertices = 0;
    // Keeps whole faces from the front; faces of 3, 3 and 3 vertices at capacity 7 keep two faces
    // and 6 vertices.
    while (kept < FaceCount && (uint64_t)vertices + Faces[kept].NumVertices <= Capacity)
        vertices += Faces[kept++].NumVertices;
    FaceCount = kept;
    VertexCount = vertices;
}

void VertexBuffer::ReserveFaces(uint32_t count) {
    if (count <= FaceSlots)
        return;
    // Doubling keeps repeated growth by one face from reallocating each time.
    uint32_t slots = FaceSlots * 2 > count ? FaceSlots * 2 : count;
    Faces = (FaceInfo*)Memory::Realloc(Faces, sizeof(FaceInfo) * slots);
    FaceSlots = slots;
}
