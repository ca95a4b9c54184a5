// One mesh of a model: its vertices for every stored frame, the triangles
// (or faces of the model's face size) over them, and what it draws with.
#ifndef QUERN_MEDIA_MESH_H
#define QUERN_MEDIA_MESH_H

#include "Prelude.h"

#include "core/math/Vector.h"

enum {
    VertexType_Normal = 1,
    VertexType_UV = 2,
    VertexType_Color = 4,
};

class Mesh {
public:
    // Owned (Memory).
    char* Name = nullptr;
    // FrameCount x VertexCount entries each, frame f's at f x VertexCount;
    // normals, coordinates and colours may be null. All owned (Memory).
    Vector3* PositionBuffer = nullptr;
    Vector3* NormalBuffer = nullptr;
    Vector2* UVBuffer = nullptr;
    // 0xAARRGGBB; drawing reads the first frame's.
    uint32_t* ColorBuffer = nullptr;
    int32_t VertexCount = 0;
    int32_t FrameCount = 0;
    // VertexCount entries each, made by the first blended draw and kept.
    Vector3* InterpolatedPositions = nullptr;
    Vector3* InterpolatedNormals = nullptr;
    // VertexIndexCount indices, each below VertexCount, then -1.
    int32_t* VertexIndexBuffer = nullptr;
    int32_t VertexIndexCount = 0;
    // VertexType_ bits.
    uint8_t VertexFlag = 0;
    int32_t MaterialIndex = -1;
    int32_t SkeletonIndex = -1;

    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Allocates FrameCount x VertexCount positions and, by VertexFlag, the
    // other buffers, all zeroed. False (logged) when memory runs out.
    bool AllocateFrames();
    // Allocates VertexIndexCount + 1 indices, the last one -1. False
    // (logged) when memory runs out.
    bool AllocateIndices();
    // Whether every index lies in 0..VertexCount-1; logs the first that
    // does not, naming the mesh.
    bool CheckIndices() const;
    // Frees every buffer and the name.
    void Dispose();
};

#endif
