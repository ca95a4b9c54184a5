/*
 * Loads, builds, shares and saves a sprite's sheet textures and animations. Sheets come from the
 * renderer's shared registry, keyed by normalised path, and SpritesheetFilenames is kept parallel
 * to Spritesheets, so a frame's SheetNumber indexes both. Animation names and hitbox arrays are
 * heap blocks owned by the sprite; FreeAnimation, RemoveFrames, LinkAnimation and Dispose release
 * them, and FrameCount is adjusted by each method that adds or removes frames. LoadAnimation reads
 * the whole file into memory, parses it through a bounds-checked reader into a separate list and
 * appends that list only when parsing succeeds; SaveAnimation writes the same layout. After the
 * animations change, RefreshGraphicsID lets the renderer rebuild its frame data.
 */
#include "Prelude.h"

#include "render/ISprite.h"

#include <cstdio>
#include <cstring>

#include "core/io/FileStream.h"
#include "core/io/ResourceStream.h"
#include "core/LoadingFile.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "media/ImageLoader.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "render/TextureReference.h"

namespace {

// The first four bytes of every animation file: LoadAnimation compares against them and
// SaveAnimation writes them.
const uint8_t SpriteMagic[4] = {'S', 'P', 'R', 0};

// Frees only the heap blocks an animation owns; the Frames vector itself is left for the caller to
// clear or replace.
void FreeAnimation(Animation& animation) {
    for (AnimFrame& frame : animation.Frames)
        Memory::Free(frame.Boxes);
    Memory::Free(animation.Name);
}

}  // namespace

// ==== lifecycle ==============================================================

ISprite::ISprite(const char* filename) {
    Filename = StringUtils::NormalizePath(filename);
    // LoadAnimation appends to a sprite that has no animations yet, so the file's animations
    // become the sprite's whole list.
    LoadFailed = !LoadAnimation(Filename);
}

ISprite::~ISprite() {
    Dispose();
}

void ISprite::Dispose() {
    for (Animation& animation : Animations) {
        // Subtracting per animation keeps FrameCount equal to the frames of the animations not yet
        // released.
        FrameCount -= (int32_t)animation.Frames.size();
        FreeAnimation(animation);
    }
    Animations.clear();
    // Bounded by both sizes; AddSpriteSheet pushes to the two vectors together, so sheet i is
    // released under the name it was shared under.
    for (size_t i = 0; i < Spritesheets.size() && i < SpritesheetFilenames.size(); i++)
        Graphics::DisposeSpriteSheet(SpritesheetFilenames[i].c_str());
    Spritesheets.clear();
    SpritesheetFilenames.clear();
    Graphics::DeleteFrameBufferID(this);
    Memory::Free(Filename);
    // Nulled so that the destructor's second Dispose frees nothing twice.
    Filename = nullptr;
}

// ==== building ===============================================================

void ISprite::ReserveAnimationCount(int count) {
    // Zero or negative counts reserve nothing.
    if (count > 0)
        Animations.reserve((size_t)count);
}

void ISprite::AddAnimation(const char* name, int speed, int frameToLoop) {
    Animation animation;
    // The copy is owned by the animation pushed into Animations and is freed by FreeAnimation.
    animation.Name = StringUtils::Duplicate(name);
    animation.AnimationSpeed = speed;
    animation.FrameToLoop = frameToLoop;
    Animations.push_back(animation);
}

void ISprite::AddAnimation(const char* name, int speed, int frameToLoop, int frameCount) {
    AddAnimation(name, speed, frameToLoop);
    // back() is the animation just appended by the three-argument form.
    if (frameCount > 0)
        Animations.back().Frames.reserve((size_t)frameCount);
}

void ISprite::AddFrame(int animation, int duration, int x, int y, int width, int height, int offsetX, int offsetY,
                       int id, int sheetNumber) {
    // An index outside Animations drops the frame; FrameCount is not touched.
    if (animation < 0 || (size_t)animation >= Animations.size())
        return;
    AnimFrame frame;
    frame.X = x;
    frame.Y = y;
    frame.Width = width;
    frame.Height = height;
    frame.OffsetX = offsetX;
    frame.OffsetY = offsetY;
    frame.SheetNumber = sheetNumber;
    frame.Duration = duration;
    frame.ID = id;
    Animations[(size_t)animation].Frames.push_back(frame);
    FrameCount++;
}

void ISprite::AddFrame(int animation, int duration, int x, int y, int width, int height, int offsetX, int offsetY,
                       int id) {
    AddFrame(animation, duration, x, y, width, height, offsetX, offsetY, id, 0);
}

