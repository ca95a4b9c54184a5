/*
 * Script natives for the Sprite, Image, Texture and Shader classes, registered by the four list
 * functions at the end. Most sprite readers call QuerySprite, which resolves a sprite, then an
 * animation, then a frame from consecutive arguments, and FieldOf, which turns how far that got
 * into the answer. AnimationField and FrameField take a member pointer, so one body serves several
 * natives through FamilyNative. FindSpriteHitbox finds a hitbox without raising errors, and
 * HitboxToArray builds the array under the script lock. Shader_Set and Shader_Unset change static
 * state in Graphics and SoftwareRenderer, not anything held per script.
 */
#include "Prelude.h"

#include "stdlib/SpriteNatives.h"

#include <cstring>

#include "media/Image.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "scene/Scene.h"
#include "script/ScriptLock.h"

namespace {

// What the sprite natives read, found in turn. A wrong count or a range
// error gives null; a sprite error (out of bounds or an empty slot) gives
// the native's own answer.
enum QueryStatus { QUERY_FOUND, QUERY_NO_SPRITE, QUERY_FAILED };

struct SpriteQuery {
    // Starts as QUERY_FAILED, so every return in QuerySprite before the last one leaves a failure,
    // unless the sprite itself was missing.
    QueryStatus Status = QUERY_FAILED;
    // Filled in lookup order. Each pointer stays null once a lookup before it has failed, and also
    // when the query's depth does not reach it.
    ISprite* Sprite = nullptr;
    Animation* Found = nullptr;
    AnimFrame* Frame = nullptr;
};

// The range 0..count-1 rejects every index on a sprite without animations, since the upper bound
// is then -1. With 3 animations, index 2 is the last one accepted, and index 3 raises an
// "Animation index" range error and gives null.
Animation* GetAnimation(ISprite* sprite, VMValue* args, int index, uint32_t threadID) {
    int animation = LOCAL::GetInteger(args, index, threadID);
    int count = (int)sprite->Animations.size();
    if (!LOCAL::CheckRange(animation, 0, count - 1, "Animation index", threadID))
        return nullptr;
    return &sprite->Animations[(size_t)animation];
}

// Same check for the frames of the already-found animation: with 5 frames, indices 0 to 4 are
// accepted.
AnimFrame* GetFrame(Animation* animation, VMValue* args, int index, uint32_t threadID) {
    int frame = LOCAL::GetInteger(args, index, threadID);
    int count = (int)animation->Frames.size();
    if (!LOCAL::CheckRange(frame, 0, count - 1, "Frame index", threadID))
        return nullptr;
    return &animation->Frames[(size_t)frame];
}

// Counts the arguments (the sprite, then depth more: an animation, then a
// frame) and finds what they name.
SpriteQuery QuerySprite(int argCount, VMValue* args, uint32_t threadID, int depth) {
    SpriteQuery query;
    // A wrong argument count leaves Status at QUERY_FAILED, which FieldOf maps to null.
    if (!LOCAL::CheckArgCount(argCount, 1 + depth, threadID))
        return query;
    query.Sprite = LOCAL::GetSprite(args, 0, threadID);
    // Only a missing sprite yields QUERY_NO_SPRITE, the one case that FieldOf answers with 0
    // instead of null.
    if (!query.Sprite) {
        query.Status = QUERY_NO_SPRITE;
        return query;
    }
    // The assignment inside the test stores the animation and stops on null with Status still
    // failed. At depth 0, neither this lookup nor the frame lookup runs.
    if (depth >= 1 && !(query.Found = GetAnimation(query.Sprite, args, 1, threadID)))
        return query;
    // Reached with depth 2 only after the animation lookup succeeded, so query.Found is never null
    // here.
    if (depth >= 2 && !(query.Frame = GetFrame(query.Found, args, 2, threadID)))
        return query;
    query.Status = QUERY_FOUND;
    return query;
}

// The value found, 0 after a sprite error, null after any other.
VMValue FieldOf(const SpriteQuery& query, int value) {
    // The caller works out value before the status is known, and it is used only when the query
    // succeeded.
    if (query.Status == QUERY_FOUND)
        return IntegerVal(value);
    return query.Status == QUERY_NO_SPRITE ? IntegerVal(0) : NullVal();
}

// field picks which int32 member of Animation to read, for example &Animation::AnimationSpeed for
// GetFrameSpeed, with arguments (sprite, animation). The null test on Found matters because the
// member is read before FieldOf looks at the status.
VMValue AnimationField(int argCount, VMValue* args, uint32_t threadID, int32_t Animation::*field) {
    SpriteQuery query = QuerySprite(argCount, args, threadID, 1);
    return FieldOf(query, query.Found ? query.Found->*field : 0);
}

// Same as AnimationField but for a member of AnimFrame, with arguments (sprite, animation, frame).
VMValue FrameField(int argCount, VMValue* args, uint32_t threadID, int32_t AnimFrame::*field) {
    SpriteQuery query = QuerySprite(argCount, args, threadID, 2);
    return FieldOf(query, query.Frame ? query.Frame->*field : 0);
}

// width is fixed per native at registration (true for GetWidth). A missing image, or one without a
// loaded texture, gives 0; only a wrong argument count gives null.
VMValue ImageSize(int argCount, VMValue* args, uint32_t threadID, bool width) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    Image* image = LOCAL::GetImage(args, 0, threadID);
    Texture* texture = image ? image->LoadedTexture : nullptr;
    if (!texture)
        return IntegerVal(0);
    return IntegerVal((int)(width ? texture->Width : texture->Height));
}

