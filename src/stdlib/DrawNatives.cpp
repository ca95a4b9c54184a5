/*
 * Implements the Draw class's drawing natives, which check and convert script arguments and pass
 * them to Graphics or, for the shapes only it draws, to the software renderer. Every native
 * returns null. Textures, images, video and views share one path: a TextureForm picks how many
 * decimals follow the handle and how they map onto a source and destination rectangle. Drawing a
 * view renders it into its draw target between a graphics state push and pop, and restores the
 * outer view's target, functions and projection afterwards. The file-wide bitmask
 * s_ViewsBeingDrawn marks views whose rendering is in progress, so a nested Draw.View cannot
 * re-enter one. DrawNativeList builds the class table, including the text natives declared
 * elsewhere.
 */
#include "Prelude.h"

#include "stdlib/DrawNatives.h"

#include "core/math/Math.h"
#include "media/Image.h"
#include "render/GameTexture.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "scene/Animator.h"
#include "scene/Scene.h"
#include "scene/ScriptEntity.h"
#include "stdlib/DrawTextNatives.h"

namespace {

// ==== arguments ====================================================================================

void GetDecimals(VMValue* args, int first, int count, uint32_t threadID, float* out) {
    // Reads count consecutive decimals starting at argument first into out, which must hold at
    // least count floats.
    for (int i = 0; i < count; i++)
        out[i] = LOCAL::GetDecimal(args, first + i, threadID);
}

// Exactly count decimals, all read.
bool GetShape(int argCount, VMValue* args, uint32_t threadID, int count, float* out) {
    // On a wrong count nothing is read, and the callers then draw nothing.
    if (!LOCAL::CheckArgCount(argCount, count, threadID))
        return false;
    GetDecimals(args, 0, count, threadID, out);
    return true;
}

// Shared by Line, Ellipse, Rectangle and their stroke forms: the registration table binds the
// Graphics function, and the four decimals are passed in argument order.
VMValue DrawFourValueShape(int argCount, VMValue* args, uint32_t threadID,
                           void (*draw)(float, float, float, float)) {
    float v[4];
    if (GetShape(argCount, args, threadID, 4, v))
        draw(v[0], v[1], v[2], v[3]);
    return NullVal();
}

VMValue DrawSixValueShape(int argCount, VMValue* args, uint32_t threadID,
                          void (*draw)(float, float, float, float, float, float)) {
    float v[6];
    if (GetShape(argCount, args, threadID, 6, v))
        draw(v[0], v[1], v[2], v[3], v[4], v[5]);
    return NullVal();
}

// Reads a decimal and converts it with Math::ToInt32, for the pixel positions that the sprite and
// tile natives need as integers.
int GetTruncated(VMValue* args, int index, uint32_t threadID) {
    return Math::ToInt32(LOCAL::GetDecimal(args, index, threadID));
}

// Any nonzero integer counts as a flip, not just 1.
bool GetFlip(VMValue* args, int index, uint32_t threadID) {
    return LOCAL::GetInteger(args, index, threadID) != 0;
}

// Gives the sprite back only when animation is a valid index into its Animations. A null sprite, a
// negative index or one at or beyond the count all give null.
ISprite* AnimationOwner(ISprite* sprite, int animation) {
    return sprite && animation >= 0 && (size_t)animation < sprite->Animations.size() ? sprite : nullptr;
}

// The flags of the sprite's animation; 0 for one that does not exist (the
// renderer reports that when it draws).
int AnimationFlags(ISprite* sprite, int animation) {
    return AnimationOwner(sprite, animation) ? sprite->Animations[(size_t)animation].Flags : 0;
}

// ==== textures =====================================================================================

// Where a texture native takes its rectangles from.
enum TextureForm { WHOLE, PART, SIZED, PART_SIZED };

// Indexed by TextureForm, so the counts must stay in the enum's order: WHOLE 2 (x, y), PART 6,
// SIZED 4, PART_SIZED 8.
int FormArguments(TextureForm form) {
    static const int counts[] = {2, 6, 4, 8};
    return counts[form];
}

// Draws with the decimals of the form: (x, y), (sx, sy, sw, sh, x, y),
// (x, y, w, h) or (sx, sy, sw, sh, x, y, w, h).
void DrawTextureForm(Texture* texture, TextureForm form, const float* v) {
    // WHOLE and SIZED take the whole texture as the source. WHOLE and PART draw at the source
    // size, so for a 64x32 texture, Image(h, 10, 20) draws source 0,0,64,32 at 10,20 with size
    // 64x32.
    float width = (float)texture->Width, height = (float)texture->Height;
    switch (form) {
    case WHOLE:
        Graphics::DrawTexture(texture, 0.0f, 0.0f, width, height, v[0], v[1], width, height);
        break;
    case PART:
        Graphics::DrawTexture(texture, v[0], v[1], v[2], v[3], v[4], v[5], v[2], v[3]);
        break;
    case SIZED:
        Graphics::DrawTexture(texture, 0.0f, 0.0f, width, height, v[0], v[1], v[2], v[3]);
        break;
    case PART_SIZED:
        Graphics::DrawTexture(texture, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        break;
    }
}

// Counts the arguments; the handle is the caller's to read next.
bool CheckTextureArguments(int argCount, TextureForm form, uint32_t threadID) {
    // The extra one is the handle at argument 0; the form's decimals follow it.
    return LOCAL::CheckArgCount(argCount, 1 + FormArguments(form), threadID);
}

// Eight floats cover the largest form. The decimals are read before the texture is tested, so they
// are converted even when nothing can be drawn.
VMValue DrawWithForm(Texture* texture, TextureForm form, VMValue* args, uint32_t threadID) {
    float values[8];
    GetDecimals(args, 1, FormArguments(form), threadID, values);
    if (texture)
        DrawTextureForm(texture, form, values);
    return NullVal();
}

// A missing image ends the native. An image whose LoadedTexture is null gets as far as
// DrawWithForm, which then skips the draw.
VMValue DrawImage(int argCount, VMValue* args, uint32_t threadID, TextureForm form) {
    if (!CheckTextureArguments(argCount, form, threadID))
        return NullVal();
    Image* image = LOCAL::GetImage(args, 0, threadID);
    if (!image)
        return NullVal();
    return DrawWithForm(image->LoadedTexture, form, args, threadID);
}

// Same as DrawImage but takes a GameTexture entry, asking it for its current Texture at draw time.
VMValue DrawGameTexture(int argCount, VMValue* args, uint32_t threadID, TextureForm form) {
    if (!CheckTextureArguments(argCount, form, threadID))
        return NullVal();
    GameTexture* entry = LOCAL::GetTexture(args, 0, threadID);
    if (!entry)
        return NullVal();
    return DrawWithForm(entry->GetTexture(), form, args, threadID);
}

// The engine plays no media, so a video entry never holds a frame texture.
VMValue DrawVideo(int argCount, VMValue* args, uint32_t threadID, TextureForm form) {
    // Only the argument count and the handle are checked; nothing is ever drawn.
    if (CheckTextureArguments(argCount, form, threadID))
        LOCAL::GetVideo(args, 0, threadID);
    return NullVal();
}

// ==== views ========================================================================================

// Views on the chain of Draw.View calls now running, one bit each.
uint32_t s_ViewsBeingDrawn = 0;

// What drawing a view changes and Draw.View puts back, without clearing
// the outer view's target as making it current again would.
struct OuterView {
    // The scene's current view index, which IsViewBeingDrawn also compares against.
    int Current;
    // The graphics view in use; when it is non-null, restoring it also recomputes the projection.
    View* Drawn;
    // The render target the outer view was drawing into.
    Texture* Target;
    // The graphics function table, restored first.
    GraphicsFunctions* Functions;
};

// Must be called after Graphics::PushState and before Scene::RenderView, because rendering the
// view overwrites all four values.
OuterView SaveOuterView() {
    return {Scene::ViewCurrent, Graphics::CurrentView, Graphics::CurrentRenderTarget, Graphics::GfxFunctions};
}

// The target is set only when it differs, so an unchanged target is not reset. The projection is
// recomputed only when an outer view existed, because with no view there is nothing to project
// for.
void RestoreOuterView(const OuterView& outer) {
    Graphics::GfxFunctions = outer.Functions;
    if (Graphics::CurrentRenderTarget != outer.Target)
        Graphics::SetRenderTarget(outer.Target);
    Scene::ViewCurrent = outer.Current;
    Graphics::CurrentView = outer.Drawn;
    if (outer.Drawn)
        Graphics::UpdateProjectionMatrix();
}

// A view counts as busy if it is the scene's current view or its bit is set. For example, while
// views 1 and 3 render nested, the mask is 0b1010, and view 3 gives (0b1010 >> 3) & 1 = 1.
bool IsViewBeingDrawn(int view) {
    return view == Scene::ViewCurrent || (s_ViewsBeingDrawn >> view & 1);
}

// The checks run in this order and each failure reports and refuses: index within
// 0..MAX_SCENE_VIEWS-1, view not already being drawn, draw target in use, and room on the state
// and matrix stacks.
bool CheckDrawableView(int view, uint32_t threadID) {
    if (!LOCAL::CheckRange(view, 0, MAX_SCENE_VIEWS - 1, "View index", threadID))
        return false;
    if (IsViewBeingDrawn(view)) {
        LOCAL::Report(threadID, "Cannot draw current view!");
        return false;
    }
    // A target not made yet is made when the view is drawn.
    if (!Scene::Views[view].UseDrawTarget) {
        LOCAL::Report(threadID, "Cannot draw view %d if it lacks a draw target!", view);
        return false;
    }
    // Saving the state takes a level of both stacks, which Graphics would
    // end the process for lacking.
    if (Graphics::StateStack.size() >= GRAPHICS_STACK_SIZE || Graphics::MatrixStackID >= GRAPHICS_STACK_SIZE) {
        LOCAL::Report(threadID, "Draw.Save stack too big!");
        return false;
    }
    return true;
}

// The view's bit is set only around Scene::RenderView, so a Draw.View of the same view from inside
// its own rendering is refused. The saved view is restored before PopState so that the restored
// target and projection are in place when the pushed state returns.
void RenderIntoTarget(int view) {
    Graphics::PushState();
    OuterView outer = SaveOuterView();
    s_ViewsBeingDrawn |= 1u << view;
    Scene::RenderView(view, false);
    s_ViewsBeingDrawn &= ~(1u << view);
    RestoreOuterView(outer);
    Graphics::PopState();
}

// Renders the view into its draw target and draws that. A view already
// being drawn, here or by an enclosing Draw.View, is refused. The view
// natives take the destination before the source rectangle; the decimals
// are rearranged into the texture forms' order.
VMValue DrawView(int argCount, VMValue* args, uint32_t threadID, TextureForm form) {
    if (!CheckTextureArguments(argCount, form, threadID))
        return NullVal();
    // The handle and all decimals are read before the view is validated, so argument conversion
    // happens even for a refused view.
    int view = LOCAL::GetInteger(args, 0, threadID);
    float read[8], values[8];
    GetDecimals(args, 1, FormArguments(form), threadID, read);
    if (!CheckDrawableView(view, threadID))
        return NullVal();
    RenderIntoTarget(view);
    // The scripts pass (x, y, sx, sy, sw, sh[, w, h]); the texture forms want the source first.
    // For PART with read = {10, 20, 0, 0, 32, 32}, values become {0, 0, 32, 32, 10, 20}. WHOLE and
    // SIZED are copied as read.
    static const int order[2][8] = {{2, 3, 4, 5, 0, 1}, {2, 3, 4, 5, 0, 1, 6, 7}};
    for (int i = 0; i < FormArguments(form); i++)
        values[i] = form == PART ? read[order[0][i]] : form == PART_SIZED ? read[order[1][i]] : read[i];
    // The target is read after rendering, which is when a view's draw target is made. If it is
    // still null, nothing is drawn.
    Texture* target = Scene::Views[view].DrawTarget;
    if (target)
        DrawTextureForm(target, form, values);
    return NullVal();
}

// ==== sprites ======================================================================================

// The optional tail of the sprite natives, from argument first on.
struct SpriteOptions {
    // The defaults of 1, 0, false and 0 apply to whichever trailing arguments are absent.
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    float Rotation = 0.0f;
    // When set, Rotation is taken as 512ths of a turn and snapped by the animation's flags.
    bool Snap = false;
    // Callers refuse values outside 0..255 before drawing.
    int Palette = 0;
};

// The options are positional: giving Rotation needs ScaleX and ScaleY before it. For example, with
// first 7 and argCount 9, only the two scales are read.
SpriteOptions GetSpriteOptions(int argCount, VMValue* args, int first, uint32_t threadID) {
    SpriteOptions options;
    if (argCount > first)
        options.ScaleX = LOCAL::GetDecimal(args, first, threadID);
    if (argCount > first + 1)
        options.ScaleY = LOCAL::GetDecimal(args, first + 1, threadID);
    if (argCount > first + 2)
        options.Rotation = LOCAL::GetDecimal(args, first + 2, threadID);
    if (argCount > first + 3)
        options.Snap = LOCAL::GetInteger(args, first + 3, threadID) != 0;
    if (argCount > first + 4)
        options.Palette = LOCAL::GetInteger(args, first + 4, threadID);
    return options;
}

// A negative handle stands for no sprite and is not reported.
ISprite* GetOptionalSprite(VMValue* args, int index, uint32_t threadID) {
    // Non-negative handles go through GetSpriteIndex; only negative ones give null without a
    // lookup.
    int handle = LOCAL::GetInteger(args, index, threadID);
    return handle < 0 ? nullptr : LOCAL::GetSpriteIndex(handle, threadID);
}

// Without Snap, the rotation is passed on unchanged. With Snap it is truncated to an integer and
// snapped by the animation's flags; a missing animation gives flags 0, and so no rotation.
float RotationOf(const SpriteOptions& options, ISprite* sprite, int animation) {
    if (!options.Snap)
        return options.Rotation;
    return SnapSpriteRotation(AnimationFlags(sprite, animation), Math::ToInt32(options.Rotation));
}

// The entity an instance drives, or null.
Entity* GetEntity(VMValue* args, int index, uint32_t threadID, bool* valid) {
    // *valid says whether an instance was found at all, which is separate from whether it has a
    // linked entity.
    ObjInstance* instance = LOCAL::GetInstance(args, index, threadID);
    *valid = instance != nullptr;
    return instance ? instance->LinkedEntity : nullptr;
}

// Draws a frame where the entity stands, as it stands.
void DrawAtEntity(ISprite* sprite, int animation, int frame, Entity* entity, float rotation) {
    // Position, flips and scale come from the entity. FLIP_X and FLIP_Y are tested as bits of
    // Direction, and the palette is 0.
    Graphics::DrawSprite(sprite, animation, frame, Math::ToInt32(entity->X), Math::ToInt32(entity->Y),
                         entity->Direction & FLIP_X, entity->Direction & FLIP_Y, entity->ScaleX, entity->ScaleY,
                         rotation, 0);
}

// An animator can be drawn only with at least one frame and non-negative sprite, animation and
// frame indices.
bool IsPlayable(const Animator* animator) {
    return !animator->Frames.empty() && animator->Sprite >= 0 && animator->CurrentAnimation >= 0 &&
           animator->CurrentFrame >= 0;
}

}  // namespace

// ==== rotation styles ==============================================================================

float SnapSpriteRotation(int flags, int angle) {
    // A step of pi/256 makes 512 units a full turn. Flags 1 wraps to 0..511; 2 rounds to eighths,
    // so angle 100 gives (132 & 448) = 128, a quarter turn; 3 rounds to quarters, so 100 gives
    // (164 & 384) = 128; 4 gives 0 or a half turn. Negative angles wrap through the unsigned cast,
    // so -1 & 511 = 511.
    const double step = 0.01227184630308513;  // pi / 256
    uint32_t a = (uint32_t)angle;
    switch (flags) {
    case 0:
        return 0.0f;
    case 1:
        return (float)((a & 511) * step);
    case 2:
        return (float)(((a + 32) & 448) * step);
    case 3:
        return (float)(((a + 64) & 384) * step);
    case 4:
        return (float)(((a + 128) & 256) * step);
    default:
        // Other flag values are not masked, so the whole signed angle is scaled.
        return (float)(angle * step);
    }
}

// ==== shapes =======================================================================================

VMValue Draw_Circle(int argCount, VMValue* args, uint32_t threadID) {
    // Exactly three decimals, passed to FillCircle in argument order.
    float v[3];
    if (GetShape(argCount, args, threadID, 3, v))
        Graphics::FillCircle(v[0], v[1], v[2]);
    return NullVal();
}

VMValue Draw_CircleStroke(int argCount, VMValue* args, uint32_t threadID) {
    // Three decimals are required; an optional fourth gives the thickness, default 1. Any further
    // arguments are ignored.
    if (!LOCAL::CheckAtLeastArgCount(argCount, 3, threadID))
        return NullVal();
    float v[3];
    GetDecimals(args, 0, 3, threadID, v);
    float thickness = argCount > 3 ? LOCAL::GetDecimal(args, 3, threadID) : 1.0f;
    Graphics::StrokeCircle(v[0], v[1], v[2], thickness);
    return NullVal();
}

// ==== software-only shapes =========================================================================

VMValue Draw_TriangleBlend(int argCount, VMValue* args, uint32_t threadID) {
    // Six decimals followed by three integer colours. Arguments are read even when no view is
    // current, but drawing needs Graphics::CurrentView.
    if (!LOCAL::CheckArgCount(argCount, 9, threadID))
        return NullVal();
    float v[6];
    GetDecimals(args, 0, 6, threadID, v);
    int c[3];
    for (int i = 0; i < 3; i++)
        c[i] = LOCAL::GetInteger(args, 6 + i, threadID);
    if (Graphics::CurrentView)
        SoftwareRenderer::FillTriangleBlend(v[0], v[1], v[2], v[3], v[4], v[5], c[0], c[1], c[2]);
    return NullVal();
}

// The && skips the view test when the count is wrong, and skips drawing when no view is current.
VMValue Draw_Quad(int argCount, VMValue* args, uint32_t threadID) {
    float v[8];
    if (GetShape(argCount, args, threadID, 8, v) && Graphics::CurrentView)
        SoftwareRenderer::FillQuad(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    return NullVal();
}

VMValue Draw_QuadBlend(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 12, threadID))
        return NullVal();
    float v[8];
    GetDecimals(args, 0, 8, threadID, v);
    int c[4];
    for (int i = 0; i < 4; i++)
        c[i] = LOCAL::GetInteger(args, 8 + i, threadID);
    if (Graphics::CurrentView)
        SoftwareRenderer::FillQuadBlend(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], c[0], c[1], c[2], c[3]);
    return NullVal();
}

