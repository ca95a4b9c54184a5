/*
 * Builds and owns one GLSL program. The constructors gather the source text, from strings or from
 * whole streams. Compile creates the program and both shader objects and compiles each stage.
 * AttachAndLink binds the four fixed attribute slots, links, and looks up every named location.
 * Compile and link failures go to the error log through the GL info logs; after a compile failure
 * the stream constructor deletes the GL objects at once, while the string constructor keeps them
 * until the destructor.
 */
#include "Prelude.h"

#include "render/gl/GLShader.h"

#include <vector>

#include <GL/glew.h>

#include "core/io/Stream.h"
#include "core/Log.h"
#include "core/math/Matrix4x4.h"

namespace {

// Codes not listed read "unknown error".
const char* GLErrorText(GLenum error) {
    switch (error) {
    case GL_INVALID_VALUE:
        return "invalid value";
    case GL_INVALID_OPERATION:
        return "invalid operation";
    case GL_STACK_OVERFLOW:
        return "stack overflow";
    case GL_STACK_UNDERFLOW:
        return "stack underflow";
    case GL_OUT_OF_MEMORY:
        return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "invalid framebuffer operation";
    case GL_INVALID_ENUM:
        return "invalid enumerant";
    case GL_TABLE_TOO_LARGE:
        return "table too large";
    default:
        return "unknown error";
    }
}

// Logs an info log without its trailing newline.
void LogInfoLog(std::vector<char>& log, GLsizei written) {
    // written excludes the terminator, so log[written - 1] is the last character. Example: "bad\n"
    // gives written 4 and logs "bad".
    if (written <= 0)
        return;
    log[(size_t)written - 1] = '\0';
    Log::Print(LOG_ERROR, "%s", log.data());
}

std::string ReadWhole(Stream* stream) {
    std::string text;
    if (!stream)
        return text;
    // Seeks to the start so a stream that was partly read is read whole. The string is cut to the
    // count ReadBytes returns, so a short read leaves no zero bytes at the end.
    stream->Seek(0);
    text.resize(stream->Length());
    text.resize(stream->ReadBytes(&text[0], text.size()));
    return text;
}

}  // namespace

// ==== construction ===========================================================

GLShader::GLShader(std::string vertexText, std::string fragmentText) {
    // These pointers stay valid while the two strings live, which spans Compile.
    const char* vertexSource = vertexText.c_str();
    const char* fragmentSource = fragmentText.c_str();
    if (Compile(1, &vertexSource, 1, &fragmentSource))
        AttachAndLink();
}

GLShader::GLShader(Stream* vertexStream, Stream* fragmentStream) {
    std::string vertexText = ReadWhole(vertexStream);
    std::string fragmentText = ReadWhole(fragmentStream);
    // The fragment stage gets a newline of its own ahead of the stream text.
    const char* vertexSource = vertexText.c_str();
    const char* fragmentSources[2] = {"\n", fragmentText.c_str()};
    if (!Compile(1, &vertexSource, 2, fragmentSources)) {
        // Deletes whatever was created and zeroes the names, so ProgramID stays 0.
        ReleaseObjects();
        return;
    }
    AttachAndLink();
}

GLShader::~GLShader() {
    // Deleting a null cached matrix does nothing.
    delete CachedProjectionMatrix;
    delete CachedModelViewMatrix;
    ReleaseObjects();
}

bool GLShader::Compile(int vertexCount, const char* const* vertexSources, int fragmentCount,
                       const char* const* fragmentSources) {
    // The program is created before either stage compiles. A vertex failure returns before the
    // fragment shader exists, so FragmentProgramID stays 0.
    ProgramID = glCreateProgram();
    VertexProgramID = glCreateShader(GL_VERTEX_SHADER);
    if (!CompileStage(VertexProgramID, vertexCount, vertexSources)) {
        Log::Print(LOG_ERROR, "Unable to compile vertex shader %d!", VertexProgramID);
        CheckShaderError(VertexProgramID);
        return false;
    }
    FragmentProgramID = glCreateShader(GL_FRAGMENT_SHADER);
    if (!CompileStage(FragmentProgramID, fragmentCount, fragmentSources)) {
        Log::Print(LOG_ERROR, "Unable to compile fragment shader %d!", FragmentProgramID);
        CheckShaderError(FragmentProgramID);
        return false;
    }
    return true;
}

