/*
 * Implements the OpenGL renderer as free functions that SetGraphicsFunctions writes into
 * Graphics::Internal, where the front end calls them. GL_Init must run once the window exists: it
 * creates the context on Application::Window, loads entry points through GLEW and records the
 * texture size limit. Each texture pairs a Texture record with a small driver record holding its
 * GL name, and is entered in Graphics::TextureMap under that name; disposal removes the entry
 * before deleting the name.
 */
#include "Prelude.h"

#include "render/GLRenderer.h"

#include <algorithm>
#include <cstdlib>

#include <GL/glew.h>

#include "core/Application.h"
#include "core/HashMap.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "render/Graphics.h"
#include "render/Texture.h"

SDL_GLContext GLRenderer::Context = nullptr;

namespace {

const GLenum GLEW_MissingGLXDisplay = 4;

// These attributes only take effect when set before SDL_GL_CreateContext; the sample count is
// MultisamplingEnabled itself, so 4 asks for four samples.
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
    // Batching and the ABGR8888 colour order are announced before the context exists.
    Graphics::SupportsBatching = true;
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    Log::Print(LOG_INFO, "Renderer: OpenGL");
    GL_SetContextAttributes();

    // Failure ends the process with exit(-1), as does any GLEW error other than the accepted one.
    GLRenderer::Context = SDL_GL_CreateContext(Application::Window);
    if (!GLRenderer::Context) {
        Log::Print(LOG_ERROR, "Could not create OpenGL context: %s", SDL_GetError());
        exit(-1);
    }
    // Makes GLEW load entry points without relying on the reported extension list.
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    // Under EGL GLEW reports a missing GLX display after loading every entry
    // point; the context works.
    if (result != GLEW_OK && result != GLEW_MissingGLXDisplay) {
        Log::Print(LOG_ERROR, "Could not create GLEW context: %s", glewGetErrorString(result));
        exit(-1);
    }
    // A refused swap interval only warns and clears VsyncEnabled, so later code and the start-up
    // log see vsync as off.
    if (Graphics::VsyncEnabled && SDL_GL_SetSwapInterval(1) < 0) {
        Log::Print(LOG_WARN, "Could not enable V-Sync: %s", SDL_GetError());
        Graphics::VsyncEnabled = false;
    }

    // One square limit serves both width and height; the start value of 1 stands if the query
    // writes nothing.
    GLint maxTextureSize = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    Graphics::MaxTextureWidth = maxTextureSize;
    Graphics::MaxTextureHeight = maxTextureSize;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// Sets the multisample attributes so they are in place when the window is made with the returned
// SDL_WINDOW_OPENGL flag.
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

// The arguments are unused; the drawable size in pixels is queried instead, which can differ from
// the window size on high-DPI displays.
void GL_UpdateWindowSize(int, int) {
    int width, height;
    SDL_GL_GetDrawableSize(Application::Window, &width, &height);
    glViewport(0, 0, width, height);
}

// Clears colour and depth; the stencil buffer is left as it is.
void GL_Clear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GL_Present() {
    SDL_GL_SwapWindow(Application::Window);
}

// ---- textures: plain RGBA images; frame buffers and planar YUV come with
// the full renderer ----------------------------------------------------------

struct GL_TextureData {
    GLuint Name;
};

// The Texture record comes first and its driver data second; if the calloc fails the record is
// disposed and freed so nothing leaks. Storage is allocated with null data, so contents are
// undefined until GL_UpdateTexture, and the filter is read from TextureInterpolate only here.
Texture* GL_CreateTexture(uint32_t format, uint32_t access, uint32_t width, uint32_t height) {
    Texture* texture = Texture::New(format, access, width, height);
    if (!texture)
        return nullptr;
    GL_TextureData* data = (GL_TextureData*)Memory::TrackedCalloc("Texture::DriverData", 1, sizeof(GL_TextureData));
    if (!data) {
        texture->Dispose();
        Memory::Free(texture);
        return nullptr;
    }
    texture->DriverData = data;
    glGenTextures(1, &data->Name);
    glBindTexture(GL_TEXTURE_2D, data->Name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)width, (GLsizei)height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint filter = Graphics::TextureInterpolate ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The GL name doubles as the texture's ID and its TextureMap key.
    texture->ID = data->Name;
    Graphics::TextureMap->Put(texture->ID, texture);
    return texture;
}

// The pitch argument is unused and the result is 0 whether or not anything was uploaded; a null
// rect means the whole texture.
int GL_UpdateTexture(Texture* texture, SDL_Rect* rect, void* pixels, int) {
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    if (!data)
        return 0;
    SDL_Rect region = rect ? *rect : SDL_Rect{0, 0, (int)texture->Width, (int)texture->Height};
    // In this mode the region is cut to the maximum size, e.g. a 5000-wide region under a 4096
    // limit uploads 4096 columns.
    if (Graphics::NoInternalTextures) {
        region.w = std::min(region.w, Graphics::MaxTextureWidth);
        region.h = std::min(region.h, Graphics::MaxTextureHeight);
    }
    glBindTexture(GL_TEXTURE_2D, data->Name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, region.x, region.y, region.w, region.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return 0;
}

// A texture with no driver data, such as one made in memory only, returns at once.
void GL_DisposeTexture(Texture* texture) {
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    if (!data)
        return;
    // GL reuses names, so a stale entry would soon point at the wrong texture.
    if (Graphics::TextureMap && Graphics::TextureMap->Get(texture->ID) == texture)
        Graphics::TextureMap->Remove(texture->ID);
    if (data->Name)
        glDeleteTextures(1, &data->Name);
    Memory::Free(data);
    texture->DriverData = nullptr;
}

}  // namespace

// Sets Renderer to "opengl" and fills ten slots; the others keep what Internal already held.
void GLRenderer::SetGraphicsFunctions() {
    Graphics::Renderer = "opengl";
    GraphicsFunctions& gfx = Graphics::Internal;
    gfx.Init = GL_Init;
    gfx.GetWindowFlags = GL_GetWindowFlags;
    gfx.SetVSync = GL_SetVSync;
    gfx.Dispose = GL_Dispose;
    gfx.CreateTexture = GL_CreateTexture;
    gfx.UpdateTexture = GL_UpdateTexture;
    gfx.DisposeTexture = GL_DisposeTexture;
    gfx.UpdateWindowSize = GL_UpdateWindowSize;
    gfx.Clear = GL_Clear;
    gfx.Present = GL_Present;
}
