// libFuzzer target for the content loader. The first byte picks which file of a small content
// folder the rest replaces: 'a' an asset file, 't' a template file, 's' a scene file, 'b' the
// build list; 'v' takes the rest as a --set request "TYPE.FIELD=VALUE" instead (other bytes map
// onto these five). Loading must never crash, hang or trip a
// sanitizer; bad content must be refused with one ContentError whose message is a single line
// "FILE: error: ...". Whatever loads is staged, instantiated and written back through the trace
// writer, then discarded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "engine/content/ContentLoader.h"
#include "engine/content/JsonFields.h"
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace fs = std::filesystem;

namespace {

// A small valid folder: every kind of asset, a template tree with references, and a scene that
// instantiates it with overrides, uses a path handle and a template handle.
constexpr std::string_view kBuild = R"({ "scenes": ["main", "all"],
  "assets": ["assets/*.json"], "templates": ["templates/*.json"] })";

constexpr std::string_view kAssets = R"({
  "textures": { "tex_a": { "recipe": "checker", "size": [16, 16] } },
  "meshes": { "mesh_a": { "recipe": "box", "size": [1, 2, 1] } },
  "materials": { "mat_a": { "texture": "tex_a", "color": [1, 1, 1, 1] } },
  "sounds": { "GetCoin": { "recipe": "blip", "frequencies": [880, 1320] } },
  "clips": { "Spin": { "length": 1, "loop": true,
    "tracks": [ { "path": "Body", "rotation": [[0, [0, 0, 0]], [1, [0, 180, 0]]] } ] } } })";

constexpr std::string_view kTemplates = R"({ "templates": [
  { "name": "Box", "tag": "Item", "components": {
      "SphereTrigger": { "radius": 0.4 },
      "ClipPlayer": { "clips": ["Spin"] } },
    "children": [ { "name": "Body", "position": [0, 1, 0],
      "components": { "MeshRenderer": { "mesh": "mesh_a", "material": "mat_a" } } } ] } ] })";

constexpr std::string_view kScene = R"({ "entities": [
  { "name": "Ground", "position": [0, -0.5, 0], "components": { "BoxCollider": { "size": [9, 1, 32] } } },
  { "instance": "Box", "name": "First", "position": [0, 0, 4], "components": { "SphereTrigger": { "radius": 1 } } },
  { "name": "Camera", "euler": [10, 0, 0], "components": { "Camera": {} } } ] })";

// The scratch folder lives on the heap, never destroyed, so the exit handler can still remove it.
const fs::path& folder() {
    static const fs::path* dir = [] {
        auto* d = new fs::path(fs::temp_directory_path() / ("lr-content-fuzz-" + std::to_string(::getpid())));
        fs::create_directories(*d / "assets");
        fs::create_directories(*d / "templates");
        fs::create_directories(*d / "scenes");
        engine::setDiagQuiet(true);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*dir, ec);
        });
        return d;
    }();
    return *dir;
}

void put(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

[[noreturn]] void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "content fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

// CONTENT_FUZZ_VERBOSE=1 prints each refusal (to see what a seed or a crash input reaches).
bool verbose() {
    static const bool v = std::getenv("CONTENT_FUZZ_VERBOSE") != nullptr;
    return v;
}

// One clear line: "FILE: error: what", nothing after a line break.
void checkMessage(const std::string& m) {
    if (verbose()) std::fprintf(stderr, "refused: %s\n", m.c_str());
    if (m.find(": error: ") == std::string::npos) fault("message without ': error: '", m);
    for (char c : m)
        if (c == '\n' || c == '\r') fault("message spans lines", m);
}

// Writes every staged component's fields as the trace does: the writer must take whatever the
// reader accepted.
void writeBack(engine::World& world, engine::Entity& e) {
    for (engine::Component* c : e.components()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        engine::JsonFieldWriter writer(world, out);
        c->visit(writer);
        (void)out.dump();
    }
    for (engine::Entity* child : e.children()) writeBack(world, *child);
}

void stage(engine::World& world, engine::ContentLoader& loader, const std::string& scene) {
    std::vector<engine::Entity*> roots = loader.stageScene(world, scene);
    for (engine::Entity* r : roots) writeBack(world, *r);
    if (verbose()) std::fprintf(stderr, "staged %s: %zu roots\n", scene.c_str(), roots.size());
    world.discardStaged(roots);
}

// A scene instantiating every template, so each loaded template is copied once.
std::string allTemplatesScene(const engine::World& world) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const engine::Entity* t : world.templates()) list.push_back({{"instance", t->name()}});
    return nlohmann::ordered_json{{"entities", list}}.dump();
}

