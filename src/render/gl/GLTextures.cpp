// The OpenGL renderer's textures, render targets and frame buffer reads.
#include "Prelude.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <SDL2/SDL.h>

#include "core/hash/HashMap.h"
#include "core/Log.h"
#include "core/Memory.h"
#include "render/gl/GLRenderer.h"
#include "render/gl/GLRendererInternal.h"
#include "render/Graphics.h"
#include "render/Texture.h"

namespace {

bool IsPlanarYUV(uint32_t format) {
    return format == SDL_PIXELFORMAT_YV12 || format == SDL_PIXELFORMAT_IYUV || format == SDL_PIXELFORMAT_NV12 ||
           format == SDL_PIXELFORMAT_NV21;
}

bool IsPackedYUV(uint32_t format) {
    return format == SDL_PIXELFORMAT_YUY2 || format == SDL_PIXELFORMAT_UYVY || format == SDL_PIXELFORMAT_YVYU;
}

// Bytes of a streaming texture laid out as SDL lays out the format; the
// row length goes into pitch.
size_t StreamingLayout(uint32_t format, uint32_t width, uint32_t height, int32_t* pitch) {
    size_t w = width, h = height;
    if (IsPlanarYUV(format)) {
        *pitch = (int32_t)width;
        return w * h + ((h + 1) & ~(size_t)1) * ((w + 1) / 2);
    }
    if (IsPackedYUV(format)) {
        *pitch = (int32_t)(2 * width);
        return 2 * w * h;
    }
    if (SDL_ISPIXELFORMAT_FOURCC(format)) {
        *pitch = (int32_t)width;
        return w * h;
    }
    *pitch = (int32_t)(width * SDL_BYTESPERPIXEL(format));
    return (size_t)*pitch * h;
}

// Every layout fits the Width x Height x 4 bytes Texture::New made, and the
// rest of the engine relies on that size, so the buffer is only replaced
// by a zero-filled one of the layout's size when it would not fit.
bool SetStreamingLayout(Texture* texture) {
    size_t size = StreamingLayout(texture->Format, texture->Width, texture->Height, &texture->Pitch);
    size_t current = (size_t)texture->Width * texture->Height * 4;
    if (size <= current)
        return true;
    uint32_t* pixels = (uint32_t*)Memory::TrackedCalloc("Texture::Pixels", 1, size);
    if (!pixels)
        return false;
    Memory::Free(texture->Pixels);
    texture->Pixels = pixels;
    return true;
}

void SetFilters() {
    GLint filter = GL_NEAREST + (Graphics::TextureInterpolate ? 1 : 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

// Texture creation and uploads rebind GL_TEXTURE_2D on the active unit, so
// the 2D path's record of the bound texture no longer holds.
void BindForUpload(GLenum target, GLuint name) {
    glBindTexture(target, name);
    GL_LastTexture = nullptr;
}

GLuint MakeTexture(const GL_TextureData* data, int width, int height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    BindForUpload(data->TextureTarget, name);
    if (data->TextureTarget != GL_TEXTURE_2D) {
        Log::Print(LOG_ERROR, "Unsupported GL texture target!");
        return name;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)data->TextureStorageFormat, width, height, 0, data->PixelDataFormat,
                 data->PixelDataType, nullptr);
    SetFilters();
    return name;
}

void MakeRenderTarget(GL_TextureData* data, uint32_t* width, uint32_t* height) {
    data->Framebuffer = true;
    glGenFramebuffers(1, &data->FBO);
    glGenRenderbuffers(1, &data->RBO);
    glBindRenderbuffer(GL_RENDERBUFFER, data->RBO);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, (GLsizei)*width, (GLsizei)*height);
    *width = (uint32_t)(*width * GLRenderer::RetinaScale);
    *height = (uint32_t)(*height * GLRenderer::RetinaScale);
}

void UploadPlane(GLuint name, int x, int y, int width, int height, const void* pixels) {
    if (!name || !pixels)
        return;
    BindForUpload(GL_TEXTURE_2D, name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels);
}

// A target is made at the drawable's density, which can take it past the
// maximum that the front end checked its size in window pixels against.
bool TargetFits(uint32_t width, uint32_t height) {
    double scale = GLRenderer::RetinaScale;
    return width * scale <= Graphics::MaxTextureWidth && height * scale <= Graphics::MaxTextureHeight;
}

SDL_Rect RegionOf(const Texture* texture, const SDL_Rect* rect) {
    return rect ? *rect : SDL_Rect{0, 0, (int)texture->Width, (int)texture->Height};
}

}  // namespace

