// Parsers of the render asset recipes (textures, meshes, materials, fonts). Meshes are built at
// load; texture pixels are generated when first drawn; fonts are only resolved to a file here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/AssetParsers.h"
#include "engine/content/FileSource.h"
#include "engine/content/procedural/MeshGen.h"
#include "engine/content/procedural/TextureGen.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/FontData.h"
#include "engine/render/MaterialData.h"
#include "engine/render/MeshData.h"
#include "engine/render/TextureData.h"
#include "engine/render/TrueTypeCheck.h"

namespace engine {

namespace {

using json = nlohmann::ordered_json;

// Turns JSON recipes into the engine's mesh, texture, material and font data. Each parse function
// wraps its JSON object in a Recipe, which checks keys, types and ranges and reports a bad value
// through the parse context with its JSON pointer. Meshes go through buildMesh, once for a single
// shape or once per entry of a "parts" list. Textures keep a shared parameter block that a
// callback uses later, and materials turn a texture name into an id through the context's asset
// table. The parse functions are reached only through the registrations at the end, which run
// during static initialization.
constexpr size_t kMaxMeshVertices = 200000;
constexpr int kMaxTextureSide = 2048;
// The error text in parseMesh spells out 256, as it does 200000 for the vertex limit, so a new
// value here needs the messages changed too.
constexpr size_t kMaxParts = 256;

// Gives the type, then the value, for error messages: the string abc reads as string "abc", and a
// missing list passed in as json() reads as null null. The 40-byte cut keeps a large array from
// filling the message.
std::string describe(const json& j) {
    std::string d = j.dump();
    if (d.size() > 40) d = d.substr(0, 40) + "...";
    return std::string(j.type_name()) + " " + d;
}

/// Reads one recipe object, checking types and ranges and that every key is one the kind knows.
class Recipe {
public:
    // The prefix is the JSON pointer of this object: empty for a whole asset, "/parts/3" for the
    // fourth part. Refusing anything but an object here lets the other methods look up keys
    // without checking again.
    Recipe(const json& j, const AssetParseContext& ctx, std::string prefix = "")
        : m_j(j), m_ctx(ctx), m_prefix(std::move(prefix)) {
        // Uses m_prefix because the parameter has already been moved from.
        if (!j.is_object()) ctx.fail(m_prefix, "expected a recipe object, found " + describe(j));
    }
    /// Fails on the first key not in the comma-separated list.
    void allow(const std::string& keys) const {
        // Commas around both the key and the list make the match whole-word: "siz" becomes ",siz,"
        // and is not found in ",recipe,size,". The lists must therefore be written without spaces.
        for (auto it = m_j.begin(); it != m_j.end(); ++it) {
            std::string k = "," + it.key() + ",";
            if (("," + keys + ",").find(k) == std::string::npos) {
                std::string list;
                for (char c : keys) list += c == ',' ? std::string(", ") : std::string(1, c);
                m_ctx.fail(ptr(it.key()), "expected one of " + list + ", found unknown key \"" + it.key() + "\"");
            }
        }
    }
    // A key whose value is null counts as present, so it reaches the type check and fails there
    // instead of taking the default.
    bool has(const char* k) const { return m_j.contains(k); }
    // Throws the JSON library's own exception when the key is missing, without file or pointer, so
    // callers test has() first.
    const json& at(const char* k) const { return m_j.at(k); }
    // The key may itself be a path: "points/2" under the prefix "/parts/0" gives
    // "/parts/0/points/2".
    std::string ptr(const std::string& k) const { return m_prefix + "/" + k; }
    // Callers use the value straight after a failed check without an else, so they depend on this
    // not returning.
    [[noreturn]] void fail(const std::string& k, const std::string& what) const { m_ctx.fail(ptr(k), what); }

