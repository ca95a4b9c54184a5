// Up to three variants of one generated program: plain, textured, and
// textured with a palette lookup. Draws pick the one they need.
#ifndef QUERN_RENDER_GL_SHADER_CONTAINER_H
#define QUERN_RENDER_GL_SHADER_CONTAINER_H

#include "Prelude.h"

#include "render/gl/GLShaderBuilder.h"

class GLShader;

class GLShaderContainer {
public:
    // Owned; any may be null.
    GLShader* Base = nullptr;
    GLShader* Textured = nullptr;
    GLShader* PalettizedTextured = nullptr;

    GLShaderContainer() = default;
    // Builds the three variants. The vertex position and matrices are
    // always on; the fragment takes u_color only when no vertex colour
    // arrives.
    GLShaderContainer(GLShaderLinkage vsIn, GLShaderLinkage vsOut, GLShaderLinkage fsIn,
                      GLShaderUniforms vsUniforms, GLShaderUniforms fsUniforms, bool useMaterial);
    ~GLShaderContainer();
    GLShaderContainer(const GLShaderContainer&) = delete;
    GLShaderContainer& operator=(const GLShaderContainer&) = delete;

    GLShader* Get();
    GLShader* Get(bool useTexturing);
    GLShader* Get(bool useTexturing, bool usePalette);

    // Flat-colour 2D shapes and textures.
    static GLShaderContainer* Make();
    // 3D faces: material colours, and vertex colours in every stage.
    static GLShaderContainer* Make(bool useMaterial, bool useVertexColors);
    // 3D faces with fog: 0 linear, anything else exponential.
    static GLShaderContainer* MakeFog(int fogType);
    // Planar YUV textures; only the textured slot is filled.
    static GLShaderContainer* MakeYUV();
};

#endif
