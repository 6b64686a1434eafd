// Procedural texture generators. Shapes are drawn from signed distance functions so every edge
// is anti-aliased at any size; colours are composited in float, premultiplied by alpha.
#include "engine/content/procedural/TextureGen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/glm.hpp>

namespace engine::texgen {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

constexpr float kPi = 3.14159265358979f;

vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }
vec4 shade(vec4 c, float k) {
    return {std::clamp(c.x * k, 0.0f, 1.0f), std::clamp(c.y * k, 0.0f, 1.0f), std::clamp(c.z * k, 0.0f, 1.0f), c.w};
}
vec4 lighten(vec4 c, float k) { return {c.x + (1 - c.x) * k, c.y + (1 - c.y) * k, c.z + (1 - c.z) * k, c.w}; }
vec4 mixc(vec4 a, vec4 b, float t) { return a + (b - a) * t; }
float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

uint32_t hash3(uint32_t x, uint32_t y, uint32_t s) {
    uint32_t h = x * 374761393u + y * 668265263u + s * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float hashf(int x, int y, uint32_t s) { return float(hash3(uint32_t(x), uint32_t(y), s) & 0xffffff) / 16777216.0f; }

/// Tileable value noise: lattice of `cells` x `cells` wrapping around, sampled at u, v in 0..1.
float valueNoise(float u, float v, int cells, uint32_t seed) {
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
float sdCircle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }
float sdRoundBox(vec2 p, vec2 c, vec2 half, float r) {
    vec2 q = glm::abs(p - c) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float sdSegment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}
float sdPolygon(vec2 p, const vec2* v, int n) {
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
float sdStar5(vec2 p, float r, float rf) {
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
float sdArc(vec2 p, vec2 c, float r, float w, float a0, float sweep) {
    vec2 d = p - c;
    float ang = std::atan2(d.y, d.x) * 180.0f / kPi;
    float rel = std::fmod(ang - a0 + 720.0f, 360.0f);
    if (rel <= sweep) return std::fabs(glm::length(d) - r) - w;
    float a = a0 * kPi / 180.0f, b = (a0 + sweep) * kPi / 180.0f;
    vec2 e0 = c + r * vec2(std::cos(a), std::sin(a)), e1 = c + r * vec2(std::cos(b), std::sin(b));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - w;
}
float opU(float a, float b) { return std::min(a, b); }
float opS(float a, float b) { return std::max(a, -b); }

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
auto roundRect(float x0, float y0, float x1, float y1, float r) {
    vec2 c((x0 + x1) * 0.5f, (y0 + y1) * 0.5f), half((x1 - x0) * 0.5f, (y1 - y0) * 0.5f);
    r = std::min(r, std::min(half.x, half.y));
    return [c, half, r](float x, float y) { return sdRoundBox({x, y}, c, half, r); };
}

// ---- kinds ----

void solid(const Params& p, Canvas& cv) {
    vec4 c = toVec(p.color("color"));
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) cv.set(x, y, c);
}

void gradient(const Params& p, Canvas& cv) {
    vec4 a = toVec(p.color("top")), b = toVec(p.color("bottom"));
    const std::string& dir = p.word("direction");
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            float u = (float(x) + 0.5f) / float(cv.w()), v = (float(y) + 0.5f) / float(cv.h());
            float t = dir == "horizontal" ? u
                      : dir == "radial"   ? std::min(1.0f, 2 * glm::length(vec2(u - 0.5f, v - 0.5f)))
                                          : v;
            cv.set(x, y, mixc(a, b, t));
        }
}

void checker(const Params& p, Canvas& cv) {
    vec4 a = toVec(p.color("a")), b = toVec(p.color("b"));
    int cx = std::max(1, int(p.number("cellsX"))), cy = std::max(1, int(p.number("cellsY")));
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) cv.set(x, y, ((x * cx / cv.w()) + (y * cy / cv.h())) % 2 ? b : a);
}

void noise(const Params& p, Canvas& cv) {
    vec4 c = toVec(p.color("color"));
    float var = p.number("variation");
    uint32_t seed = uint32_t(p.number("seed"));
    int cells = std::max(1, int(float(cv.w()) / std::max(1.0f, p.number("scale"))));
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            float u = float(x) / float(cv.w()), v = float(y) / float(cv.h());
            float n = 0.6f * valueNoise(u, v, cells, seed) + 0.4f * hashf(x, y, seed + 7);
            cv.set(x, y, shade(c, 1 + var * (n * 2 - 1)));
        }
}