    std::string word(const char* k, const std::string& def) const {
        if (!has(k)) return def;
        const json& v = at(k);
        if (!v.is_string()) fail(k, "expected a string, found " + describe(v));
        return v.get<std::string>();
    }
    // The default goes through the same test as a given word, so it must be one of the choices, or
    // a recipe that leaves the key out fails. With "x|y|z", the word y is searched for as "|y|".
    std::string choice(const char* k, const std::string& def, const std::string& choices) const {
        std::string w = word(k, def);
        std::string all = "|" + choices + "|";
        if (all.find("|" + w + "|") == std::string::npos) {
            std::string list;
            for (char c : choices) list += c == '|' ? std::string(", ") : std::string(1, c);
            fail(k, "expected one of " + list + ", found \"" + w + "\"");
        }
        return w;
    }
    // The limits apply only to a value found in the JSON; the default is returned as it is.
    float number(const char* k, float def, float lo, float hi) const {
        if (!has(k)) return def;
        return num(at(k), ptr(k), lo, hi);
    }
    int integer(const char* k, int def, int lo, int hi) const {
        if (!has(k)) return def;
        const json& v = at(k);
        // Accepts whole numbers written as floats, so 16 and 16.0 both pass and 16.5 is refused.
        if (!v.is_number_integer() && !(v.is_number_float() && std::floor(v.get<double>()) == v.get<double>()))
            fail(k, "expected an integer, found " + describe(v));
        double d = v.get<double>();
        // The range is tested on the double, before the cast: 5000000000 is refused here, whereas
        // converting it to int first would be undefined.
        if (!(d >= lo && d <= hi))
            fail(k, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi) + ", found " +
                        v.dump());
        return int(d);
    }
    bool flag(const char* k, bool def) const {
        if (!has(k)) return def;
        const json& v = at(k);
        if (!v.is_boolean()) fail(k, "expected true or false, found " + describe(v));
        return v.get<bool>();
    }
    // The same limits hold for each component. vecN returns four values and the conversion drops
    // the last two.
    glm::vec2 vec2(const char* k, glm::vec2 def, float lo, float hi) const {
        if (!has(k)) return def;
        return glm::vec2(vecN(k, 2, lo, hi, nullptr));
    }
    glm::vec3 vec3(const char* k, glm::vec3 def, float lo = -1e4f, float hi = 1e4f) const {
        if (!has(k)) return def;
        return glm::vec3(vecN(k, 3, lo, hi, nullptr));
    }
    // Components may go up to 4, so a colour can brighten as well as darken what it multiplies.
    // Alpha has the same range.
    glm::vec4 color(const char* k, glm::vec4 def) const {
        if (!has(k)) return def;
        return vecN(k, 3, 0, 4, "colour");
    }

private:
    float num(const json& v, const std::string& p, float lo, float hi) const {
        if (!v.is_number()) m_ctx.fail(p, "expected a number, found " + describe(v));
        double d = v.get<double>();
        // Compares as double against float limits widened to double. The limit 0.01f widens to
        // about 0.00999999978, so a recipe that says 0.01 still passes.
        if (!std::isfinite(d) || d < lo || d > hi) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "expected a number from %g to %g, found %s", double(lo), double(hi),
                          v.dump().c_str());
            m_ctx.fail(p, buf);
        }
        return float(d);
    }
    /// A vector of n numbers, or a colour of 3 or 4 (alpha 1 when absent).
    glm::vec4 vecN(const char* k, int n, float lo, float hi, const char* colour) const {
        // With colour null the array must hold exactly n numbers; otherwise four are accepted as
        // well. The key must be present, which the public wrappers check.
        const json& v = at(k);
        size_t want = size_t(n);
        bool ok = v.is_array() && (v.size() == want || (colour && v.size() == 4));
        if (!ok)
            fail(k,
                 std::string("expected ") +
                     (colour ? "a colour [r, g, b] or [r, g, b, a]" : "an array of " + std::to_string(n) + " numbers") +
                     ", found " + describe(v));
        glm::vec4 out(0, 0, 0, 1);
        // Runs over the array's size, not n, so a fourth colour number replaces the preset alpha.
        // The size check above keeps the index below 4. A bad component is reported by its own
        // pointer, such as "/color/2".
        for (size_t i = 0; i < v.size(); ++i) out[int(i)] = num(v[i], ptr(k) + "/" + std::to_string(i), lo, hi);
        return out;
    }

    // Both references are borrowed, so the JSON and the context must outlive the Recipe.
    const json& m_j;
    const AssetParseContext& m_ctx;
    std::string m_prefix;
};

glm::vec4 white() { return {1, 1, 1, 1}; }

int axisOf(const Recipe& r, const char* key, const char* def) {
    std::string a = r.choice(key, def, "x|y|z");
    // choice() has already refused everything but x, y and z, so the last case can only be z.
    return a == "x" ? 0 : a == "y" ? 1 : 2;
}

