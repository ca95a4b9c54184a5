// The engine's own GIF codec: decodes the first image of a file into a
// texture-sized word per pixel, and encodes still or looping files.
#ifndef QUERN_MEDIA_GIF_H
#define QUERN_MEDIA_GIF_H

#include "Prelude.h"

#include <vector>

#include "media/ImageFormat.h"

class Stream;

class GIF : public ImageFormat {
public:
    // A node of the encoder's string trie: its code and one child link per
    // pixel value.
    struct Node {
        uint16_t Code;
        Node** Children;
    };

    // Extra frames for writing an animated file; not owned.
    std::vector<uint32_t*> Frames;

    // A decoded image of the logical screen's size, or null (logged). With
    // layout.KeepIndices the words are colour indices.
    static GIF* Load(const char* filename, PixelLayout layout);
    static bool Save(GIF* gif, const char* filename);
    // Writes a GIF89a file of Data (or of every entry of Frames, looping);
    // Colors are read in PixelFormat's order.
    bool Save(const char* filename) override;
    // One image descriptor and its LZW data from the low byte of each word.
    bool WriteFrame(Stream* stream, uint32_t* pixels);

    static Node* NewNode(uint16_t code, int count);
    // A root whose count children are leaves with codes 0..count-1; next is
    // set to count + 2, past the clear and end codes.
    static Node* NewTree(int count, int* next);
    static void FreeTree(Node* node, int count);
};

#endif