// ==== creation and disposal ==================================================

Texture* GL_CreateTexture(uint32_t format, uint32_t access, uint32_t width, uint32_t height) {
    if (access == TEXTURE_ACCESS_TARGET && !TargetFits(width, height)) {
        Log::Print(
            LOG_ERROR, "Render target of %u x %u pixels at a scale of %g is larger than maximum size of %d x %d!",
            width, height, (double)GLRenderer::RetinaScale, Graphics::MaxTextureWidth, Graphics::MaxTextureHeight);
        return nullptr;
    }
    GL_FlushBatch();
    Texture* texture = Texture::New(format, access, width, height);
    if (!texture)
        return nullptr;
    GL_TextureData* data = (GL_TextureData*)Memory::TrackedCalloc("Texture::DriverData", 1, sizeof(GL_TextureData));
    if (!data || (access == TEXTURE_ACCESS_STREAMING && !SetStreamingLayout(texture))) {
        Memory::Free(data);
        texture->Dispose();
        Memory::Free(texture);
        return nullptr;
    }
    texture->DriverData = data;
    data->TextureTarget = GL_TEXTURE_2D;
    data->TextureStorageFormat = data->PixelDataFormat = IsPlanarYUV(format) ? GL_RED : GL_RGBA;
    data->PixelDataType = GL_UNSIGNED_BYTE;

    if (access == TEXTURE_ACCESS_TARGET)
        MakeRenderTarget(data, &width, &height);
    data->TextureID = MakeTexture(data, (int)width, (int)height);

    if (format == SDL_PIXELFORMAT_YV12 || format == SDL_PIXELFORMAT_IYUV) {
        data->YUV = true;
        int chromaWidth = (int)((width + 1) / 2), chromaHeight = (int)((height + 1) / 2);
        data->TextureU = MakeTexture(data, chromaWidth, chromaHeight);
        data->TextureV = MakeTexture(data, chromaWidth, chromaHeight);
    }
    glBindTexture(data->TextureTarget, 0);

    texture->ID = data->TextureID;
    Graphics::TextureMap->Put(texture->ID, texture);
    return texture;
}

void GL_DisposeTexture(Texture* texture) {
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    if (!data)
        return;
    GL_FlushBatch();
    // GL reuses names, so a stale entry would soon point at the wrong texture.
    if (Graphics::TextureMap && Graphics::TextureMap->Get(texture->ID) == texture)
        Graphics::TextureMap->Remove(texture->ID);
    // A new texture at the same address must not pass for bound.
    if (GL_LastTexture == texture)
        GL_LastTexture = nullptr;
    if (texture->Access == TEXTURE_ACCESS_TARGET) {
        glDeleteFramebuffers(1, &data->FBO);
        glDeleteRenderbuffers(1, &data->RBO);
    }
    if (data->YUV) {
        glDeleteTextures(1, &data->TextureU);
        glDeleteTextures(1, &data->TextureV);
    }
    if (data->TextureID)
        glDeleteTextures(1, &data->TextureID);
    Memory::Free(data);
    texture->DriverData = nullptr;
}

// ==== pixel updates ==========================================================

int GL_LockTexture(Texture*, void**, int*) {
    return 0;
}


