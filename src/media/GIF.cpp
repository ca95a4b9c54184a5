/*
 * Loads GIF images into a screen-sized word buffer and saves them back. Load reads the whole file
 * into memory, and a Decoder walks it with a ByteReader: the header, screen and global colour
 * table come first, then extensions and images up to the trailer. Each image's LZW codes come
 * through a CodeReader and are expanded with one shared string table into Gif->Data, as palette
 * indices or as colours. Every image covers the same buffer from the origin, so images go on being
 * decoded only while each one runs out of data before its end code. Save writes the header and
 * palette, then one image per frame, building LZW strings in a tree of Nodes and packing the codes
 * into sub-blocks with a CodeWriter.
 */
#include "Prelude.h"

#include <cstring>
#include <new>

#include <SDL2/SDL.h>

#include "core/ColorUtils.h"
#include "core/io/FileStream.h"
#include "core/LoadGuard.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "media/GIF.h"

namespace {

// The table holds every 12-bit code; GIF_NO_PREFIX marks root entries, which have no prefix.
enum {
    GIF_TABLE_SIZE = 4096,
    GIF_MAX_CODE_BITS = 12,
    GIF_NO_PREFIX = 4095,
};

// One LZW string: its length, the code of the string without its last byte,
// and that last byte.
struct TableEntry {
    uint16_t Length;
    uint16_t Prefix;
    uint8_t Last;
};

// A bounds-checked cursor over the file in memory; reads past the end give -1.
struct ByteReader {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;

    int Byte() { return Pos < Size ? Data[Pos++] : -1; }
    // Clamps to the end, so Pos never passes Size; Has compares against the bytes left, so Pos + n
    // cannot overflow.
    void Skip(size_t n) { Pos = n < Size - Pos ? Pos + n : Size; }
    bool Has(size_t n) const { return n <= Size - Pos; }
    // Little-endian, with no bounds check: ReadScreen calls Has(13) before reading offsets 6 and
    // 8.
    uint16_t UInt16At(size_t at) const { return (uint16_t)(Data[at] | Data[at + 1] << 8); }
};

enum DecodeResult {
    DECODE_END,       // the end-of-information code
    DECODE_EXHAUSTED, // the data sub-blocks ran out first
    DECODE_DAMAGED,
};

// Feeds codes from the data sub-blocks, least significant bit first.
struct CodeReader {
    ByteReader* In;
    // Bytes still unread in the current sub-block.
    size_t BlockLeft = 0;
    // Set at the zero-length terminator or at the end of the file, so no further byte is taken as
    // a block length.
    bool BlocksEnded = false;
    uint32_t Bits = 0;
    int BitCount = 0;

    int NextByte() {
        while (!BlockLeft) {
            int length = BlocksEnded ? -1 : In->Byte();
            if (length <= 0) {
                BlocksEnded = true;
                return -1;
            }
            BlockLeft = (size_t)length;
        }
        BlockLeft--;
        int value = In->Byte();
        if (value < 0)
            BlocksEnded = true;
        return value;
    }
    // -1 once the sub-blocks and the bits held from them are used up.
    int Code(int width) {
        // Bytes are added until width bits are held. For example, with 3 bits held and width 9,
        // one byte makes 11 bits, the low 9 become the code and 2 are kept. At most 11 + 8 bits
        // are ever held, so Bits cannot overflow.
        while (BitCount < width) {
            int value = NextByte();
            if (value < 0)
                return -1;
            Bits |= (uint32_t)value << BitCount;
            BitCount += 8;
        }
        int code = (int)(Bits & ((1u << width) - 1));
        Bits >>= width;
        BitCount -= width;
        return code;
    }
    // Moves past the rest of the sub-blocks and their zero terminator.
    void Finish() {
        // Leaves In just after the terminator, where the next block introducer is.
        In->Skip(BlockLeft);
        BlockLeft = 0;
        while (!BlocksEnded) {
            int length = In->Byte();
            if (length <= 0)
                break;
            In->Skip((size_t)length);
        }
    }
};

bool IsPowerOfTwo(uint32_t value) {
    return value && !(value & (value - 1));
}

// Rounds up; for the powers of two that callers pass it is exact: Log2(8) is 3 and Log2(1) is 0.
int Log2(uint32_t value) {
    int bits = 0;
    while ((1u << bits) < value)
        bits++;
    return bits;
}

// Destination row of each source row of an interlaced image.
std::vector<uint32_t> InterlacedRows(uint32_t height) {
    // The four interlace passes. Height 8 gives 0, 4, 2, 6, 1, 3, 5, 7.
    static const uint32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    std::vector<uint32_t> rows;
    rows.reserve(height);
    for (int pass = 0; pass < 4; pass++)
        for (uint32_t row = starts[pass]; row < height; row += steps[pass])
            rows.push_back(row);
    return rows;
}

// ==== decoding ================================================================

class Decoder {
public:
    // Total is worked out again in ReadScreen once the real size is known.
    Decoder(GIF* gif, ByteReader* in, TableEntry* table, const char* filename)
        : Gif(gif), In(in), Table(table), Filename(filename), Total((size_t)gif->Width * gif->Height) {}

