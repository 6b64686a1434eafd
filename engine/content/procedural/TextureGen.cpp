// Procedural textures: the recipe vocabulary (kinds, their parameters and defaults) and the
// dispatch to each kind's generator. Shapes are drawn from signed distance functions so every edge
// is anti-aliased at any size; colours are composited in float, premultiplied by alpha.
#include "engine/content/procedural/TextureGen.h"

#include "engine/content/procedural/TextureDraw.h"

namespace engine::texgen {

namespace {

// ---- the vocabulary ----

RecipeParam C(const char* n, Color c) { return {n, ParamType::Color, c}; }
// The empty braces fill the colour slot, so that d, lo and hi land in the number, minimum and
// maximum slots behind it. The values are positional: N("lanes", 3, 1, 8) means default 3, range 1
// to 8.
RecipeParam N(const char* n, float d, float lo, float hi) { return {n, ParamType::Number, {}, d, lo, hi}; }
// A flag shares the number slot: true is stored as 1 and false as 0, with the range fixed at 0 to
// 1.
RecipeParam F(const char* n, bool d) { return {n, ParamType::Flag, {}, d ? 1.0f : 0.0f, 0, 1}; }
// The three zeros skip the number slots. The choices are one string separated by '|', and each
// default used in the table is one of its own choices.
RecipeParam Wd(const char* n, const char* d, const char* choices) {
    return {n, ParamType::Word, {}, 0, 0, 0, d, choices};
}

// The two literals join into one string, so the '|' after "heart" must stay or the list would
// contain "heartnext".
const char* const kShapes = "magnet|jump|sprint|x2|pause|play|restart|home|soundOn|soundOff|lock|hand|star|coin|heart|"
                            "next|back|close|check|exit|shield|grid|clock";

// Built on the first call and constant afterwards, so references and pointers into it stay valid
// until the program shuts down. A new kind needs a row here and a branch in generate(): with the
// row alone, findKind() accepts it but nothing is drawn.
const std::vector<RecipeKind>& table() {
    // clang-format off
    static const std::vector<RecipeKind> t = {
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

// Exact, case-sensitive linear search; returns null for an unknown kind. The result points into
// the static table, so the caller must not free it.
const RecipeKind* findKind(std::string_view kind) {
    // Iterates by reference because the address of k is returned; a copy would be gone after the
    // loop.
    for (const RecipeKind& k : table())
        if (kind == k.name) return &k;
    return nullptr;
}
const std::vector<RecipeKind>& kinds() { return table(); }
const char* iconShapes() { return kShapes; }

// A missing colour comes back as opaque magenta. The table's defaults are not consulted here, so
// they have to be in the maps before a generator runs.
Color Params::color(const char* n) const {
    auto it = colors.find(n);
    return it == colors.end() ? Color{1, 0, 1, 1} : it->second;
}
// A missing number reads as 0 even where the table's range excludes it, as with "lanes" (1 to 8).
float Params::number(const char* n) const {
    auto it = numbers.find(n);
    return it == numbers.end() ? 0.0f : it->second;
}
const std::string& Params::word(const char* n) const {
    // The method returns a reference, so the fallback needs static lifetime; a local string would
    // leave the caller with a dangling one.
    static const std::string empty;
    auto it = words.find(n);
    return it == words.end() ? empty : it->second;
}

// The caller provides rgba with room for width * height * 4 bytes, for example 98304 for 256 x 96.
// The size comes from p, not from the table. Rows run from the top and colours are premultiplied
// by alpha. An unknown kind matches no branch, so the buffer is filled with zeros, fully
// transparent.
void generate(const Params& p, uint8_t* rgba) {
    using namespace draw;
    // Starts fully transparent, so pixels that a generator leaves untouched are written out as
    // zeros.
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
