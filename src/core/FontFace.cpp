/*
 * Packs glyph rectangles into a single atlas using a binary tree of free rectangles, and provides
 * a font-to-sprite entry that returns null. PackBoxes calls PlaceAll in a loop. PlaceAll builds a
 * tree with NewPackageNode, finds room with FindNode, splits leaves with InsertNode and releases
 * the tree with FreePackageNode. After each failure, Grow doubles one side and TooBig ends the
 * loop. Every attempt starts from a fresh tree, so positions written by a failed attempt are
 * rewritten by the next.
 */
#include "Prelude.h"

#include "core/FontFace.h"

#include <cstdio>

#include "core/Memory.h"

ISprite* FontFace::SpriteFromFont(Stream*, int, const char*) {
    return nullptr;
}

// ---- space tree ----------------------------------------------------------------

FT_PackageNode* NewPackageNode(int x, int y, int width, int height) {
    FT_PackageNode* node = (FT_PackageNode*)Memory::Malloc(sizeof(FT_PackageNode));
    if (!node)
        return nullptr;
    // Id -1 marks a free rectangle. Box points at the node's own Space, so a free leaf needs no
    // second allocation.
    node->Space = {-1, x, y, width, height};
    node->box = &node->Space;
    node->used = false;
    node->left = nullptr;
    node->right = nullptr;
    return node;
}

void FreePackageNode(FT_PackageNode* node) {
    if (!node)
        return;
    FreePackageNode(node->left);
    FreePackageNode(node->right);
    Memory::Free(node);
}

FT_PackageNode* FindNode(FT_PackageNode* node, int width, int height) {
    if (!node)
        return nullptr;
    if (node->used) {
        FT_PackageNode* found = FindNode(node->left, width, height);
        return found ? found : FindNode(node->right, width, height);
    }
    // Only a free leaf that fits is returned. A null child from a failed allocation simply offers
    // no room.
    if (width <= node->box->width && height <= node->box->height)
        return node;
    return nullptr;
}

FT_PackageNode* InsertNode(FT_PackageNode* node, FT_GlyphBox* box, int width, int height) {
    // Copies the space first, because node->box is then switched to the caller's box, which must
    // outlive the tree. For example, a 64x64 space at (0,0) taking 11x9 splits into a left child
    // (11,0,53,9) and a right child (0,9,64,55).
    FT_GlyphBox space = *node->box;
    node->used = true;
    node->left = NewPackageNode(space.x + width, space.y, space.width - width, height);
    node->right = NewPackageNode(space.x, space.y + height, space.width, space.height - height);
    box->x = space.x;
    box->y = space.y;
    node->box = box;
    return node;
}

// ---- packing -------------------------------------------------------------------

namespace {

// Places every box into a fresh tree of the package's size, with one pixel of
// spacing right of and below each; false at the first box that finds no room.
bool PlaceAll(FT_GlyphBox* boxes, int count, const FT_Package& package) {
    FT_PackageNode* root = NewPackageNode(0, 0, package.width, package.height);
    bool placed = root != nullptr;
    for (int i = 0; placed && i < count; i++) {
        FT_GlyphBox* box = &boxes[i];
        // Zero-sided boxes are skipped and keep their x and y.
        if (box->width == 0 || box->height == 0)
            continue;
        FT_PackageNode* leaf = FindNode(root, box->width, box->height);
        if (leaf)
            InsertNode(leaf, box, box->width + 1, box->height + 1);
        placed = leaf != nullptr;
    }
    FreePackageNode(root);
    return placed;
}

// Doubles the height on odd attempts and the width on even ones. The
// doubling wraps like the 32-bit arithmetic it stands for.
void Grow(FT_Package& package, int attempt) {
    // Attempt 1 doubles the height and attempt 2 the width, so 64x64 becomes 64x128, then 128x128.
    if (attempt % 2 == 1)
        package.height = (int32_t)((uint32_t)package.height * 2u);
    else
        package.width = (int32_t)((uint32_t)package.width * 2u);
}

bool TooBig(const FT_Package& package) {
    // A side of 0 cannot grow, because 0 doubles to 0. For example, a starting width of 0 fails
    // every placement and is rejected on the first check.
    return package.width == 0 || package.height == 0 || (package.width > 65535 && package.height > 65535);
}

}  // namespace

FT_Package* PackBoxes(FT_GlyphBox* boxes, int count, int width, int height) {
    FT_Package* package = (FT_Package*)Memory::Malloc(sizeof(FT_Package));
    if (!package)
        return nullptr;
    package->width = width;
    package->height = height;
    // With no boxes, the starting size is returned as it is, without being checked.
    if (count <= 0)
        return package;

    for (int attempt = 1; !PlaceAll(boxes, count, *package); attempt++) {
        Grow(*package, attempt);
        if (TooBig(*package)) {
            printf("package too big: %d x %d\n", package->width, package->height);
            Memory::Free(package);
            return nullptr;
        }
    }
    return package;
}
