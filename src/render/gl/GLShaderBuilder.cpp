/*
 * Assembles the GLSL text for the renderer's shaders from flag records, each helper appending
 * newline-ended lines to one string. A vertex source lists attributes, varyings and uniforms, then
 * a main that transforms i_position by both matrices and copies each enabled varying. A fragment
 * source lists varyings and uniforms, then either a caller's main or one built from the flags. The
 * built main picks a base colour from the texture, the vertex colour or u_color, optionally looks
 * it up in a palette, discards transparent fragments and mixes in fog. Vertex outputs and fragment
 * inputs share one varying writer, so equal linkage records give matching declarations.
 */
#include "Prelude.h"

#include "render/gl/GLShaderBuilder.h"

namespace {

void AddLine(std::string& text, const char* line) {
    text += line;
    text += '\n';
}

void AddVaryings(std::string& text, const GLShaderLinkage& linkage) {
    // Used for both the vertex outputs and the fragment inputs, so names and types match across
    // stages.
    if (linkage.Position)
        AddLine(text, "varying vec4 o_position;");
    if (linkage.UV)
        AddLine(text, "varying vec2 o_uv;");
    if (linkage.Color)
        AddLine(text, "varying vec4 o_color;");
    if (linkage.Flat)
        AddLine(text, "varying float o_flat;");
}

bool HasFog(const GLShaderUniforms& uniforms) {
    // Either flag enables fog; with both set, LinearFog decides the generated function and call.
    return uniforms.LinearFog || uniforms.ExpFog;
}

// Fog factors come from the script-filled table, indexed by a 0..255 value
// computed from the eye-space depth.
void AddFogFunction(std::string& text, const GLShaderUniforms& uniforms) {
    if (uniforms.LinearFog) {
        // Example for the linear case: coord 192 gives invZ 1, so fogValue = end / range; with
        // start 0 and end 1 that is 1, which selects table entry 255.
        AddLine(text, "float doFogCalc(float coord, float start, float end) {");
        AddLine(text, "float invZ = 1.0 / (coord / 192.0);");
        // Equal start and end make the fog a step rather than a division
        // by zero.
        AddLine(text, "float range = end - start;");
        AddLine(text,
                "float fogValue = range == 0.0 ? step(0.0, end - (1.0 - invZ)) : (end - (1.0 - invZ)) / range;");
    }
    else {
        AddLine(text, "float doFogCalc(float coord, float density) {");
        // Example: density 0 gives fogValue 1 and entry 255 for any depth.
        AddLine(text, "float fogValue = exp(-density * (coord / 192.0));");
    }
    // int() truncates, so the index stays within 0 to 255, inside u_fogTable[256]; the returned 1
    // - entry is the mix weight toward u_fogColor.
    AddLine(text, "int result = int(clamp(fogValue * 255.0, 0.0, 255.0));");
    AddLine(text, "return 1.0 - clamp(u_fogTable[result], 0.0, 1.0);");
    AddLine(text, "}");
}

// The index in the red byte picks the centre of its entry in row 0 of the
// 256-wide palette texture, so index 255 reads entry 255.
void AddPaletteLookup(std::string& text) {
    // Red 0 is discarded before the lookup, so palette entry 0 is never drawn.
    AddLine(text, "if (base.r == 0.0) discard;");
    // Example: red byte 255 reads as 1.0, and (255 + 0.5) / 256 is the centre of texel 255.
    AddLine(text, "base = texture2D(u_paletteTexture, vec2((base.r * 255.0 + 0.5) / 256.0, 0.5 / 256.0));");
}

void AddColorComputation(std::string& text, const GLShaderLinkage& inputs, const GLShaderUniforms& uniforms) {
    if (uniforms.Texture && inputs.Color) {
        // A vertex colour with zero alpha discards the fragment before the texture is sampled.
        AddLine(text, "if (o_color.a == 0.0) discard;");
        AddLine(text, "vec4 base = texture2D(u_texture, o_uv);");
        if (uniforms.Palette)
            AddPaletteLookup(text);
        AddLine(text, "if (base.a == 0.0) discard;");
        AddLine(text, "finalColor = base * o_color;");
        if (uniforms.Material)
            AddLine(text, "finalColor *= u_diffuseColor;");
    }
    else if (uniforms.Texture) {
        AddLine(text, "vec4 base = texture2D(u_texture, o_uv);");
        // With a palette, this branch discards only on red 0; the alpha of the looked-up colour is
        // not tested.
        if (uniforms.Palette)
            AddPaletteLookup(text);
        else
            AddLine(text, "if (base.a == 0.0) discard;");
        AddLine(text, "finalColor = base * u_color;");
    }
    else if (inputs.Color) {
        AddLine(text, "if (o_color.a == 0.0) discard;");
        AddLine(text, "finalColor = o_color;");
        if (uniforms.Material)
            AddLine(text, "finalColor *= u_diffuseColor;");
    }
    else {
        // With neither a texture nor a vertex colour, the flat u_color is drawn and nothing is
        // discarded.
        AddLine(text, "finalColor = u_color;");
    }
}

void AddFogCall(std::string& text, const GLShaderUniforms& uniforms) {
    // o_position is in eye space, so the absolute z / w is the depth that feeds the fog. The
    // fragment inputs must include Position or the text will not compile.
    text += "finalColor = mix(finalColor, u_fogColor, doFogCalc(abs(o_position.z / o_position.w), ";
    text += uniforms.LinearFog ? "u_fogLinearStart, u_fogLinearEnd" : "u_fogDensity";
    AddLine(text, "));");
}

}  // namespace