void road(const Params& p, Canvas& cv) {
    vec4 asphalt = toVec(p.color("asphalt")), line = toVec(p.color("line")), edge = toVec(p.color("edgeLine"));
    vec4 walk = toVec(p.color("sidewalk")), curb = toVec(p.color("curb"));
    float width = p.number("width"), sw = p.number("sidewalkWidth"), lane = p.number("laneWidth");
    int lanes = int(p.number("lanes"));
    float dash = p.number("dash");
    uint32_t seed = uint32_t(p.number("seed"));
    float inner = width * 0.5f - sw;
    float ppu = float(cv.w()) / width; // pixels per world unit across
    float roadHalf = float(lanes) * lane * 0.5f;
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            float wx = (float(x) + 0.5f) / ppu - width * 0.5f;
            float ax = std::fabs(wx);
            float t = (float(y) + 0.5f) / float(cv.h());
            float grain = hashf(x, y, seed) * 2 - 1;
            float blot = valueNoise(float(x) / float(cv.w()), t, 8, seed + 1) * 2 - 1;
            vec4 c;
            if (x < 2 || x >= cv.w() - 2) {
                // The outermost columns are what the street's flat verges sample: plain ground.
                c = shade(walk, 0.94f + 0.02f * grain);
            } else if (ax >= inner) {
                float into = ax - inner;
                if (into < 0.16f) {
                    c = shade(curb, 1 + 0.03f * grain);
                    if (into < 0.03f) c = shade(curb, 0.7f);
                } else {
                    // Paving slabs: 0.8 units across, ten per texture repeat along the street.
                    float sx = (into - 0.16f) / 0.8f;
                    float sy = t * 10.0f;
                    int ix = int(std::floor(sx)), iy = int(std::floor(sy));
                    float fx = sx - float(ix), fy = sy - float(iy);
                    float tint = 1 + 0.06f * (hashf(ix + (wx < 0 ? 100 : 0), iy, seed + 3) * 2 - 1);
                    c = shade(walk, tint + 0.025f * grain);
                    float gx = 0.04f / 0.8f, gy = 0.04f / 0.8f;
                    if (fx < gx || fy < gy) c = shade(walk, 0.8f);
                }
            } else {
                c = shade(asphalt, 1 + 0.05f * grain + 0.04f * blot);
                // Darker gutter along the curb, worn tracks in each lane.
                if (ax > inner - 0.2f) c = shade(c, 0.85f);
                float markX = roadHalf + 0.1f;
                if (std::fabs(ax - markX) < 0.07f) c = mixc(c, edge, 0.92f + 0.08f * grain);
                for (int k = 1; k < lanes; ++k) {
                    float lx = -roadHalf + float(k) * lane;
                    if (std::fabs(wx - lx) < 0.07f && t < dash) c = mixc(c, line, 0.9f + 0.1f * grain);
                }
            }
            c.w = 1;
            cv.set(x, y, c);
        }
}

void facade(const Params& p, Canvas& cv) {
    vec4 wall = toVec(p.color("wall")), win = toVec(p.color("window")), lit = toVec(p.color("lit"));
    vec4 frame = toVec(p.color("frame"));
    int cols = std::max(1, int(p.number("columns"))), rows = std::max(1, int(p.number("rows")));
    float litRatio = p.number("litRatio");
    uint32_t seed = uint32_t(p.number("seed"));
    const std::string& style = p.word("style");
    float W = float(cv.w()), H = float(cv.h());
    float cw = W / float(cols), ch = H / float(rows);
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            float n = hashf(x, y, seed) * 2 - 1;
            vec4 c = shade(wall, 1 + 0.03f * n + 0.02f * (valueNoise(float(x) / W, float(y) / H, 4, seed) * 2 - 1));
            int col = int(float(x) / cw), row = int(float(y) / ch);
            float fx = (float(x) + 0.5f - float(col) * cw) / cw, fy = (float(y) + 0.5f - float(row) * ch) / ch;
            // A ledge along the bottom of every storey.
            if (fy > 0.92f) c = shade(wall, 0.86f);
            if (fy > 0.9f && fy <= 0.92f) c = shade(wall, 1.08f);
            float x0 = 0.2f, x1 = 0.8f, y0 = 0.2f, y1 = 0.72f;
            if (style == "bands") {
                x0 = float(col) == 0 ? 0.06f : 0.0f;
                x1 = col == cols - 1 ? 0.94f : 1.0f;
                y0 = 0.26f;
                y1 = 0.7f;
            }
            bool isLit = hashf(col, row, seed + 9) < litRatio;
            float fb = 3.0f / cw; // frame thickness in cell units
            if (fx >= x0 && fx <= x1 && fy >= y0 && fy <= y1) {
                bool onFrame = fx < x0 + fb || fx > x1 - fb || fy < y0 + fb * cw / ch || fy > y1 - fb * cw / ch;
                if (style == "bands") onFrame = onFrame || std::fabs(fx - 0.5f) < fb * 0.6f;
                if (style == "grid" || style == "shop") onFrame = onFrame || std::fabs(fx - 0.5f) < fb * 0.4f;
                if (onFrame) {
                    c = frame;
                } else {
                    float gy = (fy - y0) / (y1 - y0);
                    vec4 g = isLit ? mixc(lit, shade(lit, 0.85f), gy) : mixc(shade(win, 0.8f), lighten(win, 0.25f), gy);
                    // A diagonal sheen on the glass.
                    float diag = (fx - x0) / (x1 - x0) + gy;
                    if (!isLit && diag > 0.55f && diag < 0.8f) g = lighten(g, 0.18f);
                    c = g;
                }
            } else if (fx >= x0 - 0.03f && fx <= x1 + 0.03f && fy > y1 && fy < y1 + 0.06f) {
                c = shade(frame, 0.95f); // sill
            } else if (fx >= x0 && fx <= x1 && fy >= y1 + 0.06f && fy < y1 + 0.09f) {
                c = shade(wall, 0.8f); // the sill's shadow
            } else if (style == "shop" && fx >= x0 - 0.04f && fx <= x1 + 0.04f && fy < y0 && fy > y0 - 0.12f) {
                int stripe = int((fx - x0 + 0.04f) / 0.1f);
                c = stripe % 2 ? vec4(0.98f, 0.97f, 0.93f, 1) : frame; // striped awning
                if (fy > y0 - 0.03f) c = shade(c, 0.8f);
            }
            c.w = 1;
            cv.set(x, y, c);
        }
    // The roof samples the top-left texel: keep it the plain wall colour.
    cv.set(0, 0, wall);
}

