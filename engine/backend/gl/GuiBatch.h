// Collects the GUI's quads for one frame (clipped on the CPU, so no scissor changes split the
// batch) and draws them with one draw call per run of quads on one atlas page in one mode.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/backend/gl/GlShader.h"
#include "engine/core/Reflect.h"

namespace engine {

class GuiAtlas;

/// How a quad's texel is used.
enum class GuiMode : uint8_t {
    Image = 0,        ///< premultiplied texel x colour
    Text = 1,         ///< texel alpha is a glyph distance field
    TextOutlined = 2, ///< distance field with a dark outline (light text over the scene)
};

class GuiBatch {
public:
    GuiBatch();
    ~GuiBatch();
    GuiBatch(const GuiBatch&) = delete;
    GuiBatch& operator=(const GuiBatch&) = delete;

    /// Compiles the shader and creates the buffers.
    bool init(std::string& error);
    /// Starts a frame of the given size in pixels.
    void begin(int width, int height);
    /// Adds a quad: dst in pixels from the top-left, uv (u0, v0, u1, v1), straight-alpha colour
    /// (components may exceed 1: drawn texel x colour is clamped), clipped to clip.
    void quad(const Rect& dst, const glm::vec4& uv, int page, const glm::vec4& color, GuiMode mode, const Rect& clip);
    /// Draws everything added since begin(); returns the number of draw calls made.
    int draw(const GuiAtlas& atlas);
    /// Forgets every GPU object without a GL call (the context is gone); init() makes them again.
    void abandon();
    /// Quads added this frame.
    size_t quadCount() const { return m_quads; }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
        float mode;
    };
    struct Run {
        int page;
        GuiMode mode;
        uint32_t firstQuad, quads;
    };
    /// One program per mode: quads are drawn in runs of one page and one mode.
    struct Program {
        GlShader shader;
        int uScreen = -1, uTex = -1, uVScale = -1;
    };
    static constexpr int kModes = 3;
    Program m_programs[kModes];
    uint32_t m_vao = 0, m_vbo = 0, m_ibo = 0;
    size_t m_vboCapacity = 0;
    uint32_t m_maxQuads = 0;
    std::vector<Vertex> m_vertices;
    std::vector<Run> m_runs;
    size_t m_quads = 0;
    int m_width = 1, m_height = 1;
};

} // namespace engine
