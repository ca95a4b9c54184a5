/*
 * Keeps node trees with explicit stacks instead of recursion. Walk visits a subtree in pre-order,
 * and Reset and Transform run on top of it, so a parent's GlobalTransform is set before its
 * children read it. Copy and the destructor each keep their own stack of pending nodes. Copy
 * builds detached nodes with CopyNode and links them in as it goes.
 */
#include "Prelude.h"

#include "media/ModelNode.h"

#include <cstring>
#include <utility>

#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "core/StringUtils.h"

namespace {

// A fresh matrix from Matrix4x4::Create, given source's values only when source is non-null, so a
// node without a transform still gets one.
Matrix4x4* CopyOf(Matrix4x4* source) {
    Matrix4x4* copy = Matrix4x4::Create();
    if (source)
        Matrix4x4::Copy(copy, source);
    return copy;
}

// The new node of a copy, without children.
ModelNode* CopyNode(const ModelNode* source, ModelNode* parent) {
    ModelNode* node = new ModelNode();
    node->Name = source->Name ? StringUtils::Duplicate(source->Name) : nullptr;
    node->Parent = parent;
    node->LocalTransform = CopyOf(source->LocalTransform);
    // Both matrices start from the source's bind pose, so the copy begins at rest whatever pose
    // the source was in.
    node->TransformMatrix = CopyOf(source->LocalTransform);
    node->GlobalTransform = Matrix4x4::Create();
    return node;
}

void SetGlobal(ModelNode* node, Matrix4x4* parent) {
    if (parent)
        Matrix4x4::Multiply(node->GlobalTransform, node->TransformMatrix, parent);
    else
        Matrix4x4::Copy(node->GlobalTransform, node->TransformMatrix);
}

}  // namespace

ModelNode::~ModelNode() {
    // Children are taken out of their parents before they are deleted, so
    // no destructor below this one has anything left to walk.
    std::vector<ModelNode*> pending;
    pending.swap(Children);
    while (!pending.empty()) {
        ModelNode* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->Children.begin(), node->Children.end());
        node->Children.clear();
        delete node;
    }
    Memory::Free(Name);
    delete LocalTransform;
    delete TransformMatrix;
    delete GlobalTransform;
}

void ModelNode::Walk(const std::function<void(ModelNode*)>& fn) {
    std::vector<ModelNode*> pending = {this};
    while (!pending.empty()) {
        ModelNode* node = pending.back();
        pending.pop_back();
        fn(node);
        // Children are pushed in reverse so the first child is popped next: for R with children A
        // and B, the order is R, A and A's subtree, then B.
        pending.insert(pending.end(), node->Children.rbegin(), node->Children.rend());
    }
}

ModelNode* ModelNode::Copy() const {
    ModelNode* root = CopyNode(this, nullptr);
    std::vector<std::pair<const ModelNode*, ModelNode*>> pending = {{this, root}};
    while (!pending.empty()) {
        auto [source, copy] = pending.back();
        pending.pop_back();
        for (const ModelNode* child : source->Children) {
            copy->Children.push_back(CopyNode(child, copy));
            pending.push_back({child, copy->Children.back()});
        }
    }
    return root;
}

void ModelNode::Reset(Matrix4x4* parent) {
    Walk([](ModelNode* node) { Matrix4x4::Copy(node->TransformMatrix, node->LocalTransform); });
    Transform(parent);
}

void ModelNode::Transform(Matrix4x4* parent) {
    ModelNode* top = this;
    // The top node uses the given parent matrix; every other node reads its Parent's
    // GlobalTransform, already set because Walk reaches parents first.
    Walk([top, parent](ModelNode* node) { SetGlobal(node, node == top ? parent : node->Parent->GlobalTransform); });
}

ModelNode* ModelNode::Search(const char* name) {
    ModelNode* found = nullptr;
    std::vector<ModelNode*> pending = {this};
    // The loop stops at the first match; a null name matches nothing, so the result is null.
    while (!pending.empty() && !found) {
        ModelNode* node = pending.back();
        pending.pop_back();
        if (node->Name && name && strcmp(node->Name, name) == 0)
            found = node;
        pending.insert(pending.end(), node->Children.rbegin(), node->Children.rend());
    }
    return found;
}