// Each branch first states its allowed keys, then passes checked values to the generator. "euler"
// is in the common list only for parts, so on a single mesh it is an unknown key. C++ leaves the
// order of the argument reads open, so with two bad fields either one may be reported.
MeshData buildMesh(const Recipe& r, const std::string& kind, bool inParts) {
    std::string common = inParts ? "recipe,color,euler," : "recipe,color,";
    glm::vec4 color = r.color("color", white());
    MeshData m;
    if (kind == "box") {
        r.allow(common + "size,center,topColor");
        // topColor falls back to the box's own color, so a box that gives only "color" has a
        // single colour.
        m = meshgen::box(r.vec3("size", {1, 1, 1}, 0, 1e4f), r.vec3("center", {0, 0, 0}), color,
                         r.color("topColor", color));
    } else if (kind == "cylinder") {
        r.allow(common + "radius,height,segments,axis,center,caps");
        m = meshgen::cylinder(r.number("radius", 0.5f, 0, 1e4f), r.number("height", 1, 0, 1e4f),
                              r.integer("segments", 16, 3, 64), axisOf(r, "axis", "y"), r.vec3("center", {0, 0, 0}),
                              r.flag("caps", true), color);
    } else if (kind == "sphere") {
        r.allow(common + "radius,rings,segments,center");
        // Read before the call because the default for segments depends on it: 8 rings give 16
        // segments, and the maximum of 32 gives 64, still within the segment limit.
        int rings = r.integer("rings", 8, 3, 32);
        m = meshgen::sphere(r.number("radius", 0.5f, 0, 1e4f), rings, r.integer("segments", rings * 2, 3, 64),
                            r.vec3("center", {0, 0, 0}), color);
    } else if (kind == "quad" || kind == "plane") {
        r.allow(common + (kind == "quad" ? "size,center,normal,uvRepeat" : "size,center,uvRepeat"));
        // A plane is a quad fixed to +y; its key list leaves out "normal", so giving one is an
        // error.
        std::string n = kind == "quad" ? r.choice("normal", "+y", "+y|-y|+x|-x|+z|-z") : "+y";
        // The second character picks the axis and the first the sign: "-x" gives axis 0 and -1,
        // "+z" gives axis 2 and 1.
        int axis = n[1] == 'x' ? 0 : n[1] == 'y' ? 1 : 2;
        m = meshgen::quad(r.vec2("size", {1, 1}, 0, 1e4f), r.vec3("center", {0, 0, 0}), axis,
                          n[0] == '-' ? -1.0f : 1.0f, r.vec2("uvRepeat", {1, 1}, -1e4f, 1e4f), color);
    } else if (kind == "coin") {
        r.allow(common + "radius,thickness,segments");
        m = meshgen::coin(r.number("radius", 0.35f, 0, 1e4f), r.number("thickness", 0.08f, 0, 1e4f),
                          r.integer("segments", 24, 3, 64), color);
    } else if (kind == "torus") {
        r.allow(common + "radius,tube,segments,sides,axis,center");
        m = meshgen::torus(r.number("radius", 0.5f, 0, 1e4f), r.number("tube", 0.15f, 0, 1e4f),
                           r.integer("segments", 24, 3, 64), r.integer("sides", 10, 3, 32), axisOf(r, "axis", "y"),
                           r.vec3("center", {0, 0, 0}), color);
    } else if (kind == "strip") {
        r.allow(common + "width,length,sidewalk,curbHeight,verge,uvLength");
        // Width, length and uvLength start at 0.01 and so cannot be zero; sidewalk, curbHeight and
        // verge can.
        m = meshgen::strip(r.number("width", 9, 0.01f, 1e4f), r.number("length", 32, 0.01f, 1e4f),
                           r.number("sidewalk", 1.6f, 0, 1e4f), r.number("curbHeight", 0.12f, 0, 100),
                           r.number("verge", 0, 0, 1e4f), r.number("uvLength", 8, 0.01f, 1e4f), color);
    } else if (kind == "prism") {
        r.allow(common + "points,depth,center");
        // A missing list becomes null and is refused by the check below with the same message as a
        // wrong type. The conditional yields a temporary copy, which the const reference keeps
        // alive to the end of the branch.
        const json& pts = r.has("points") ? r.at("points") : json();
        if (!pts.is_array() || pts.size() < 3 || pts.size() > 256)
            r.fail("points", "expected a list of 3 to 256 [x, y] points, found " + describe(pts));
        std::vector<glm::vec2> outline;
        for (size_t i = 0; i < pts.size(); ++i) {
            const json& q = pts[i];
            std::string at = "points/" + std::to_string(i);
            if (!q.is_array() || q.size() != 2 || !q[0].is_number() || !q[1].is_number())
                r.fail(at, "expected a point [x, y], found " + describe(q));
            double x = q[0].get<double>(), y = q[1].get<double>();
            // Checked as doubles before narrowing to float, with the same limit of 10000 either
            // way that vec3 uses by default.
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e4 || std::fabs(y) > 1e4)
                r.fail(at, "expected coordinates from -10000 to 10000, found " + q.dump());
            outline.push_back({float(x), float(y)});
        }
        m = meshgen::prism(outline, r.number("depth", 0.1f, 0, 1e4f), r.vec3("center", {0, 0, 0}), color);
    } else {
        // The list is written by hand, so a new shape has to be added here too. "parts" is handled
        // in parseMesh and never here, so a part that is itself a "parts" recipe ends up in this
        // error and lists nest only one level.
        r.fail("recipe", std::string("expected one of box, cylinder, sphere, quad, plane, coin, torus, strip, prism") +
                             (inParts ? "" : ", parts") + ", found \"" + kind + "\"");
    }
    if (inParts && r.has("euler")) {
        // Turns the part about its own center, so a part at [2, 0, 0] stays there instead of
        // swinging around the origin. Shapes that take no "center", such as coin and strip, turn
        // about the origin.
        glm::vec3 pivot = r.vec3("center", {0, 0, 0});
        meshgen::rotate(m, r.vec3("euler", {0, 0, 0}, -3600, 3600), pivot);
    }
    return m;
}

