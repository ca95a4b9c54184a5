/*
 * Allocates a mesh's per-frame vertex buffers and its -1-terminated index buffer through tracked
 * zeroed allocations, checks indices against the vertex count, and frees everything in Dispose,
 * which the destructor also calls.
 */
#include "Prelude.h"

#include "media/Mesh.h"

#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"

Mesh::~Mesh() {
    Dispose();
}

namespace {

template <typename T>
bool AllocateZeroed(T** buffer, size_t count, const char* name) {
    *buffer = (T*)Memory::TrackedCalloc(name, count ? count : 1, sizeof(T));
    return *buffer != nullptr;
}

}  // namespace

bool Mesh::AllocateFrames() {
    // Multiplied in size_t so that 100000 frames of 50000 vertices (5e9 entries) do not overflow
    // int32_t.
    size_t count = (size_t)FrameCount * (size_t)VertexCount;
    bool ok = AllocateZeroed(&PositionBuffer, count, "Mesh::PositionBuffer");
    if (ok && (VertexFlag & VertexType_Normal))
        ok = AllocateZeroed(&NormalBuffer, count, "Mesh::NormalBuffer");
    if (ok && (VertexFlag & VertexType_UV))
        ok = AllocateZeroed(&UVBuffer, count, "Mesh::UVBuffer");
    if (ok && (VertexFlag & VertexType_Color))
        ok = AllocateZeroed(&ColorBuffer, count, "Mesh::ColorBuffer");
    // Stops at the first failure; buffers already made stay set until Dispose frees them.
    if (!ok)
        Log::Print(LOG_ERROR, "Out of memory for mesh \"%s\"!", Name ? Name : "");
    return ok;
}

bool Mesh::AllocateIndices() {
    if (!AllocateZeroed(&VertexIndexBuffer, (size_t)VertexIndexCount + 1, "Mesh::VertexIndexBuffer")) {
        Log::Print(LOG_ERROR, "Out of memory for mesh \"%s\"!", Name ? Name : "");
        return false;
    }
    // With VertexIndexCount 6 the buffer has 7 entries and index 6 holds the -1.
    VertexIndexBuffer[VertexIndexCount] = -1;
    return true;
}

bool Mesh::CheckIndices() const {
    for (int32_t i = 0; i < VertexIndexCount; i++) {
        int32_t index = VertexIndexBuffer[i];
        if (index < 0 || index >= VertexCount) {
            LoadingFile::Report(LOG_ERROR, "Mesh \"%s\" has vertex index %d, but only %d vertices!",
                                Name ? Name : "", index, VertexCount);
            return false;
        }
    }
    return true;
}

void Mesh::Dispose() {
    for (void** buffer :
         {(void**)&Name, (void**)&PositionBuffer, (void**)&NormalBuffer, (void**)&UVBuffer, (void**)&ColorBuffer,
          (void**)&InterpolatedPositions, (void**)&InterpolatedNormals, (void**)&VertexIndexBuffer}) {
        Memory::Free(*buffer);
        *buffer = nullptr;
    }
}
