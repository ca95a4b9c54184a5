// One GLSL program of the OpenGL renderer: compiled from a vertex and a
// fragment source, with its uniform and attribute locations and the last
// values the draws uploaded to it.
#ifndef QUERN_RENDER_GL_SHADER_H
#define QUERN_RENDER_GL_SHADER_H

#include "Prelude.h"

#include <string>

class Matrix4x4;
class Stream;

enum {
    GL_SHADER_ATTRIB_POSITION = 0,
    GL_SHADER_ATTRIB_UV = 1,
    GL_SHADER_ATTRIB_COLOR = 2,
    GL_SHADER_ATTRIB_FLAT = 3,
};

class GLShader {
public:
    uint32_t ProgramID = 0;
    uint32_t VertexProgramID = 0;
    uint32_t FragmentProgramID = 0;

    // -1 when the program lacks the name.
    int LocProjectionMatrix = -1;
    int LocModelViewMatrix = -1;
    int LocPosition = -1;
    int LocTexCoord = -1;
    int LocTexture = -1;
    int LocTextureU = -1;
    int LocTextureV = -1;
    int LocPalette = -1;
    int LocColor = -1;
    int LocDiffuseColor = -1;
    int LocSpecularColor = -1;
    int LocAmbientColor = -1;
    int LocVaryingColor = -1;
    int LocFlat = -1;
    int LocFogColor = -1;
    int LocFogLinearStart = -1;
    int LocFogLinearEnd = -1;
    int LocFogDensity = -1;
    int LocFogTable = -1;

    // The last u_color uploaded, compared bit for bit before the next.
    float CachedBlendColors[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Owned; null until the first upload.
    Matrix4x4* CachedProjectionMatrix = nullptr;
    Matrix4x4* CachedModelViewMatrix = nullptr;

    // Compiles, links and looks up the locations. Failures are logged; the
    // shader is then unusable but safe to use and delete.
    GLShader(std::string vertexText, std::string fragmentText);
    // The same from two whole streams.
    GLShader(Stream* vertexStream, Stream* fragmentStream);
    ~GLShader();
    GLShader(const GLShader&) = delete;
    GLShader& operator=(const GLShader&) = delete;

    // Attaches both shaders, binds the fixed attribute locations, links and
    // looks up every location.
    void AttachAndLink();
    // Logs the shader's or program's info log, when there is one.
    void CheckShaderError(unsigned shader);
    void CheckProgramError(unsigned program);
    // Makes the program current; returns its name.
    unsigned Use();
    int GetAttribLocation(const char* identifier);
    int GetUniformLocation(const char* identifier);
    // Reads one GL error: false when there is none, else logs it with the
    // line number and returns true.
    static bool CheckGLError(int line);

private:
    // Creates the shader objects and compiles; false (logged) on failure.
    bool Compile(int vertexCount, const char* const* vertexSources, int fragmentCount,
                 const char* const* fragmentSources);
    bool CompileStage(unsigned shader, int count, const char* const* sources);
    void ReleaseObjects();
};

#endif
