// The OpenGL renderer's context, default state, shader programs, clearing
// and presenting, and its entries in the renderer table.
#include "Prelude.h"

#include "render/gl/GLRenderer.h"

#include <cstdlib>
#include <cstring>

#include "core/Host.h"
#include "core/Log.h"
#include "platform/PlatformMemory.h"
#include "render/gl/GLRendererInternal.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLShaderContainer.h"
#include "render/Graphics.h"

SDL_GLContext GLRenderer::Context = nullptr;
GLShaderContainer* GLRenderer::ShaderShape = nullptr;
GLShaderContainer* GLRenderer::ShaderShape3D = nullptr;
GLShaderContainer* GLRenderer::ShaderFogLinear = nullptr;
GLShaderContainer* GLRenderer::ShaderFogExp = nullptr;
GLShaderContainer* GLRenderer::ShaderYUV = nullptr;
GLShaderContainer* GLRenderer::ShaderBatch = nullptr;
GLShader* GLRenderer::CurrentShader = nullptr;
int GLRenderer::DefaultFramebuffer = 0;
int GLRenderer::DefaultRenderbuffer = 0;
float GLRenderer::RetinaScale = 1.0f;
bool GLRenderer::UseDepthTesting = true;

bool GL_ClippingEnabled = false;
GLenum GL_ActiveTexture = GL_TEXTURE0;
Texture* GL_LastTexture = nullptr;
int GL_Viewport[4] = {0, 0, 0, 0};
GLenum GL_ActiveCullMode = GL_BACK;
GLenum GL_VertexIndexBufferFormat = GL_UNSIGNED_SHORT;
int GL_VertexIndexBufferMaxElements = 0xFFFF;
int GL_VertexIndexBufferStride = 2;

namespace {

const GLenum GLEW_MissingGLXDisplay = 4;
// What a software rasterizer in this process (Mesa's llvmpipe) may free at
// the end of a frame and want again for the next one.
const size_t RetainedFrameMemory = 256 * 1024 * 1024;

// ==== context ================================================================

void SetMultisampleAttributes() {
    // MultisamplingEnabled holds the sample count as well as the switch: zero sets no attribute,
    // and any other value asks SDL for one multisample buffer with that many samples.
    if (!Graphics::MultisamplingEnabled)
        return;
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, Graphics::MultisamplingEnabled);
}

