// Content loading: JSON build list, asset recipes, template and scene files into entities.
#include "engine/content/ContentLoader.h"

#include <algorithm>
#include <future>
#include <map>
#include <unordered_map>

#include "engine/content/AssetParsers.h"
#include "engine/content/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"
#include "engine/gui/UIButton.h"

namespace engine {

using json = nlohmann::ordered_json;

namespace {
// A static inside a function is built on first use. Parsers register from static initialisers in
// other sources, whose order is not fixed, so a plain global might not exist yet.
std::vector<std::pair<AssetKind, AssetParser>>& parsers() {
    static std::vector<std::pair<AssetKind, AssetParser>> p;
    return p;
}

// The one place here that builds "file: error: pointer: what". An empty pointer is shown as "/",
// so a bad top level reads "build.json: error: /: expected an object".
[[noreturn]] void failAt(const std::string& file, const std::string& pointer, const std::string& what) {
    throw ContentError(file + ": error: " + (pointer.empty() ? std::string("/") : pointer) + ": " + what);
}

// Returns a reference into obj, so obj must outlive its use. The error names the pointer of the
// object that lacks the key.
const json& need(const json& obj, const char* key, const std::string& file, const std::string& ptr) {
    auto it = obj.find(key);
    if (it == obj.end()) failAt(file, ptr, std::string("missing '") + key + "'");
    return *it;
}

// Ties the key used in asset files to its kind. loadAssets checks file keys against the table and
// also loads in its order.
struct KindKey {
    const char* key;
    AssetKind kind;
};
// Textures first: materials refer to them.
constexpr KindKey kKinds[] = {{"textures", AssetKind::Texture}, {"meshes", AssetKind::Mesh},
                              {"fonts", AssetKind::Font},       {"sounds", AssetKind::Sound},
                              {"clips", AssetKind::Clip},       {"materials", AssetKind::Material}};
} // namespace

bool registerAssetParser(AssetKind kind, AssetParser parser) {
    // A second parser for the same kind is kept but has no effect, since findAssetParser returns
    // the first match.
    parsers().push_back({kind, parser});
    return true;
}

AssetParser findAssetParser(AssetKind kind) {
    for (auto& [k, p] : parsers())
        if (k == kind) return p;
    // Null is a valid answer: loadAssets then stores the raw recipe.
    return nullptr;
}

// The loader's state and its two-step load: createEntity builds the tree and queues a Pending per
// definition, and readComponents fills the fields once the entities they may name exist.
struct ContentLoader::Impl {
    const FileSource& files();
    void loadAll(World& world);
    std::vector<Entity*> stageScene(World& world, const std::string& name);
    void checkScenes(World& world, const std::string& skip);

    // An entity whose component fields are still to be read. def points into a parsed document,
    // which must stay alive and unmoved until then; file and pointer are for messages.
    struct Pending {
        Entity* entity;
        const nlohmann::ordered_json* def;
        std::string file;
        std::string pointer;
    };
    nlohmann::ordered_json readJson(const std::string& rel, const std::string& referrer);
    /// A file parsed ahead by the scene check's worker, else read now.
    nlohmann::ordered_json takeJson(const std::string& rel, const std::string& referrer);
    void startSceneParse();
    void loadAssets(World& world, const std::vector<std::string>& files);
    void loadTemplates(World& world, const std::vector<std::string>& files);
    std::vector<std::string> expand(const nlohmann::ordered_json& list, const std::string& key) const;
    Entity* createEntity(World& world, const nlohmann::ordered_json& def, Entity* parent, bool asTemplate,
                         const std::string& file, const std::string& pointer, std::vector<Pending>& pending,
                         std::vector<Entity*>& fileOrder);
    // Flattens includes into one list of definitions, each with the file and pointer it came from.
    void expandEntities(const nlohmann::ordered_json& list, const std::string& file, const std::string& pointer,
                        std::vector<std::tuple<const nlohmann::ordered_json*, std::string, std::string>>& out,
                        int depth);
    void readComponents(World& world, const Pending& p, const std::vector<Entity*>& scope, bool overridesOnly);

