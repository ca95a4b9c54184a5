// A pose instance of a skeletal model: its own copy of the node tree and one
// skeleton per mesh with bones, whose bones follow the copied nodes and skin
// the mesh's bind pose into the skeleton's own vertex buffers.
#ifndef QUERN_MEDIA_ARMATURE_H
#define QUERN_MEDIA_ARMATURE_H

#include "Prelude.h"

#include <vector>

#include "core/math/Vector.h"

class Matrix4x4;
class ModelNode;

struct BoneWeight {
    int32_t VertexID;
    // 16.16; never 0.
    int64_t Weight;
};

class MeshBone {
public:
    // Owned (Memory): the name of the node that moves the bone.
    char* Name = nullptr;
    // Owned: mesh space to bone space.
    Matrix4x4* OffsetMatrix = nullptr;
    // The GlobalTransform of the bone's node in this armature (borrowed), or
    // null when the tree has no node of that name.
    Matrix4x4* NodeTransform = nullptr;
    // Owned: the skinning matrix of the last pose.
    Matrix4x4* FinalTransform = nullptr;
    // Each VertexID below the skeleton's NumVertices.
    std::vector<BoneWeight> Weights;

    MeshBone() = default;
    ~MeshBone();
    MeshBone(const MeshBone&) = delete;
    MeshBone& operator=(const MeshBone&) = delete;

    // A copy for another armature: the same name, offset and weights, an
    // identity final transform, and (until relinked) the same node.
    MeshBone* Copy() const;
};

class Skeleton {
public:
    // Owned.
    MeshBone** Bones = nullptr;
    uint32_t NumBones = 0;
    int32_t NumVertices = 0;
    // Owned: per vertex, the sum of its weights (16.16, wrapping).
    uint32_t* VertexWeights = nullptr;
    // The mesh's first-frame positions and normals (borrowed; normals may
    // be null).
    Vector3* BindPositions = nullptr;
    Vector3* BindNormals = nullptr;
    // Whether this skeleton has its own skinned buffers.
    bool Skinned = false;
    // Owned, NumVertices entries each; normals only with BindNormals.
    Vector3* SkinnedPositions = nullptr;
    Vector3* SkinnedNormals = nullptr;
    // The model's (borrowed).
    Matrix4x4* GlobalInverseMatrix = nullptr;

    Skeleton() = default;
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Allocates the skinned buffers (zeroed) when absent and marks the
    // skeleton skinned. False (logged) when memory runs out.
    bool AllocateSkinned();
    // A copy for another armature: bones copied, the weight sums copied,
    // bind buffers and global inverse shared, skinned buffers of its own
    // when this one has them. Null (logged) when memory runs out.
    Skeleton* Copy() const;
};

class Armature {
public:
    // Owned.
    ModelNode* RootNode = nullptr;
    // Owned, one per mesh with bones in mesh order.
    Skeleton** Skeletons = nullptr;
    uint32_t NumSkeletons = 0;

    Armature() = default;
    ~Armature();
    Armature(const Armature&) = delete;
    Armature& operator=(const Armature&) = delete;

    // Takes the skeletons into an owned array.
    void SetSkeletons(const std::vector<Skeleton*>& skeletons);
    // A deep copy whose bones follow the copy's own nodes; null (logged)
    // when memory runs out.
    Armature* Copy() const;
    // Points each bone at the GlobalTransform of the node of its name in
    // this armature's tree; a bone whose node is missing keeps what it had.
    void LinkBones();
};

#endif