std::shared_ptr<const void> parseMesh(const json& j, const AssetParseContext& ctx) {
    Recipe r(j, ctx);
    if (!r.has("recipe")) ctx.fail("/recipe", "expected a mesh recipe name, found nothing");
    // The recipe name is read before any key check because it decides which keys are allowed.
    std::string kind = r.word("recipe", "");
    auto mesh = std::make_shared<MeshData>();
    if (kind == "parts") {
        r.allow("recipe,parts,color");
        // As with prism points, this is a copy or a null. Each part's Recipe refers into it, so it
        // has to live through the loop.
        const json& parts = r.has("parts") ? r.at("parts") : json();
        if (!parts.is_array() || parts.empty() || parts.size() > kMaxParts)
            r.fail("parts", "expected a list of 1 to 256 mesh recipes, found " + describe(parts));
        glm::vec4 tint = r.color("color", white());
        for (size_t i = 0; i < parts.size(); ++i) {
            Recipe part(parts[i], ctx, "/parts/" + std::to_string(i));
            if (!part.has("recipe")) part.fail("recipe", "expected a mesh recipe name, found nothing");
            MeshData m = buildMesh(part, part.word("recipe", ""), true);
            // The outer color multiplies every vertex colour of the part: an outer red of 0.5 over
            // a part's 0.8 gives 0.4.
            for (glm::vec4& c : m.colors) c *= tint;
            mesh->append(m);
            // Tested after each append, so a long list stops at the part that passes the limit
            // instead of growing to the end.
            if (mesh->positions.size() > kMaxMeshVertices) part.fail("", "expected at most 200000 vertices in a mesh");
        }
    } else {
        *mesh = buildMesh(r, kind, false);
    }
    // This is the check that covers a single mesh; a parts list has already been held to the limit
    // in the loop.
    if (mesh->positions.size() > kMaxMeshVertices) ctx.fail("", "expected at most 200000 vertices in a mesh");
    // Has to follow the last append and rotation, since both change the positions.
    mesh->computeBounds();
    return mesh;
}