    std::string m_dir;
    // Opened on first use from m_dir unless the owner passed one in. The parse worker borrows it
    // as a plain pointer.
    std::unique_ptr<FileSource> m_source;
    // The scene names of build.json in file order, which checkScenes walks.
    std::vector<std::string> m_scenes;
    std::vector<std::unique_ptr<nlohmann::ordered_json>> m_docs; // keeps parsed files alive during a load
    // The scene check's files, parsed on a worker thread (one that fails is left to its load).
    std::future<std::map<std::string, nlohmann::ordered_json>> m_parseJob;
    // Filled from the worker's result by checkScenes and emptied before it ends, so at other times
    // takeJson reads from the source.
    std::map<std::string, nlohmann::ordered_json> m_parsed;
    // Run by stageScene in the order added, after the fields are read; one that throws rejects the
    // scene.
    std::vector<SceneCheck> checks;

    ~Impl() {
        if (m_parseJob.valid()) m_parseJob.wait(); // it reads through m_source
    }
};

// Every loader starts with the engine's own check; its owner adds the rest.
ContentLoader::ContentLoader(std::string contentDir) : m_impl(std::make_unique<Impl>()) {
    m_impl->m_dir = std::move(contentDir);
    m_impl->checks.push_back(uiBindingCheck());
}
ContentLoader::ContentLoader(std::unique_ptr<FileSource> source) : m_impl(std::make_unique<Impl>()) {
    // Asked for its location before the pointer is moved away on the next line.
    m_impl->m_dir = source->location();
    m_impl->m_source = std::move(source);
    m_impl->checks.push_back(uiBindingCheck());
}
ContentLoader::~ContentLoader() = default;

void ContentLoader::loadAll(World& world) {
    m_impl->loadAll(world);
    // Reached only when the load succeeded; if it throws, the world's scene source stays as it
    // was.
    world.setSceneSource(this);
}
const std::vector<std::string>& ContentLoader::buildList() const { return m_impl->m_scenes; }
std::vector<Entity*> ContentLoader::stageScene(World& world, const std::string& name) {
    return m_impl->stageScene(world, name);
}
void ContentLoader::checkScenes(World& world, const std::string& skip) { m_impl->checkScenes(world, skip); }
const std::string& ContentLoader::contentDir() const { return m_impl->m_dir; }
const FileSource& ContentLoader::files() { return m_impl->files(); }
void ContentLoader::addSceneCheck(SceneCheck check) { m_impl->checks.push_back(std::move(check)); }

ContentLoader::SceneCheck uiBindingCheck() {
    return [](World&, const std::vector<Entity*>& roots, const std::string& file) {
        // Button bindings name operations of components: an unresolved one fails the load.
        std::string bindError;
        if (!resolveUiBindings(roots, bindError)) throw ContentError(file + ": error: " + bindError);
    };
}

const FileSource& ContentLoader::Impl::files() {
    if (!m_source) m_source = openContentSource(m_dir);
    return *m_source;
}

// The path is checked before anything is read, with the referrer at hand for the message. Size is
// limited by kMaxContentFileBytes.
json ContentLoader::Impl::readJson(const std::string& rel, const std::string& referrer) {
    checkContentPath(rel, referrer);
    return parseJsonText(files().read(rel, rel, kMaxContentFileBytes), rel);
}

json ContentLoader::Impl::takeJson(const std::string& rel, const std::string& referrer) {
    auto it = m_parsed.find(rel);
    if (it == m_parsed.end()) return readJson(rel, referrer);
    json doc = std::move(it->second);
    // A parsed file is handed out once. If two scenes include the same file, the first takes the
    // ready document and the second reads the file again.
    m_parsed.erase(it);
    return doc;
}

namespace {
// The include names of an entity list, as the scene load will meet them.
void collectIncludes(const json& list, std::vector<std::string>& out) {
    // Malformed lists and includes are skipped without a word here; the real load reports them
    // with a pointer.
    if (!list.is_array()) return;
    for (const json& e : list) {
        auto it = e.is_object() ? e.find("include") : e.end();
        if (e.is_object() && it != e.end() && it->is_string()) out.push_back(it->get<std::string>());
    }
}
} // namespace

void ContentLoader::Impl::startSceneParse() {
    // Parsing is pure work on text: a worker does it while the assets, the templates and the first
    // scene load, so checking every scene costs start-up little more than staging them (in the
    // browser, with no threads, it runs when its result is first wanted).
    std::vector<std::string> scenes = m_scenes;
    // Already open at this point, because loadAll has read build.json through files().
    const FileSource* source = m_source.get();
    m_parseJob = runOnWorker([scenes, source] {
        std::map<std::string, json> out;
        std::vector<std::string> todo;
        for (const auto& s : scenes) todo.push_back("scenes/" + s + ".json");
        // The list grows while it is walked, as parsed files add their includes, so it is indexed
        // rather than iterated. Past 256 parsed documents the rest are left to be read when
        // needed.
        for (size_t i = 0; i < todo.size() && out.size() < 256; ++i) {
            const std::string rel = todo[i];
            // A file included from several places is parsed once, and files that include each
            // other do not loop.
            if (out.count(rel)) continue;
            try {
                checkContentPath(rel, rel);
                json doc = parseJsonText(source->read(rel, rel, kMaxContentFileBytes), rel);
                // Includes are collected before the document is moved into the result on the next
                // line.
                if (doc.is_object() && doc.contains("entities")) collectIncludes(doc["entities"], todo);
                out.emplace(rel, std::move(doc));
            } catch (const std::exception&) {
                // Left for the file's own load, which reports it naming the right referrer.
            }
        }
        return out;
    });
}

// Turns a list from build.json into file names, replacing a folder pattern by the JSON files in
// that folder. The result keeps the list's order.
std::vector<std::string> ContentLoader::Impl::expand(const json& list, const std::string& key) const {
    std::vector<std::string> out;
    if (!list.is_array()) failAt("build.json", "/" + key, "expected a list of file names, found something else");
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string()) failAt("build.json", "/" + key + "/" + std::to_string(i), "expected a file name");
        std::string rel = list[i].get<std::string>();
        if (rel.size() > 6 && rel.compare(rel.size() - 6, 6, "*.json") == 0) {
            std::string folder = rel.substr(0, rel.size() - 6);
            for (const std::string& n : m_source->list(folder.empty() ? "." : folder, "build.json"))
                if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0) out.push_back(folder + n);
        } else {
            // A plain name is passed on as written; a missing file shows up when it is read.
            out.push_back(rel);
        }
    }
    return out;
}

