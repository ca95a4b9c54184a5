// The OpenGL renderer's viewport, clip, projections, blending and shader
// state.
#include "Prelude.h"

#include <cmath>

#include <SDL2/SDL.h>

#include "core/Host.h"
#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/gl/GLShader.h"
#include "render/Graphics.h"
#include "render/Texture.h"
#include "render/View.h"

namespace {

// Every scaled coordinate is truncated toward zero; one past the int range,
// or NaN, converts as the natives convert it (to -2^31).
GLint Scaled(float value, float scale) {
    return Math::ToInt32(value * scale);
}

// Window height in SDL screen coordinates, before the backing scale; the viewport flip subtracts
// from it before Scaled multiplies.
int WindowHeight() {
    int width = 0, height = 0;
    SDL_GetWindowSize(Host::Window, &width, &height);
    return height;
}

// A location of -1 means the program lacks that input; it is skipped rather than cast to GLuint,
// where it would become a huge index.
void SetAttribArrays(GLShader* shader, bool enabled) {
    for (int location : {shader->LocPosition, shader->LocTexCoord, shader->LocVaryingColor, shader->LocFlat}) {
        if (location == -1)
            continue;
        if (enabled)
            glEnableVertexAttribArray((GLuint)location);
        else
            glDisableVertexAttribArray((GLuint)location);
    }
}

// GL refuses a box of negative size and keeps the last one; such a clip
// (scripts set it) is empty instead.
void Scissor(GLint x, GLint y, GLint width, GLint height) {
    glScissor(x, y, width > 0 ? width : 0, height > 0 ? height : 0);
}

// Render targets keep the clip's top-left origin and only offset by the viewport. The window is
// flipped to GL's bottom-left origin. Example: window 640x480, view 320x240, scale 1 gives sx = sy
// = 2; a clip with Y 10 and Height 20 at viewport Y 0 gets y = 480 - 30 * 2 = 420 and height 40.
// The y is already in pixels, hence the scale of 1 passed to Scaled.
void SetScissor(const ClipArea& clip, const Viewport& viewport, float scale) {
    if (Graphics::CurrentRenderTarget) {
        Scissor(Scaled(clip.X + viewport.X, scale), Scaled(clip.Y + viewport.Y, scale), Scaled(clip.Width, scale),
                Scaled(clip.Height, scale));
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(Host::Window, &width, &height);
    // Outside a scene view the clip is in window pixels.
    float viewWidth = Graphics::CurrentView ? Graphics::CurrentView->Width : (float)width;
    float viewHeight = Graphics::CurrentView ? Graphics::CurrentView->Height : (float)height;
    float sx = width / viewWidth * scale;
    float sy = height / viewHeight * scale;
    Scissor(Scaled(clip.X + viewport.X, sx),
            Scaled(height * scale - (clip.Y + clip.Height + viewport.Y) * sy, 1.0f), Scaled(clip.Width, sx),
            Scaled(clip.Height, sy));
}

}  // namespace

// The projection operations build the view's base projection and copy it
// into the projection the draws upload.
View* GL_ProjectionView() {
    return Graphics::ProjectionView();
}

// ==== shaders and uniforms ===================================================

void GL_UseShaderOfKind(void* shader, int kind) {
    // Other kinds return without flushing. A program switch flushes first so queued vertices draw
    // with the shader they were batched for.
    if (kind != ShaderKind_Program)
        return;
    GL_FlushBatch();
    GL_UseShader((GLShader*)shader);
}

void GL_UseShader(GLShader* next) {
    // There is no program to fall back on: a null request keeps the current.
    if (!next || next == GLRenderer::CurrentShader)
        return;
    // The old arrays are disabled before the new ones are enabled, so an array used only by the
    // old program does not stay on.
    if (GLRenderer::CurrentShader)
        SetAttribArrays(GLRenderer::CurrentShader, false);
    GLRenderer::CurrentShader = next;
    next->Use();
    SetAttribArrays(next, true);
    // GL_SetUniformTexture can leave another unit active; the program's u_texture is pointed back
    // at unit 0 on every switch.
    if (GL_ActiveTexture != GL_TEXTURE0) {
        glActiveTexture(GL_TEXTURE0);
        GL_ActiveTexture = GL_TEXTURE0;
    }
    glUniform1i(next->LocTexture, 0);
}

void GL_SetUniformTexture(Texture* texture, int location, int unit) {
    // Flushed before rebinding, because queued draws would otherwise sample the new texture. The
    // chosen unit stays active and is recorded, so the next shader switch can restore unit 0.
    GL_FlushBatch();
    GL_ActiveTexture = GL_TEXTURE0 + (GLenum)unit;
    glActiveTexture(GL_ActiveTexture);
    glUniform1i(location, unit);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->ID : 0);
    // The 2D path's record of unit 0's texture no longer holds.
    if (unit == 0)
        GL_LastTexture = nullptr;
}

void GL_SetUniformF(int location, int count, float* values) {
    GL_FlushBatch();
    // The count picks the vector width of a single uniform; any count other than 1 to 4 uploads
    // nothing, though the batch has still been flushed.
    switch (count) {
    case 1:
        glUniform1fv(location, 1, values);
        break;
    case 2:
        glUniform2fv(location, 1, values);
        break;
    case 3:
        glUniform3fv(location, 1, values);
        break;
    case 4:
        glUniform4fv(location, 1, values);
        break;
    default:
        break;
    }
}