void ISprite::AddFrame(int duration, int x, int y, int width, int height, int offsetX, int offsetY, int id) {
    // With no animations the index becomes -1, and the full form drops the frame.
    AddFrame((int)Animations.size() - 1, duration, x, y, width, height, offsetX, offsetY, id, 0);
}

void ISprite::AddFrame(int duration, int x, int y, int width, int height, int offsetX, int offsetY) {
    AddFrame((int)Animations.size() - 1, duration, x, y, width, height, offsetX, offsetY, 0, 0);
}

void ISprite::AddFrame(int animation, int duration) {
    // A frame with all geometry, id and sheet number zero.
    AddFrame(animation, duration, 0, 0, 0, 0, 0, 0, 0, 0);
}

void ISprite::RemoveFrames(int animation) {
    if (animation < 0 || (size_t)animation >= Animations.size())
        return;
    Animation& found = Animations[(size_t)animation];
    // Boxes are freed before clear(), which would otherwise lose the only pointers to them.
    for (AnimFrame& frame : found.Frames)
        Memory::Free(frame.Boxes);
    FrameCount -= (int32_t)found.Frames.size();
    found.Frames.clear();
}

int ISprite::FindAnimation(const char* name) {
    if (!name)
        return -1;
    for (size_t i = 0; i < Animations.size(); i++) {
        // Animations with a null name are skipped; with duplicate names the lowest index wins.
        if (Animations[i].Name && strcmp(Animations[i].Name, name) == 0)
            return (int)i;
    }
    return -1;
}

// The list comes by value, so the caller's entries keep their own names and boxes.
void ISprite::LinkAnimation(std::vector<Animation> animations) {
    // Names and hitboxes are copied too: the sprite frees its own on
    // disposal, and sharing them would free them twice.
    for (Animation& animation : animations) {
        animation.Name = StringUtils::Duplicate(animation.Name);
        for (AnimFrame& frame : animation.Frames) {
            if (!frame.Boxes)
                continue;
            // Four int32 per box: BoxCount 3 needs 4 * 4 * 3 = 48 bytes.
            size_t size = sizeof(int32_t) * 4 * (size_t)frame.BoxCount;
            int32_t* boxes = (int32_t*)Memory::Malloc(size);
            memcpy(boxes, frame.Boxes, size);
            frame.Boxes = boxes;
        }
    }
    // Copies are made before the old animations are freed, so a list taken from this sprite's own
    // Animations still points at live names and boxes while it is copied.
    for (Animation& animation : Animations)
        FreeAnimation(animation);
    Animations = std::move(animations);
    // Recounted from scratch, since the new list may hold any number of frames.
    FrameCount = 0;
    for (Animation& animation : Animations)
        FrameCount += (int32_t)animation.Frames.size();
}

void ISprite::ConvertToRGBA() {
    // A sheet shared with another sprite is the same Texture pointer, so that sprite sees the
    // conversion too.
    for (Texture* texture : Spritesheets)
        Graphics::ConvertTextureToRGBA(texture);
}

void ISprite::ConvertToPalette(unsigned paletteNumber) {
    for (Texture* texture : Spritesheets)
        Graphics::ConvertTextureToPalette(texture, paletteNumber);
}

void ISprite::RefreshGraphicsID() {
    Graphics::MakeFrameBufferID(this);
}

// ==== sheets =================================================================

namespace {

ImageFormat* DecodeSheet(const char* key) {
    ImageLoader::Format format;
    // Chosen by a case-insensitive search of the whole name: "Hero.PNG" gives PNG, and ".png" is
    // tried before ".jpg", ".jpeg" and ".gif".
    if (StringUtils::StrCaseStr(key, ".png")) {
        format = ImageLoader::FORMAT_PNG;
    } else if (StringUtils::StrCaseStr(key, ".jpg") || StringUtils::StrCaseStr(key, ".jpeg")) {
        format = ImageLoader::FORMAT_JPEG;
    } else if (StringUtils::StrCaseStr(key, ".gif")) {
        format = ImageLoader::FORMAT_GIF;
    } else {
        Log::Print(LOG_ERROR, "Unsupported image format for sprite! (%s)", key);
        return nullptr;
    }
    return ImageLoader::Decode(format, key, Graphics::DecodeLayout());
}

// A sheet whose texture the renderer cannot make (too large for it, or no
// memory left) fails as a sheet that does not decode does: the sprite or
// tileset goes without it, and the game goes on.
Texture* MakeSheetTexture(ImageFormat* image, const char* key) {
    Texture* texture = Graphics::CreateTextureFromImage(image, key);
    if (!texture)
        Log::Print(LOG_ERROR, "Couldn't create sprite sheet texture! (%s)", key);
    return texture;
}

}  // namespace

