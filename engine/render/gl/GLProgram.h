#pragma once
// A linked GLSL program. Compile and link errors come back as text with the stage named, so a
// broken shader says what is wrong instead of drawing nothing.

#include <epoxy/gl.h>

#include <string>

namespace Engine {

class GLProgram {
public:
    GLProgram() = default;
    ~GLProgram();
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    // `name` only labels the error. False (with `error` set) when a stage fails.
    bool Build(const char* name, const char* vertexSource, const char* fragmentSource,
               std::string* error);
    void Use() const { glUseProgram(id_); }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLuint id() const { return id_; }

private:
    GLuint id_ = 0;
};

}  // namespace Engine
