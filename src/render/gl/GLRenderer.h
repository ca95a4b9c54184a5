// The OpenGL 3.0 renderer behind Graphics: context and default state,
// textures and render targets, viewport, clip and projections, blending and
// the generated shader programs. Graphics reaches it only through the
// operations SetGraphicsFunctions writes into Graphics::Internal.
#ifndef QUERN_RENDER_GL_RENDERER_H
#define QUERN_RENDER_GL_RENDERER_H

#include "Prelude.h"

#include <SDL2/SDL.h>

class GLShader;
class GLShaderContainer;

class GLRenderer {
public:
    static SDL_GLContext Context;

    // The programs built at Init: 2D shapes and textures, 3D faces without
    // fog, with linear fog, with exponential fog, and planar YUV textures.
    static GLShaderContainer* ShaderShape;
    static GLShaderContainer* ShaderShape3D;
    static GLShaderContainer* ShaderFogLinear;
    static GLShaderContainer* ShaderFogExp;
    static GLShaderContainer* ShaderYUV;
    // What the 2D draws are batched with: flat shapes, textures and
    // paletted textures, the colour coming with each vertex.
    static GLShaderContainer* ShaderBatch;
    // Null before the first UseShader.
    static GLShader* CurrentShader;

    // The window's bindings, found at Init.
    static int DefaultFramebuffer;
    static int DefaultRenderbuffer;
    // Drawable-to-window scale, fixed at Init; multiplies viewport, clip and
    // render-target sizes.
    static float RetinaScale;
    // The renderer's own depth switch: while false no depth test, depth
    // clear or depth state is touched.
    static bool UseDepthTesting;

    // Writes the renderer's operations into Graphics::Internal.
    static void SetGraphicsFunctions();
    // Back to a fresh process's values. What a context made is forgotten, not
    // deleted: the context went with the window it was made for.
    static void ResetState();
};

#endif