void coinFace(Canvas& cv, vec2 c, float R, vec4 gold, vec4 rim, vec4 shine, bool star, bool opaqueOutside) {
    if (opaqueOutside)
        for (int y = 0; y < cv.h(); ++y)
            for (int x = 0; x < cv.w(); ++x) cv.set(x, y, rim);
    cv.fill(
        [&](float x, float y) {
            return sdCircle({x, y}, c, R);
        },
        [&](float x, float y) {
            float t = glm::length(vec2(x, y) - c) / R;
            return mixc(rim, shade(rim, 0.75f), smooth(0.85f, 1.0f, t) * ((y - c.y) / R * 0.5f + 0.5f));
        });
    float Rin = R * 0.84f;
    cv.fill(
        [&](float x, float y) {
            return sdCircle({x, y}, c, Rin);
        },
        [&](float x, float y) {
            float g = ((x - c.x) + (y - c.y)) / (2 * R) * 0.5f + 0.5f; // light from the top-left
            return mixc(lighten(gold, 0.25f), shade(gold, 0.85f), g);
        });
    cv.fill(
        [&](float x, float y) {
            return std::fabs(sdCircle({x, y}, c, R * 0.72f)) - R * 0.025f;
        },
        shade(gold, 0.78f));
    if (star) {
        auto s = [&](float x, float y, float ox, float oy) {
            vec2 q = (vec2(x - ox, y - oy) - c) / R;
            q.y = -q.y;
            return sdStar5(q, 0.5f, 0.45f) * R;
        };
        cv.fill([&](float x, float y) { return s(x, y, 1.5f, 1.5f); }, shade(gold, 0.62f));
        cv.fill([&](float x, float y) { return s(x, y, 0, 0); }, shine);
    }
    // Highlight crescent.
    cv.fill(
        [&](float x, float y) {
            return opS(sdCircle({x, y}, c, Rin * 0.95f), sdCircle({x, y}, c + vec2(R * 0.08f, R * 0.08f), Rin * 0.95f));
        },
        vec4(1, 1, 1, 0.55f));
}

void coin(const Params& p, Canvas& cv) {
    float R = std::min(cv.w(), cv.h()) * 0.5f;
    coinFace(cv, vec2(cv.w(), cv.h()) * 0.5f, R, toVec(p.color("color")), toVec(p.color("rim")),
             toVec(p.color("shine")), p.word("symbol") == "star", true);
}

