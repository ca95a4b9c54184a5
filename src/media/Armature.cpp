/*
 * Implements destruction and deep copying of bones, skeletons and armatures. Armature::Copy copies
 * the node tree first, then copies each skeleton, which copies its bones and weight sums and
 * shares the bind buffers and global inverse. It hands the skeletons to SetSkeletons, and
 * LinkBones then repoints every bone from the source tree's nodes to the copy's. A skeleton copy
 * that fails frees everything built so far and yields null.
 */
#include "Prelude.h"

#include "media/Armature.h"

#include <cstring>

#include "core/Log.h"
#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/ModelNode.h"

// ==== bones ==========================================================================================

MeshBone::~MeshBone() {
    Memory::Free(Name);
    delete OffsetMatrix;
    delete FinalTransform;
}

MeshBone* MeshBone::Copy() const {
    MeshBone* bone = new MeshBone();
    // A bone without a name gives a copy without one.
    bone->Name = Name ? StringUtils::Duplicate(Name) : nullptr;
    // The copy owns an offset and a final matrix even when this bone has no offset matrix.
    bone->OffsetMatrix = Matrix4x4::Create();
    if (OffsetMatrix)
        Matrix4x4::Copy(bone->OffsetMatrix, OffsetMatrix);
    bone->FinalTransform = Matrix4x4::Create();
    // Still points into the source armature's tree until Armature::Copy relinks it.
    bone->NodeTransform = NodeTransform;
    bone->Weights = Weights;
    return bone;
}

// ==== skeletons ======================================================================================

Skeleton::~Skeleton() {
    for (uint32_t i = 0; i < NumBones; i++)
        delete Bones[i];
    delete[] Bones;
    Memory::Free(VertexWeights);
    Memory::Free(SkinnedPositions);
    Memory::Free(SkinnedNormals);
}

bool Skeleton::AllocateSkinned() {
    // At least one element, so an empty skeleton still gets buffers and the null checks below
    // report only a failed allocation.
    size_t count = NumVertices > 0 ? (size_t)NumVertices : 1;
    // Existing buffers are kept, neither reallocated nor re-zeroed.
    if (!SkinnedPositions)
        SkinnedPositions = (Vector3*)Memory::TrackedCalloc("Skeleton::SkinnedPositions", count, sizeof(Vector3));
    if (BindNormals && !SkinnedNormals)
        SkinnedNormals = (Vector3*)Memory::TrackedCalloc("Skeleton::SkinnedNormals", count, sizeof(Vector3));
    // Set even when allocation fails; the false result is what tells the caller.
    Skinned = true;
    if (!SkinnedPositions || (BindNormals && !SkinnedNormals)) {
        Log::Print(LOG_ERROR, "Out of memory for skinned vertices!");
        return false;
    }
    return true;
}

Skeleton* Skeleton::Copy() const {
    Skeleton* copy = new Skeleton();
    copy->NumBones = NumBones;
    // At least one slot even with no bones.
    copy->Bones = new MeshBone*[NumBones ? NumBones : 1];
    for (uint32_t i = 0; i < NumBones; i++)
        copy->Bones[i] = Bones[i]->Copy();
    copy->NumVertices = NumVertices;
    copy->BindPositions = BindPositions;
    copy->BindNormals = BindNormals;
    copy->GlobalInverseMatrix = GlobalInverseMatrix;
    size_t count = NumVertices > 0 ? (size_t)NumVertices : 1;
    // Left uninitialised here and filled below only when the source has weight sums.
    copy->VertexWeights = (uint32_t*)Memory::TrackedMalloc("Skeleton::VertexWeights", count * sizeof(uint32_t));
    // Skinned buffers are allocated and zeroed, not copied from the source.
    if (!copy->VertexWeights || (Skinned && !copy->AllocateSkinned())) {
        Log::Print(LOG_ERROR, "Out of memory for an armature!");
        // The destructor frees the bones already copied.
        delete copy;
        return nullptr;
    }
    if (NumVertices > 0 && VertexWeights)
        memcpy(copy->VertexWeights, VertexWeights, (size_t)NumVertices * sizeof(uint32_t));
    return copy;
}

// ==== armatures ======================================================================================

Armature::~Armature() {
    // Bones only borrow their NodeTransform from this tree, so deleting it first leaves nothing
    // for their destructors to free.
    delete RootNode;
    for (uint32_t i = 0; i < NumSkeletons; i++)
        delete Skeletons[i];
    delete[] Skeletons;
}

void Armature::SetSkeletons(const std::vector<Skeleton*>& skeletons) {
    // Requires that no skeleton array was set yet.
    QUERN_ASSERT(!Skeletons);
    NumSkeletons = (uint32_t)skeletons.size();
    // At least one slot; NumSkeletons stays 0 for an empty vector.
    Skeletons = new Skeleton*[skeletons.size() ? skeletons.size() : 1];
    for (size_t i = 0; i < skeletons.size(); i++)
        Skeletons[i] = skeletons[i];
}

Armature* Armature::Copy() const {
    Armature* copy = new Armature();
    // The tree is copied first so LinkBones can find its nodes.
    copy->RootNode = RootNode ? RootNode->Copy() : nullptr;
    std::vector<Skeleton*> skeletons;
    for (uint32_t i = 0; i < NumSkeletons; i++) {
        Skeleton* skeleton = Skeletons[i]->Copy();
        if (!skeleton) {
            // Hands over the skeletons copied so far so the copy's destructor frees them along
            // with the tree.
            copy->SetSkeletons(skeletons);
            delete copy;
            return nullptr;
        }
        skeletons.push_back(skeleton);
    }
    copy->SetSkeletons(skeletons);
    // Without this, the copied bones would keep following the source armature's nodes.
    copy->LinkBones();
    return copy;
}

void Armature::LinkBones() {
    if (!RootNode)
        return;
    for (uint32_t s = 0; s < NumSkeletons; s++) {
        for (uint32_t b = 0; b < Skeletons[s]->NumBones; b++) {
            MeshBone* bone = Skeletons[s]->Bones[b];
            // After Copy, a bone whose node is not found keeps pointing into the source armature's
            // tree.
            if (ModelNode* node = RootNode->Search(bone->Name))
                bone->NodeTransform = node->GlobalTransform;
        }
    }
}