// The largest side of a script texture: a memory texture this size already
// takes 256 MiB, and every renderer draws one at least this large.
const int MaxTextureSide = 8192;

}  // namespace

// ==== hitboxes =====================================================================================

// [top, left, right, bottom] of a hitbox given as left, top, right, bottom.
VMValue HitboxToArray(const int32_t* box) {
    // Without the lock, no array is allocated and null is returned, so the caller gets null rather
    // than an all-zero array.
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ObjArray* array = NewArray();
    // A box holds left, top, right, bottom; reading indices 1, 0, 2, 3 reorders them, so {10, 20,
    // 30, 40} becomes [20.0, 10.0, 30.0, 40.0].
    static const int order[4] = {1, 0, 2, 3};
    for (int i : order)
        array->Values->push_back(DecimalVal(box ? (float)box[i] : 0.0f));
    return ObjectVal(array);
}

// The hitbox, or null when the animation, frame or hitbox does not exist.
const int32_t* FindSpriteHitbox(ISprite* sprite, int animation, int frame, int hitbox) {
    // Negative indices are rejected before the size_t casts, which would otherwise turn them into
    // huge values.
    if (!sprite || animation < 0 || (size_t)animation >= sprite->Animations.size())
        return nullptr;
    const Animation& found = sprite->Animations[(size_t)animation];
    if (frame < 0 || (size_t)frame >= found.Frames.size())
        return nullptr;
    const AnimFrame& box = found.Frames[(size_t)frame];
    // A null Boxes pointer gives null even when BoxCount is positive.
    if (hitbox < 0 || hitbox >= box.BoxCount || !box.Boxes)
        return nullptr;
    // Each hitbox takes four consecutive int32 values, so hitbox 2 starts at Boxes + 8.
    return box.Boxes + (size_t)hitbox * 4;
}

// ==== Sprite =======================================================================================

VMValue Sprite_GetAnimationCount(int argCount, VMValue* args, uint32_t threadID) {
    // Depth 0: only the sprite argument is expected and read.
    SpriteQuery query = QuerySprite(argCount, args, threadID, 0);
    return FieldOf(query, query.Sprite ? (int)query.Sprite->Animations.size() : 0);
}