namespace {

// The optional colours and then texture coordinates of a textured shape of
// corners corners, whose arguments start at first; each given replaces its
// default.
void GetTexturedOptions(int argCount, VMValue* args, int first, int corners, uint32_t threadID, int* colors,
                        float* uv) {
    // Colours come first and then texture coordinates, each read only if present. For a triangle
    // with first 7, colours are arguments 7..9 and coordinates 10..15, so 8 arguments replace only
    // colors[0].
    for (int i = 0; i < corners; i++)
        if (argCount > first + i)
            colors[i] = LOCAL::GetInteger(args, first + i, threadID);
    for (int i = 0; i < corners * 2; i++)
        if (argCount > first + corners + i)
            uv[i] = LOCAL::GetDecimal(args, first + corners + i, threadID);
}

}  // namespace

VMValue Draw_TriangleTextured(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 7, threadID))
        return NullVal();
    // The image is at argument 0 and the six corner decimals follow it. A missing image ends the
    // native before they are read.
    Image* image = LOCAL::GetImage(args, 0, threadID);
    if (!image)
        return NullVal();
    float v[6];
    GetDecimals(args, 1, 6, threadID, v);
    // Default colours are white, and the default coordinates map the corners to (0,0), (1,0) and
    // (1,1) of the texture.
    int colors[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    float uv[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    GetTexturedOptions(argCount, args, 7, 3, threadID, colors, uv);
    if (Graphics::CurrentView)
        SoftwareRenderer::DrawTriangleTextured(image->LoadedTexture, v[0], v[1], v[2], v[3], v[4], v[5], colors,
                                               uv);
    return NullVal();
}

VMValue Draw_QuadTextured(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 9, threadID))
        return NullVal();
    Image* image = LOCAL::GetImage(args, 0, threadID);
    if (!image)
        return NullVal();
    float v[8];
    GetDecimals(args, 1, 8, threadID, v);
    int colors[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    // The default coordinates map the four corners onto the unit square in order (0,0), (1,0),
    // (1,1), (0,1).
    float uv[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    GetTexturedOptions(argCount, args, 9, 4, threadID, colors, uv);
    if (Graphics::CurrentView)
        SoftwareRenderer::DrawQuadTextured(image->LoadedTexture, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                           colors, uv);
    return NullVal();
}

// ==== images, textures and video ===================================================================

// ==== views ========================================================================================

// ==== sprites ======================================================================================

VMValue Draw_Sprite(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 7, threadID))
        return NullVal();
    // The sprite may be null here. All arguments and the palette check run before the null test,
    // so a bad palette is reported even with no sprite.
    ISprite* sprite = GetOptionalSprite(args, 0, threadID);
    int animation = LOCAL::GetInteger(args, 1, threadID);
    int frame = LOCAL::GetInteger(args, 2, threadID);
    int x = GetTruncated(args, 3, threadID);
    int y = GetTruncated(args, 4, threadID);
    bool flipX = GetFlip(args, 5, threadID);
    bool flipY = GetFlip(args, 6, threadID);
    SpriteOptions options = GetSpriteOptions(argCount, args, 7, threadID);
    if (!LOCAL::CheckRange(options.Palette, 0, 255, "Palette index", threadID))
        return NullVal();
    // Only negative indices are refused here; an animation or frame past the end goes on to
    // DrawSprite.
    if (animation < 0 || frame < 0 || !sprite)
        return NullVal();
    Graphics::DrawSprite(sprite, animation, frame, x, y, flipX, flipY, options.ScaleX, options.ScaleY,
                         RotationOf(options, sprite, animation), (uint32_t)options.Palette);
    return NullVal();
}