void GL_SetUniformI(int location, int count, int* values) {
    GL_FlushBatch();
    // Here the count is the number of array elements for glUniform1iv, not a vector width.
    glUniform1iv(location, count, values);
}

// ==== viewport and clip ======================================================

void GL_UpdateViewport() {
    GL_FlushBatch();
    const Viewport& viewport = Graphics::CurrentViewport;
    float scale = GLRenderer::RetinaScale;
    // The window case flips y: with window height 480, a viewport at Y 0 with height 100 starts at
    // 380 before scaling. GL_Viewport keeps the scaled box that was passed to glViewport.
    GLint y = Graphics::CurrentRenderTarget ? Scaled(viewport.Y, scale)
                                            : Scaled(WindowHeight() - viewport.Y - viewport.Height, scale);
    GL_Viewport[0] = Scaled(viewport.X, scale);
    GL_Viewport[1] = y;
    GL_Viewport[2] = Scaled(viewport.Width, scale);
    GL_Viewport[3] = Scaled(viewport.Height, scale);
    glViewport(GL_Viewport[0], GL_Viewport[1], GL_Viewport[2], GL_Viewport[3]);
}

void GL_UpdateClipRect() {
    GL_FlushBatch();
    const ClipArea& clip = Graphics::CurrentClip;
    if (!clip.Enabled) {
        // GL_ClippingEnabled mirrors the scissor test, so glEnable and glDisable run only on a
        // change. The box is recomputed on every enabled call, because the viewport or the target
        // may have moved.
        if (GL_ClippingEnabled) {
            glDisable(GL_SCISSOR_TEST);
            GL_ClippingEnabled = false;
        }
        return;
    }
    if (!GL_ClippingEnabled)
        glEnable(GL_SCISSOR_TEST);
    SetScissor(clip, Graphics::CurrentViewport, GLRenderer::RetinaScale);
    GL_ClippingEnabled = true;
}

// ==== projections ============================================================

void GL_UpdateOrtho(float left, float top, float right, float bottom) {
    Graphics::SetViewOrtho(left, top, right, bottom);
}

// The y axis is flipped, and depth runs from -1 at the near plane to 0 at
// the far plane.
void GL_MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect) {
    // fov is in radians, since tanf takes radians. For fov pi/2 and aspect 2: t = 1, m[0] = 1,
    // m[5] = -2. With near 1 and far 3: m[10] = -0.5 and m[14] = -1.5.
    float t = tanf(fov * 0.5f);
    float* m = out->Values;
    for (int i = 0; i < 16; i++)
        m[i] = 0.0f;
    m[0] = 2.0f / (t * aspect);
    m[5] = -2.0f / t;
    m[10] = -nearPlane / (farPlane - nearPlane);
    m[11] = -1.0f;
    m[14] = -(nearPlane * farPlane) / (farPlane - nearPlane);
}

void GL_UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {
    View* view = GL_ProjectionView();
    // With no projection view, the call changes nothing.
    if (!view)
        return;
    GL_MakePerspectiveMatrix(view->BaseProjectionMatrix, fov, nearPlane, farPlane, aspect);
    // The current projection starts as a copy of the fresh base.
    Matrix4x4::Copy(view->ProjectionMatrix, view->BaseProjectionMatrix);
}

// ==== blending and depth =====================================================

GLenum GL_GetBlendFactorFromQuernEnum(int factor) {
    // Indexed by the Quern blend factor number in this order.
    static const GLenum factors[] = {
        GL_ZERO,      GL_ONE,
        GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
        GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
        GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
        GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
    };
    // An out-of-range factor, such as 10 or -1, maps to GL_ZERO instead of reading past the table.
    if (factor < 0 || factor >= (int)(sizeof factors / sizeof factors[0]))
        return GL_ZERO;
    return factors[factor];
}

void GL_SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    GL_FlushBatch();
    glBlendFuncSeparate(GL_GetBlendFactorFromQuernEnum(srcColor), GL_GetBlendFactorFromQuernEnum(dstColor),
                        GL_GetBlendFactorFromQuernEnum(srcAlpha), GL_GetBlendFactorFromQuernEnum(dstAlpha));
}

void GL_SetBlendFuncByMode(int mode) {
    GL_FlushBatch();
    // Every mode, including unknown ones that fall to the default, gives alpha the factors GL_ONE,
    // GL_ONE; only the colour factors differ.
    switch (mode) {
    case BlendMode_ADD:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
        break;
    case BlendMode_MAX:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE);
        break;
    case BlendMode_SUBTRACT:
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE);
        break;
    default:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    }
}

void GL_SetLineWidth(float width) {
    GL_FlushBatch();
    glLineWidth(width);
}

void GL_SetDepthTesting(bool enabled) {
    // While depth testing is off renderer-wide, requests are ignored and nothing is flushed.
    if (!GLRenderer::UseDepthTesting)
        return;
    GL_FlushBatch();
    if (enabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}