Texture* ISprite::AddSpriteSheet(const char* filename) {
    if (!filename)
        return nullptr;
    // The normalised path is the key both in the renderer's registry and in SpritesheetFilenames.
    char* key = StringUtils::NormalizePath(filename);
    Texture* texture = nullptr;
    // A sheet already registered is reused without decoding the file again.
    if (TextureReference* shared = Graphics::GetSpriteSheet(key)) {
        texture = shared->HeldTexture;
    } else if (ImageFormat* image = DecodeSheet(key)) {
        texture = MakeSheetTexture(image, key);
        // Only a texture that was made is registered, so a failed sheet can be retried later.
        if (texture)
            Graphics::AddSpriteSheet(key, texture);
    }
    if (texture) {
        Spritesheets.push_back(texture);
        // The key is copied into a std::string here, which is why it can be freed just below.
        SpritesheetFilenames.push_back(key);
    }
    Memory::Free(key);
    return texture;
}

int ISprite::FindOrAddSpriteSheet(const char* filename) {
    if (!filename)
        return -1;
    char* key = StringUtils::NormalizePath(filename);
    for (size_t i = 0; i < SpritesheetFilenames.size(); i++) {
        // std::string against char* compares contents, not pointers.
        if (SpritesheetFilenames[i] == key) {
            Memory::Free(key);
            return (int)i;
        }
    }
    Memory::Free(key);
    // A sheet that does not load has no index; an existing sheet's index
    // would make frames draw from the wrong image.
    if (!AddSpriteSheet(filename))
        return -1;
    // AddSpriteSheet appended the sheet last, so its index is the last one.
    return (int)Spritesheets.size() - 1;
}

Texture* ISprite::GetSpritesheet(int sheetNumber) const {
    // Negative or too-large numbers give null instead of indexing out of range.
    if (sheetNumber < 0 || (size_t)sheetNumber >= Spritesheets.size())
        return nullptr;
    return Spritesheets[(size_t)sheetNumber];
}

// ==== the animation file =====================================================

namespace {

// Reads the file from memory; every read past the end fails and sets Failed,
// so a damaged file never leads out of the buffer.
struct SpriteReader {
    // The buffer is borrowed; the reader never frees it.
    const uint8_t* Data;
    size_t Size;
    size_t Position = 0;
    bool Failed = false;

    // Position never passes Size, so the subtraction cannot wrap; with Size 10 and Position 9,
    // Has(2) fails. Failed stays set, so every later read fails too.
    bool Has(size_t n) {
        if (Size - Position < n)
            Failed = true;
        return !Failed;
    }
    uint8_t Byte() {
        return Has(1) ? Data[Position++] : 0;
    }
    uint16_t UInt16() {
        if (!Has(2))
            return 0;
        // Little-endian: the bytes 0x34 0x12 give 0x1234.
        uint16_t value = (uint16_t)(Data[Position] | Data[Position + 1] << 8);
        Position += 2;
        return value;
    }
    int16_t Int16() {
        // Reinterpreted as two's complement, so 0xFFFF reads as -1.
        return (int16_t)UInt16();
    }
    void Skip(size_t n) {
        if (Has(n))
            Position += n;
    }
    // The bytes up to the first zero; the length byte counts them all.
    std::string String() {
        // SaveAnimation writes "Walk" as length 5, the four letters and a zero, so this reads back
        // "Walk".
        size_t length = Byte();
        if (!Has(length))
            return std::string();
        const char* text = (const char*)Data + Position;
        Position += length;
        // strnlen stops at the length, so text without a zero never reads past its field.
        return std::string(text, strnlen(text, length));
    }
};

// A sheet name of the file as the name it is loaded and shared under.
std::string ResolveSheetName(const std::string& name, const char* animationPath) {
    // snprintf cuts names that would not fit the buffer.
    char buffer[4096];
    // "./" names are relative to the animation file's directory; with no directory the prefix is
    // simply dropped.
    if (name.compare(0, 2, "./") == 0) {
        char* directory = StringUtils::GetPath(animationPath);
        if (directory)
            snprintf(buffer, sizeof buffer, "%s/%s", directory, name.c_str() + 2);
        else
            snprintf(buffer, sizeof buffer, "%s", name.c_str() + 2);
        Memory::Free(directory);
    } else {
        snprintf(buffer, sizeof buffer, "%s", name.c_str());
    }
    for (char* c = buffer; *c; c++) {
        if (*c == '\\')
            *c = '/';
    }
    // Names already under "Sprites/" are kept; the others are joined under "Sprites", or left
    // unprefixed if the join gives null.
    if (strncmp(buffer, "Sprites/", 8) == 0)
        return buffer;
    char* joined = StringUtils::ConcatPaths("Sprites", buffer);
    std::string result = joined ? joined : buffer;
    Memory::Free(joined);
    return result;
}

void FreeAnimations(std::vector<Animation>& animations) {
    for (Animation& animation : animations)
        FreeAnimation(animation);
    animations.clear();
}

}  // namespace