VMValue Sprite_GetAnimationName(int argCount, VMValue* args, uint32_t threadID) {
    SpriteQuery query = QuerySprite(argCount, args, threadID, 1);
    // Unlike the FieldOf natives, this one also answers null for a missing sprite, since only
    // Found is tested.
    return query.Found ? LOCAL::ReturnString(query.Found->Name) : NullVal();
}

VMValue Sprite_GetAnimationIndexByName(int argCount, VMValue* args, uint32_t threadID) {
    // Handled outside QuerySprite because the second argument is a string, not an index. A missing
    // sprite or a non-string name answers -1; otherwise FindAnimation's result is returned as it
    // comes.
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    if (!sprite)
        return IntegerVal(-1);
    const char* name = LOCAL::GetString(args, 1, threadID);
    return IntegerVal(name ? sprite->FindAnimation(name) : -1);
}

VMValue Sprite_GetFrameCount(int argCount, VMValue* args, uint32_t threadID) {
    SpriteQuery query = QuerySprite(argCount, args, threadID, 1);
    return FieldOf(query, query.Found ? (int)query.Found->Frames.size() : 0);
}

VMValue Sprite_GetFrameHitbox(int argCount, VMValue* args, uint32_t threadID) {
    // The indices are passed on without range errors. FindSpriteHitbox rejects bad ones quietly,
    // so the script gets an all-zero array instead of null.
    if (!LOCAL::CheckArgCount(argCount, 4, threadID))
        return NullVal();
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int animation = LOCAL::GetInteger(args, 1, threadID);
    int frame = LOCAL::GetInteger(args, 2, threadID);
    int hitbox = LOCAL::GetInteger(args, 3, threadID);
    return HitboxToArray(FindSpriteHitbox(sprite, animation, frame, hitbox));
}

VMValue Sprite_MakePalettized(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int palette = LOCAL::GetInteger(args, 1, threadID);
    // A missing sprite or a palette outside 0..255 skips the conversion; both paths return null.
    if (sprite && LOCAL::CheckRange(palette, 0, 255, "Palette index", threadID))
        sprite->ConvertToPalette((unsigned)palette);
    return NullVal();
}

VMValue Sprite_MakeNonPalettized(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    if (sprite)
        sprite->ConvertToRGBA();
    return NullVal();
}

// ==== Image ========================================================================================

// ==== Texture ======================================================================================

VMValue Texture_Create(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 3, threadID))
        return NullVal();
    int width = LOCAL::GetInteger(args, 0, threadID);
    int height = LOCAL::GetInteger(args, 1, threadID);
    int scope = LOCAL::GetInteger(args, 2, threadID);
    // Each side must lie in 1..MaxTextureSide, so 0, a negative value or 8193 raises a range error
    // and gives null. Height is not checked once width has failed.
    if (!LOCAL::CheckRange(width, 1, MaxTextureSide, "Texture width", threadID) ||
        !LOCAL::CheckRange(height, 1, MaxTextureSide, "Texture height", threadID))
        return NullVal();
    // scope is passed on unchecked.
    GameTexture* texture = new GameTexture((uint32_t)width, (uint32_t)height, scope);
    // A GameTexture without an underlying Texture is deleted here and reported as -1, so no handle
    // is issued for it.
    if (!texture->GetTexture()) {
        delete texture;
        return IntegerVal(-1);
    }
    // The texture is not freed here; the handle that Scene::AddGameTexture returns is the answer.
    return IntegerVal(Scene::AddGameTexture(texture));
}

VMValue Texture_Copy(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 2, threadID))
        return NullVal();
    GameTexture* destination = LOCAL::GetTexture(args, 0, threadID);
    GameTexture* source = LOCAL::GetTexture(args, 1, threadID);
    // If either handle is missing or lacks an underlying texture, nothing is copied; the answer is
    // null in every case.
    Texture* to = destination ? destination->GetTexture() : nullptr;
    Texture* from = source ? source->GetTexture() : nullptr;
    if (to && from)
        to->Copy(from);
    return NullVal();
}

