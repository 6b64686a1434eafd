// Textures of game and interface pieces: the coin, buttons, panels, frames, bars, discs and
// sparkles.
#include "engine/content/procedural/TextureDraw.h"

namespace engine::texgen::draw {

// Paints back to front, later fills covering earlier ones. c and R are in pixels, and R must be
// non-zero because the shading divides by it. opaqueOutside first floods the canvas with the rim
// colour, so the corners beyond the circle are not left empty.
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
            // The second factor runs from 0 at the top of the coin to 1 at the bottom, so only the
            // outer 15% of the radius darkens, and most at the bottom.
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
            // Taking the absolute distance turns the circle into a band: with R = 100 it is
            // centred at radius 72 and 5 pixels wide.
            return std::fabs(sdCircle({x, y}, c, R * 0.72f)) - R * 0.025f;
        },
        shade(gold, 0.78f));
    if (star) {
        // Works in units of R with y flipped, as rows run downward, then multiplies by R so the
        // distance handed to fill is in pixels again.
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
            // Cutting out the same circle moved right and down by 0.08 R leaves a sliver on the
            // top-left, the lit side.
            return opS(sdCircle({x, y}, c, Rin * 0.95f), sdCircle({x, y}, c + vec2(R * 0.08f, R * 0.08f), Rin * 0.95f));
        },
        vec4(1, 1, 1, 0.55f));
}

void coin(const Params& p, Canvas& cv) {
    float R = std::min(cv.w(), cv.h()) * 0.5f;
    coinFace(cv, vec2(cv.w(), cv.h()) * 0.5f, R, toVec(p.color("color")), toVec(p.color("rim")),
             toVec(p.color("shine")), p.word("symbol") == "star", true);
}

// Raised and pressed faces have the same height, H - lip. For H = 100 the lip is 8: raised, the
// face spans 0 to 92 above a darker copy; pressed, it spans 8 to 100 and the copy is left out.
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
    // Only the ring outside inner gets the border colour, so a translucent centre has no border
    // colour behind it, unlike in panel.
    cv.fill([&](float x, float y) { return opS(outer(x, y), inner(x, y)); }, toVec(p.color("borderColor")));
}

void bar(const Params& p, Canvas& cv) {
    float W = float(cv.w()), H = float(cv.h());
    // Capped at half the height: for H = 20 a radius of 16 becomes 10 and the ends are half
    // circles.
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
    // The floor keeps the smooth range from shrinking to zero width.
    float soft = std::max(0.01f, p.number("softness")), ring = p.number("ring");
    float R = std::min(cv.w(), cv.h()) * 0.5f;
    vec2 ctr(float(cv.w()) * 0.5f, float(cv.h()) * 0.5f);
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            float t = glm::length(vec2(float(x) + 0.5f, float(y) + 0.5f) - ctr) / R;
            float a;
            if (ring > 0) {
                // q is 0 in the middle of the band and 1 at both edges: ring = 0.2 gives half =
                // 0.1, so t = 0.9 is brightest and the band fades out towards 0.8 and 1.0.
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
            // A round glow plus a vertical and a horizontal ray. The sum reaches 2.8 at the
            // centre, hence the clamp below; at u = 0, v = 0.5 it is about 0.33.
            float i = std::exp(-(u * u + v * v) * 10.0f) + 0.9f * std::exp(-std::fabs(u) * 16 - std::fabs(v) * 2.6f) +
                      0.9f * std::exp(-std::fabs(v) * 16 - std::fabs(u) * 2.6f);
            // At the border a ray still has about 0.07 left, so this fade avoids a visible cut
            // there.
            float edge = 1 - smooth(0.85f, 1.0f, std::max(std::fabs(u), std::fabs(v)));
            i = std::min(1.0f, i) * edge;
            cv.set(x, y, vec4(glm::mix(vec3(1.0f), vec3(c), 0.7f + 0.3f * (1 - i)), c.w * i));
        }
}

} // namespace engine::texgen::draw