bool GLShader::CompileStage(unsigned shader, int count, const char* const* sources) {
    // With a null length array, GL reads each source as a null-terminated string and joins the
    // count strings in order.
    glShaderSource(shader, count, sources, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled == GL_TRUE;
}

void GLShader::ReleaseObjects() {
    // Zero names are skipped, and all three are reset to 0, so the destructor after a failed
    // stream construction deletes nothing twice.
    if (VertexProgramID)
        glDeleteShader(VertexProgramID);
    if (FragmentProgramID)
        glDeleteShader(FragmentProgramID);
    if (ProgramID)
        glDeleteProgram(ProgramID);
    VertexProgramID = FragmentProgramID = ProgramID = 0;
}

void GLShader::AttachAndLink() {
    glAttachShader(ProgramID, VertexProgramID);
    glAttachShader(ProgramID, FragmentProgramID);
    // Bindings take effect at link time, so they must come before glLinkProgram. They pin the four
    // inputs to slots 0 to 3, matching GL_SHADER_ATTRIB_*.
    glBindAttribLocation(ProgramID, GL_SHADER_ATTRIB_POSITION, "i_position");
    glBindAttribLocation(ProgramID, GL_SHADER_ATTRIB_UV, "i_uv");
    glBindAttribLocation(ProgramID, GL_SHADER_ATTRIB_COLOR, "i_color");
    glBindAttribLocation(ProgramID, GL_SHADER_ATTRIB_FLAT, "i_flat");
    glLinkProgram(ProgramID);
    GLint linked = GL_FALSE;
    glGetProgramiv(ProgramID, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        CheckProgramError(ProgramID);

    // Lookups also run after a failed link; an unlinked program yields -1 for each name.
    LocProjectionMatrix = GetUniformLocation("u_projectionMatrix");
    LocModelViewMatrix = GetUniformLocation("u_modelViewMatrix");
    LocPosition = GetAttribLocation("i_position");
    LocTexCoord = GetAttribLocation("i_uv");
    LocTexture = GetUniformLocation("u_texture");
    LocTextureU = GetUniformLocation("u_textureU");
    LocTextureV = GetUniformLocation("u_textureV");
    LocPalette = GetUniformLocation("u_paletteTexture");
    LocColor = GetUniformLocation("u_color");
    LocDiffuseColor = GetUniformLocation("u_diffuseColor");
    LocSpecularColor = GetUniformLocation("u_specularColor");
    LocAmbientColor = GetUniformLocation("u_ambientColor");
    LocVaryingColor = GetAttribLocation("i_color");
    LocFlat = GetAttribLocation("i_flat");
    LocFogColor = GetUniformLocation("u_fogColor");
    LocFogLinearStart = GetUniformLocation("u_fogLinearStart");
    LocFogLinearEnd = GetUniformLocation("u_fogLinearEnd");
    LocFogDensity = GetUniformLocation("u_fogDensity");
    LocFogTable = GetUniformLocation("u_fogTable");

    // The u_color cache restarts at zero after each link.
    for (float& component : CachedBlendColors)
        component = 0.0f;
}

// ==== diagnostics ============================================================

void GLShader::CheckShaderError(unsigned shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminator; zero means there is no log.
    if (length <= 0)
        return;
    std::vector<char> log((size_t)length);
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    LogInfoLog(log, written);
}

void GLShader::CheckProgramError(unsigned program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<char> log((size_t)length);
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, log.data());
    LogInfoLog(log, written);
}

bool GLShader::CheckGLError(int line) {
    // Takes only one queued error per call; any others wait for later calls.
    GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return false;
    Log::Print(LOG_ERROR, "OpenGL error on line %d: %s", line, GLErrorText(error));
    return true;
}

// ==== use and lookups ========================================================

unsigned GLShader::Use() {
    // Returns the name even when it is 0.
    glUseProgram(ProgramID);
    return ProgramID;
}

int GLShader::GetAttribLocation(const char* identifier) {
    return glGetAttribLocation(ProgramID, identifier);
}

int GLShader::GetUniformLocation(const char* identifier) {
    return glGetUniformLocation(ProgramID, identifier);
}