// Rows of the given pixels lie pitch bytes apart (0: tightly packed).
int GL_UpdateTexture(Texture* texture, SDL_Rect* rect, void* pixels, int pitch) {
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    if (!data || !pixels)
        return 0;
    SDL_Rect region = RegionOf(texture, rect);
    if (Graphics::NoInternalTextures) {
        region.w = std::min(region.w, Graphics::MaxTextureWidth);
        region.h = std::min(region.h, Graphics::MaxTextureHeight);
    }
    GL_FlushBatch();
    data->TextureStorageFormat = data->PixelDataFormat = GL_RGBA;
    data->PixelDataType = GL_UNSIGNED_BYTE;
    BindForUpload(data->TextureTarget, data->TextureID);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch > 0 ? pitch / 4 : 0);
    glTexSubImage2D(data->TextureTarget, 0, region.x, region.y, region.w, region.h, data->PixelDataFormat,
                    data->PixelDataType, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return 0;
}

int GL_UpdateTextureYUV(Texture* texture, SDL_Rect* rect, void* pixelsY, int, void* pixelsU, int, void* pixelsV,
                        int) {
    GL_TextureData* data = (GL_TextureData*)texture->DriverData;
    if (!data)
        return 0;
    GL_FlushBatch();
    SDL_Rect region = RegionOf(texture, rect);
    UploadPlane(data->TextureID, region.x, region.y, region.w, region.h, pixelsY);

    int x = region.x / 2, y = region.y / 2;
    int width = (region.w + 1) / 2, height = (region.h + 1) / 2;
    // Only YV12 takes the first chroma plane as U; the other formats take
    // it as V.
    bool firstIsU = texture->Format == SDL_PIXELFORMAT_YV12;
    UploadPlane(firstIsU ? data->TextureU : data->TextureV, x, y, width, height, pixelsU);
    UploadPlane(firstIsU ? data->TextureV : data->TextureU, x, y, width, height, pixelsV);
    return 0;
}

// ==== render targets =========================================================

bool GL_SetRenderTarget(Texture* texture) {
    GL_TextureData* data = texture ? (GL_TextureData*)texture->DriverData : nullptr;
    if (texture && (!data || !data->Framebuffer)) {
        Log::Print(LOG_WARN, "Cannot render to non-framebuffer texture!");
        return false;
    }
    GL_FlushBatch();
    if (!texture) {
        glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)GLRenderer::DefaultFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, (GLuint)GLRenderer::DefaultRenderbuffer);
        return true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, data->FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, data->TextureTarget, data->TextureID, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, data->RBO);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, data->RBO);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Print(LOG_ERROR, "glFramebufferTexture2D() failed: ");
    return true;
}

void GL_ReadFramebuffer(void* pixels, int width, int height) {
    GL_FlushBatch();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (Graphics::CurrentRenderTarget || width <= 0 || height <= 1)
        return;
    // GL reads the window bottom row first; callers want the top first.
    size_t rowBytes = (size_t)width * 4;
    std::vector<uint8_t> row(rowBytes);
    uint8_t* bytes = (uint8_t*)pixels;
    for (int i = 0; i < height / 2; i++) {
        uint8_t* top = bytes + (size_t)i * rowBytes;
        uint8_t* bottom = bytes + (size_t)(height - 1 - i) * rowBytes;
        memcpy(row.data(), top, rowBytes);
        memcpy(top, bottom, rowBytes);
        memcpy(bottom, row.data(), rowBytes);
    }
}

// ==== the palette texture ====================================================

// Palette indices pick entries exactly: a filtered or wrapping lookup would
// blend neighbours or turn the last entry into the first.
void GL_UpdateGlobalPalette() {
    Texture* palette = Graphics::PaletteTexture;
    GL_TextureData* data = palette ? (GL_TextureData*)palette->DriverData : nullptr;
    if (!data)
        return;
    GL_FlushBatch();
    BindForUpload(GL_TEXTURE_2D, data->TextureID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    data->WrapApplied = true;
}