    bool Run(PixelLayout layout);

private:
    GIF* Gif;
    ByteReader* In;
    TableEntry* Table;
    const char* Filename;
    size_t Total;
    // Starts from byte 11 of the screen descriptor; each graphic control extension replaces it.
    int TransparentIndex = 0;
    // The word stored for each colour index in the current image.
    uint32_t Words[256];
    // Interlaced placement: rows mapped through the four passes.
    std::vector<uint32_t> RowMap;
    int WidthShift = 0;

    bool ReadScreen(PixelLayout layout);
    bool ReadExtension();
    DecodeResult ReadImage(bool paletted);
    DecodeResult DecodeData();
    // Splits source pixel k into a row and a column and remaps the row. With width 4 (shift 2) and
    // height 8, k = 5 is row 1, column 1; RowMap[1] is 4, so the pixel lands at 17.
    size_t Destination(size_t k) const {
        if (RowMap.empty())
            return k;
        size_t column = k & ((1u << WidthShift) - 1);
        return ((size_t)RowMap[k >> WidthShift] << WidthShift) | column;
    }
    // Writes the string of code into place back to front from pixel start;
    // returns its first byte.
    uint8_t PutString(int code, size_t start);
};

bool Decoder::Run(PixelLayout layout) {
    if (!ReadScreen(layout))
        return false;
    for (;;) {
        int introducer = In->Byte();
        // The end of the file, the trailer or a stray zero all end the load with success. Other
        // bytes that are not introducers are passed over one at a time.
        if (introducer < 0 || introducer == 0x3B || introducer == 0x00)
            return true;
        if (introducer == 0x21 && !ReadExtension())
            return false;
        if (introducer == 0x2C) {
            // An image that runs out of data lets the loop go on, so a later image draws over the
            // same buffer.
            DecodeResult result = ReadImage(layout.KeepIndices);
            if (result == DECODE_DAMAGED)
                return false;
            if (result == DECODE_END)
                return true;
        }
    }
}

bool Decoder::ReadScreen(PixelLayout layout) {
    // Zero-filled, so a short file logs a short string rather than stray bytes.
    char signature[4] = {0}, version[4] = {0};
    for (int i = 0; i < 3 && In->Has(i + 1); i++)
        signature[i] = (char)In->Data[i];
    for (int i = 0; i < 3 && In->Has(i + 4); i++)
        version[i] = (char)In->Data[i + 3];
    if (memcmp(signature, "GIF", 3) != 0) {
        Log::Print(LOG_ERROR, "Invalid GIF file! Found \"%s\", expected \"GIF\"! (%s)", signature, Filename);
        return false;
    }
    if (memcmp(version, "89a", 3) != 0 && memcmp(version, "87a", 3) != 0) {
        Log::Print(LOG_ERROR, "Invalid GIF version! Found \"%s\", expected \"89a\"! (%s)", version, Filename);
        return false;
    }
    // Six header bytes and seven screen-descriptor bytes.
    if (!In->Has(13)) {
        Log::Print(LOG_ERROR, "GIF file is truncated! (%s)", Filename);
        return false;
    }
    Gif->Width = In->UInt16At(6);
    Gif->Height = In->UInt16At(8);
    uint8_t flags = In->Data[10];
    TransparentIndex = In->Data[11];
    In->Pos = 13;
    if (!(flags & 0x80)) {
        Log::Print(LOG_ERROR, "GIF missing palette table! (%s)", Filename);
        return false;
    }
    // Nothing could be drawn from an empty screen, and a texture cannot be
    // made of one.
    if (!Gif->Width || !Gif->Height) {
        Log::Print(LOG_ERROR, "Invalid GIF size %u x %u! (%s)", Gif->Width, Gif->Height, Filename);
        return false;
    }
    if (!ImageFormat::CheckSize(Filename, Gif->Width, Gif->Height))
        return false;
    // The low three bits n give 2^(n+1) entries: 7 gives 256 and 0 gives 2.
    size_t entries = (size_t)2 << (flags & 7);
    if (!In->Has(entries * 3)) {
        Log::Print(LOG_ERROR, "GIF file is truncated! (%s)", Filename);
        return false;
    }
    // Cleared, so pixels that the code stream never reaches are 0
    // (transparent) rather than leftover memory.
    Total = (size_t)Gif->Width * Gif->Height;
    Gif->Data = (uint32_t*)Memory::TrackedCalloc("GIF::Data", Total, sizeof(uint32_t));
    // Always 256 slots, so any index an image names reads inside the table; entries the file does
    // not fill stay 0.
    Gif->Colors = (uint32_t*)Memory::TrackedCalloc("GIF::Colors", 256, sizeof(uint32_t));
    if (!Gif->Data || !Gif->Colors)
        return false;
    bool abgr = layout.Format == SDL_PIXELFORMAT_ABGR8888;
    for (size_t i = 0; i < entries; i++) {
        uint32_t r = In->Data[In->Pos], g = In->Data[In->Pos + 1], b = In->Data[In->Pos + 2];
        In->Pos += 3;
        // Alpha is forced opaque, and the channel order follows the requested layout.
        Gif->Colors[i] = 0xFF000000u | (abgr ? b << 16 | g << 8 | r : r << 16 | g << 8 | b);
    }
    Gif->NumPaletteColors = 256;
    Gif->Paletted = layout.KeepIndices;
    Gif->PixelFormat = layout.Format;
    return true;
}

bool Decoder::ReadExtension() {
    int label = In->Byte();
    if (label == 0xF9) {
        // Whatever the transparency flag says, the index replaces the current one.
        In->Skip(4);
        int index = In->Byte();
        if (index >= 0)
            TransparentIndex = index;
        In->Skip(1);
        return true;
    }
    // Plain-text, comment and application extensions, and a label cut off by the end of the file,
    // are passed over sub-block by sub-block.
    if (label == 0x01 || label == 0xFE || label == 0xFF || label < 0) {
        for (int length = In->Byte(); length > 0; length = In->Byte())
            In->Skip((size_t)length);
        return true;
    }
    Log::Print(LOG_ERROR, "Unsupported GIF control extension '%02X'! (%s)", label, Filename);
    return false;
}

DecodeResult Decoder::ReadImage(bool paletted) {
    // Every image is laid out at the origin with the logical screen's size.
    In->Skip(8);
    int flags = In->Byte();
    if (flags < 0)
        return DECODE_EXHAUSTED;
    // A local colour table is skipped, 3 * 2^(n+1) bytes, and colours come only from the global
    // table.
    if (flags & 0x80)
        In->Skip((size_t)3 << ((flags & 7) + 1));
    RowMap.clear();
    if (flags & 0x40) {
        // Destination splits indices with a shift and a mask, so the width must be a power of two;
        // the height is held to the same rule.
        if (!IsPowerOfTwo(Gif->Width) || !IsPowerOfTwo(Gif->Height)) {
            Log::Print(LOG_ERROR, "Interlaced GIF width must be power of two! (%s)", Filename);
            return DECODE_DAMAGED;
        }
        RowMap = InterlacedRows(Gif->Height);
        WidthShift = Log2(Gif->Width);
    }
    // Paletted output stores the index itself; otherwise the colour, with 0 for the transparent
    // index.
    for (int i = 0; i < 256; i++)
        Words[i] = paletted ? (uint32_t)i : i == TransparentIndex ? 0 : Gif->Colors[i];
    return DecodeData();
}

// Follows the prefix chain from the last byte back to the first, so the string is written from
// start + length - 1 down to start. Pixels at or past Total are dropped, but the walk still goes
// on to find the first byte.
uint8_t Decoder::PutString(int code, size_t start) {
    uint32_t* out = Gif->Data;
    size_t length = Table[code].Length;
    for (size_t pos = start + length; pos-- > start;) {
        const TableEntry& entry = Table[code];
        if (pos < Total)
            out[Destination(pos)] = Words[entry.Last];
        if (pos == start)
            return entry.Last;
        code = entry.Prefix;
    }
    return 0;
}

DecodeResult Decoder::DecodeData() {
    int minimumBits = In->Byte();
    // The 4096-entry table holds the roots of at most 11-bit colours.
    if (minimumBits < 1 || minimumBits > 11) {
        Log::Print(LOG_ERROR, "Invalid GIF LZW code size %d! (%s)", minimumBits, Filename);
        return DECODE_DAMAGED;
    }
    // The codes after the 2^n roots. With minimumBits 8, clear is 256, end is 257 and the first
    // added entry is 258.
    const int clear = 1 << minimumBits, end = clear + 1;
    for (int i = 0; i <= end; i++)
        Table[i] = TableEntry{1, GIF_NO_PREFIX, (uint8_t)i};
    CodeReader codes{In};
    // previous = -1 means no code has come since a clear, so nothing is added for the first code.
    int width = minimumBits + 1, next = end + 1, previous = -1;
    uint8_t previousFirst = 0;
    size_t pixel = 0;
    for (int code = codes.Code(width); code >= 0; code = codes.Code(width)) {
        if (code == clear) {
            width = minimumBits + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            return DECODE_END;
        // A code may name an existing entry or, after a first code, the one
        // being added; anything past that is damage.
        if (code > next || (code == next && (previous < 0 || next >= GIF_TABLE_SIZE))) {
            Log::Print(LOG_ERROR, "Invalid GIF LZW code %d! (%s)", code, Filename);
            return DECODE_DAMAGED;
        }
        // Once 4096 entries exist, nothing more is added and the width stays 12 until a clear.
        bool adding = previous >= 0 && next < GIF_TABLE_SIZE;
        // A code not yet in the table stands for previous's string plus previous's first byte. The
        // entry is made before PutString, which reads it.
        if (code == next)
            Table[next] = TableEntry{(uint16_t)(Table[previous].Length + 1), (uint16_t)previous, previousFirst};
        uint8_t first = PutString(code, pixel);
        pixel += Table[code].Length;
        // Otherwise the new entry is previous's string plus the first byte of this code's string.
        if (adding && code != next)
            Table[next] = TableEntry{(uint16_t)(Table[previous].Length + 1), (uint16_t)previous, first};
        // The width grows once next reaches 2^width: with width 9, reaching 512 moves reads to 10
        // bits.
        if (adding && ++next >= (1 << width) && width < GIF_MAX_CODE_BITS)
            width++;
        previous = code;
        previousFirst = first;
    }
    // Only reached when the codes run out. Finish moves In past the terminator, so Run reads the
    // following block.
    codes.Finish();
    return DECODE_EXHAUSTED;
}

}  // namespace

GIF* GIF::Load(const char* filename, PixelLayout layout) {
    uint8_t* file = nullptr;
    size_t size = 0;
    if (!ReadFile(filename, &file, &size)) {
        Log::Print(LOG_ERROR, "Could not open file '%s'!", filename ? filename : "(null)");
        return nullptr;
    }
    // One table serves every image in the file and is freed here.
    TableEntry* table = (TableEntry*)Memory::Malloc(GIF_TABLE_SIZE * sizeof(TableEntry));
    GIF* gif = new (std::nothrow) GIF();
    ByteReader in{file, size, 0};
    bool loaded =
        table && gif && LoadGuard::Run(filename, [&] { return Decoder(gif, &in, table, filename).Run(layout); });
    Memory::Free(file);
    Memory::Free(table);
    // On failure the pixel buffer is freed along with the GIF object, and nullptr is returned.
    if (!loaded) {
        if (!table || !gif)
            LoadGuard::ReportOutOfMemory(filename);
        if (gif)
            Memory::Free(gif->Data);
        delete gif;
        return nullptr;
    }
    return gif;
}

// ==== encoding ================================================================

namespace {

enum {
    // The encoder always uses a minimum code size of 8, so there are 256 roots followed by the
    // clear and end codes.
    GIF_ENCODE_CLEAR = 256,
    GIF_ENCODE_END = 257,
    GIF_ENCODE_BRANCHES = 256,
};

// Packs codes least significant bit first into 255-byte data sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(Stream* out) : Out(out) {}