std::shared_ptr<const void> parseTexture(const json& j, const AssetParseContext& ctx) {
    Recipe r(j, ctx);
    if (!r.has("recipe")) ctx.fail("/recipe", "expected a texture recipe name, found nothing");
    std::string kind = r.word("recipe", "");
    const texgen::RecipeKind* recipeKind = texgen::findKind(kind);
    if (!recipeKind) {
        std::string names;
        for (const auto& k : texgen::kinds()) names += (names.empty() ? "" : ", ") + std::string(k.name);
        r.fail("recipe", "expected one of " + names + ", found \"" + kind + "\"");
    }
    std::string keys = "recipe,size,repeat,filter";
    // The allowed keys come from the kind's parameter table, and the loop below reads the same
    // table, so a parameter of an existing type added there is accepted and read without a change
    // here.
    for (const auto& p : recipeKind->params) keys += std::string(",") + p.name;
    bool checker = kind == "checker";
    if (checker) keys += ",cells";
    r.allow(keys);

    auto params = std::make_shared<texgen::Params>();
    params->kind = kind;
    glm::vec2 size =
        r.vec2("size", glm::vec2(float(recipeKind->width), float(recipeKind->height)), 1, float(kMaxTextureSide));
    // The range check lets 64.5 through, so fractions are refused here; after that the casts to
    // int are exact.
    if (size.x != std::floor(size.x) || size.y != std::floor(size.y)) r.fail("size", "expected whole pixel sizes");
    params->width = int(size.x);
    params->height = int(size.y);
    for (const auto& p : recipeKind->params) {
        switch (p.type) {
        case texgen::ParamType::Color: {
            glm::vec4 c = r.color(p.name, {p.color.r, p.color.g, p.color.b, p.color.a});
            // color() allows up to 4, but texture colours stop at 1, so 2.5 is stored as 1. Only
            // the upper end needs clamping because color() refuses negatives.
            params->colors[p.name] =
                Color{std::min(c.x, 1.0f), std::min(c.y, 1.0f), std::min(c.z, 1.0f), std::min(c.w, 1.0f)};
            break;
        }
        case texgen::ParamType::Number: params->numbers[p.name] = r.number(p.name, p.number, p.lo, p.hi); break;
        // Flags share the numbers map with numeric parameters, as 1 or 0.
        case texgen::ParamType::Flag: params->numbers[p.name] = r.flag(p.name, p.number != 0) ? 1.0f : 0.0f; break;
        case texgen::ParamType::Word: params->words[p.name] = r.choice(p.name, p.word, p.choices); break;
        }
    }
    // Comes after the loop, so these two numbers replace anything stored under the same names. [4,
    // 8] sets cellsX to 4 and cellsY to 8.
    if (checker && r.has("cells")) {
        glm::vec2 cells = r.vec2("cells", {8, 8}, 1, 256);
        params->numbers["cellsX"] = cells.x;
        params->numbers["cellsY"] = cells.y;
    }
    auto tex = std::make_shared<TextureData>();
    tex->width = params->width;
    tex->height = params->height;
    tex->repeat = r.flag("repeat", recipeKind->repeat);
    tex->filter = r.flag("filter", true);
    // The callback holds a share of params, which keeps it alive after this function returns. It
    // is not a copy: a later change to params would show in the generated pixels.
    tex->generate = [params](uint8_t* rgba) { texgen::generate(*params, rgba); };
    // Inside this block r is a border width in pixels and hides the Recipe of the same name.
    if (kind == "panel" || kind == "frame" || kind == "button" || kind == "bar") {
        // Rounded corners stay round however the GUI stretches these.
        float r = params->numbers["radius"] + params->numbers["border"] + 2;
        if (kind == "bar") r = std::min(r, float(params->height) * 0.5f);
        // Limits the border to one pixel under half the shorter side so that opposite borders
        // don't meet. On a 64 by 64 panel, radius 8 and border 2 give 12, while radius 40 gives
        // 31, leaving 2 pixels in the middle. A side of 1 comes out as 0.
        tex->sliceBorder = int(std::min(r, float(std::min(params->width, params->height)) * 0.5f - 1));
    }
    return tex;
}

std::shared_ptr<const void> parseMaterial(const json& j, const AssetParseContext& ctx) {
    Recipe r(j, ctx);
    r.allow("texture,color,tiling,offset,unlit,transparent,noFog,boxUV");
    auto m = std::make_shared<MaterialData>();
    // An explicit null means no texture, the same as leaving the key out; word() would refuse it.
    if (r.has("texture") && !r.at("texture").is_null()) {
        std::string name = r.word("texture", "");
        // An id of 0 means not found. The texture must already be in the asset table when the
        // material is parsed, and without a table any named texture is an error.
        uint32_t id = ctx.assets ? ctx.assets->find(AssetKind::Texture, name) : 0;
        if (!id) r.fail("texture", "expected the name of a texture, found unknown texture \"" + name + "\"");
        m->mainTexture.id = id;
    }
    glm::vec4 c = r.color("color", {1, 1, 1, 1});
    // Not clamped, unlike texture colours, so a material can hold components up to 4.
    m->color = Color{c.x, c.y, c.z, c.w};
    m->tiling = r.vec2("tiling", {1, 1}, -1e4f, 1e4f);
    m->offset = r.vec2("offset", {0, 0}, -1e4f, 1e4f);
    m->unlit = r.flag("unlit", false);
    m->transparent = r.flag("transparent", false);
    m->noFog = r.flag("noFog", false);
    m->boxUV = r.flag("boxUV", false);
    return m;
}