// Sets SDL's attributes for the next context: OpenGL 3.0 with the compatibility profile, double
// buffering, 24 depth bits and 8 stencil bits. GL_Init calls this before CreateContext, since SDL
// reads the attributes when the context is made.
void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SetMultisampleAttributes();
    if (Host::Platform == Platform_iOS)
        SDL_GL_SetAttribute(SDL_GL_RETAINED_BACKING, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

// The context and GLEW are the renderer's only fatal failures.
void CreateContext() {
    // Every GL call below needs this context, and glewInit needs it current.
    GLRenderer::Context = SDL_GL_CreateContext(Host::Window);
    if (!GLRenderer::Context) {
        Log::Print(LOG_ERROR, "Could not create OpenGL context: %s", SDL_GetError());
        Host::FatalExitNow();
    }
    // Makes GLEW load every entry point it can find, not only those the driver lists among its
    // extensions.
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    // Under EGL GLEW reports a missing GLX display after loading every entry
    // point; the context works.
    if (result != GLEW_OK && result != GLEW_MissingGLXDisplay) {
        Log::Print(LOG_ERROR, "Could not create GLEW context: %s", glewGetErrorString(result));
        Host::FatalExitNow();
    }
}

void ReadLimitsAndScale() {
    GLint maxTextureSize = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = maxTextureSize;

    int drawableWidth = 0, drawableHeight = 0, windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(Host::Window, &drawableWidth, &drawableHeight);
    SDL_GetWindowSize(Host::Window, &windowWidth, &windowHeight);
    GLRenderer::RetinaScale = 1.0f;
    // Integer division makes the scale a whole number. For example, a drawable 2560 high in a
    // window 1280 high gives 2.
    if (windowHeight > 0 && drawableHeight > windowHeight)
        GLRenderer::RetinaScale = (float)(drawableHeight / windowHeight);

    Log::Print(LOG_INFO, "OpenGL Version: %s", glGetString(GL_VERSION));
    Log::Print(LOG_INFO, "GLSL Version: %s", glGetString(GL_SHADING_LANGUAGE_VERSION));
    Log::Print(LOG_INFO, "Graphics Card: %s %s", glGetString(GL_VENDOR), glGetString(GL_RENDERER));
    Log::Print(LOG_INFO, "Drawable Size: %d x %d", drawableWidth, drawableHeight);
}

void SetDefaultState() {
    // On mobile the renderer's own depth switch goes off before any depth state is set. From then
    // on GL_Clear clears colour alone there.
    if (Host::Platform == Platform_Android || Host::Platform == Platform_iOS)
        GLRenderer::UseDepthTesting = false;
    glEnable(GL_BLEND);
    // GL_DEPTH_TEST is touched only while the renderer's switch is on, and
    // Graphics::UseDepthTesting chooses between on and off.
    if (GLRenderer::UseDepthTesting) {
        if (Graphics::UseDepthTesting)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_TRUE);
    if (Graphics::MultisamplingEnabled)
        glEnable(GL_MULTISAMPLE);
    // Colour and alpha both blend as source over destination by the source's alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // With LEQUAL, a draw at the same depth as an earlier one still passes, and after a clear to
    // 1.0 every first draw passes.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // Pixel rows are tightly packed, one-byte YUV planes of odd width too.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Runs after the context and GLEW exist. ShaderShape must be built before GL_Init's GL_UseShader
// call, which dereferences it.
void GL_MakeShaders() {
    GLRenderer::ShaderShape = GLShaderContainer::Make();
    GLRenderer::ShaderYUV = GLShaderContainer::MakeYUV();
    GLRenderer::ShaderShape3D = GLShaderContainer::Make(true, true);
    GLRenderer::ShaderFogLinear = GLShaderContainer::MakeFog(0);
    GLRenderer::ShaderFogExp = GLShaderContainer::MakeFog(1);
    GLRenderer::ShaderBatch = GLShaderContainer::MakeBatch();
}

void ReadDefaultBindings() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &GLRenderer::DefaultFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &GLRenderer::DefaultRenderbuffer);
    Log::Print(LOG_INFO, "Default Framebuffer: %d", GLRenderer::DefaultFramebuffer);
    Log::Print(LOG_INFO, "Default Renderbuffer: %d", GLRenderer::DefaultRenderbuffer);
}

// ==== table entries ==========================================================

// A new context starts from GL's defaults, whatever an earlier one cached.
void ResetStateCaches() {
    // Each cache is set back to GL's own default for a new context, so the first real change is
    // never skipped as already applied.
    GLRenderer::CurrentShader = nullptr;
    GL_ClippingEnabled = false;
    GL_ActiveTexture = GL_TEXTURE0;
    GL_LastTexture = nullptr;
    GL_ActiveCullMode = GL_BACK;
}