// ==== Shader =======================================================================================

// The array goes to Graphics as the current "shader" (the hardware
// renderers tell it from a program of theirs and ignore it) and, copied at
// once, into the software renderer's custom filter: its integer entries fill
// theirs, other kinds of element leave their entry as it was.
VMValue Shader_Set(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    // The array goes to Graphics before the filter is filled, whatever its contents.
    Graphics::UseShader(array);
    // An array whose Values is null counts as empty.
    size_t count = array->Values ? array->Values->size() : 0;
    // Elements past SOFTWARE_FILTER_SIZE are ignored.
    if (count > SOFTWARE_FILTER_SIZE)
        count = SOFTWARE_FILTER_SIZE;
    for (size_t i = 0; i < count; i++) {
        VMValue value = (*array->Values)[i];
        // Element i sets filter entry i. The value is cast to uint32_t, so -1 becomes 0xFFFFFFFF.
        if (IsIntegerLike(value))
            SoftwareRenderer::SetCustomFilterEntry(i, (uint32_t)AsIntegerLike(value));
    }
    // The filter is switched on even for an empty array, and in that case it keeps its earlier
    // entries.
    SoftwareRenderer::UseCustomFilter(true);
    return NullVal();
}

VMValue Shader_Unset(int argCount, VMValue*, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    // Both the shader and the software filter are turned off; the filter entries themselves are
    // left as they were.
    Graphics::UseShader(nullptr);
    SoftwareRenderer::UseCustomFilter(false);
    return NullVal();
}

// ==== registration =================================================================================

NativeList SpriteNativeList() {
    // Each FamilyNative line makes a distinct native from one shared body and one member pointer.
    // GetFrameLoopIndex and GetFrameSpeed read Animation fields and take (sprite, animation); the
    // other FamilyNative lines read AnimFrame fields and take (sprite, animation, frame).
    static const NativeEntry natives[] = {
        {"GetAnimationCount", Sprite_GetAnimationCount},
        {"GetAnimationName", Sprite_GetAnimationName},
        {"GetAnimationIndexByName", Sprite_GetAnimationIndexByName},
        {"GetFrameLoopIndex", FamilyNative<AnimationField, &Animation::FrameToLoop>},
        {"GetFrameCount", Sprite_GetFrameCount},
        {"GetFrameDuration", FamilyNative<FrameField, &AnimFrame::Duration>},
        {"GetFrameSpeed", FamilyNative<AnimationField, &Animation::AnimationSpeed>},
        {"GetFrameWidth", FamilyNative<FrameField, &AnimFrame::Width>},
        {"GetFrameHeight", FamilyNative<FrameField, &AnimFrame::Height>},
        {"GetFrameID", FamilyNative<FrameField, &AnimFrame::ID>},
        {"GetFrameOffsetX", FamilyNative<FrameField, &AnimFrame::OffsetX>},
        {"GetFrameOffsetY", FamilyNative<FrameField, &AnimFrame::OffsetY>},
        {"GetFrameHitbox", Sprite_GetFrameHitbox},
        {"MakePalettized", Sprite_MakePalettized},
        {"MakeNonPalettized", Sprite_MakeNonPalettized},
    };
    return MakeNativeList(natives);
}

NativeList ImageNativeList() {
    // GetWidth and GetHeight share ImageSize and differ only in the width flag.
    static const NativeEntry natives[] = {
        {"GetWidth", FamilyNative<ImageSize, true>},
        {"GetHeight", FamilyNative<ImageSize, false>},
    };
    return MakeNativeList(natives);
}

NativeList TextureNativeList() {
    static const NativeEntry natives[] = {
        {"Create", Texture_Create},
        {"Copy", Texture_Copy},
    };
    return MakeNativeList(natives);
}

NativeList ShaderNativeList() {
    static const NativeEntry natives[] = {
        {"Set", Shader_Set},
        {"Unset", Shader_Unset},
    };
    return MakeNativeList(natives);
}
