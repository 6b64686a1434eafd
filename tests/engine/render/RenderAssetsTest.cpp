// Render asset recipes: the shared asset file loads, and bad recipes stop the load with one line
// naming the file, the JSON pointer and what was wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/AssetParsers.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/World.h"
#include "engine/render/FontData.h"
#include "engine/render/MaterialData.h"
#include "engine/render/MeshData.h"
#include "engine/render/TextureData.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Runs the parser for one kind directly on JSON text, without a content folder. The result is
// untyped, so the caller must cast it to the data type that belongs to the kind. Assets are needed
// only where a recipe refers to another asset by name.
std::shared_ptr<const void> parse(engine::AssetKind kind, const std::string& text,
                                  const engine::Assets* assets = nullptr) {
    // The file name and the JSON pointer are made up, and they come back as the prefix of every
    // error message: a bad "size" is reported at /x/y/size.
    engine::AssetParseContext ctx{"a.json", "/x/y", assets};
    return engine::findAssetParser(kind)(json::parse(text), ctx);
}

// Turns a content error into its message. Other exceptions, such as a syntax error in the JSON
// text itself, pass through and fail the test. A recipe that is accepted gives "no error", which
// matches no expected message.
std::string parseError(engine::AssetKind kind, const std::string& text, const engine::Assets* assets = nullptr) {
    try {
        parse(kind, text, assets);
    } catch (const engine::ContentError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(RenderAssets, SharedAssetFileLoadsAndEveryTextureGenerates) {
    // A content folder holding only the shared asset file, so no game type is needed.
    fs::path dir = fs::temp_directory_path() / ("lr_render_assets_" + std::to_string(::getpid()));
    // The process id in the folder name keeps test runs at the same time apart. The font test uses
    // another prefix, so the two never share a folder even within one process.
    fs::create_directories(dir / "assets");
    // Overwriting matters when an earlier run left its folder behind: without the option the copy
    // throws on an existing file.
    fs::copy_file(fs::path(LR_SOURCE_DIR) / "content/assets/common.json", dir / "assets/common.json",
                  fs::copy_options::overwrite_existing);
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the loader opens it. The listed scene has no file here, and loading must not throw
    // because of it.
    std::ofstream(dir / "build.json") << R"({"scenes": ["none"], "assets": ["assets/common.json"]})";
    engine::World world;
    engine::ContentLoader loader(dir.string());
    ASSERT_NO_THROW(loader.loadAll(world));

    const engine::Assets& a = world.assets();
    // Names other content refers to.
    for (const char* t : {"tex_street1", "tex_street2", "tex_street3", "tex_coin", "tex_bar_fill", "tex_icon_magnet"})
        EXPECT_TRUE(a.find(engine::AssetKind::Texture, t)) << t;
    for (const char* m : {"mat_street", "mat_coin", "mat_props"})
        EXPECT_TRUE(a.find(engine::AssetKind::Material, m)) << m;
    for (const char* m : {"mesh_street", "mesh_coin", "mesh_cube"})
        EXPECT_TRUE(a.find(engine::AssetKind::Mesh, m)) << m;
    EXPECT_TRUE(a.find(engine::AssetKind::Font, "default"));

    // Visits all textures instead of a list of names, so a recipe added to the shared file is
    // checked too.
    for (uint32_t id : a.all(engine::AssetKind::Texture)) {
        SCOPED_TRACE(a.name(id));
        const auto* t = a.data<engine::TextureData>(id);
        const auto& px = t->pixels();
        // Must hold before the loop below, which reads four bytes at a time and would otherwise
        // run past the end.
        ASSERT_EQ(px.size(), size_t(t->width) * size_t(t->height) * 4);
        // Premultiplied alpha: no channel may exceed its alpha (else blending brightens edges).
        for (size_t i = 0; i < px.size(); i += 4)
            ASSERT_TRUE(px[i] <= px[i + 3] + 1 && px[i + 1] <= px[i + 3] + 1 && px[i + 2] <= px[i + 3] + 1)
                << "pixel " << i / 4;
    }
    // An empty mesh or a zero radius would load without an error and only show up as something
    // missing on screen.
    for (uint32_t id : a.all(engine::AssetKind::Mesh)) {
        const auto* m = a.data<engine::MeshData>(id);
        EXPECT_FALSE(m->indices.empty()) << a.name(id);
        EXPECT_GT(m->boundsRadius, 0.0f) << a.name(id);
    }
    fs::remove_all(dir);
}

// The game ships its font: it is read from the content even where the system has none (a phone),
// and the system folders are only the fallback when the shipped file is missing.
TEST(RenderAssets, TheShippedFontComesFromTheContentFirst) {
    fs::path dir = fs::temp_directory_path() / ("lr_font_assets_" + std::to_string(::getpid()));
    fs::create_directories(dir / "assets");
    fs::copy_file(fs::path(LR_SOURCE_DIR) / "content/assets/common.json", dir / "assets/common.json",
                  fs::copy_options::overwrite_existing);
    // Unlike the test above, this one also copies the fonts folder, so the first load can find the
    // shipped file.
    fs::copy(fs::path(LR_SOURCE_DIR) / "content/fonts", dir / "fonts", fs::copy_options::recursive);
    std::ofstream(dir / "build.json") << R"({"scenes": ["none"], "assets": ["assets/common.json"]})";
    // Loads everything into a fresh world each time, so the second call cannot reuse the font
    // found by the first. The data is returned by value because the world ends with the call; id 0
    // means the font was not found and gives an empty FontData.
    auto defaultFont = [&]() {
        engine::World world;
        engine::ContentLoader loader(dir.string());
        loader.loadAll(world);
        const uint32_t id = world.assets().find(engine::AssetKind::Font, "default");
        return id ? *world.assets().data<engine::FontData>(id) : engine::FontData{};
    };
    const engine::FontData shipped = defaultFont();
    EXPECT_EQ(shipped.path, "fonts/DejaVuSans-Bold.ttf");
    // Stops here when the bytes are missing, as the next line reads through them.
    ASSERT_TRUE(shipped.bytes);
    // Comparing with the size of the source file shows that the whole font was read.
    EXPECT_EQ(shipped.bytes->size(), fs::file_size(fs::path(LR_SOURCE_DIR) / "content/fonts/DejaVuSans-Bold.ttf"));
    EXPECT_TRUE(fs::exists(fs::path(LR_SOURCE_DIR) / "content/fonts/DejaVuSans-Bold.LICENSE.txt"))
        << "the licence ships beside it";

    // Only the font files go; the asset file still names the font, so the same recipe now has to
    // take the other route.
    fs::remove_all(dir / "fonts");
    const engine::FontData fallback = defaultFont();
    EXPECT_FALSE(fallback.bytes) << "no shipped file: the system folders";
    // What the system folders hold depends on the machine. An empty path is accepted, but a path
    // that was found must lead to the same font file, so that text keeps its look.
    if (!fallback.path.empty()) {
        EXPECT_EQ(fs::path(fallback.path).filename(), "DejaVuSans-Bold.ttf");
    }
    fs::remove_all(dir);
}

// The material parser resolves the texture name to an id while parsing, so the texture must be in
// the assets first. The road recipe is given no parameters and has to get by on its defaults.
TEST(RenderAssets, StreetMaterialStartsOnTheFirstLevelTexture) {
    engine::Assets assets;
    uint32_t tex = assets.add(engine::AssetKind::Texture, "tex_street1",
                              parse(engine::AssetKind::Texture, R"({"recipe": "road"})"));
    // The cast is not checked at run time: it is right only because the kind passed to parse() is
    // Material.
    auto mat = std::static_pointer_cast<const engine::MaterialData>(parse(
        engine::AssetKind::Material,
        R"({"texture": "tex_street1", "tiling": [1, 2], "transparent": true, "color": [1, 0.5, 0.25]})", &assets));
    EXPECT_EQ(mat->mainTexture.id, tex);
    EXPECT_EQ(mat->tiling, glm::vec2(1, 2));
    EXPECT_TRUE(mat->transparent);
    // The colour was given three components, so alpha has to come from the default of 1.
    EXPECT_FLOAT_EQ(mat->color.a, 1.0f);
}

// Each recipe holds one mistake and the whole message is compared, so a change of wording, of a
// limit or of the list of known names has to be made here too. Pointers go down into arrays: the
// second part of a compound mesh is reported under /x/y/parts/1. The assets stay empty, which
// makes any texture name an unknown one.
TEST(RenderAssets, BadRecipesReportFilePointerAndWhat) {
    engine::Assets assets;
    struct Case {
        engine::AssetKind kind;
        const char* recipe;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {engine::AssetKind::Mesh, R"({"recipe": "pyramid"})", "a.json: error: /x/y/recipe: expected one of box, cylinder, sphere, quad, plane, coin, torus, strip, prism, parts, found \"pyramid\""},
        {engine::AssetKind::Mesh, R"({"recipe": "box", "sise": [1, 1, 1]})", "a.json: error: /x/y/sise: expected one of recipe, color, size, center, topColor, found unknown key \"sise\""},
        {engine::AssetKind::Mesh, R"({"recipe": "box", "size": [1, 1]})", "a.json: error: /x/y/size: expected an array of 3 numbers, found array [1,1]"},
        {engine::AssetKind::Mesh, R"({"recipe": "cylinder", "segments": 100000})", "a.json: error: /x/y/segments: expected an integer from 3 to 64, found 100000"},
        {engine::AssetKind::Mesh, R"({"recipe": "parts", "parts": [{"recipe": "box"}, {"recipe": "parts"}]})", "a.json: error: /x/y/parts/1/recipe: expected one of box, cylinder, sphere, quad, plane, coin, torus, strip, prism, found \"parts\""},
        {engine::AssetKind::Mesh, R"({"size": [1, 1, 1]})", "a.json: error: /x/y/recipe: expected a mesh recipe name, found nothing"},
        {engine::AssetKind::Texture, R"({"recipe": "road", "size": [4096, 16]})", "a.json: error: /x/y/size/0: expected a number from 1 to 2048, found 4096"},
        {engine::AssetKind::Texture, R"({"recipe": "icon", "shape": "rocket"})", "a.json: error: /x/y/shape: expected one of magnet, jump, sprint, x2, pause, play, restart, home, soundOn, soundOff, lock, hand, star, coin, heart, next, back, close, check, exit, shield, grid, clock, found \"rocket\""},
        {engine::AssetKind::Texture, R"({"recipe": "solid", "color": [1, 0, "red"]})", "a.json: error: /x/y/color/2: expected a number, found string \"red\""},
        {engine::AssetKind::Texture, R"({"recipe": "solid", "color": [1, 0, 7]})", "a.json: error: /x/y/color/2: expected a number from 0 to 4, found 7"},
        {engine::AssetKind::Material, R"({"texture": "tex_missing"})", "a.json: error: /x/y/texture: expected the name of a texture, found unknown texture \"tex_missing\""},
        {engine::AssetKind::Font, R"({"system": "../../etc/passwd"})", "a.json: error: /x/y/system: expected a font file name of letters, digits, '-' and '_', found \"../../etc/passwd\""},
        {engine::AssetKind::Font, R"({"file": "/usr/share/fonts/x.ttf"})", "a.json: error: /x/y/file: expected a relative .ttf path inside the content folder, found \"/usr/share/fonts/x.ttf\""},
        {engine::AssetKind::Font, R"({"file": "fonts/../../x.ttf"})", "a.json: error: /x/y/file: expected a relative .ttf path inside the content folder, found \"fonts/../../x.ttf\""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        std::string msg = parseError(c.kind, c.recipe, &assets);
        EXPECT_EQ(msg, c.expected);
    }
}

// The name is well formed, so it passes the check that rejects path characters, but no such font
// is expected on the machine. That must give an empty path and no exception, since a device
// without the font still has to start.
TEST(RenderAssets, MissingSystemFontFallsBackWithoutFailing) {
    auto f = std::static_pointer_cast<const engine::FontData>(
        parse(engine::AssetKind::Font, R"({"system": "NoSuchFont-Bold"})"));
    EXPECT_TRUE(f->path.empty());
}