VMValue Draw_SpritePart(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 11, threadID))
        return NullVal();
    ISprite* sprite = GetOptionalSprite(args, 0, threadID);
    int animation = LOCAL::GetInteger(args, 1, threadID);
    int frame = LOCAL::GetInteger(args, 2, threadID);
    // Six truncated integers: the destination x and y, then the source rectangle.
    int v[6];
    for (int i = 0; i < 6; i++)
        v[i] = GetTruncated(args, 3 + i, threadID);
    bool flipX = GetFlip(args, 9, threadID);
    bool flipY = GetFlip(args, 10, threadID);
    SpriteOptions options = GetSpriteOptions(argCount, args, 11, threadID);
    if (!LOCAL::CheckRange(options.Palette, 0, 255, "Palette index", threadID))
        return NullVal();
    if (animation < 0 || frame < 0 || !sprite)
        return NullVal();
    // The script's (x, y, sx, sy, sw, sh) are passed with the source rectangle first and the
    // position after it.
    Graphics::DrawSpritePart(sprite, animation, frame, v[2], v[3], v[4], v[5], v[0], v[1], flipX, flipY,
                             options.ScaleX, options.ScaleY, RotationOf(options, sprite, animation),
                             (uint32_t)options.Palette);
    return NullVal();
}

VMValue Draw_SpriteBasic(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 1, threadID))
        return NullVal();
    bool valid = false;
    // Nothing is drawn for a missing instance or one with no linked entity.
    Entity* entity = GetEntity(args, 0, threadID, &valid);
    if (!entity)
        return NullVal();
    // An explicit sprite handle overrides the entity's own sprite.
    int handle = argCount > 1 ? LOCAL::GetInteger(args, 1, threadID) : entity->Sprite;
    ISprite* sprite = LOCAL::GetSpriteIndex(handle, threadID);
    int animation = entity->CurrentAnimation, frame = entity->CurrentFrame;
    if (!sprite || animation < 0 || frame < 0)
        return NullVal();
    // The entity's rotation is always snapped, using the flags of the entity's current animation
    // in the chosen sprite.
    float rotation = SnapSpriteRotation(AnimationFlags(sprite, animation), Math::ToInt32(entity->Rotation));
    DrawAtEntity(sprite, animation, frame, entity, rotation);
    return NullVal();
}

