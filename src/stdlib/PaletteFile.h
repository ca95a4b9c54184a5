// The palette files scripts load into the global palettes: colour tables
// (".act": 16 rows of 16 RGB colours; ".col": the same after an 8-byte
// header), the engine's own "QPAL" files of several palettes, and the
// colour tables of GIF and paletted PNG images. The format is chosen by the
// file's extension, in any case.
#ifndef QUERN_STDLIB_PALETTE_FILE_H
#define QUERN_STDLIB_PALETTE_FILE_H

#include "Prelude.h"

class Stream;

class PaletteFile {
public:
    // Loads the file at path into palette (0..255). In a colour table or
    // image a set bit r of rowMask keeps row r (colours 16r to 16r + 15) as it
    // is. A missing or unreadable file changes nothing; a path of no known
    // kind is logged.
    static void Load(int palette, const char* path, int rowMask);

private:
    static void ReadColorTable(Stream* stream, int palette, int rowMask);
    // Records for palette, palette + 1, ... up to the last palette.
    static void ReadOwnFile(Stream* stream, int palette);
    static void ReadGIF(const char* path, int palette, int rowMask);
    static void ReadPNG(const char* path, int palette);
    // Sixteen RGB triples into colours 16 x row onwards, made native.
    static void ReadRow(Stream* stream, int palette, int row);
};

#endif