// Reads the build list, then loads assets and templates. Scenes are only named here; their
// entities are made by stageScene.
void ContentLoader::Impl::loadAll(World& world) {
    json build = readJson("build.json", "build.json");
    if (!build.is_object()) failAt("build.json", "", "expected an object");
    const json& scenes = need(build, "scenes", "build.json", "");
    if (!scenes.is_array() || scenes.empty())
        failAt("build.json", "/scenes", "expected a non-empty list of scene names");
    m_scenes.clear();
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].is_string()) failAt("build.json", "/scenes/" + std::to_string(i), "expected a scene name");
        m_scenes.push_back(scenes[i].get<std::string>());
    }
    // A misspelt key such as "template" would otherwise drop a whole list without a message.
    for (auto it = build.begin(); it != build.end(); ++it)
        if (it.key() != "scenes" && it.key() != "assets" && it.key() != "templates")
            failAt("build.json", "/" + it.key(), "unknown key '" + it.key() + "'");
    // Started before the assets so that parsing overlaps with the rest of the load.
    startSceneParse();
    // Assets go in before templates, whose fields are read with the world and its registry at
    // hand. Both lists may be left out.
    if (build.contains("assets")) loadAssets(world, expand(build["assets"], "assets"));
    if (build.contains("templates")) loadTemplates(world, expand(build["templates"], "templates"));
}