bool ISprite::LoadAnimation(const char* filename) {
    LoadingFile reading(filename);
    ResourceStream* stream = filename ? ResourceStream::New(filename) : nullptr;
    if (!stream) {
        Log::Print(LOG_ERROR, "Couldn't open file '%s'!", filename ? filename : "(null)");
        return false;
    }
    size_t size = stream->Length();
    // An empty stream gets no buffer and fails the check below; size becomes the count actually
    // read.
    uint8_t* data = size ? (uint8_t*)Memory::Malloc(size) : nullptr;
    if (data)
        size = stream->ReadBytes(data, size);
    stream->Close();
    // A file shorter than the magic, or with other first bytes, fails without a log message.
    if (!data || size < 4 || memcmp(data, SpriteMagic, 4) != 0) {
        Memory::Free(data);
        return false;
    }

    SpriteReader reader{data, size};
    // Skips the magic and the four-byte total frame count that SaveAnimation writes after it.
    reader.Skip(8);
    int sheetCount = reader.Byte();
    for (int i = 0; i < sheetCount && !reader.Failed; i++) {
        std::string name = reader.String();
        if (!reader.Failed)
            AddSpriteSheet(ResolveSheetName(name, filename).c_str());
    }
    // Only the number of box names matters; the names themselves are read and dropped.
    int boxCount = reader.Byte();
    for (int i = 0; i < boxCount; i++)
        reader.String();
    int animationCount = reader.UInt16();

    // Animations are read into a list of their own so that a damaged file
    // leaves the sprite's animations as they were.
    std::vector<Animation> loaded;
    int32_t framesRead = 0;
    // A frame holds one byte plus eight 16-bit fields (17 bytes), and four 16-bit values per box:
    // with 2 boxes, 33 bytes.
    size_t frameSize = 17 + 8 * (size_t)boxCount;
    for (int a = 0; a < animationCount && !reader.Failed; a++) {
        Animation animation;
        std::string name = reader.String();
        int frameCount = reader.UInt16();
        animation.AnimationSpeed = reader.UInt16();
        animation.FrameToLoop = reader.Byte();
        animation.Flags = reader.Byte();
        // Counts past the end of the file are refused before any storage
        // is set aside for them.
        if (!reader.Has(frameSize * (size_t)frameCount))
            break;
        // The name is duplicated only after the frames are known to fit, so a refused animation
        // holds no memory.
        animation.Name = StringUtils::Duplicate(name.c_str());
        // The frames of this file's earlier animations: animations of 3 and 5 frames get offsets 0
        // and 3.
        animation.FrameListOffset = framesRead;
        animation.FrameCount = frameCount;
        animation.Frames.resize((size_t)frameCount);
        for (int f = 0; f < frameCount; f++) {
            AnimFrame& frame = animation.Frames[(size_t)f];
            frame.SheetNumber = reader.Byte();
            frame.Duration = reader.Int16();
            frame.ID = reader.UInt16();
            frame.X = reader.UInt16();
            frame.Y = reader.UInt16();
            frame.Width = reader.UInt16();
            frame.Height = reader.UInt16();
            frame.OffsetX = reader.Int16();
            frame.OffsetY = reader.Int16();
            // An out-of-range sheet number is reported, but the frame is still kept.
            if (frame.SheetNumber >= (int)Spritesheets.size())
                LoadingFile::Report(LOG_ERROR,
                                    "Sheet number %d outside of range of sheet count %d! (Animation %d, Frame %d)",
                                    frame.SheetNumber, (int)Spritesheets.size(), a, f);
            frame.BoxCount = boxCount;
            if (boxCount > 0) {
                // Each frame owns its own box array, which FreeAnimation releases.
                frame.Boxes = (int32_t*)Memory::Malloc(sizeof(int32_t) * 4 * (size_t)boxCount);
                for (int b = 0; b < boxCount * 4; b++)
                    frame.Boxes[b] = reader.Int16();
            }
        }
        framesRead += frameCount;
        loaded.push_back(animation);
    }
    Memory::Free(data);
    // The partly read animations are freed; sheets already added by this call stay.
    if (reader.Failed) {
        Log::Print(LOG_ERROR, "Sprite file '%s' is damaged!", filename);
        FreeAnimations(loaded);
        return false;
    }

    // Replaced by the file's count even when animations are appended to existing ones.
    CollisionBoxCount = boxCount;
    for (Animation& animation : loaded)
        Animations.push_back(animation);
    // The file's animations come after any the sprite already had.
    FrameCount += framesRead;
    // The renderer rebuilds frame data for the whole sprite, old animations included.
    Graphics::MakeFrameBufferID(this);
    return true;
}

