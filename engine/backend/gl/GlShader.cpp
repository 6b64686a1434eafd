/*
 * Compiles a vertex and a fragment shader and links them into one program, which the object owns
 * and deletes. A failure at any step frees what was made, puts the driver's log in error and
 * leaves m_program as it was.
 */
#include "engine/backend/gl/GlShader.h"

#include <vector>

#include "engine/backend/gl/Gl.h"

namespace engine {

namespace {

// Returns 0 on failure, which GL never uses as a shader name.
GLuint compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // One extra zeroed byte keeps the log a terminated string even when the driver reports a
        // length of 0.
        std::vector<char> log(size_t(len) + 1, 0);
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

GlShader::~GlShader() {
    if (m_program) glDeleteProgram(m_program);
}

bool GlShader::build(const char* vs, const char* fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return false;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion and go when the program does, so both outcomes
    // of the link are covered here.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(size_t(len) + 1, 0);
        glGetProgramInfoLog(p, len, nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(p);
        return false;
    }
    m_program = p;
    return true;
}

void GlShader::use() const { glUseProgram(m_program); }

// Asks the driver on each call; the program need not be current.
int GlShader::uniform(const char* name) const { return glGetUniformLocation(m_program, name); }

} // namespace engine