    // Whole bytes are passed on as they fill; at most 7 leftover bits plus a 12-bit code are ever
    // held.
    void Put(int code, int width) {
        Bits |= (uint32_t)code << BitCount;
        BitCount += width;
        while (BitCount >= 8) {
            PutByte((uint8_t)Bits);
            Bits >>= 8;
            BitCount -= 8;
        }
    }
    // Writes the partly filled last byte, the last sub-block and the
    // terminator.
    void Finish() {
        if (BitCount > 0)
            PutByte((uint8_t)Bits);
        FlushBlock();
        Out->WriteByte(0);
    }

private:
    Stream* Out;
    uint8_t Block[255];
    int Used = 0;
    uint32_t Bits = 0;
    int BitCount = 0;

    void PutByte(uint8_t value) {
        Block[Used++] = value;
        // 255 bytes is the most that one sub-block's length byte can describe.
        if (Used == (int)sizeof Block)
            FlushBlock();
    }
    void FlushBlock() {
        if (!Used)
            return;
        Out->WriteByte((uint8_t)Used);
        Out->WriteBytes(Block, (size_t)Used);
        Used = 0;
    }
};

}  // namespace

GIF::Node* GIF::NewNode(uint16_t code, int count) {
    Node* node = (Node*)Memory::Malloc(sizeof(Node));
    if (!node)
        return nullptr;
    node->Code = code;
    // count null child slots, one for each byte value that could extend this string.
    node->Children = (Node**)Memory::Calloc((size_t)count, sizeof(Node*));
    return node;
}