// Reads the files first and then goes kind by kind across them, so a material in the first file
// can use a texture defined in the last one.
void ContentLoader::Impl::loadAssets(World& world, const std::vector<std::string>& files) {
    std::vector<json> docs;
    for (const auto& f : files) {
        docs.push_back(readJson(f, "build.json"));
        if (!docs.back().is_object()) failAt(f, "", "expected an object of asset kinds");
        for (auto it = docs.back().begin(); it != docs.back().end(); ++it) {
            bool known = false;
            for (const auto& k : kKinds) known |= it.key() == k.key;
            if (!known) failAt(f, "/" + it.key(), "unknown asset kind '" + it.key() + "'");
        }
    }
    // Kinds are the outer loop and files the inner one; swapping them would make the result depend
    // on the order of files in build.json.
    for (const auto& k : kKinds) {
        AssetParser parser = findAssetParser(k.kind);
        for (size_t d = 0; d < docs.size(); ++d) {
            auto it = docs[d].find(k.key);
            if (it == docs[d].end()) continue;
            if (!it->is_object()) failAt(files[d], std::string("/") + k.key, "expected an object of named assets");
            for (auto a = it->begin(); a != it->end(); ++a) {
                std::string ptr = std::string("/") + k.key + "/" + a.key();
                // The registry is asked, not the file, so a name repeated in another asset file is
                // caught as well. The same name under two kinds is allowed.
                if (world.assets().find(k.kind, a.key()))
                    failAt(files[d], ptr, "duplicate " + std::string(k.key) + " name '" + a.key() + "'");
                if (!a->is_object()) failAt(files[d], ptr, "expected an object");
                std::shared_ptr<const void> data;
                if (parser) {
                    // The parser gets the registry as filled so far, which holds the kinds that
                    // come earlier in the table.
                    AssetParseContext ctx{files[d], ptr, &world.assets(), m_source.get()};
                    data = parser(*a, ctx);
                } else {
                    data = std::make_shared<json>(*a); // no service parses this kind: keep the recipe
                }
                world.assets().add(k.kind, a.key(), std::move(data));
            }
        }
    }
}

// Included entities take the place of their include: A, an include holding B and C, then D gives
// A, B, C, D.
void ContentLoader::Impl::expandEntities(const json& list, const std::string& file, const std::string& pointer,
                                         std::vector<std::tuple<const json*, std::string, std::string>>& out,
                                         int depth) {
    if (!list.is_array()) failAt(file, pointer, "expected a list of entities");
    // The scene is depth 0, so eight nested includes pass and a ninth fails. This also ends a file
    // that includes itself.
    if (depth > 8) failAt(file, pointer, "includes nested too deeply");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        std::string ptr = pointer + "/" + std::to_string(i);
        if (!e.is_object()) failAt(file, ptr, "expected an entity object");
        if (e.contains("include")) {
            // Other keys next to an include would have no effect, so they are refused instead of
            // ignored.
            if (e.size() != 1 || !e["include"].is_string())
                failAt(file, ptr, "an include is {\"include\": \"file.json\"} alone");
            std::string rel = e["include"].get<std::string>();
            auto doc = std::make_unique<json>(takeJson(rel, file));
            const json* d = doc.get();
            // m_docs owns the document because out keeps pointers into it. It is held by
            // unique_ptr, so d stays valid when the vector grows.
            m_docs.push_back(std::move(doc));
            if (!d->is_object() || !d->contains("entities")) failAt(rel, "", "expected {\"entities\": [...]}");
            // File and pointer start afresh, so an error inside the include names the included
            // file and not the scene.
            expandEntities((*d)["entities"], rel, "/entities", out, depth + 1);
            continue;
        }
        out.emplace_back(&e, file, ptr);
    }
}

namespace {
// "include" is absent because expandEntities has replaced it in the top list; inside "children" it
// is refused as an unknown key.
const char* const kEntityKeys[] = {"name",  "tag",        "active",   "position",          "euler",
                                   "scale", "components", "children", "dontDestroyOnLoad", "instance"};

glm::vec3 readVec3(const json& j, const std::string& file, const std::string& ptr) {
    if (!j.is_array() || j.size() != 3) failAt(file, ptr, "expected [x, y, z]");
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        if (!j[size_t(i)].is_number()) failAt(file, ptr + "/" + std::to_string(i), "expected a number");
        double d = j[size_t(i)].get<double>();
        // The limit stays under the largest float, about 3.4e38, so the narrowing below cannot
        // overflow to infinity.
        if (!std::isfinite(d) || std::fabs(d) > 1e30)
            failAt(file, ptr + "/" + std::to_string(i), "expected a finite number");
        v[i] = float(d);
    }
    return v;
}
} // namespace

