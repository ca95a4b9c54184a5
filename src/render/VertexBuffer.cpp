#include "Prelude.h"

#include "render/VertexBuffer.h"

#include <cstring>

#include "core/Memory.h"

VertexBuffer::VertexBuffer(uint32_t capacity) {
    Resize(capacity);
    Clear();
}

VertexBuffer::~VertexBuffer() {
    Memory::Free(Vertices);
    Memory::Free(Faces);
}

void VertexBuffer::Init(uint32_t capacity) {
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
    Faces = (FaceInfo*)Memory::Realloc(Faces, sizeof(FaceInfo) * FaceCapacity(Capacity));
}