// ==== declarations ===========================================================

void GLShaderBuilder::AddUniformsToShaderText(std::string& text, GLShaderUniforms uniforms) {
    if (uniforms.Matrices) {
        AddLine(text, "uniform mat4 u_projectionMatrix;");
        AddLine(text, "uniform mat4 u_modelViewMatrix;");
    }
    if (uniforms.Color)
        AddLine(text, "uniform vec4 u_color;");
    if (uniforms.Material) {
        AddLine(text, "uniform vec4 u_diffuseColor;");
        AddLine(text, "uniform vec4 u_specularColor;");
        AddLine(text, "uniform vec4 u_ambientColor;");
    }
    if (uniforms.Texture)
        AddLine(text, "uniform sampler2D u_texture;");
    if (uniforms.Palette)
        AddLine(text, "uniform sampler2D u_paletteTexture;");
    if (uniforms.YUV) {
        AddLine(text, "uniform sampler2D u_texture;");
        AddLine(text, "uniform sampler2D u_textureU;");
        AddLine(text, "uniform sampler2D u_textureV;");
    }
    if (HasFog(uniforms)) {
        AddLine(text, "uniform vec4 u_fogColor;");
        AddLine(text, "uniform float u_fogTable[256];");
    }
    if (uniforms.LinearFog) {
        AddLine(text, "uniform float u_fogLinearStart;");
        AddLine(text, "uniform float u_fogLinearEnd;");
    }
    if (uniforms.ExpFog)
        AddLine(text, "uniform float u_fogDensity;");
}

void GLShaderBuilder::AddInputsToVertexShaderText(std::string& text, GLShaderLinkage inputs) {
    if (inputs.Position)
        AddLine(text, "attribute vec3 i_position;");
    if (inputs.UV)
        AddLine(text, "attribute vec2 i_uv;");
    if (inputs.Color)
        AddLine(text, "attribute vec4 i_color;");
    if (inputs.Flat)
        AddLine(text, "attribute float i_flat;");
}

void GLShaderBuilder::AddOutputsToVertexShaderText(std::string& text, GLShaderLinkage outputs) {
    AddVaryings(text, outputs);
}

void GLShaderBuilder::AddInputsToFragmentShaderText(std::string& text, GLShaderLinkage& inputs) {
    AddVaryings(text, inputs);
}

// ==== whole sources ==========================================================

std::string GLShaderBuilder::Vertex(GLShaderLinkage& inputs, GLShaderLinkage& outputs, GLShaderUniforms& uniforms) {
    // main always reads both matrices and i_position, so the Matrices and Position flags must be
    // set for this text to compile.
    std::string text;
    AddInputsToVertexShaderText(text, inputs);
    AddOutputsToVertexShaderText(text, outputs);
    AddUniformsToShaderText(text, uniforms);
    AddLine(text, "void main() {");
    AddLine(text, "gl_Position = u_projectionMatrix * u_modelViewMatrix * vec4(i_position, 1.0);");
    // The eye-space position feeds the fog.
    if (outputs.Position)
        AddLine(text, "o_position = u_modelViewMatrix * vec4(i_position, 1.0);");
    if (outputs.Color)
        AddLine(text, "o_color = i_color;");
    if (outputs.UV)
        AddLine(text, "o_uv = i_uv;");
    if (outputs.Flat)
        AddLine(text, "o_flat = i_flat;");
    // The closing brace is written with no newline after it.
    text += "}";
    return text;
}

std::string GLShaderBuilder::Fragment(GLShaderLinkage& inputs, GLShaderUniforms& uniforms) {
    // The main text is built first, but Fragment still writes the declarations ahead of it.
    return Fragment(inputs, uniforms, BuildFragmentShaderMainFunc(inputs, uniforms));
}

std::string GLShaderBuilder::Fragment(GLShaderLinkage& inputs, GLShaderUniforms& uniforms, std::string mainText) {
    std::string text;
    AddInputsToFragmentShaderText(text, inputs);
    AddUniformsToShaderText(text, uniforms);
    text += mainText;
    return text;
}

std::string GLShaderBuilder::BuildFragmentShaderMainFunc(GLShaderLinkage& inputs, GLShaderUniforms& uniforms) {
    std::string text;
    // The fog function is written ahead of main so main can call it.
    if (HasFog(uniforms))
        AddFogFunction(text, uniforms);
    AddLine(text, "void main() {");
    AddLine(text, "vec4 finalColor;");
    AddColorComputation(text, inputs, uniforms);
    if (HasFog(uniforms))
        AddFogCall(text, uniforms);
    AddLine(text, "gl_FragColor = finalColor;");
    text += "}";
    return text;
}
