// A linked GLES 3.0 program with cached uniform locations.
#pragma once
#include <cstdint>
#include <string>

namespace engine {

class GlShader {
public:
    GlShader() = default;
    ~GlShader();
    GlShader(const GlShader&) = delete;
    GlShader& operator=(const GlShader&) = delete;

    /// Compiles and links; on failure returns false with the driver's log in error.
    bool build(const char* vertexSource, const char* fragmentSource, std::string& error);
    /// Makes the program current.
    void use() const;
    /// Uniform location by name (-1 when the driver optimised it away).
    int uniform(const char* name) const;
    uint32_t id() const { return m_program; }
    /// Forgets the program without a GL call (its context is gone).
    void abandon() { m_program = 0; }

private:
    uint32_t m_program = 0;
};

} // namespace engine
