/*
 * Turns pixel-space rectangles into clipped, tinted triangles and draws them with premultiplied
 * blending. init() builds the programs and a fixed index buffer, begin() empties the CPU lists,
 * quad() appends four vertices and extends or opens a run, and draw() uploads the vertices and
 * walks the runs. Runs are drawn in the order they were added, because later quads blend over
 * earlier ones. init(), draw() and the destructor make GL calls and need a current context, while
 * begin() and quad() touch only CPU memory.
 */
#include "engine/backend/gl/GuiBatch.h"

#include <algorithm>

#include "engine/backend/gl/Gl.h"

#include "engine/backend/gl/GuiAtlas.h"

namespace engine {

namespace {

// Maps pixels with y pointing down to clip space with y pointing up: on a screen 800 wide, x = 200
// gives -0.5, and y = 0 gives 1, the top edge.
const char* kVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
uniform float uVScale; // atlas page: region v to texture v
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = vec2(aUV.x, aUV.y * uVScale);
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// One fragment shader per mode, each a quad run's whole program: a software rasteriser runs
// every side of a per-pixel branch, so a shader choosing between the three per pixel cost the
// image quads (most of the GUI's pixels) the distance-field work too. The same sums as one shader.
#define LR_GUI_FS_HEAD \
    "#version 300 es\n" \
    "precision mediump float;\n" \
    "in vec2 vUV;\n" \
    "in vec4 vColor;\n" \
    "uniform sampler2D uTex;\n" \
    "out vec4 fragColor;\n"

// The vertex colour arrives with straight alpha and is premultiplied here to match the texel.
// Colours above 1 can push the product out of range, so alpha is capped at 1 and rgb at alpha,
// which keeps the result a valid premultiplied colour.
const char* kFsImage = LR_GUI_FS_HEAD R"(
void main() {
    vec4 t = texture(uTex, vUV);
    vec4 c = vec4(vColor.rgb * vColor.a, vColor.a);
    vec4 o = t * c;
    o.a = min(o.a, 1.0);
    o.rgb = min(o.rgb, vec3(o.a));
    fragColor = o;
}
)";

// The glyph edge lies where the distance is 0.5, and fwidth() sizes the soft band to the glyph's
// scale on screen. The 0.004 floor keeps the two smoothstep edges apart where the distance is
// constant, since equal edges give an undefined result.
const char* kFsText = LR_GUI_FS_HEAD R"(
void main() {
    vec4 t = texture(uTex, vUV);
    vec4 c = vec4(vColor.rgb * vColor.a, vColor.a);
    float d = t.a;
    float w = max(fwidth(d) * 0.75, 0.004);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    c = min(c, vec4(1.0));
    fragColor = c * fill;
}
)";

// Distances from about 0.3 to 0.5 lie outside the glyph but inside the outline. The outline is
// scaled by the text's alpha, so both fade together.
const char* kFsOutlined = LR_GUI_FS_HEAD R"(
void main() {
    vec4 t = texture(uTex, vUV);
    vec4 c = vec4(vColor.rgb * vColor.a, vColor.a);
    float d = t.a;
    float w = max(fwidth(d) * 0.75, 0.004);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    c = min(c, vec4(1.0));
    float edge = smoothstep(0.3 - w, 0.3 + w, d);
    vec4 outline = vec4(0.02, 0.03, 0.08, 1.0) * (0.75 * c.a * edge); // kTextOutline
    fragColor = mix(outline, c, fill);
}
)";

} // namespace

GuiBatch::GuiBatch() = default;

GuiBatch::~GuiBatch() {
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    if (m_ibo) glDeleteBuffers(1, &m_ibo);
}

// With the names zeroed, the destructor has no buffers or vertex array to delete. The capacity
// must drop to 0 too, or draw() would write into a new buffer that has no storage yet.
void GuiBatch::abandon() {
    for (Program& p : m_programs) p.shader.abandon();
    m_vao = m_vbo = m_ibo = 0;
    m_vboCapacity = 0;
}

bool GuiBatch::init(std::string& error) {
    // The order must match the values of GuiMode, because draw() indexes m_programs with the mode.
    const char* fragment[kModes] = {kFsImage, kFsText, kFsOutlined};
    for (int i = 0; i < kModes; ++i) {
        Program& p = m_programs[i];
        if (!p.shader.build(kVs, fragment[i], error)) return false;
        p.uScreen = p.shader.uniform("uScreen");
        p.uTex = p.shader.uniform("uTex");
        p.uVScale = p.shader.uniform("uVScale");
    }
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // A Vertex is nine floats, 36 bytes: position at 0, uv at 8, colour at 16 and mode at 32. The
    // offsets below are written by hand and must follow any change to the struct.
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    // One shared index pattern for every quad the batch can ever hold.
    m_maxQuads = 16384;
    std::vector<uint32_t> idx32(size_t(m_maxQuads) * 6);
    // Corners are stored clockwise from the top left, and each quad becomes two triangles sharing
    // a diagonal: quad 1 starts at vertex 4 and gives 4, 5, 6 and 4, 6, 7.
    for (uint32_t q = 0; q < m_maxQuads; ++q) {
        uint32_t b = q * 4;
        uint32_t* o = &idx32[size_t(q) * 6];
        o[0] = b;
        o[1] = b + 1;
        o[2] = b + 2;
        o[3] = b;
        o[4] = b + 2;
        o[5] = b + 3;
    }
    // Bound while m_vao is bound, so the vertex array records it and draw() need not bind the
    // indices again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx32.size() * 4), idx32.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    m_vertices.reserve(4096);
    m_runs.reserve(16);
    return true;
}

