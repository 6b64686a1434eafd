// Drawing kit shared by the procedural texture generators: a float canvas, colour helpers, noise
// and signed distance functions (negative inside), and the generators of every texture kind.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/content/procedural/TextureGen.h"

namespace engine::texgen::draw {

using glm::vec2;
using glm::vec3;
using glm::vec4;

inline constexpr float kPi = 3.14159265358979f;

inline vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }
inline vec4 shade(vec4 c, float k) {
    return {std::clamp(c.x * k, 0.0f, 1.0f), std::clamp(c.y * k, 0.0f, 1.0f), std::clamp(c.z * k, 0.0f, 1.0f), c.w};
}
inline vec4 lighten(vec4 c, float k) { return {c.x + (1 - c.x) * k, c.y + (1 - c.y) * k, c.z + (1 - c.z) * k, c.w}; }
inline vec4 mixc(vec4 a, vec4 b, float t) { return a + (b - a) * t; }
inline float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

inline uint32_t hash3(uint32_t x, uint32_t y, uint32_t s) {
    uint32_t h = x * 374761393u + y * 668265263u + s * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
inline float hashf(int x, int y, uint32_t s) {
    return float(hash3(uint32_t(x), uint32_t(y), s) & 0xffffff) / 16777216.0f;
}

/// Tileable value noise: lattice of `cells` x `cells` wrapping around, sampled at u, v in 0..1.
inline float valueNoise(float u, float v, int cells, uint32_t seed) {
    float x = u * float(cells), y = v * float(cells);
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) { return hashf(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// ---- signed distances (negative inside) ----
inline float sdCircle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }
inline float sdRoundBox(vec2 p, vec2 c, vec2 half, float r) {
    vec2 q = glm::abs(p - c) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
inline float sdSegment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}
inline float sdPolygon(vec2 p, const vec2* v, int n) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        vec2 e = v[j] - v[i], w = p - v[i];
        vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = (p.y < v[j].y), c3 = (e.x * w.y > e.y * w.x);
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
inline float sdStar5(vec2 p, float r, float rf) {
    const vec2 k1(0.809016994375f, -0.587785252292f);
    const vec2 k2(-k1.x, k1.y);
    p.x = std::fabs(p.x);
    p -= 2.0f * std::max(glm::dot(k1, p), 0.0f) * k1;
    p -= 2.0f * std::max(glm::dot(k2, p), 0.0f) * k2;
    p.x = std::fabs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
    float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.0f, r);
    float s = (p.y * ba.x - p.x * ba.y) < 0 ? -1.0f : 1.0f;
    return glm::length(p - ba * h) * s;
}
/// Arc of a ring from angle a0 sweeping `sweep` degrees counter-clockwise; half width w.
inline float sdArc(vec2 p, vec2 c, float r, float w, float a0, float sweep) {
    vec2 d = p - c;
    float ang = std::atan2(d.y, d.x) * 180.0f / kPi;
    float rel = std::fmod(ang - a0 + 720.0f, 360.0f);
    if (rel <= sweep) return std::fabs(glm::length(d) - r) - w;
    float a = a0 * kPi / 180.0f, b = (a0 + sweep) * kPi / 180.0f;
    vec2 e0 = c + r * vec2(std::cos(a), std::sin(a)), e1 = c + r * vec2(std::cos(b), std::sin(b));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - w;
}
inline float opU(float a, float b) { return std::min(a, b); }
inline float opS(float a, float b) { return std::max(a, -b); }

/// Float canvas, premultiplied alpha, rows from the top.
class Canvas {
public:
    Canvas(int w, int h) : m_w(w), m_h(h), m_px(size_t(w) * size_t(h), vec4(0.0f)) {}
    int w() const { return m_w; }
    int h() const { return m_h; }
    /// Composites a straight-alpha colour over a pixel with a coverage 0..1.
    void over(int x, int y, vec4 c, float cov) {
        float a = c.w * std::clamp(cov, 0.0f, 1.0f);
        if (a <= 0) return;
        vec4& d = m_px[size_t(y) * size_t(m_w) + size_t(x)];
        d = vec4(vec3(c) * a, a) + d * (1 - a);
    }
    void set(int x, int y, vec4 c) { m_px[size_t(y) * size_t(m_w) + size_t(x)] = vec4(vec3(c) * c.w, c.w); }
    /// Draws a shape: sdf(x, y) returns the distance in pixels at a pixel centre; col(x, y) the colour.
    template <class S, class C> void fill(S&& sdf, C&& col) {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                float d = sdf(float(x) + 0.5f, float(y) + 0.5f);
                float cov = 0.5f - d;
                if (cov > 0) over(x, y, col(float(x) + 0.5f, float(y) + 0.5f), cov);
            }
    }
    template <class S> void fill(S&& sdf, vec4 c) {
        fill(sdf, [c](float, float) { return c; });
    }
    void write(uint8_t* out) const {
        for (size_t i = 0; i < m_px.size(); ++i)
            for (int k = 0; k < 4; ++k)
                out[i * 4 + size_t(k)] = uint8_t(std::lround(std::clamp(m_px[i][k], 0.0f, 1.0f) * 255.0f));
    }

private:
    int m_w, m_h;
    std::vector<vec4> m_px;
};

/// Rounded rectangle covering [x0, x1] x [y0, y1] in pixels.
inline auto roundRect(float x0, float y0, float x1, float y1, float r) {
    vec2 c((x0 + x1) * 0.5f, (y0 + y1) * 0.5f), half((x1 - x0) * 0.5f, (y1 - y0) * 0.5f);
    r = std::min(r, std::min(half.x, half.y));
    return [c, half, r](float x, float y) { return sdRoundBox({x, y}, c, half, r); };
}

// ---- the generators, one per kind ----

void solid(const Params& p, Canvas& cv);
void gradient(const Params& p, Canvas& cv);
void checker(const Params& p, Canvas& cv);
void noise(const Params& p, Canvas& cv);
void road(const Params& p, Canvas& cv);
void facade(const Params& p, Canvas& cv);
void coin(const Params& p, Canvas& cv);
void button(const Params& p, Canvas& cv);
void panel(const Params& p, Canvas& cv);
void frame(const Params& p, Canvas& cv);
void bar(const Params& p, Canvas& cv);
void disc(const Params& p, Canvas& cv);
void sparkle(const Params& p, Canvas& cv);
void icon(const Params& p, Canvas& cv);

/// A coin's face (also the "coin" icon), centred at c with radius R.
void coinFace(Canvas& cv, vec2 c, float R, vec4 gold, vec4 rim, vec4 shine, bool star, bool opaqueOutside);
/// A glossy button body (also the "button" icon background).
void buttonBody(Canvas& cv, vec4 top, vec4 bottom, float radius, float border, vec4 borderColor, bool pressed);

} // namespace engine::texgen::draw