VMValue Draw_Animator(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 5, threadID))
        return NullVal();
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    int x = GetTruncated(args, 1, threadID);
    int y = GetTruncated(args, 2, threadID);
    bool flipX = GetFlip(args, 3, threadID);
    bool flipY = GetFlip(args, 4, threadID);
    float scaleX = argCount > 5 ? LOCAL::GetDecimal(args, 5, threadID) : 1.0f;
    float scaleY = argCount > 6 ? LOCAL::GetDecimal(args, 6, threadID) : 1.0f;
    // The angle is snapped by the animator's RotationStyle, not by the sprite's animation flags.
    int angle = argCount > 7 ? GetTruncated(args, 7, threadID) : 0;
    if (!animator || !IsPlayable(animator))
        return NullVal();
    ISprite* sprite = LOCAL::GetSpriteIndex(animator->Sprite, threadID);
    if (!sprite)
        return NullVal();
    Graphics::DrawSprite(sprite, animator->CurrentAnimation, animator->CurrentFrame, x, y, flipX, flipY, scaleX,
                         scaleY, SnapSpriteRotation(animator->RotationStyle, angle), 0);
    return NullVal();
}

VMValue Draw_AnimatorBasic(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckAtLeastArgCount(argCount, 2, threadID))
        return NullVal();
    int handle = LOCAL::GetInteger(args, 0, threadID);
    // The bounds test is made separately from GetAnimatorIndex, so an out-of-range handle ends the
    // native even though the lookup still runs.
    bool inBounds = handle >= 0 && (size_t)handle < Scene::AnimatorList.size();
    Animator* animator = LOCAL::GetAnimatorIndex(handle, threadID);
    bool valid = false;
    Entity* entity = GetEntity(args, 1, threadID, &valid);
    if (!inBounds || !valid)
        return NullVal();
    // With a third argument, that sprite is only a fallback: the animator's own sprite is
    // preferred, and the argument is used when the animator's sprite gives null. Without a third
    // argument, the animator's sprite is the only choice.
    ISprite* fallback = nullptr;
    if (argCount > 2)
        fallback = LOCAL::GetSprite(args, 2, threadID);
    else if (animator)
        fallback = LOCAL::GetSpriteIndex(animator->Sprite, threadID);
    if (!animator || !entity || !IsPlayable(animator))
        return NullVal();
    ISprite* sprite = argCount > 2 ? LOCAL::GetSpriteIndex(animator->Sprite, threadID) : fallback;
    if (!sprite)
        sprite = fallback;
    // The animator is drawn at the entity's position with rotation 0.
    if (sprite)
        DrawAtEntity(sprite, animator->CurrentAnimation, animator->CurrentFrame, entity, 0.0f);
    return NullVal();
}