// ==== writing ================================================================

namespace {

// Names longer than a length byte allows are cut so that the file stays
// readable.
void WriteString(Stream* stream, const char* text) {
    // Capped at 254 so that length + 1 still fits the length byte; a null name writes length 1 and
    // a lone zero.
    size_t length = text ? strnlen(text, 254) : 0;
    stream->WriteByte((uint8_t)(length + 1));
    if (length)
        stream->WriteBytes(text, length);
    // The zero is counted in the length byte, as SpriteReader::String expects.
    stream->WriteByte(0);
}

}  // namespace

bool ISprite::SaveAnimation(const char* filename) {
    FileStream* stream = filename ? FileStream::New(filename, FileStream::WRITE_ACCESS) : nullptr;
    if (!stream) {
        Log::Print(LOG_ERROR, "Couldn't open file '%s'!", filename ? filename : "(null)");
        return false;
    }
    uint32_t totalFrames = 0;
    for (Animation& animation : Animations)
        totalFrames += (uint32_t)animation.Frames.size();
    stream->WriteBytes(SpriteMagic, 4);
    // LoadAnimation skips this total, so it only needs to match the frames written.
    stream->WriteUInt32(totalFrames);

    // Counts are written in their field's width, and exactly that many
    // entries follow, so the file always parses.
    uint8_t sheetCount = (uint8_t)Spritesheets.size();
    stream->WriteByte(sheetCount);
    for (size_t i = 0; i < sheetCount; i++)
        WriteString(stream, i < SpritesheetFilenames.size() ? SpritesheetFilenames[i].c_str() : "");
    uint8_t boxCount = (uint8_t)CollisionBoxCount;
    stream->WriteByte(boxCount);
    for (int i = 0; i < boxCount; i++)
        WriteString(stream, "Dummy");

    uint16_t animationCount = (uint16_t)Animations.size();
    stream->WriteUInt16(animationCount);
    for (size_t a = 0; a < animationCount; a++) {
        Animation& animation = Animations[a];
        WriteString(stream, animation.Name);
        uint16_t frameCount = (uint16_t)animation.Frames.size();
        stream->WriteUInt16(frameCount);
        stream->WriteUInt16((uint16_t)animation.AnimationSpeed);
        stream->WriteByte((uint8_t)animation.FrameToLoop);
        stream->WriteByte((uint8_t)animation.Flags);
        for (size_t f = 0; f < frameCount; f++) {
            AnimFrame& frame = animation.Frames[f];
            stream->WriteByte((uint8_t)frame.SheetNumber);
            stream->WriteInt16((int16_t)frame.Duration);
            stream->WriteUInt16((uint16_t)frame.ID);
            stream->WriteUInt16((uint16_t)frame.X);
            stream->WriteUInt16((uint16_t)frame.Y);
            stream->WriteUInt16((uint16_t)frame.Width);
            stream->WriteUInt16((uint16_t)frame.Height);
            stream->WriteInt16((int16_t)frame.OffsetX);
            stream->WriteInt16((int16_t)frame.OffsetY);
            // Every frame carries the sprite's box count, as readers expect;
            // boxes a frame lacks are written as zeros.
            for (int b = 0; b < boxCount * 4; b++) {
                // Boxes a frame lacks are written as zero, and values are cut to 16 bits: 70000 is
                // written as 4464.
                int32_t value = frame.Boxes && b < frame.BoxCount * 4 ? frame.Boxes[b] : 0;
                stream->WriteUInt16((uint16_t)value);
            }
        }
    }
    stream->Close();
    return true;
}