GIF::Node* GIF::NewTree(int count, int* next) {
    // The root's children are the one-byte strings with codes 0 to count - 1. next starts at count
    // + 2, past the clear and end codes.
    Node* root = NewNode(0, count);
    for (int i = 0; i < count; i++)
        root->Children[i] = NewNode((uint16_t)i, count);
    *next = count + 2;
    return root;
}

void GIF::FreeTree(Node* node, int count) {
    if (!node)
        return;
    for (int i = 0; i < count; i++)
        FreeTree(node->Children[i], count);
    Memory::Free(node->Children);
    Memory::Free(node);
}

bool GIF::WriteFrame(Stream* stream, uint32_t* pixels) {
    // An image descriptor at the origin with the full size and zero flags, so there is no local
    // table and no interlacing. The 8 that follows is the minimum code size.
    stream->WriteByte(0x2C);
    stream->WriteUInt16(0);
    stream->WriteUInt16(0);
    stream->WriteUInt16((uint16_t)Width);
    stream->WriteUInt16((uint16_t)Height);
    stream->WriteByte(0);
    stream->WriteByte(8);

    CodeWriter codes(stream);
    int next = 0, width = 9;
    Node* root = NewTree(GIF_ENCODE_BRANCHES, &next);
    codes.Put(GIF_ENCODE_CLEAR, width);
    size_t count = pixels ? (size_t)Width * Height : 0;
    // current is the longest known string that starts at the pixel where the match began. Only the
    // low byte of each pixel is encoded.
    Node* current = count ? root->Children[pixels[0] & 0xFF] : nullptr;
    for (size_t i = 1; i < count; i++) {
        uint8_t value = (uint8_t)pixels[i];
        if (current->Children[value]) {
            current = current->Children[value];
            continue;
        }
        // Writes the code of the longest match. Then the match plus this byte becomes a new entry,
        // or, with the table full, a clear is sent and the tree is rebuilt.
        codes.Put(current->Code, width);
        if (next == GIF_TABLE_SIZE) {
            codes.Put(GIF_ENCODE_CLEAR, width);
            FreeTree(root, GIF_ENCODE_BRANCHES);
            root = NewTree(GIF_ENCODE_BRANCHES, &next);
            width = 9;
        } else {
            // Once next reaches 512 at width 9, the width becomes 10 before entry 512 is made.
            if (next == 1 << width)
                width++;
            current->Children[value] = NewNode((uint16_t)next++, GIF_ENCODE_BRANCHES);
        }
        // The next match starts from the byte that could not be added.
        current = root->Children[value];
    }
    // With no pixels, only the clear and end codes are written.
    if (current)
        codes.Put(current->Code, width);
    codes.Put(GIF_ENCODE_END, width);
    codes.Finish();
    FreeTree(root, GIF_ENCODE_BRANCHES);
    return true;
}