// A --set request: the type must exist and the field take the value, or the refusal is one line
// (unless the request itself carries a line break).
void setRequest(engine::World& world, engine::ContentLoader& loader, std::string_view text) {
    loader.loadAll(world); // the fixed folder: asset references in values can resolve
    const size_t dot = text.find('.');
    const size_t eq = text.find('=', dot == std::string_view::npos ? 0 : dot);
    if (dot == std::string_view::npos || eq == std::string_view::npos) return;
    const std::string typeName(text.substr(0, dot)), field(text.substr(dot + 1, eq - dot - 1)),
        value(text.substr(eq + 1));
    const engine::ComponentType* type = engine::ComponentRegistry::get().find(typeName);
    if (!type) return;
    bool control = false;
    for (char c : text) control |= static_cast<unsigned char>(c) < 0x20;
    std::string why;
    // As the app checks it before anything runs (on a scratch copy), then on a live component.
    const bool ok = engine::setFieldFromText(nullptr, *type, field, value, world, why);
    if (verbose()) std::fprintf(stderr, "set %s: %s\n", ok ? "taken" : "refused", why.c_str());
    if (!ok) {
        if (why.empty()) fault("refused without a reason", std::string(text));
        if (!control && why.find('\n') != std::string::npos) fault("refusal spans lines", why);
    }
    if (!type->create) return;
    engine::Entity* e = world.createEntity("probe");
    if (engine::Component* c = e->addComponent(*type)) {
        why.clear();
        if (!engine::setFieldFromText(c, *type, field, value, world, why) && why.empty())
            fault("refused without a reason", std::string(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fs::path& dir = folder();
    char mode = char(data[0]);
    if (mode != 'a' && mode != 't' && mode != 's' && mode != 'b' && mode != 'v') mode = "atsbv"[data[0] % 5];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The fixed files are written once; the fuzzed one is put back after each run.
    static const bool once = [&] {
        put(dir / "build.json", kBuild);
        put(dir / "assets" / "base.json", kAssets);
        put(dir / "templates" / "base.json", kTemplates);
        put(dir / "scenes" / "main.json", kScene);
        put(dir / "assets" / "fuzz.json", "{}");
        put(dir / "templates" / "fuzz.json", R"({"templates": []})");
        return true;
    }();
    (void)once;
    if (mode == 'v') {
        engine::World world;
        engine::ContentLoader loader(dir.string());
        setRequest(world, loader, bytes);
        world.shutdown();
        return 0;
    }
    const fs::path target = mode == 'b'   ? dir / "build.json"
                            : mode == 's' ? dir / "scenes" / "main.json"
                            : mode == 'a' ? dir / "assets" / "fuzz.json"
                                          : dir / "templates" / "fuzz.json";
    const std::string_view restore = mode == 'b'   ? kBuild
                                     : mode == 's' ? kScene
                                     : mode == 'a' ? std::string_view("{}")
                                                   : std::string_view(R"({"templates": []})");
    put(target, bytes);
    put(dir / "scenes" / "all.json", R"({"entities": []})");

    engine::World world;
    engine::ContentLoader loader(dir.string());
    try {
        loader.loadAll(world);
        put(dir / "scenes" / "all.json", allTemplatesScene(world));
        // A fuzzed build list may name any scenes; stage a few of them.
        const auto& scenes = loader.buildList();
        for (size_t i = 0; i < scenes.size() && i < 4; ++i) {
            try {
                stage(world, loader, scenes[i]);
            } catch (const engine::ContentError& e) {
                checkMessage(e.what());
            }
        }
    } catch (const engine::ContentError& e) {
        checkMessage(e.what());
    } catch (const std::exception& e) {
        fault("exception other than ContentError", e.what());
    }
    world.shutdown();
    put(target, restore);
    return 0;
}