/// Draws a glossy button body (also the "button" icon background).
void buttonBody(Canvas& cv, vec4 top, vec4 bottom, float radius, float border, vec4 borderColor, bool pressed) {
    float W = float(cv.w()), H = float(cv.h());
    float lip = std::max(2.0f, H * 0.08f);
    float y0 = pressed ? lip : 0, y1 = pressed ? H : H - lip;
    if (!pressed) cv.fill(roundRect(0.5f, lip + 0.5f, W - 0.5f, H - 0.5f, radius), shade(bottom, 0.62f));
    auto body = roundRect(0.5f, y0 + 0.5f, W - 0.5f, y1 - 0.5f, radius);
    if (border > 0) cv.fill(body, borderColor);
    auto inner = roundRect(0.5f + border, y0 + 0.5f + border, W - 0.5f - border, y1 - 0.5f - border,
                           std::max(1.0f, radius - border));
    cv.fill(inner, [&](float, float y) { return mixc(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f)); });
    float gy1 = y0 + (y1 - y0) * 0.48f;
    auto gloss = roundRect(border + 4, y0 + border + 3, W - border - 4, gy1, std::max(1.0f, radius - border - 3));
    cv.fill(gloss, [&](float, float y) { return vec4(1, 1, 1, 0.32f * (1 - (y - y0) / (gy1 - y0))); });
}

void button(const Params& p, Canvas& cv) {
    buttonBody(cv, toVec(p.color("color")), toVec(p.color("color2")), p.number("radius"), p.number("border"),
               toVec(p.color("borderColor")), p.flag("pressed"));
}

void panel(const Params& p, Canvas& cv) {
    float W = float(cv.w()), H = float(cv.h()), r = p.number("radius"), b = p.number("border");
    vec4 c = toVec(p.color("color"));
    auto outer = roundRect(0.5f, 0.5f, W - 0.5f, H - 0.5f, r);
    if (b > 0) cv.fill(outer, toVec(p.color("borderColor")));
    cv.fill(roundRect(0.5f + b, 0.5f + b, W - 0.5f - b, H - 0.5f - b, std::max(1.0f, r - b)),
            [&](float, float y) { return mixc(lighten(c, 0.1f), shade(c, 0.92f), y / H); });
}

void frame(const Params& p, Canvas& cv) {
    float W = float(cv.w()), H = float(cv.h()), r = p.number("radius"), b = p.number("border");
    auto outer = roundRect(0.5f, 0.5f, W - 0.5f, H - 0.5f, r);
    auto inner = roundRect(0.5f + b, 0.5f + b, W - 0.5f - b, H - 0.5f - b, std::max(1.0f, r - b));
    cv.fill(inner, toVec(p.color("color")));
    cv.fill([&](float x, float y) { return opS(outer(x, y), inner(x, y)); }, toVec(p.color("borderColor")));
}

void bar(const Params& p, Canvas& cv) {
    float W = float(cv.w()), H = float(cv.h());
    float r = std::min(p.number("radius"), H * 0.5f);
    vec4 a = toVec(p.color("color")), b = toVec(p.color("color2"));
    auto body = roundRect(0.5f, 0.5f, W - 0.5f, H - 0.5f, r);
    cv.fill(body, [&](float, float y) { return mixc(a, b, y / H); });
    if (p.flag("gloss")) {
        auto g = roundRect(r * 0.5f + 2, 2.5f, W - r * 0.5f - 2, H * 0.45f, std::max(1.0f, r * 0.6f));
        cv.fill(g, [&](float, float y) { return vec4(1, 1, 1, 0.4f * (1 - y / (H * 0.45f))); });
    }
}

void disc(const Params& p, Canvas& cv) {
    vec4 c = toVec(p.color("color"));
    float soft = std::max(0.01f, p.number("softness")), ring = p.number("ring");
    float R = std::min(cv.w(), cv.h()) * 0.5f;
    vec2 ctr(float(cv.w()) * 0.5f, float(cv.h()) * 0.5f);
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            float t = glm::length(vec2(float(x) + 0.5f, float(y) + 0.5f) - ctr) / R;
            float a;
            if (ring > 0) {
                float half = ring * 0.5f, q = std::fabs(t - (1 - half)) / half;
                a = 1 - smooth(1 - soft, 1, q);
                a = std::max(a, t < 1 ? 0.18f : 0.0f);
            } else {
                a = 1 - smooth(1 - soft, 1, t);
            }
            cv.set(x, y, vec4(vec3(c), c.w * a));
        }
}

void sparkle(const Params& p, Canvas& cv) {
    vec4 c = toVec(p.color("color"));
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            float u = (float(x) + 0.5f) / float(cv.w()) * 2 - 1, v = (float(y) + 0.5f) / float(cv.h()) * 2 - 1;
            float i = std::exp(-(u * u + v * v) * 10.0f) + 0.9f * std::exp(-std::fabs(u) * 16 - std::fabs(v) * 2.6f) +
                      0.9f * std::exp(-std::fabs(v) * 16 - std::fabs(u) * 2.6f);
            float edge = 1 - smooth(0.85f, 1.0f, std::max(std::fabs(u), std::fabs(v)));
            i = std::min(1.0f, i) * edge;
            cv.set(x, y, vec4(glm::mix(vec3(1.0f), vec3(c), 0.7f + 0.3f * (1 - i)), c.w * i));
        }
}