// Builds one entity and its children from a definition, adding its components but not reading
// their fields. It calls itself for children; pending and fileOrder grow with a parent ahead of
// its children.
Entity* ContentLoader::Impl::createEntity(World& world, const json& def, Entity* parent, bool asTemplate,
                                          const std::string& file, const std::string& ptr,
                                          std::vector<Pending>& pending, std::vector<Entity*>& fileOrder) {
    if (!def.is_object()) failAt(file, ptr, "expected an entity object");
    for (auto it = def.begin(); it != def.end(); ++it) {
        bool known = false;
        for (const char* k : kEntityKeys) known |= it.key() == k;
        if (!known) failAt(file, ptr + "/" + it.key(), "unknown entity key '" + it.key() + "'");
    }
    std::string name;
    if (def.contains("name")) {
        if (!def["name"].is_string()) failAt(file, ptr + "/name", "expected a string");
        name = def["name"].get<std::string>();
    }
    Entity* e = nullptr;
    if (def.contains("instance")) {
        if (asTemplate) failAt(file, ptr + "/instance", "templates cannot instantiate templates");
        if (!def["instance"].is_string()) failAt(file, ptr + "/instance", "expected a template name");
        std::string tn = def["instance"].get<std::string>();
        Entity* t = world.findTemplate(tn);
        if (!t) failAt(file, ptr + "/instance", "no template named '" + tn + "'");
        // The clone brings the template's own tree and components; the keys below then change just
        // what the definition mentions. The name is optional here, as the clone has one.
        e = world.cloneStaged(*t, parent);
        if (!name.empty()) e->setName(name);
    } else {
        if (name.empty()) failAt(file, ptr, "an entity needs a \"name\"");
        e = asTemplate ? world.createTemplate(name, parent) : world.createStaged(name, parent);
    }
    // Only entities written in the file are listed. The inner entities of a clone are not, so they
    // are reached by a path such as "Car/Wheel" and not by a bare name.
    fileOrder.push_back(e);
    if (def.contains("tag")) {
        if (!def["tag"].is_string()) failAt(file, ptr + "/tag", "expected a string");
        e->setTag(def["tag"].get<std::string>());
    }
    if (def.contains("position")) e->transform().setLocalPosition(readVec3(def["position"], file, ptr + "/position"));
    if (def.contains("euler")) e->transform().setLocalEulerAngles(readVec3(def["euler"], file, ptr + "/euler"));
    if (def.contains("scale")) e->transform().setLocalScale(readVec3(def["scale"], file, ptr + "/scale"));
    if (def.contains("dontDestroyOnLoad")) {
        if (!def["dontDestroyOnLoad"].is_boolean()) failAt(file, ptr + "/dontDestroyOnLoad", "expected true or false");
        e->setDontDestroyOnLoad(def["dontDestroyOnLoad"].get<bool>());
    }
    if (def.contains("components")) {
        const json& comps = def["components"];
        if (!comps.is_object()) failAt(file, ptr + "/components", "expected an object keyed by component type");
        for (auto it = comps.begin(); it != comps.end(); ++it) {
            const ComponentType* type = ComponentRegistry::get().find(it.key());
            if (!type) failAt(file, ptr + "/components/" + it.key(), "unknown component type '" + it.key() + "'");
            bool have = false;
            // An instance may have the component from its template already. It is then reused, and
            // its fields are overridden instead of a second one being added.
            for (Component* c : e->components()) have |= &c->type() == type;
            if (!have && !e->addComponent(*type))
                failAt(file, ptr + "/components/" + it.key(), "component type cannot be created");
        }
    }
    // Fields wait until the rest of the tree exists, because they may name entities that come
    // later in the file. Queued before the children, so a parent's fields are read first.
    pending.push_back({e, &def, file, ptr});
    if (def.contains("children")) {
        const json& ch = def["children"];
        if (!ch.is_array()) failAt(file, ptr + "/children", "expected a list of entities");
        for (size_t i = 0; i < ch.size(); ++i)
            createEntity(world, ch[i], e, asTemplate, file, ptr + "/children/" + std::to_string(i), pending, fileOrder);
    }
    // Active last, so children are created under the right hierarchy state.
    if (def.contains("active")) {
        if (!def["active"].is_boolean()) failAt(file, ptr + "/active", "expected true or false");
        e->setActive(def["active"].get<bool>());
    }
    return e;
}

namespace {
// Turns a reference in a field into an entity, in one of three forms: "template:" and a name, a
// path from a root, or a bare name. Null means nothing matched.
Entity* resolveIn(World& world, const std::vector<Entity*>& scope, const std::string& value) {
    // The prefix is 9 characters long: "template:coin" looks up "coin".
    if (value.rfind("template:", 0) == 0) return world.findTemplate(value.substr(9));
    if (value.find('/') != std::string::npos) {
        size_t slash = value.find('/');
        std::string head = value.substr(0, slash);
        // "Player/Hand/Gun" looks for a root called Player and asks it for "Hand/Gun". If several
        // roots share the name, the search goes on until one has that child.
        for (Entity* e : scope)
            if (!e->parent() && e->name() == head)
                if (Entity* r = e->findChild(value.substr(slash + 1))) return r;
        return nullptr;
    }
    // With equal names the first in file order wins, which is why scope must keep that order.
    for (Entity* e : scope)
        if (e->name() == value) return e;
    return nullptr;
}
} // namespace

