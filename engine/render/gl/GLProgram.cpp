/*
 * Compiles a vertex and a fragment shader, links them into one program and owns that program until
 * destruction. Build releases the shaders and the half-made program on each failing path, and
 * turns the driver's log into the error text. Building and destroying both need the GL context
 * current.
 */
#include "engine/render/gl/GLProgram.h"

#include <vector>

namespace Engine {
namespace {
std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so the returned string is terminated even when the driver reports
    // a log length of 0.
    std::vector<char> text(size_t(length > 1 ? length : 1), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

GLuint Compile(GLenum stage, const char* source, std::string* log) {
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        *log = InfoLog(s, false);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLProgram::~GLProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GLProgram::Build(const char* name, const char* vertexSource, const char* fragmentSource,
                      std::string* error) {
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, &log);
    if (!vs) {
        if (error) *error = std::string(name) + " vertex shader: " + log;
        return false;
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, &log);
    if (!fs) {
        glDeleteShader(vs);
        if (error) *error = std::string(name) + " fragment shader: " + log;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion; they go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error) *error = std::string(name) + " program: " + InfoLog(p, true);
        glDeleteProgram(p);
        return false;
    }
    // The old program goes only after the new one has linked, so a failed Build leaves the current
    // one usable. Uniform locations must be fetched again afterwards.
    if (id_) glDeleteProgram(id_);
    id_ = p;
    return true;
}

}  // namespace Engine
