// Font resources and the glyph-box packer.
//
// The engine has no font rasteriser, so a font never becomes a sprite. The
// packer places glyph boxes into one atlas, growing it by powers of two until
// every box fits; the free space is a binary tree whose leaves are the free
// rectangles.
#ifndef QUERN_CORE_FONT_FACE_H
#define QUERN_CORE_FONT_FACE_H

#include "Prelude.h"

class ISprite;
class Stream;

// One box to place: the caller's id (-1 in the packer's free boxes), its
// place in the atlas (written by the packer) and its size.
struct FT_GlyphBox {
    int32_t id;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// One node of the free-space tree. Box is the free rectangle (Space) while the
// node is a free leaf, and the placed box once used; a used node has two
// children, a free one none.
struct FT_PackageNode {
    FT_GlyphBox* box;
    bool used;
    FT_PackageNode* left;
    FT_PackageNode* right;
    FT_GlyphBox Space;
};

// The atlas size that holds every box.
struct FT_Package {
    int32_t width;
    int32_t height;
};

class FontFace {
public:
    // Always null: fonts are not rasterised. Reads nothing from the stream.
    static ISprite* SpriteFromFont(Stream* stream, int size, const char* filename);
};

// Places the boxes (writing their x and y) into an atlas of at least width by
// height and returns its final size, a block the caller releases with
// Memory::Free; null when the atlas would grow beyond 65535 by 65535 or to a
// zero side. Boxes with a zero side are left alone.
FT_Package* PackBoxes(FT_GlyphBox* boxes, int count, int width, int height);
// The first free leaf, searching left before right, at least width by height.
FT_PackageNode* FindNode(FT_PackageNode* node, int width, int height);
// Places the box in the free leaf, taking width by height of it, and splits
// the rest: the space to the right of the box (left child) and the full-width
// space below it (right child). Returns the node.
FT_PackageNode* InsertNode(FT_PackageNode* node, FT_GlyphBox* box, int width, int height);
// A free leaf of the given rectangle; null when memory runs out.
FT_PackageNode* NewPackageNode(int x, int y, int width, int height);
// Frees the node and everything below it.
void FreePackageNode(FT_PackageNode* node);

#endif
