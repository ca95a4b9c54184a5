// One node of a model's hierarchy: a bind-pose transform, the current one
// that animation writes, the resulting transform to model space, and the
// meshes drawn there.
//
// Node trees come from model files, so every walk over them keeps its own
// stack: a tree of any depth is walked without native recursion.
#ifndef QUERN_MEDIA_MODEL_NODE_H
#define QUERN_MEDIA_MODEL_NODE_H

#include "Prelude.h"

#include <functional>
#include <vector>

class Matrix4x4;
class Mesh;

class ModelNode {
public:
    // Owned (Memory).
    char* Name = nullptr;
    // The node this one hangs from, null at the root. Nothing reads it but
    // the walks below, which need it to find a node's parent transform.
    ModelNode* Parent = nullptr;
    // Owned, in file order.
    std::vector<ModelNode*> Children;
    // Owned: the bind pose, the current local transform, and the current
    // transform to model space.
    Matrix4x4* LocalTransform = nullptr;
    Matrix4x4* TransformMatrix = nullptr;
    Matrix4x4* GlobalTransform = nullptr;
    // Drawn at this node; they belong to the model.
    std::vector<Mesh*> Meshes;

    ModelNode() = default;
    // Frees the name, the matrices and the whole subtree.
    ~ModelNode();
    ModelNode(const ModelNode&) = delete;
    ModelNode& operator=(const ModelNode&) = delete;

    // A deep copy of the subtree for an armature: names duplicated, both
    // local transforms copied from LocalTransform, global transforms
    // identity, no meshes. The copy's root has no parent.
    ModelNode* Copy() const;
    // Back to the bind pose: TransformMatrix = LocalTransform for the whole
    // subtree, then the global transforms from parent (null: identity).
    void Reset(Matrix4x4* parent);
    // GlobalTransform = Multiply(TransformMatrix, parent's global) for this
    // node (from parent; null: identity) and the subtree below it.
    void Transform(Matrix4x4* parent);
    // This node or the first of its subtree in pre-order named name; null
    // when none is.
    ModelNode* Search(const char* name);
    // Calls fn on this node and its subtree in pre-order (children in
    // order), each after its parent.
    void Walk(const std::function<void(ModelNode*)>& fn);
};

#endif