void ContentLoader::Impl::readComponents(World& world, const Pending& p, const std::vector<Entity*>& scope, bool) {
    auto it = p.def->find("components");
    if (it == p.def->end()) return;
    // Captures by reference, so the resolver must not outlive this call.
    EntityResolver resolver = [&world, &scope](const std::string& v) { return resolveIn(world, scope, v); };
    for (auto c = it->begin(); c != it->end(); ++c) {
        const ComponentType* type = ComponentRegistry::get().find(c.key());
        Component* comp = nullptr;
        for (Component* x : p.entity->components())
            if (&x->type() == type) comp = x;
        if (!comp) continue;
        std::string ptr = p.pointer + "/components/" + c.key();
        // Points at the parsed fields unless "enabled" is present; then a copy without that key is
        // read and the document stays as it was.
        const json* fields = &*c;
        json withoutEnabled;
        if (c->is_object() && c->contains("enabled")) {
            // "enabled" is the component's own flag, not a field: authored before it goes live.
            const json& en = (*c)["enabled"];
            if (!en.is_boolean()) failAt(p.file, ptr + "/enabled", "expected true or false");
            comp->setEnabled(en.get<bool>());
            withoutEnabled = *c;
            withoutEnabled.erase("enabled");
            fields = &withoutEnabled;
        }
        JsonFieldReader reader(*fields, p.file, ptr, world, resolver);
        // The component walks its own fields and the reader fills them from the JSON; finish()
        // comes after, when the reader has seen which fields were asked for.
        comp->visit(reader);
        reader.finish();
    }
}

void ContentLoader::Impl::loadTemplates(World& world, const std::vector<std::string>& files) {
    // All template trees exist before any field is read, so templates may refer to each other.
    std::vector<std::unique_ptr<json>> docs;
    // Collected over all the files, so a template in the first file can name one from the last.
    // Its entries point into docs, whose documents do not move as the vector grows.
    std::vector<Pending> pending;
    std::vector<Entity*> all;
    for (const auto& f : files) {
        docs.push_back(std::make_unique<json>(readJson(f, "build.json")));
        const json& d = *docs.back();
        if (!d.is_object() || !d.contains("templates") || !d["templates"].is_array())
            failAt(f, "", "expected {\"templates\": [...]}");
        for (size_t i = 0; i < d["templates"].size(); ++i) {
            const json& t = d["templates"][i];
            std::string ptr = "/templates/" + std::to_string(i);
            // Looks at the name only if it is well formed; createEntity reports a missing or wrong
            // one.
            if (t.is_object() && t.contains("name") && t["name"].is_string() &&
                world.findTemplate(t["name"].get<std::string>()))
                failAt(f, ptr + "/name", "duplicate template name '" + t["name"].get<std::string>() + "'");
            std::vector<Entity*> order;
            createEntity(world, t, nullptr, true, f, ptr, pending, order);
            all.insert(all.end(), order.begin(), order.end());
        }
    }
    for (const Pending& p : pending) {
        // Names resolve inside the same template tree first.
        std::vector<Entity*> scope;
        // Narrowed to one tree so that two templates with a child "Body" each find their own.
        // Another template is reached with the "template:" prefix.
        Entity* root = p.entity->root();
        for (Entity* e : all)
            if (e->root() == root) scope.push_back(e);
        readComponents(world, p, scope, false);
    }
}