void GuiBatch::begin(int width, int height) {
    // At least 1, because the vertex shader divides by the screen size.
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    m_vertices.clear();
    m_runs.clear();
    m_quads = 0;
}

void GuiBatch::quad(const Rect& dst, const glm::vec4& uv, int page, const glm::vec4& color, GuiMode mode,
                    const Rect& clip) {
    // Rejecting empty rectangles also keeps the uv interpolation below from dividing by zero.
    if (page < 0 || dst.width <= 0 || dst.height <= 0 || color.w <= 0) return;
    // The index buffer covers m_maxQuads quads, so further ones are dropped; before init() the
    // limit is 0 and nothing is accepted.
    if (m_quads >= m_maxQuads) return;
    float x0 = dst.x, y0 = dst.y, x1 = dst.x + dst.width, y1 = dst.y + dst.height;
    float cx0 = std::max(x0, clip.x), cy0 = std::max(y0, clip.y);
    float cx1 = std::min(x1, clip.x + clip.width), cy1 = std::min(y1, clip.y + clip.height);
    if (cx1 <= cx0 || cy1 <= cy0) return;
    // Clip on the CPU: shrink the rectangle and its uvs together.
    auto lerpU = [&](float x) { return uv.x + (uv.z - uv.x) * (x - x0) / (x1 - x0); };
    auto lerpV = [&](float y) { return uv.y + (uv.w - uv.y) * (y - y0) / (y1 - y0); };
    // With x from 10 to 30, u from 0 to 1 and a clip starting at 15, the left edge moves to 15 and
    // u0 becomes 5 / 20 = 0.25.
    float u0 = lerpU(cx0), u1 = lerpU(cx1), v0 = lerpV(cy0), v1 = lerpV(cy1);
    float m = float(mode);
    m_vertices.push_back({cx0, cy0, u0, v0, color.x, color.y, color.z, color.w, m});
    m_vertices.push_back({cx1, cy0, u1, v0, color.x, color.y, color.z, color.w, m});
    m_vertices.push_back({cx1, cy1, u1, v1, color.x, color.y, color.z, color.w, m});
    m_vertices.push_back({cx0, cy1, u0, v1, color.x, color.y, color.z, color.w, m});
    // Only the last run can grow: pages 0, 0, 1, 0 in one mode give three runs, not two.
    if (m_runs.empty() || m_runs.back().page != page || m_runs.back().mode != mode)
        m_runs.push_back({page, mode, uint32_t(m_quads), 0});
    m_runs.back().quads++;
    m_quads++;
}

int GuiBatch::draw(const GuiAtlas& atlas) {
    if (m_quads == 0) return 0;
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    size_t bytes = m_vertices.size() * sizeof(Vertex);
    // Growth at least doubles: a quad takes 144 bytes, so with room for 10 quads (1440), an
    // eleventh needs 1584 and the capacity becomes 2880.
    if (bytes > m_vboCapacity) {
        m_vboCapacity = std::max(bytes, m_vboCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vboCapacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), m_vertices.data());
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_vao);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    int calls = 0;
    const Program* current = nullptr;
    int boundPage = -1;
    for (const Run& r : m_runs) {
        const Program& p = m_programs[int(r.mode)];
        // Uniforms belong to a program, so a switch sets them again. Resetting boundPage forces
        // the texture bind below without sending the v scale twice.
        if (&p != current) {
            current = &p;
            p.shader.use();
            glUniform2f(p.uScreen, float(m_width), float(m_height));
            glUniform1i(p.uTex, 0);
            glUniform1f(p.uVScale, atlas.pageVScale(r.page));
            boundPage = -1;
        }
        if (r.page != boundPage) {
            if (boundPage >= 0) glUniform1f(p.uVScale, atlas.pageVScale(r.page));
            glBindTexture(GL_TEXTURE_2D, atlas.pageTexture(r.page));
            boundPage = r.page;
        }
        // The last argument is a byte offset into the index buffer: a run starting at quad 10
        // begins at 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, GLsizei(r.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(r.firstQuad) * 6 * sizeof(uint32_t)));
        ++calls;
    }
    glBindVertexArray(0);
    return calls;
}

} // namespace engine
