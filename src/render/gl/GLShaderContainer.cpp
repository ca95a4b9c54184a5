#include "Prelude.h"

#include "render/gl/GLShaderContainer.h"

#include "render/gl/GLShader.h"

namespace {

// BT.601 limited range to RGB.
const char* const YUVMainText =
    "void main() {\n"
    "vec3 yuv;\n"
    "vec3 rgb;\n"
    "yuv.x = texture2D(u_texture, o_uv).r;\n"
    "yuv.y = texture2D(u_textureU, o_uv).r;\n"
    "yuv.z = texture2D(u_textureV, o_uv).r;\n"
    "yuv += vec3(-0.0625, -0.5, -0.5);\n"
    "rgb.r = dot(yuv, vec3(1.164, 0.000, 1.596));\n"
    "rgb.g = dot(yuv, vec3(1.164, -0.391, -0.813));\n"
    "rgb.b = dot(yuv, vec3(1.164, 2.018, 0.000));\n"
    "gl_FragColor = vec4(rgb, 1.0) * u_color;\n"
    "}";

// The 2D batch's programs take the colour from each vertex where the shape
// programs take u_color, and discard as those do: texels of alpha 0, and
// palette index 0. A colour of alpha 0 is still drawn, for blend factors
// that do not weigh by alpha.
const char* const BatchFlatMainText =
    "void main() {\n"
    "gl_FragColor = o_color;\n"
    "}";

// Flat shapes join the textured draws between them: the texel of a flat
// corner is white, and white times the colour is the colour exactly. The
// marks are 0 or 1 at every corner of a primitive, so the test against a
// half holds however interpolation rounds them.
const char* const BatchTexturedMainText =
    "void main() {\n"
    "vec4 texel = texture2D(u_texture, o_uv);\n"
    "vec4 base = o_flat > 0.5 ? vec4(1.0) : texel;\n"
    "if (base.a == 0.0) discard;\n"
    "gl_FragColor = base * o_color;\n"
    "}";

// The palette lookup of the shape programs: the index in the red byte
// picks the centre of its entry in row 0 of the palette texture.
const char* const BatchPaletteMainText =
    "void main() {\n"
    "vec4 base = texture2D(u_texture, o_uv);\n"
    "if (base.r == 0.0) discard;\n"
    "base = texture2D(u_paletteTexture, vec2((base.r * 255.0 + 0.5) / 256.0, 0.5 / 256.0));\n"
    "gl_FragColor = base * o_color;\n"
    "}";

}  // namespace

GLShaderContainer::GLShaderContainer(GLShaderLinkage vsIn, GLShaderLinkage vsOut, GLShaderLinkage fsIn,
                                     GLShaderUniforms vsUniforms, GLShaderUniforms fsUniforms, bool useMaterial) {
    vsIn.Position = true;
    vsUniforms.Matrices = true;
    fsUniforms.Color = !fsIn.Color;
    fsUniforms.Material = useMaterial;
    for (int variant = VARIANT_BASE; variant < VARIANT_COUNT; variant++) {
        if (variant == VARIANT_TEXTURED) {
            vsIn.UV = vsOut.UV = fsIn.UV = true;
            fsUniforms.Texture = true;
        }
        fsUniforms.Palette = variant == VARIANT_PALETTE;
        VertexSources[variant] = GLShaderBuilder::Vertex(vsIn, vsOut, vsUniforms);
        FragmentSources[variant] = GLShaderBuilder::Fragment(fsIn, fsUniforms);
    }
}

GLShaderContainer::~GLShaderContainer() {
    delete Base;
    delete Textured;
    delete PalettizedTextured;
}

GLShader*& GLShaderContainer::Slot(int variant) {
    if (variant == VARIANT_TEXTURED)
        return Textured;
    return variant == VARIANT_PALETTE ? PalettizedTextured : Base;
}

GLShader* GLShaderContainer::Variant(int variant) {
    GLShader*& slot = Slot(variant);
    if (!slot && !VertexSources[variant].empty())
        slot = new GLShader(VertexSources[variant], FragmentSources[variant]);
    return slot;
}

GLShader* GLShaderContainer::Get() {
    return Variant(VARIANT_BASE);
}

GLShader* GLShaderContainer::Get(bool useTexturing) {
    return Variant(useTexturing ? VARIANT_TEXTURED : VARIANT_BASE);
}

GLShader* GLShaderContainer::Get(bool useTexturing, bool usePalette) {
    if (!useTexturing)
        return Variant(VARIANT_BASE);
    return Variant(usePalette ? VARIANT_PALETTE : VARIANT_TEXTURED);
}

// ==== the renderer's programs ================================================

GLShaderContainer* GLShaderContainer::Make() {
    return new GLShaderContainer({}, {}, {}, {}, {}, false);
}

GLShaderContainer* GLShaderContainer::Make(bool useMaterial, bool useVertexColors) {
    GLShaderLinkage linkage;
    linkage.Color = useVertexColors;
    return new GLShaderContainer(linkage, linkage, linkage, {}, {}, useMaterial);
}

GLShaderContainer* GLShaderContainer::MakeFog(int fogType) {
    GLShaderLinkage vsIn, vsOut;
    vsIn.Color = true;
    vsOut.Position = vsOut.Color = true;
    GLShaderUniforms fsUniforms;
    fsUniforms.LinearFog = fogType == 0;
    fsUniforms.ExpFog = fogType != 0;
    return new GLShaderContainer(vsIn, vsOut, vsOut, {}, fsUniforms, true);
}

GLShaderContainer* GLShaderContainer::MakeYUV() {
    GLShaderLinkage vsIn, vsOut;
    vsIn.Position = vsIn.UV = true;
    vsOut.UV = true;
    GLShaderUniforms vsUniforms, fsUniforms;
    vsUniforms.Matrices = true;
    fsUniforms.Color = fsUniforms.YUV = true;
    GLShaderContainer* container = new GLShaderContainer();
    container->VertexSources[VARIANT_TEXTURED] = GLShaderBuilder::Vertex(vsIn, vsOut, vsUniforms);
    container->FragmentSources[VARIANT_TEXTURED] = GLShaderBuilder::Fragment(vsOut, fsUniforms, YUVMainText);
    return container;
}

GLShaderContainer* GLShaderContainer::MakeBatch() {
    GLShaderLinkage vsIn, vsOut;
    vsIn.Position = vsIn.Color = true;
    vsOut.Color = true;
    GLShaderUniforms vsUniforms, fsUniforms;
    vsUniforms.Matrices = true;
    const char* const mains[VARIANT_COUNT] = {BatchFlatMainText, BatchTexturedMainText, BatchPaletteMainText};
    GLShaderContainer* container = new GLShaderContainer();
    for (int variant = VARIANT_BASE; variant < VARIANT_COUNT; variant++) {
        if (variant == VARIANT_TEXTURED) {
            vsIn.UV = vsOut.UV = true;
            fsUniforms.Texture = true;
        }
        fsUniforms.Palette = variant == VARIANT_PALETTE;
        vsIn.Flat = vsOut.Flat = variant == VARIANT_TEXTURED;
        container->VertexSources[variant] = GLShaderBuilder::Vertex(vsIn, vsOut, vsUniforms);
        container->FragmentSources[variant] = GLShaderBuilder::Fragment(vsOut, fsUniforms, mains[variant]);
    }
    return container;
}