// Refusing dots and slashes keeps the name to a single file inside the folder it is joined to. The
// cast matters because isalnum is undefined for negative char values.
bool safeFontName(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

std::shared_ptr<const void> parseFont(const json& j, const AssetParseContext& ctx) {
    Recipe r(j, ctx);
    r.allow("system,file,atlasSize");
    auto f = std::make_shared<FontData>();
    f->atlasSize = r.number("atlasSize", 48, 8, 128);
    namespace fs = std::filesystem;
    // A font shipped with the content comes first (a phone has no system fonts); "system" names
    // the fallback looked up in the system font folders.
    if (r.has("file")) {
        std::string rel = r.word("file", "");
        fs::path p(rel);
        bool ok = !rel.empty() && p.is_relative() && p.extension() == ".ttf";
        // Compares whole path components: "fonts/../a.ttf" is refused, while "a..b.ttf" passes.
        for (const auto& part : p) ok = ok && part != "..";
        if (!ok) r.fail("file", "expected a relative .ttf path inside the content folder, found \"" + rel + "\"");
        // Read through the content source, so a zip works as a folder does and the same path
        // rules hold (a link out of the content folder is refused there).
        if (ctx.files && ctx.files->isFile(rel)) {
            // A content font stores its relative path together with its bytes. A system font,
            // further down, stores a full path and no bytes.
            f->path = rel;
            f->bytes = std::make_shared<const std::string>(ctx.files->read(rel, rel, 64u << 20));
            // A font the rasteriser could not read safely stops the start-up, in every backend.
            std::vector<int> glyphs;
            std::string why;
            if (!checkTrueType(*f->bytes, fontAtlasCodepoints(), glyphs, why))
                r.fail("file", "the font \"" + rel + "\" cannot be used: " + why);
        } else if (!r.has("system")) {
            // A well-formed path with no file behind it is not an error. It is logged here only
            // when there is no "system" name left to try.
            logDiagf("font %s not found: using the built-in font", rel.c_str());
        }
    }
    // An empty path means no content font was found. "system" is read only then, so a bad name
    // there goes unreported while the file exists.
    if (f->path.empty() && r.has("system")) {
        std::string name = r.word("system", "");
        // A bare file name looked up in fixed folders: content never names an arbitrary path.
        if (!safeFontName(name))
            r.fail("system", "expected a font file name of letters, digits, '-' and '_', found \"" + name + "\"");
        static const char* const kDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype",
                                            "/system/fonts"};
        // Folders are tried in order and the first match wins.
        for (const char* d : kDirs) {
            std::error_code ec;
            fs::path p = fs::path(d) / (name + ".ttf");
            // The error_code overload returns false for a missing or unreadable folder instead of
            // throwing, so the search moves on to the next one.
            if (fs::is_regular_file(p, ec)) {
                f->path = p.string();
                break;
            }
        }
        if (f->path.empty())
            logDiagf("font %s.ttf not found in the content or the system font folders: using the built-in font",
                     name.c_str());
    }
    // The path may still be empty, when neither key was given or nothing was found; that is a
    // valid result and not a failure.
    return f;
}

// The flags exist only so that their initializers run before the parsers are needed. Nothing
// outside refers to them, so if this were linked from a static library the linker could leave the
// whole object out, and the four kinds would go unregistered.
[[maybe_unused]] const bool s_mesh = registerAssetParser(AssetKind::Mesh, &parseMesh);
[[maybe_unused]] const bool s_texture = registerAssetParser(AssetKind::Texture, &parseTexture);
[[maybe_unused]] const bool s_material = registerAssetParser(AssetKind::Material, &parseMaterial);
[[maybe_unused]] const bool s_font = registerAssetParser(AssetKind::Font, &parseFont);

} // namespace

} // namespace engine
