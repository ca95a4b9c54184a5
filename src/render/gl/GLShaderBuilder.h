// Writes the GLSL sources of the OpenGL renderer from small flag records.
// The text targets an OpenGL 3.0 compatibility context with no version line:
// attribute/varying, texture2D and gl_FragColor.
#ifndef QUERN_RENDER_GL_SHADER_BUILDER_H
#define QUERN_RENDER_GL_SHADER_BUILDER_H

#include "Prelude.h"

#include <string>

// Which per-vertex values a stage receives or passes on.
struct GLShaderLinkage {
    bool Position = false;
    bool UV = false;
    bool Color = false;
    // The 2D batch's mark of a flat shape's corner, whose texel is white.
    bool Flat = false;
};

// Which uniforms a stage declares; always written in this order.
struct GLShaderUniforms {
    bool Matrices = false;
    bool Color = false;
    bool Material = false;
    bool Texture = false;
    bool Palette = false;
    bool YUV = false;
    bool LinearFog = false;
    bool ExpFog = false;
};

class GLShaderBuilder {
public:
    static std::string Vertex(GLShaderLinkage& inputs, GLShaderLinkage& outputs, GLShaderUniforms& uniforms);
    // With the main function generated from the flags.
    static std::string Fragment(GLShaderLinkage& inputs, GLShaderUniforms& uniforms);
    static std::string Fragment(GLShaderLinkage& inputs, GLShaderUniforms& uniforms, std::string mainText);
    // The fog function (when fog is on) and main of a fragment source.
    static std::string BuildFragmentShaderMainFunc(GLShaderLinkage& inputs, GLShaderUniforms& uniforms);
    static void AddUniformsToShaderText(std::string& text, GLShaderUniforms uniforms);
    static void AddInputsToVertexShaderText(std::string& text, GLShaderLinkage inputs);
    static void AddOutputsToVertexShaderText(std::string& text, GLShaderLinkage outputs);
    static void AddInputsToFragmentShaderText(std::string& text, GLShaderLinkage& inputs);
};

#endif