// ==== tiles, layers and the screen =================================================================

// The tile's frame is centred on a 16-pixel cell, whatever the tile size.
VMValue Draw_Tile(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 5, threadID))
        return NullVal();
    int tile = LOCAL::GetInteger(args, 0, threadID);
    int x = GetTruncated(args, 1, threadID);
    int y = GetTruncated(args, 2, threadID);
    bool flipX = GetFlip(args, 3, threadID);
    bool flipY = GetFlip(args, 4, threadID);
    // Out-of-range tile indices are skipped without a report, as are tiles whose sprite is null.
    if (tile < 0 || (size_t)tile >= Scene::TileSpriteInfos.size())
        return NullVal();
    const TileSpriteInfo& info = Scene::TileSpriteInfos[(size_t)tile];
    if (info.Sprite)
        Graphics::DrawSprite(info.Sprite, info.AnimationIndex, info.FrameIndex, x + 8, y + 8, flipX, flipY, 1.0f,
                             1.0f, 0.0f, 0);
    return NullVal();
}

VMValue Draw_Layer(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    int layer = LOCAL::GetInteger(args, 0, threadID);
    // The upper bound is the layer count minus one, so with no layers every index is refused.
    if (!LOCAL::CheckRange(layer, 0, (int)Scene::Layers.size() - 1, "Layer index", threadID))
        return NullVal();
    // The layer is drawn only while a view is current, using that view.
    if (Graphics::CurrentView)
        Graphics::DrawSceneLayer(&Scene::Layers[(size_t)layer], Graphics::CurrentView, layer, false);
    return NullVal();
}