// Builds a scene's entities in the staged state and returns its roots in file order: flatten
// includes, create entities, read fields, run the checks.
std::vector<Entity*> ContentLoader::Impl::stageScene(World& world, const std::string& name) {
    // Letters, digits, "_" and "-" only. With no slash or dot a name cannot lead out of the scenes
    // folder: "level_1" passes, "../level" throws.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            throw ContentError("scene '" + name + "': error: bad scene name");
    std::string rel = "scenes/" + name + ".json";
    auto doc = std::make_unique<json>(takeJson(rel, "build.json"));
    const json* d = doc.get();
    // Starts a fresh set of documents; includes read for this scene are added behind the scene
    // file itself.
    m_docs.clear();
    m_docs.push_back(std::move(doc));
    if (!d->is_object() || !d->contains("entities")) failAt(rel, "", "expected {\"entities\": [...]}");
    for (auto it = d->begin(); it != d->end(); ++it)
        if (it.key() != "entities") failAt(rel, "/" + it.key(), "unknown key '" + it.key() + "'");
    std::vector<std::tuple<const json*, std::string, std::string>> defs;
    std::vector<Entity*> roots, order;
    std::vector<Pending> pending;
    try {
        expandEntities((*d)["entities"], rel, "/entities", defs, 0);
        for (auto& [def, file, ptr] : defs)
            roots.push_back(createEntity(world, *def, nullptr, false, file, ptr, pending, order));
        // A separate pass after the last entity is created, with the whole scene as scope, so a
        // field can refer forwards or into an included file.
        for (const Pending& p : pending) readComponents(world, p, order, false);
        for (const SceneCheck& check : checks) check(world, roots, rel);
    } catch (...) {
        // The exception is passed on after the cleanup, so the caller sees the original message.
        world.discardStaged(roots);
        m_docs.clear();
        throw;
    }
    // The pointers in defs and pending lead into these documents, so they are freed only after the
    // last use.
    m_docs.clear();
    return roots;
}

// Stages and discards the listed scenes one by one, so that bad content in a later scene shows up
// now and not when the player gets there. The first bad one throws.
void ContentLoader::Impl::checkScenes(World& world, const std::string& skip) {
    // Waits for the worker if it is still busy. get() leaves the future invalid, so a second call
    // goes on with files read afresh.
    if (m_parseJob.valid()) m_parsed = m_parseJob.get();
    try {
        for (const std::string& name : m_scenes)
            if (name != skip) world.discardStaged(stageScene(world, name));
    } catch (...) {
        m_parsed.clear();
        throw;
    }
    m_parsed.clear(); // later loads read the files again: they may change while the game runs
}

// Sets one field from text. With a null component the value is tried on a temporary one, which
// tells whether it is valid without changing the world.
bool setFieldFromText(Component* component, const ComponentType& type, const std::string& fieldName,
                      const std::string& value, const World& world, std::string& error, bool* outOfRange) {
    json v;
    try {
        // Text that is valid JSON keeps its type: 3 is a number, true a boolean, [1,2,3] a list.
        // To pass the digits as a string they need quotes, "3".
        v = json::parse(value);
    } catch (...) {
        v = value; // a bare word is a string
    }
    json obj = json::object();
    obj[fieldName] = v;
    std::unique_ptr<Component> probe;
    Component* target = component;
    if (!target) {
        if (!type.create) {
            error = type.name + " cannot be created";
            return false;
        }
        probe = type.create();
        target = probe.get();
    }
    // Field names are gathered first, so a misspelt field gets its own message and is not confused
    // with a bad value.
    FieldNameCollector names;
    target->visit(names);
    FieldNameCollector statics;
    if (type.visitStatics) type.visitStatics(statics);
    // If a component has a field and a static of the same name, the field wins.
    bool isStatic = !names.has(fieldName) && statics.has(fieldName);
    if (!names.has(fieldName) && !isStatic) {
        error = type.name + " has no field '" + fieldName + "'";
        return false;
    }
    // Names are looked up in the whole world here, as there is no file to serve as scope.
    auto resolver = [&world](const std::string& n) -> Entity* { return world.findByName(n); };
    JsonFieldReader reader(obj, "--set", "", world, resolver);
    try {
        if (isStatic) {
            // Statics are only checked against a scratch copy when no component is given.
            type.visitStatics(reader);
        } else {
            target->visit(reader);
        }
    } catch (const ContentError& e) {
        // Written only when a value is refused, so the caller should set it beforehand.
        if (outOfRange) *outOfRange = reader.outOfRange();
        std::string m = e.what();
        auto p = m.find("error: ");
        // Cuts off everything through "error: ", 7 characters, so "--set: error: /speed: too big"
        // leaves "/speed: too big" behind the type and field name.
        error = type.name + "." + fieldName + ": " + (p == std::string::npos ? m : m.substr(p + 7));
        return false;
    }
    return true;
}

} // namespace engine