// ---- icons: symbols in unit space, y up, roughly within [-0.8, 0.8] ----

float symbolMain(const std::string& s, vec2 p) {
    const float big = 1e9f;
    if (s == "pause")
        return opU(sdRoundBox(p, {-0.3f, 0}, {0.15f, 0.55f}, 0.07f), sdRoundBox(p, {0.3f, 0}, {0.15f, 0.55f}, 0.07f));
    if (s == "play") {
        vec2 v[3] = {{-0.35f, 0.55f}, {0.6f, 0}, {-0.35f, -0.55f}};
        return sdPolygon(p, v, 3) - 0.06f;
    }
    if (s == "restart") {
        float a = sdArc(p, {0, 0}, 0.48f, 0.12f, 80, 280);
        float th = 0.0f;
        vec2 end(0.48f * std::cos(th), 0.48f * std::sin(th)), dir(0, 1), nrm(1, 0);
        vec2 v[3] = {end + nrm * 0.27f, end - nrm * 0.27f, end + dir * 0.33f};
        return opU(a, sdPolygon(p, v, 3) - 0.02f);
    }
    if (s == "home") {
        vec2 roof[3] = {{-0.72f, 0.02f}, {0, 0.68f}, {0.72f, 0.02f}};
        float d = opU(sdPolygon(p, roof, 3) - 0.04f, sdRoundBox(p, {0, -0.32f}, {0.46f, 0.36f}, 0.05f));
        return opS(d, sdRoundBox(p, {0, -0.44f}, {0.13f, 0.25f}, 0.04f));
    }
    if (s == "soundOn" || s == "soundOff") {
        vec2 cone[4] = {{-0.5f, 0.18f}, {-0.1f, 0.5f}, {-0.1f, -0.5f}, {-0.5f, -0.18f}};
        float d = opU(sdRoundBox(p, {-0.55f, 0}, {0.15f, 0.19f}, 0.04f), sdPolygon(p, cone, 4) - 0.03f);
        if (s == "soundOn")
            return opU(d,
                       opU(sdArc(p, {-0.1f, 0}, 0.32f, 0.07f, -45, 90), sdArc(p, {-0.1f, 0}, 0.58f, 0.07f, -48, 96)));
        return opU(d, opU(sdSegment(p, {0.18f, -0.22f}, {0.62f, 0.22f}, 0.08f),
                          sdSegment(p, {0.18f, 0.22f}, {0.62f, -0.22f}, 0.08f)));
    }
    if (s == "lock") {
        float shackle =
            opU(sdArc(p, {0, 0.12f}, 0.3f, 0.09f, 0, 180), opU(sdSegment(p, {-0.3f, 0.12f}, {-0.3f, -0.1f}, 0.09f),
                                                               sdSegment(p, {0.3f, 0.12f}, {0.3f, -0.1f}, 0.09f)));
        float body = sdRoundBox(p, {0, -0.32f}, {0.5f, 0.38f}, 0.1f);
        float hole = opU(sdCircle(p, {0, -0.24f}, 0.1f), sdRoundBox(p, {0, -0.4f}, {0.045f, 0.14f}, 0.03f));
        return opU(shackle, opS(body, hole));
    }
    if (s == "hand") {
        float d = sdSegment(p, {-0.12f, 0.05f}, {-0.12f, 0.72f}, 0.13f);
        d = opU(d, sdRoundBox(p, {0.06f, -0.32f}, {0.36f, 0.34f}, 0.16f));
        d = opU(d, sdSegment(p, {0.12f, -0.1f}, {0.12f, 0.12f}, 0.12f));
        d = opU(d, sdSegment(p, {0.33f, -0.12f}, {0.33f, 0.05f}, 0.11f));
        d = opU(d, sdSegment(p, {-0.3f, -0.3f}, {-0.52f, -0.02f}, 0.11f));
        return d;
    }
    if (s == "star") return sdStar5(p, 0.78f, 0.45f) - 0.03f;
    if (s == "heart") {
        vec2 v[3] = {{-0.66f, 0.12f}, {0.66f, 0.12f}, {0, -0.68f}};
        return opU(opU(sdCircle(p, {-0.32f, 0.22f}, 0.36f), sdCircle(p, {0.32f, 0.22f}, 0.36f)), sdPolygon(p, v, 3));
    }
    if (s == "next" || s == "back") {
        vec2 q = s == "back" ? vec2(-p.x, p.y) : p;
        vec2 v[3] = {{0.02f, 0.48f}, {0.62f, 0}, {0.02f, -0.48f}};
        return opU(sdSegment(q, {-0.55f, 0}, {0.1f, 0}, 0.13f), sdPolygon(q, v, 3) - 0.04f);
    }
    if (s == "close")
        return opU(sdSegment(p, {-0.45f, -0.45f}, {0.45f, 0.45f}, 0.12f),
                   sdSegment(p, {-0.45f, 0.45f}, {0.45f, -0.45f}, 0.12f));
    if (s == "check")
        return opU(sdSegment(p, {-0.52f, 0.02f}, {-0.15f, -0.38f}, 0.12f),
                   sdSegment(p, {-0.15f, -0.38f}, {0.55f, 0.45f}, 0.12f));
    if (s == "exit")
        return opU(sdArc(p, {0, -0.05f}, 0.52f, 0.11f, 125, 290), sdSegment(p, {0, 0.0f}, {0, 0.62f}, 0.11f));
    if (s == "shield") {
        vec2 v[5] = {{-0.55f, 0.62f}, {0.55f, 0.62f}, {0.55f, 0.05f}, {0, -0.72f}, {-0.55f, 0.05f}};
        float check = opU(sdSegment(p, {-0.26f, 0.06f}, {-0.06f, -0.16f}, 0.08f),
                          sdSegment(p, {-0.06f, -0.16f}, {0.3f, 0.3f}, 0.08f));
        return opS(sdPolygon(p, v, 5) - 0.05f, check);
    }
    if (s == "grid") {
        float d = big;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                d = opU(d, sdRoundBox(p, {float(i) * 0.46f, float(j) * 0.46f}, {0.17f, 0.17f}, 0.05f));
        return d;
    }
    if (s == "clock")
        return opU(std::fabs(sdCircle(p, {0, 0}, 0.6f)) - 0.09f,
                   opU(sdSegment(p, {0, 0}, {0, 0.36f}, 0.07f), sdSegment(p, {0, 0}, {0.26f, -0.08f}, 0.07f)));
    if (s == "magnet") {
        float arc = sdArc(p, {0, -0.05f}, 0.38f, 0.17f, 180, 180);
        return opU(arc, opU(sdRoundBox(p, {-0.38f, 0.22f}, {0.17f, 0.28f}, 0.0f),
                            sdRoundBox(p, {0.38f, 0.22f}, {0.17f, 0.28f}, 0.0f)));
    }
    if (s == "jump")
        return opU(
            opU(sdSegment(p, {-0.45f, 0.05f}, {0, 0.5f}, 0.12f), sdSegment(p, {0, 0.5f}, {0.45f, 0.05f}, 0.12f)),
            opU(sdSegment(p, {-0.45f, -0.4f}, {0, 0.05f}, 0.12f), sdSegment(p, {0, 0.05f}, {0.45f, -0.4f}, 0.12f)));
    if (s == "sprint") {
        vec2 v[6] = {{0.18f, 0.8f}, {-0.45f, -0.06f}, {-0.05f, -0.06f}, {-0.2f, -0.8f}, {0.45f, 0.1f}, {0.05f, 0.1f}};
        return sdPolygon(p, v, 6) - 0.02f;
    }
    if (s == "x2") {
        float x = opU(sdSegment(p, {-0.62f, -0.32f}, {-0.18f, 0.18f}, 0.085f),
                      sdSegment(p, {-0.62f, 0.18f}, {-0.18f, -0.32f}, 0.085f));
        float two = sdArc(p, {0.3f, 0.2f}, 0.22f, 0.085f, -40, 220);
        vec2 e(0.3f + 0.22f * std::cos(-40 * kPi / 180), 0.2f + 0.22f * std::sin(-40 * kPi / 180));
        two = opU(two, sdSegment(p, e, {0.08f, -0.42f}, 0.085f));
        two = opU(two, sdSegment(p, {0.08f, -0.42f}, {0.56f, -0.42f}, 0.085f));
        return opU(x, two);
    }
    return sdCircle(p, {0, 0}, 0.5f);
}

