// Up to three variants of one generated program: plain, textured, and
// textured with a palette lookup. Draws pick the one they need.
//
// A variant is compiled the first time it is asked for: llvmpipe takes
// milliseconds per program, most games draw with a few of them, and a
// program compiled up front would delay the first frame.
#ifndef QUERN_RENDER_GL_SHADER_CONTAINER_H
#define QUERN_RENDER_GL_SHADER_CONTAINER_H

#include "Prelude.h"

#include <string>

#include "render/gl/GLShaderBuilder.h"

class GLShader;

class GLShaderContainer {
public:
    // Owned; null until first asked for, or for a variant the container
    // does not have.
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
    // The 2D batch: flat shapes, textures and paletted textures, the
    // colour coming with each vertex; the textured variant draws flat
    // shapes too.
    static GLShaderContainer* MakeBatch();

private:
    enum { VARIANT_BASE, VARIANT_TEXTURED, VARIANT_PALETTE, VARIANT_COUNT };
    // Vertex and fragment source of each variant; empty for none.
    std::string VertexSources[VARIANT_COUNT];
    std::string FragmentSources[VARIANT_COUNT];

    GLShader*& Slot(int variant);
    GLShader* Variant(int variant);
};

#endif
