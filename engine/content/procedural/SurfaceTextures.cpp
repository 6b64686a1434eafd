// Surface textures that tile over meshes: flat colours, gradients, checkers, noise, the road and
// building facades.
#include "engine/content/procedural/TextureDraw.h"

namespace engine::texgen::draw {

// Writes every pixel directly, alpha included, with no blending.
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
            // Samples at pixel centres, so the ramp is symmetric and stops half a pixel short of
            // both ends.
            float u = (float(x) + 0.5f) / float(cv.w()), v = (float(y) + 0.5f) / float(cv.h());
            // The radial ramp reaches 1 at the middle of each side; corners would give about 1.41
            // and are clamped. Any other direction word falls back to top to bottom.
            float t = dir == "horizontal" ? u
                      : dir == "radial"   ? std::min(1.0f, 2 * glm::length(vec2(u - 0.5f, v - 0.5f)))
                                          : v;
            cv.set(x, y, mixc(a, b, t));
        }
}

void checker(const Params& p, Canvas& cv) {
    vec4 a = toVec(p.color("a")), b = toVec(p.color("b"));
    // Counts are truncated and kept at 1 or more. Only even counts tile without two equal cells
    // meeting at the seam.
    int cx = std::max(1, int(p.number("cellsX"))), cy = std::max(1, int(p.number("cellsY")));
    // Integer division gives the cell index: with 256 pixels and 4 cells, x = 64 starts cell 1.
    // The parity of the two indices added picks the colour.
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) cv.set(x, y, ((x * cx / cv.w()) + (y * cy / cv.h())) % 2 ? b : a);
}

void noise(const Params& p, Canvas& cv) {
    vec4 c = toVec(p.color("color"));
    float var = p.number("variation");
    uint32_t seed = uint32_t(p.number("seed"));
    // scale is the size of a noise cell in pixels: 256 wide at scale 32 gives 8 cells. The same
    // count serves both directions.
    int cells = std::max(1, int(float(cv.w()) / std::max(1.0f, p.number("scale"))));
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            float u = float(x) / float(cv.w()), v = float(y) / float(cv.h());
            // The weights add up to 1, so the blend keeps the range of its inputs. The next step
            // centres it on zero: n = 0.75 with a variation of 0.2 brightens by 1.1.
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
    // Distance from the street's centre to the curb, the same measure the strip mesh uses for its
    // road edge.
    float inner = width * 0.5f - sw;
    float ppu = float(cv.w()) / width; // pixels per world unit across
    // Half the width of all lanes together, which may be less than the road up to the curb.
    float roadHalf = float(lanes) * lane * 0.5f;
    for (int y = 0; y < cv.h(); ++y)
        for (int x = 0; x < cv.w(); ++x) {
            // Position across the street in world units, zero at the centre. At 512 pixels for a
            // width of 8, ppu is 64 and the first pixel lies at about -3.99.
            float wx = (float(x) + 0.5f) / ppu - width * 0.5f;
            float ax = std::fabs(wx);
            float t = (float(y) + 0.5f) / float(cv.h());
            float grain = hashf(x, y, seed) * 2 - 1;
            float blot = valueNoise(float(x) / float(cv.w()), t, 8, seed + 1) * 2 - 1;
            vec4 c;
            // This test comes first so that no curb, slab or line can reach those columns.
            if (x < 2 || x >= cv.w() - 2) {
                // The outermost columns are what the street's flat verges sample: plain ground.
                c = shade(walk, 0.94f + 0.02f * grain);
            } else if (ax >= inner) {
                float into = ax - inner;
                if (into < 0.16f) {
                    c = shade(curb, 1 + 0.03f * grain);
                    // A thin dark line where the curb meets the road.
                    if (into < 0.03f) c = shade(curb, 0.7f);
                } else {
                    // Paving slabs: 0.8 units across, ten per texture repeat along the street.
                    float sx = (into - 0.16f) / 0.8f;
                    // A whole number of slabs per repeat makes the joints line up where the
                    // texture tiles.
                    float sy = t * 10.0f;
                    int ix = int(std::floor(sx)), iy = int(std::floor(sy));
                    float fx = sx - float(ix), fy = sy - float(iy);
                    // One random tint per slab. The offset of 100 gives the left sidewalk other
                    // values than the right, so the two don't mirror each other.
                    float tint = 1 + 0.06f * (hashf(ix + (wx < 0 ? 100 : 0), iy, seed + 3) * 2 - 1);
                    c = shade(walk, tint + 0.025f * grain);
                    // Joints are 0.04 units wide, a twentieth of a slab, drawn on two sides only
                    // because the next slab supplies the others.
                    float gx = 0.04f / 0.8f, gy = 0.04f / 0.8f;
                    if (fx < gx || fy < gy) c = shade(walk, 0.8f);
                }
            } else {
                c = shade(asphalt, 1 + 0.05f * grain + 0.04f * blot);
                // Darker gutter along the curb, worn tracks in each lane.
                if (ax > inner - 0.2f) c = shade(c, 0.85f);
                // The edge line's centre lies 0.1 outside the outer lanes, so with a half width of
                // 0.07 it stays clear of them by 0.03.
                float markX = roadHalf + 0.1f;
                if (std::fabs(ax - markX) < 0.07f) c = mixc(c, edge, 0.92f + 0.08f * grain);
                // Only inner boundaries get a line: 3 lanes of width 2 put them at -1 and 1, and a
                // single lane has none.
                for (int k = 1; k < lanes; ++k) {
                    float lx = -roadHalf + float(k) * lane;
                    // dash is the painted share of one texture repeat, so each repeat holds one
                    // dash and one gap.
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
            // The cell this pixel belongs to; fx and fy below are its position within the cell, 0
            // to 1, with fy growing downwards.
            int col = int(float(x) / cw), row = int(float(y) / ch);
            float fx = (float(x) + 0.5f - float(col) * cw) / cw, fy = (float(y) + 0.5f - float(row) * ch) / ch;
            // A ledge along the bottom of every storey.
            if (fy > 0.92f) c = shade(wall, 0.86f);
            // A bright line directly above the ledge.
            if (fy > 0.9f && fy <= 0.92f) c = shade(wall, 1.08f);
            float x0 = 0.2f, x1 = 0.8f, y0 = 0.2f, y1 = 0.72f;
            // Windows fill the full cell width here and join into a strip across the facade; only
            // the first and last columns are inset by 0.06.
            if (style == "bands") {
                x0 = float(col) == 0 ? 0.06f : 0.0f;
                x1 = col == cols - 1 ? 0.94f : 1.0f;
                y0 = 0.26f;
                y1 = 0.7f;
            }
            // Hashed by cell, not by pixel, so a whole window is either lit or dark.
            bool isLit = hashf(col, row, seed + 9) < litRatio;
            // Three pixels as a share of the cell width. Vertical tests multiply by cw / ch to
            // stay at three pixels: with cells of 64 by 96 that is 0.047 across and 0.031 down.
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
                // Adding 0.04 makes the value start at 0 at the awning's left edge, so truncation
                // numbers the stripes evenly, 0 to 6.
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

} // namespace engine::texgen::draw
