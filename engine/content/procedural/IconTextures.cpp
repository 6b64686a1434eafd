// Icon textures: symbols drawn in unit space (y up, roughly within [-0.8, 0.8]) over an optional
// background.
#include <string>

#include "engine/content/procedural/TextureDraw.h"

namespace engine::texgen::draw {

namespace {

// The distance to an icon shape's main colour layer. One branch per shape name: each is a few
// independent lines of distances, so the list stays in one place rather than split into steps.
float symbolMain(const std::string& s, vec2 p) {
    // Starting value for unions built in a loop: it exceeds any distance found inside the canvas,
    // so the first shape merged in replaces it.
    const float big = 1e9f;
    if (s == "pause")
        return opU(sdRoundBox(p, {-0.3f, 0}, {0.15f, 0.55f}, 0.07f), sdRoundBox(p, {0.3f, 0}, {0.15f, 0.55f}, 0.07f));
    if (s == "play") {
        // Corners in unit space, y up. Subtracting 0.06 from the polygon's distance grows it by
        // that much and rounds its corners; the other "- 0.0x" terms below do the same.
        vec2 v[3] = {{-0.35f, 0.55f}, {0.6f, 0}, {-0.35f, -0.55f}};
        return sdPolygon(p, v, 3) - 0.06f;
    }
    if (s == "restart") {
        // The last two arguments are a start angle and a sweep in degrees: from 80 through 280 the
        // arc ends at 360, leaving a gap from 0 to 80 for the arrowhead.
        float a = sdArc(p, {0, 0}, 0.48f, 0.12f, 80, 280);
        float th = 0.0f;
        // The arc's end at angle 0 is (0.48, 0). The head's base lies across the stroke there,
        // from x 0.21 to 0.75, and its tip points along the direction of travel to (0.48, 0.33).
        // Changing the arc's radius or sweep means changing these too.
        vec2 end(0.48f * std::cos(th), 0.48f * std::sin(th)), dir(0, 1), nrm(1, 0);
        vec2 v[3] = {end + nrm * 0.27f, end - nrm * 0.27f, end + dir * 0.33f};
        return opU(a, sdPolygon(p, v, 3) - 0.02f);
    }
    if (s == "home") {
        vec2 roof[3] = {{-0.72f, 0.02f}, {0, 0.68f}, {0.72f, 0.02f}};
        float d = opU(sdPolygon(p, roof, 3) - 0.04f, sdRoundBox(p, {0, -0.32f}, {0.46f, 0.36f}, 0.05f));
        // The door reaches y -0.69 while the walls stop at -0.68, so the cut opens through the
        // bottom edge without leaving a sliver.
        return opS(d, sdRoundBox(p, {0, -0.44f}, {0.13f, 0.25f}, 0.04f));
    }
    if (s == "soundOn" || s == "soundOff") {
        vec2 cone[4] = {{-0.5f, 0.18f}, {-0.1f, 0.5f}, {-0.1f, -0.5f}, {-0.5f, -0.18f}};
        float d = opU(sdRoundBox(p, {-0.55f, 0}, {0.15f, 0.19f}, 0.04f), sdPolygon(p, cone, 4) - 0.03f);
        // Both waves are centred on the cone's mouth at x -0.1 and are symmetric about the x axis:
        // -45 plus a sweep of 90 ends at +45.
        if (s == "soundOn")
            return opU(d,
                       opU(sdArc(p, {-0.1f, 0}, 0.32f, 0.07f, -45, 90), sdArc(p, {-0.1f, 0}, 0.58f, 0.07f, -48, 96)));
        return opU(d, opU(sdSegment(p, {0.18f, -0.22f}, {0.62f, 0.22f}, 0.08f),
                          sdSegment(p, {0.18f, 0.22f}, {0.62f, -0.22f}, 0.08f)));
    }
    if (s == "lock") {
        // A half ring plus two straight legs. The legs run down to y -0.1, below the body's top
        // edge at 0.06, so the parts overlap with no seam.
        float shackle =
            opU(sdArc(p, {0, 0.12f}, 0.3f, 0.09f, 0, 180), opU(sdSegment(p, {-0.3f, 0.12f}, {-0.3f, -0.1f}, 0.09f),
                                                               sdSegment(p, {0.3f, 0.12f}, {0.3f, -0.1f}, 0.09f)));
        float body = sdRoundBox(p, {0, -0.32f}, {0.5f, 0.38f}, 0.1f);
        float hole = opU(sdCircle(p, {0, -0.24f}, 0.1f), sdRoundBox(p, {0, -0.4f}, {0.045f, 0.14f}, 0.03f));
        // The keyhole is cut from the body before the union, so the cut can't touch the shackle.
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
        // The triangle's top edge at y 0.12 runs to x ±0.66, just within the circles' outer reach
        // of ±0.68, so the lobes flow into the sides.
        vec2 v[3] = {{-0.66f, 0.12f}, {0.66f, 0.12f}, {0, -0.68f}};
        return opU(opU(sdCircle(p, {-0.32f, 0.22f}, 0.36f), sdCircle(p, {0.32f, 0.22f}, 0.36f)), sdPolygon(p, v, 3));
    }
    if (s == "next" || s == "back") {
        // "back" is "next" with the sample point mirrored in x: a point at (-0.62, 0) is tested as
        // (0.62, 0), the arrow's tip.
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
    // The ring starts at 125 and sweeps 290 to 415, which is 55 degrees, so its gap is centred on
    // 90 (straight up), where the vertical bar passes.
    if (s == "exit")
        return opU(sdArc(p, {0, -0.05f}, 0.52f, 0.11f, 125, 290), sdSegment(p, {0, 0.0f}, {0, 0.62f}, 0.11f));
    if (s == "shield") {
        vec2 v[5] = {{-0.55f, 0.62f}, {0.55f, 0.62f}, {0.55f, 0.05f}, {0, -0.72f}, {-0.55f, 0.05f}};
        float check = opU(sdSegment(p, {-0.26f, 0.06f}, {-0.06f, -0.16f}, 0.08f),
                          sdSegment(p, {-0.06f, -0.16f}, {0.3f, 0.3f}, 0.08f));
        // The tick is a hole, so whatever was drawn beneath the symbol shows through it.
        return opS(sdPolygon(p, v, 5) - 0.05f, check);
    }
    if (s == "grid") {
        float d = big;
        // Nine boxes at a pitch of 0.46; each is 0.34 wide, which leaves gaps of 0.12.
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                d = opU(d, sdRoundBox(p, {float(i) * 0.46f, float(j) * 0.46f}, {0.17f, 0.17f}, 0.05f));
        return d;
    }
    // Taking the absolute distance to the circle turns the disc into a ring, here from radius 0.51
    // to 0.69.
    if (s == "clock")
        return opU(std::fabs(sdCircle(p, {0, 0}, 0.6f)) - 0.09f,
                   opU(sdSegment(p, {0, 0}, {0, 0.36f}, 0.07f), sdSegment(p, {0, 0}, {0.26f, -0.08f}, 0.07f)));
    if (s == "magnet") {
        // The lower half of a ring. The legs share its 0.38 offset and 0.17 half width and start
        // at y -0.06, just under the arc's ends at -0.05, so they join.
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
        // The point where the arc begins, at -40 degrees: about (0.47, 0.06). The diagonal starts
        // exactly there, so centre, radius and angle must match the arc above.
        vec2 e(0.3f + 0.22f * std::cos(-40 * kPi / 180), 0.2f + 0.22f * std::sin(-40 * kPi / 180));
        two = opU(two, sdSegment(p, e, {0.08f, -0.42f}, 0.085f));
        two = opU(two, sdSegment(p, {0.08f, -0.42f}, {0.56f, -0.42f}, 0.085f));
        return opU(x, two);
    }
    // An unlisted name gives a plain disc instead of an error.
    return sdCircle(p, {0, 0}, 0.5f);
}

/// Second colour layer (magnet tips).
float symbolAccent(const std::string& s, vec2 p) {
    // These boxes cover y 0.36 to 0.52, over the tops of the legs that symbolMain ends at 0.5; x
    // and width must follow the legs.
    if (s == "magnet")
        return opU(sdRoundBox(p, {-0.38f, 0.44f}, {0.17f, 0.08f}, 0.0f),
                   sdRoundBox(p, {0.38f, 0.44f}, {0.17f, 0.08f}, 0.0f));
    return 1e9f;
}

} // namespace

// Paints back to front: background, then shadow or outline, then the symbol, then its accent.
// Later fills cover earlier ones, so the order matters.
void icon(const Params& p, Canvas& cv) {
    const std::string& shape = p.word("shape");
    const std::string& bg = p.word("background");
    vec4 col = toVec(p.color("color")), bgc = toVec(p.color("bgColor")), bc = toVec(p.color("borderColor"));
    float border = p.number("border");
    float W = float(cv.w()), H = float(cv.h());
    float m = std::min(W, H);
    vec2 ctr(W * 0.5f, H * 0.5f);
    if (bg == "circle") {
        // One pixel of margin is kept at the canvas edge. The border is a full disc that the
        // smaller background disc then covers: at 128 pixels with a border of 4, radius 63 under
        // radius 59.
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
        // The corner radius shrinks with the inset so the border keeps an even width round the
        // corners; the floor of 1 stops it reaching zero or below with a thick border.
        cv.fill(roundRect(0.5f + border, 0.5f + border, W - 0.5f - border, H - 0.5f - border,
                          std::max(1.0f, m * 0.2f - border)),
                bgc);
    } else if (bg == "button") {
        buttonBody(cv, lighten(bgc, 0.18f), shade(bgc, 0.82f), m * 0.24f, border, bc, false);
        ctr.y -= H * 0.04f; // the body sits above its lip
    }
    // Pixels per symbol unit. For a 128 pixel canvas this is about 59 with no background and 42 on
    // a circle, so the symbol stays clear of the edge.
    float scale = m * 0.5f * (bg == "none" ? 0.92f : bg == "button" ? 0.62f : 0.66f);
    // symbolMain has no "coin" branch, so this case must be taken before it. It also skips the
    // shadow, outline and accent below.
    if (shape == "coin") {
        coinFace(cv, ctr, scale * 0.92f, col, shade(col, 0.72f), lighten(col, 0.6f), true, false);
        return;
    }
    // Offsets are in pixels, positive oy moving the symbol down. The y sign flips because canvas
    // rows run downwards, and the result is scaled back to pixels, so callers can subtract a pixel
    // width from it.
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
    // For shapes other than the magnet symbolAccent returns a huge distance, so this fill covers
    // nothing.
    cv.fill(
        [&](float x, float y) {
            vec2 q((x - ctr.x) / scale, -(y - ctr.y) / scale);
            return symbolAccent(shape, q) * scale;
        },
        accent);
}

} // namespace engine::texgen::draw