/// Second colour layer (magnet tips).
float symbolAccent(const std::string& s, vec2 p) {
    if (s == "magnet")
        return opU(sdRoundBox(p, {-0.38f, 0.44f}, {0.17f, 0.08f}, 0.0f),
                   sdRoundBox(p, {0.38f, 0.44f}, {0.17f, 0.08f}, 0.0f));
    return 1e9f;
}

void icon(const Params& p, Canvas& cv) {
    const std::string& shape = p.word("shape");
    const std::string& bg = p.word("background");
    vec4 col = toVec(p.color("color")), bgc = toVec(p.color("bgColor")), bc = toVec(p.color("borderColor"));
    float border = p.number("border");
    float W = float(cv.w()), H = float(cv.h());
    float m = std::min(W, H);
    vec2 ctr(W * 0.5f, H * 0.5f);
    if (bg == "circle") {
        float R = m * 0.5f - 1;
        if (border > 0) cv.fill([&](float x, float y) { return sdCircle({x, y}, ctr, R); }, bc);
        cv.fill(
            [&](float x, float y) {
                return sdCircle({x, y}, ctr, R - border);
            },
            [&](float, float y) { return mixc(bgc, shade(bgc, 0.9f), y / H); });
    } else if (bg == "rounded") {
        auto rr = roundRect(0.5f, 0.5f, W - 0.5f, H - 0.5f, m * 0.2f);
        if (border > 0) cv.fill(rr, bc);
        cv.fill(roundRect(0.5f + border, 0.5f + border, W - 0.5f - border, H - 0.5f - border,
                          std::max(1.0f, m * 0.2f - border)),
                bgc);
    } else if (bg == "button") {
        buttonBody(cv, lighten(bgc, 0.18f), shade(bgc, 0.82f), m * 0.24f, border, bc, false);
        ctr.y -= H * 0.04f; // the body sits above its lip
    }
    float scale = m * 0.5f * (bg == "none" ? 0.92f : bg == "button" ? 0.62f : 0.66f);
    if (shape == "coin") {
        coinFace(cv, ctr, scale * 0.92f, col, shade(col, 0.72f), lighten(col, 0.6f), true, false);
        return;
    }
    auto sym = [&](float x, float y, float ox, float oy) {
        vec2 q((x - ctr.x - ox) / scale, -(y - ctr.y - oy) / scale);
        return symbolMain(shape, q) * scale;
    };
    if (bg == "none") {
        // A dark outline and drop shadow keep a free-standing symbol readable over the scene.
        float o = std::max(1.5f, m * 0.03f);
        if (p.flag("shadow"))
            cv.fill([&](float x, float y) { return sym(x, y, 0, o * 1.5f) - o; }, vec4(0, 0, 0, 0.3f));
        cv.fill([&](float x, float y) { return sym(x, y, 0, 0) - o; }, vec4(vec3(shade(col, 0.45f)), 0.9f));
    } else if (p.flag("shadow")) {
        cv.fill([&](float x, float y) { return sym(x, y, 0, m * 0.025f); }, vec4(0, 0, 0, 0.28f));
    }
    cv.fill([&](float x, float y) { return sym(x, y, 0, 0); }, col);
    float acc = 0;
    (void)acc;
    vec4 accent = bg == "none" ? vec4(0.92f, 0.93f, 0.96f, 1) : vec4(0.78f, 0.8f, 0.86f, 1);
    cv.fill(
        [&](float x, float y) {
            vec2 q((x - ctr.x) / scale, -(y - ctr.y) / scale);
            return symbolAccent(shape, q) * scale;
        },
        accent);
}