VMValue Draw_CopyScreen(int argCount, VMValue* args, uint32_t threadID) {
    if (!LOCAL::CheckArgCount(argCount, 1, threadID))
        return NullVal();
    GameTexture* entry = LOCAL::GetTexture(args, 0, threadID);
    Texture* texture = entry ? entry->GetTexture() : nullptr;
    if (!texture)
        return NullVal();
    // The copy size is the viewport unless the current view renders into an existing draw target,
    // in which case it is that view's size. The copy is scaled from (0, 0) onto the whole texture.
    int width = Math::ToInt32(Graphics::CurrentViewport.Width);
    int height = Math::ToInt32(Graphics::CurrentViewport.Height);
    View* view = Graphics::CurrentView;
    if (view && view->UseDrawTarget && view->DrawTarget) {
        width = Math::ToInt32(view->Width);
        height = Math::ToInt32(view->Height);
    }
    Graphics::CopyScreen(0, 0, width, height, 0, 0, (int)texture->Width, (int)texture->Height, texture);
    return NullVal();
}

// ==== registration =================================================================================

NativeList DrawNativeList() {
    // Each FamilyNative row binds a shared handler to the fixed value it takes last: a
    // TextureForm, or a Graphics function for the simple shapes. The text rows come from
    // DrawTextNatives.
    static const NativeEntry natives[] = {
        {"Sprite", Draw_Sprite},
        {"SpriteBasic", Draw_SpriteBasic},
        {"Animator", Draw_Animator},
        {"AnimatorBasic", Draw_AnimatorBasic},
        {"SpritePart", Draw_SpritePart},
        {"Image", FamilyNative<DrawImage, WHOLE>},
        {"ImagePart", FamilyNative<DrawImage, PART>},
        {"ImageSized", FamilyNative<DrawImage, SIZED>},
        {"ImagePartSized", FamilyNative<DrawImage, PART_SIZED>},
        {"Layer", Draw_Layer},
        {"View", FamilyNative<DrawView, WHOLE>},
        {"ViewPart", FamilyNative<DrawView, PART>},
        {"ViewSized", FamilyNative<DrawView, SIZED>},
        {"ViewPartSized", FamilyNative<DrawView, PART_SIZED>},
        {"Video", FamilyNative<DrawVideo, WHOLE>},
        {"VideoPart", FamilyNative<DrawVideo, PART>},
        {"VideoSized", FamilyNative<DrawVideo, SIZED>},
        {"VideoPartSized", FamilyNative<DrawVideo, PART_SIZED>},
        {"Tile", Draw_Tile},
        {"Texture", FamilyNative<DrawGameTexture, WHOLE>},
        {"TextureSized", FamilyNative<DrawGameTexture, SIZED>},
        {"TexturePart", FamilyNative<DrawGameTexture, PART>},
        {"SetTextAlign", Draw_SetTextAlign},
        {"SetTextBaseline", Draw_SetTextBaseline},
        {"SetTextAdvance", Draw_SetTextAdvance},
        {"SetTextLineAscent", Draw_SetTextLineAscent},
        {"MeasureText", Draw_MeasureText},
        {"MeasureTextWrapped", Draw_MeasureTextWrapped},
        {"Text", Draw_Text},
        {"TextWrapped", Draw_TextWrapped},
        {"TextEllipsis", Draw_TextEllipsis},
        {"Line", FamilyNative<DrawFourValueShape, Graphics::StrokeLine>},
        {"Circle", Draw_Circle},
        {"Ellipse", FamilyNative<DrawFourValueShape, Graphics::FillEllipse>},
        {"Triangle", FamilyNative<DrawSixValueShape, Graphics::FillTriangle>},
        {"TriangleBlend", Draw_TriangleBlend},
        {"Quad", Draw_Quad},
        {"QuadBlend", Draw_QuadBlend},
        {"TriangleTextured", Draw_TriangleTextured},
        {"QuadTextured", Draw_QuadTextured},
        {"Rectangle", FamilyNative<DrawFourValueShape, Graphics::FillRectangle>},
        {"CircleStroke", Draw_CircleStroke},
        {"EllipseStroke", FamilyNative<DrawFourValueShape, Graphics::StrokeEllipse>},
        {"TriangleStroke", FamilyNative<DrawSixValueShape, Graphics::StrokeTriangle>},
        {"RectangleStroke", FamilyNative<DrawFourValueShape, Graphics::StrokeRectangle>},
        {"Clear", FamilyNative<LOCAL::NoArgumentAction, Graphics::Clear>},
        {"CopyScreen", Draw_CopyScreen},
    };
    // Builds the native list from the whole table, so a row added above is registered without
    // further changes.
    return MakeNativeList(natives);
}