// The order matters: attributes before the context, the context before any glGet, and programs
// before the first UseShader. Memory retention comes first of all, before the rasterizer allocates
// anything.
void GL_Init() {
    ResetStateCaches();
    // A software rasterizer bins each frame's triangles into memory it
    // allocates as the frame is drawn and frees when it is shown. Handed
    // back to the system each time, every page of it faulted in again in
    // the next frame.
    Platform::RetainFreedMemory(RetainedFrameMemory);
    Graphics::SupportsBatching = true;
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    Log::Print(LOG_INFO, "Renderer: OpenGL");
    SetContextAttributes();
    CreateContext();
    // A failed request clears VsyncEnabled, so Graphics reports the swap interval actually in
    // force.
    if (Graphics::VsyncEnabled && SDL_GL_SetSwapInterval(1) < 0) {
        Log::Print(LOG_WARN, "Could not enable V-Sync: %s", SDL_GetError());
        Graphics::VsyncEnabled = false;
    }
    ReadLimitsAndScale();
    SetDefaultState();
    // Seeds the viewport cache from the context's initial viewport, so GL_FanCover has a size to
    // work with before the first GL_UpdateViewport.
    glGetIntegerv(GL_VIEWPORT, GL_Viewport);
    // Needs the context to read the subpixel bits, and must run before the first filled circle,
    // because the margin starts at 1/64 until then.
    GL_InitFanCover();

    // The 3D path's index lists: 16-bit indices.
    GL_VertexIndexBufferFormat = GL_UNSIGNED_SHORT;
    GL_VertexIndexBufferMaxElements = 0xFFFF;
    GL_VertexIndexBufferStride = 2;

    GL_MakeShaders();
    GL_MakeBatchBuffers();
    GL_Make2DTables();

    GL_UseShader(GLRenderer::ShaderShape->Get());
    // LocPosition is -1 when the program has no position attribute. CurrentShader can stay null if
    // the container yields no program.
    if (GLRenderer::CurrentShader && GLRenderer::CurrentShader->LocPosition != -1)
        glEnableVertexAttribArray((GLuint)GLRenderer::CurrentShader->LocPosition);
    ReadDefaultBindings();
    // Clears to transparent black.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// Runs before the window is made, so multisample attributes are in place when SDL picks the
// window's pixel format.
uint32_t GL_GetWindowFlags() {
    SetMultisampleAttributes();
    return SDL_WINDOW_OPENGL;
}

void GL_SetVSync(bool enabled) {
    // On failure VsyncEnabled becomes false whichever way was asked, and on success it follows the
    // request.
    if (SDL_GL_SetSwapInterval(enabled ? 1 : 0) < 0) {
        Log::Print(LOG_WARN, "Could not %s V-Sync: %s", enabled ? "enable" : "disable", SDL_GetError());
        Graphics::VsyncEnabled = false;
        return;
    }
    Graphics::VsyncEnabled = enabled;
}

// Nulling the slot means a later Dispose or ResetState never sees a deleted container. Deleting
// null is a no-op, so a container that was never built passes through too.
void DeleteContainer(GLShaderContainer** container) {
    delete *container;
    *container = nullptr;
}

// The batch is flushed before its buffers go, and programs and buffers are deleted while the
// context is still current. The context goes last.
void GL_Dispose() {
    GL_FlushBatch();
    GL_DeleteBatchBuffers();
    DeleteContainer(&GLRenderer::ShaderShape);
    DeleteContainer(&GLRenderer::ShaderShape3D);
    DeleteContainer(&GLRenderer::ShaderFogLinear);
    DeleteContainer(&GLRenderer::ShaderFogExp);
    DeleteContainer(&GLRenderer::ShaderYUV);
    DeleteContainer(&GLRenderer::ShaderBatch);
    ResetStateCaches();
    // Null when Init never made a context or a Dispose already ran.
    if (GLRenderer::Context)
        SDL_GL_DeleteContext(GLRenderer::Context);
    GLRenderer::Context = nullptr;
}

void GL_Clear() {
    GL_FlushBatch();
    // With the renderer's depth switch off, the depth buffer is never cleared.
    if (!GLRenderer::UseDepthTesting) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Pending batched draws must reach the back buffer before it is swapped.
void GL_Present() {
    GL_FlushBatch();
    SDL_GL_SwapWindow(Host::Window);
}

// The sizes are ignored; GL_UpdateViewport works out the viewport itself.
void GL_UpdateWindowSize(int, int) {
    GL_UpdateViewport();
}

}  // namespace

// Unlike GL_Dispose, this deletes nothing and only forgets the context and everything made in it.
void GLRenderer::ResetState() {
    Context = nullptr;
    for (GLShaderContainer** container :
         {&ShaderShape, &ShaderShape3D, &ShaderFogLinear, &ShaderFogExp, &ShaderYUV, &ShaderBatch})
        *container = nullptr;
    DefaultFramebuffer = DefaultRenderbuffer = 0;
    RetinaScale = 1.0f;
    UseDepthTesting = true;
    ResetStateCaches();
    // A zero viewport makes MapToWindow refuse, so until Init runs again a filled circle keeps all
    // 361 points.
    memset(GL_Viewport, 0, sizeof GL_Viewport);
    GL_VertexIndexBufferFormat = GL_UNSIGNED_SHORT;
    GL_VertexIndexBufferMaxElements = 0xFFFF;
    GL_VertexIndexBufferStride = 2;
    GL_ForgetBatchBuffers();
}

// Must run before Graphics calls Init through the table, since GL_Init is reached only through the
// table's Init slot.
void GLRenderer::SetGraphicsFunctions() {
    Graphics::Renderer = "opengl";
    // No half-pixel offset is applied to coordinates for this renderer.
    Graphics::PixelOffset = 0.0f;
    GraphicsFunctions& gfx = Graphics::Internal;
    gfx.Init = GL_Init;
    gfx.GetWindowFlags = GL_GetWindowFlags;
    gfx.SetVSync = GL_SetVSync;
    gfx.Dispose = GL_Dispose;

    gfx.CreateTexture = GL_CreateTexture;
    gfx.LockTexture = GL_LockTexture;
    gfx.UpdateTexture = GL_UpdateTexture;
    gfx.UpdateTextureYUV = GL_UpdateTextureYUV;
    gfx.DisposeTexture = GL_DisposeTexture;

    // The table's UseShader slot takes a pointer and a kind. GL_UseShaderOfKind ignores the kinds
    // that are not the renderer's programs.
    gfx.UseShader = GL_UseShaderOfKind;
    gfx.SetUniformTexture = GL_SetUniformTexture;
    gfx.SetUniformF = GL_SetUniformF;
    gfx.SetUniformI = GL_SetUniformI;
    gfx.UpdateGlobalPalette = GL_UpdateGlobalPalette;

    gfx.UpdateViewport = GL_UpdateViewport;
    gfx.UpdateClipRect = GL_UpdateClipRect;
    gfx.UpdateOrtho = GL_UpdateOrtho;
    gfx.UpdatePerspective = GL_UpdatePerspective;
    gfx.MakePerspectiveMatrix = GL_MakePerspectiveMatrix;

    gfx.Clear = GL_Clear;
    gfx.Present = GL_Present;
    gfx.SetRenderTarget = GL_SetRenderTarget;
    gfx.ReadFramebuffer = GL_ReadFramebuffer;
    gfx.UpdateWindowSize = GL_UpdateWindowSize;

    // Blend colours and tinting are read by the draws themselves: those
    // slots, unlocking, the projection matrix and the vertex-buffer binding
    // keep their defaults.
    gfx.SetBlendMode = GL_SetBlendMode;
    gfx.SetLineWidth = GL_SetLineWidth;

    gfx.StrokeLine = GL_StrokeLine;
    gfx.StrokeCircle = GL_StrokeCircle;
    gfx.StrokeEllipse = GL_StrokeEllipse;
    gfx.StrokeRectangle = GL_StrokeRectangle;
    gfx.FillCircle = GL_FillCircle;
    gfx.FillEllipse = GL_FillEllipse;
    gfx.FillTriangle = GL_FillTriangle;
    gfx.FillRectangle = GL_FillRectangle;
    gfx.DrawTexture = GL_DrawTextureSlot;
    gfx.DrawSprite = GL_DrawSprite;
    gfx.DrawSpritePart = GL_DrawSpritePart;

    // The 3D path fills its own slots.
    gfx.SetDepthTesting = GL_SetDepthTesting;
    // Called last, after the 2D and shared slots are filled.
    GL_Set3DFunctions(gfx);
}