// ---- the vocabulary ----

ParamSpec C(const char* n, Color c) { return {n, ParamType::Color, c}; }
ParamSpec N(const char* n, float d, float lo, float hi) { return {n, ParamType::Number, {}, d, lo, hi}; }
ParamSpec F(const char* n, bool d) { return {n, ParamType::Flag, {}, d ? 1.0f : 0.0f, 0, 1}; }
ParamSpec Wd(const char* n, const char* d, const char* choices) {
    return {n, ParamType::Word, {}, 0, 0, 0, d, choices};
}

const char* const kShapes = "magnet|jump|sprint|x2|pause|play|restart|home|soundOn|soundOff|lock|hand|star|coin|heart|"
                            "next|back|close|check|exit|shield|grid|clock";

const std::vector<KindSpec>& table() {
    // clang-format off
    static const std::vector<KindSpec> t = {
        {"solid", 4, 4, true, {C("color", {1, 1, 1, 1})}},
        {"gradient", 4, 64, false, {C("top", {1, 1, 1, 1}), C("bottom", {0, 0, 0, 1}), Wd("direction", "vertical", "vertical|horizontal|radial")}},
        {"checker", 64, 64, true, {C("a", {1, 1, 1, 1}), C("b", {0.2f, 0.2f, 0.2f, 1}), N("cellsX", 8, 1, 256), N("cellsY", 8, 1, 256)}},
        {"noise", 64, 64, true, {C("color", {0.5f, 0.5f, 0.5f, 1}), N("variation", 0.1f, 0, 1), N("scale", 4, 1, 256), N("seed", 1, 0, 1e9f)}},
        {"road", 256, 256, true,
         {C("asphalt", {0.36f, 0.4f, 0.47f, 1}), C("line", {0.97f, 0.97f, 0.95f, 1}), C("edgeLine", {0.97f, 0.97f, 0.95f, 1}),
          C("sidewalk", {0.86f, 0.8f, 0.7f, 1}), C("curb", {0.95f, 0.93f, 0.9f, 1}), N("lanes", 3, 1, 8), N("laneWidth", 1.8f, 0.1f, 10),
          N("width", 9, 1, 100), N("sidewalkWidth", 1.6f, 0, 50), N("dash", 0.5f, 0, 1), N("seed", 1, 0, 1e9f)}},
        {"facade", 128, 128, true,
         {C("wall", {0.96f, 0.86f, 0.7f, 1}), C("window", {0.32f, 0.52f, 0.72f, 1}), C("lit", {1, 0.92f, 0.6f, 1}),
          C("frame", {0.98f, 0.97f, 0.94f, 1}), N("columns", 2, 1, 16), N("rows", 2, 1, 16), N("litRatio", 0.3f, 0, 1),
          Wd("style", "grid", "grid|bands|shop"), N("seed", 1, 0, 1e9f)}},
        {"coin", 128, 128, false,
         {C("color", {1, 0.8f, 0.18f, 1}), C("rim", {0.85f, 0.55f, 0.08f, 1}), C("shine", {1, 0.97f, 0.7f, 1}), Wd("symbol", "star", "star|none")}},
        {"icon", 128, 128, false,
         {Wd("shape", "star", kShapes), C("color", {1, 1, 1, 1}), Wd("background", "none", "none|circle|rounded|button"),
          C("bgColor", {0.2f, 0.5f, 0.9f, 1}), N("border", 0, 0, 64), C("borderColor", {1, 1, 1, 1}), F("shadow", true)}},
        {"button", 256, 96, false,
         {C("color", {0.45f, 0.85f, 0.3f, 1}), C("color2", {0.2f, 0.62f, 0.18f, 1}), N("radius", 30, 0, 1024), N("border", 4, 0, 64),
          C("borderColor", {1, 1, 1, 1}), F("pressed", false)}},
        {"panel", 256, 256, false,
         {C("color", {0.1f, 0.16f, 0.32f, 0.88f}), N("radius", 28, 0, 1024), N("border", 4, 0, 64), C("borderColor", {1, 1, 1, 0.9f})}},
        {"frame", 256, 64, false,
         {C("color", {0, 0, 0, 0.4f}), C("borderColor", {1, 1, 1, 1}), N("border", 4, 0, 64), N("radius", 16, 0, 1024)}},
        {"bar", 256, 32, false,
         {C("color", {1, 0.86f, 0.3f, 1}), C("color2", {0.98f, 0.58f, 0.12f, 1}), N("radius", 16, 0, 1024), F("gloss", true)}},
        {"disc", 64, 64, false, {C("color", {1, 1, 1, 1}), N("softness", 0.5f, 0, 1), N("ring", 0, 0, 1)}},
        {"sparkle", 64, 64, false, {C("color", {1, 0.95f, 0.6f, 1})}},
    };
    // clang-format on
    return t;
}

} // namespace

