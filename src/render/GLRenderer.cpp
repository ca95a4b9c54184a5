#include "Prelude.h"

#include "render/GLRenderer.h"

#include <cstdlib>

#include <GL/glew.h>

#include "core/Application.h"
#include "core/Log.h"
#include "render/Graphics.h"

SDL_GLContext GLRenderer::Context = nullptr;

namespace {

const GLenum GLEW_MissingGLXDisplay = 4;

void GL_SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (Graphics::MultisamplingEnabled) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, Graphics::MultisamplingEnabled);
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

void GL_Init() {
    Graphics::SupportsBatching = true;
    Log::Print(LOG_INFO, "Renderer: OpenGL");
    GL_SetContextAttributes();

    GLRenderer::Context = SDL_GL_CreateContext(Application::Window);
    if (!GLRenderer::Context) {
        Log::Print(LOG_ERROR, "Could not create OpenGL context: %s", SDL_GetError());
        exit(-1);
    }
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    // Under EGL GLEW reports a missing GLX display after loading every entry
    // point; the context works.
    if (result != GLEW_OK && result != GLEW_MissingGLXDisplay) {
        Log::Print(LOG_ERROR, "Could not create GLEW context: %s", glewGetErrorString(result));
        exit(-1);
    }
    if (Graphics::VsyncEnabled && SDL_GL_SetSwapInterval(1) < 0) {
        Log::Print(LOG_WARN, "Could not enable V-Sync: %s", SDL_GetError());
        Graphics::VsyncEnabled = false;
    }

    GLint maxTextureSize = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    Graphics::MaxTextureWidth = maxTextureSize;
    Graphics::MaxTextureHeight = maxTextureSize;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

uint32_t GL_GetWindowFlags() {
    if (Graphics::MultisamplingEnabled) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, Graphics::MultisamplingEnabled);
    }
    return SDL_WINDOW_OPENGL;
}

void GL_SetVSync(bool enabled) {
    if (SDL_GL_SetSwapInterval(enabled ? 1 : 0) < 0)
        Log::Print(LOG_WARN, "Could not %s V-Sync: %s", enabled ? "enable" : "disable", SDL_GetError());
}

void GL_Dispose() {
    if (GLRenderer::Context) {
        SDL_GL_DeleteContext(GLRenderer::Context);
        GLRenderer::Context = nullptr;
    }
}

void GL_UpdateWindowSize(int, int) {
    int width, height;
    SDL_GL_GetDrawableSize(Application::Window, &width, &height);
    glViewport(0, 0, width, height);
}

void GL_Clear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GL_Present() {
    SDL_GL_SwapWindow(Application::Window);
}

}  // namespace

void GLRenderer::SetGraphicsFunctions() {
    GraphicsFunctions& gfx = Graphics::Internal;
    gfx.Init = GL_Init;
    gfx.GetWindowFlags = GL_GetWindowFlags;
    gfx.SetVSync = GL_SetVSync;
    gfx.Dispose = GL_Dispose;
    gfx.UpdateWindowSize = GL_UpdateWindowSize;
    gfx.Clear = GL_Clear;
    gfx.Present = GL_Present;
}