bool GIF::Save(const char* filename) {
    Stream* stream = FileStream::New(filename, FileStream::WRITE_ACCESS);
    if (!stream)
        return false;
    static const uint8_t signature[6] = {'G', 'I', 'F', '8', '9', 'a'};
    stream->WriteBytes(signature, sizeof signature);
    stream->WriteUInt16((uint16_t)Width);
    stream->WriteUInt16((uint16_t)Height);
    // The low three bits of 0xF7 announce 256 entries, matching the table that follows; 0x70
    // announces no global table.
    stream->WriteByte(Colors ? 0xF7 : 0x70);
    stream->WriteByte(0);
    stream->WriteByte(0);
    if (Colors) {
        // The file wants R, G, B whatever order the table is kept in.
        uint32_t table[256] = {0};
        // At most NumPaletteColors entries are copied and the rest stay 0, so exactly 256 entries
        // are written.
        memcpy(table, Colors, (NumPaletteColors < 256 ? NumPaletteColors : 256) * sizeof(uint32_t));
        if (PixelFormat == SDL_PIXELFORMAT_ABGR8888)
            ColorUtils::ConvertFromABGRtoARGB(table, 256);
        for (uint32_t color : table) {
            uint8_t rgb[3] = {(uint8_t)(color >> 16), (uint8_t)(color >> 8), (uint8_t)color};
            stream->WriteBytes(rgb, 3);
        }
    }
    // Frames, when any are present, replace Data. An application extension block comes before
    // them.
    if (!Frames.empty()) {
        static const uint8_t loop[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                         'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        stream->WriteBytes(loop, sizeof loop);
        for (uint32_t* frame : Frames)
            WriteFrame(stream, frame);
    } else {
        WriteFrame(stream, Data);
    }
    // The trailer byte. Save returns true once the stream has opened, whatever the writes did.
    stream->WriteByte(0x3B);
    stream->Close();
    return true;
}

bool GIF::Save(GIF* gif, const char* filename) {
    // gif must not be null; the call goes straight to the member Save.
    return gif->Save(filename);
}