const KindSpec* findKind(std::string_view kind) {
    for (const KindSpec& k : table())
        if (kind == k.name) return &k;
    return nullptr;
}
const std::vector<KindSpec>& kinds() { return table(); }
const char* iconShapes() { return kShapes; }

Color Params::color(const char* n) const {
    auto it = colors.find(n);
    return it == colors.end() ? Color{1, 0, 1, 1} : it->second;
}
float Params::number(const char* n) const {
    auto it = numbers.find(n);
    return it == numbers.end() ? 0.0f : it->second;
}
const std::string& Params::word(const char* n) const {
    static const std::string empty;
    auto it = words.find(n);
    return it == words.end() ? empty : it->second;
}

void generate(const Params& p, uint8_t* rgba) {
    Canvas cv(p.width, p.height);
    const std::string& k = p.kind;
    // clang-format off
    if (k == "solid") solid(p, cv);
    else if (k == "gradient") gradient(p, cv);
    else if (k == "checker") checker(p, cv);
    else if (k == "noise") noise(p, cv);
    else if (k == "road") road(p, cv);
    else if (k == "facade") facade(p, cv);
    else if (k == "coin") coin(p, cv);
    else if (k == "icon") icon(p, cv);
    else if (k == "button") button(p, cv);
    else if (k == "panel") panel(p, cv);
    else if (k == "frame") frame(p, cv);
    else if (k == "bar") bar(p, cv);
    else if (k == "disc") disc(p, cv);
    else if (k == "sparkle") sparkle(p, cv);
    // clang-format on
    cv.write(rgba);
}

} // namespace engine::texgen
