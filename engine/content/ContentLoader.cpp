// Content loading: JSON build list, asset recipes, template and scene files into entities.
#include "engine/content/ContentLoader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/content/AssetParsers.h"
#include "engine/content/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"
#include "engine/gui/UIButton.h"

namespace engine {

using json = nlohmann::ordered_json;

namespace {
// Parsers register from static initialisers, whose order across source files is not fixed. A
// static inside the function is built on its first use, so the list exists whichever initialiser
// runs first.
std::vector<std::pair<AssetKind, AssetParser>>& parsers() {
    static std::vector<std::pair<AssetKind, AssetParser>> p;
    return p;
}

// An empty pointer, the whole document, is shown as "/": "build.json: error: /: expected an
// object".
[[noreturn]] void failAt(const std::string& file, const std::string& pointer, const std::string& what) {
    throw ContentError(file + ": error: " + (pointer.empty() ? std::string("/") : pointer) + ": " + what);
}

const json& need(const json& obj, const char* key, const std::string& file, const std::string& ptr) {
    auto it = obj.find(key);
    if (it == obj.end()) failAt(file, ptr, std::string("missing '") + key + "'");
    return *it;
}

struct KindKey {
    const char* key;
    AssetKind kind;
};
// Files one wildcard entry of build.json may bring in.
constexpr size_t kMaxListedFiles = 1024;

// Textures first: materials refer to them.
constexpr KindKey kKinds[] = {{"textures", AssetKind::Texture}, {"meshes", AssetKind::Mesh},
                              {"fonts", AssetKind::Font},       {"sounds", AssetKind::Sound},
                              {"clips", AssetKind::Clip},       {"materials", AssetKind::Material}};
} // namespace

// Returns a value only so that the call can initialise a static variable, which is how it runs at
// start-up.
bool registerAssetParser(AssetKind kind, AssetParser parser) {
    parsers().push_back({kind, parser});
    return true;
}

// With two parsers for one kind, the one registered first wins. Null means there is none, and
// loadAssets then keeps the raw recipe.
AssetParser findAssetParser(AssetKind kind) {
    for (auto& [k, p] : parsers())
        if (k == kind) return p;
    return nullptr;
}

// The loader's state and steps. loadAll reads the build list, starts the worker that parses scenes
// ahead, then loads assets and templates. stageScene builds one scene from those, taking its files
// from the worker where it can. checkScenes stages the other scenes as a test and ends the
// parse-ahead.
struct ContentLoader::Impl {
    const FileSource& files();
    void loadAll(World& world);
    std::vector<Entity*> stageScene(World& world, const std::string& name);
    void checkScenes(World& world, const std::string& skip);

    // An entity that exists but whose component fields are still unread. def points into a parsed
    // document, which must stay alive until readComponents has run.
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
    /// Where an entity is in its file: a list's pointer and the entity's index in it, spelled out
    /// only when an error or a component names it.
    struct EntityWhere {
        // Only the address is kept, so the string must outlive this object. "/entities" with index
        // 3 spells "/entities/3".
        const std::string* list;
        size_t index;
        std::string str() const { return *list + "/" + std::to_string(index); }
    };
    Entity* createEntity(World& world, const nlohmann::ordered_json& def, Entity* parent, bool asTemplate,
                         const std::string& file, const EntityWhere& where, std::vector<Pending>& pending,
                         std::vector<Entity*>& fileOrder);
    /// A scene's entity at /entities/index of its file.
    struct EntityDef {
        // Both pointers lead into storage of the running load: def into a document in m_docs, file
        // to the scene's own name or to an entry of m_includeNames.
        const nlohmann::ordered_json* def;
        const std::string* file;
        size_t index;
    };
    void expandEntities(const nlohmann::ordered_json& list, const std::string& file, std::vector<EntityDef>& out,
                        int depth);
    void readComponents(World& world, const Pending& p, const std::vector<Entity*>& scope, bool overridesOnly);

    std::string m_dir;
    std::unique_ptr<FileSource> m_source;
    std::vector<std::string> m_scenes;
    std::vector<std::unique_ptr<nlohmann::ordered_json>> m_docs; // keeps parsed files alive during a load
    std::deque<std::string> m_includeNames;                      // and the names of the included ones
    // The start-up's scene files, parsed on a worker thread one by one, each handed over as it is
    // done: to the first scene's load, then to the check of the others, so that each file is
    // parsed once. A file the main thread wants before the worker reaches it is claimed and read
    // there; one that fails to parse is left to its load, which reports it.
    struct ParseAhead {
        // Guards the three members below; changed is signalled after each file the worker
        // finishes, parsed or not.
        std::mutex m;
        std::condition_variable changed;
        std::map<std::string, nlohmann::ordered_json> done; // parsed, not yet taken
        std::set<std::string> claimed;                      // read by the main thread instead
        std::string current;                                // the file the worker parses now
    };
    // Shared with the worker's closure; checkScenes drops this reference, and from then on files
    // are read directly.
    std::shared_ptr<ParseAhead> m_ahead;
    std::future<void> m_parseJob;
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
    // Read before the move below leaves source empty.
    m_impl->m_dir = source->location();
    m_impl->m_source = std::move(source);
    m_impl->checks.push_back(uiBindingCheck());
}
ContentLoader::~ContentLoader() = default;

void ContentLoader::loadAll(World& world) {
    m_impl->loadAll(world);
    // Reached only when the load did not throw, so a failed load never becomes the world's scene
    // source.
    world.setSceneSource(this);
}
const std::vector<std::string>& ContentLoader::buildList() const { return m_impl->m_scenes; }
std::vector<Entity*> ContentLoader::stageScene(World& world, const std::string& name) {
    return m_impl->stageScene(world, name);
}
void ContentLoader::checkScenes(World& world, const std::string& skip) { m_impl->checkScenes(world, skip); }
const std::string& ContentLoader::contentDir() const { return m_impl->m_dir; }
const FileSource& ContentLoader::files() { return m_impl->files(); }
// Checks run in the order they were added, after the engine's own, on each staged scene. A check
// rejects a scene by throwing.
void ContentLoader::addSceneCheck(SceneCheck check) { m_impl->checks.push_back(std::move(check)); }

ContentLoader::SceneCheck uiBindingCheck() {
    return [](World&, const std::vector<Entity*>& roots, const std::string& file) {
        // Button bindings name operations of components: an unresolved one fails the load.
        std::string bindError;
        if (!resolveUiBindings(roots, bindError)) throw ContentError(file + ": error: " + bindError);
    };
}

// Opens the source on first use. loadAll gets here by reading build.json, before startSceneParse
// takes the plain pointer for its worker.
const FileSource& ContentLoader::Impl::files() {
    if (!m_source) m_source = openContentSource(m_dir);
    return *m_source;
}

// The path is checked before the source is touched. referrer is the file that named rel; rel
// itself names the file in read and parse errors.
json ContentLoader::Impl::readJson(const std::string& rel, const std::string& referrer) {
    checkContentPath(rel, referrer);
    return parseJsonText(files().read(rel, rel, kMaxContentFileBytes), rel);
}

// Three cases. A file already parsed is moved out, so it is handed over once and a second request
// reads it again. One being parsed now is waited for. Any other is claimed and read here, which
// includes a file the worker failed on: reading it again raises the error with the right referrer.
json ContentLoader::Impl::takeJson(const std::string& rel, const std::string& referrer) {
    if (m_ahead) {
        std::unique_lock<std::mutex> lock(m_ahead->m);
        for (;;) {
            auto it = m_ahead->done.find(rel);
            if (it != m_ahead->done.end()) {
                json doc = std::move(it->second);
                m_ahead->done.erase(it);
                return doc;
            }
            // Checked again after each wake-up, since the signal may have been for another file.
            if (m_ahead->current != rel) break;
            m_ahead->changed.wait(lock); // the worker is on it
        }
        // Made under the same lock as the tests above, so the worker cannot start on the file in
        // between. The lock is released before the read below, which lets the worker go on with
        // other files meanwhile.
        m_ahead->claimed.insert(rel);
    }
    return readJson(rel, referrer);
}

namespace {
// The include names of an entity list, as the scene load will meet them.
void collectIncludes(const json& list, std::vector<std::string>& out) {
    // Wrongly shaped lists and entries are passed over without an error; expandEntities reports
    // them when the scene is really loaded. Like that function, this looks at the top level of the
    // list, not inside children.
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
    // A plain pointer is enough: the source is open by now, and ~Impl waits for the job before its
    // members go. The scene list is captured as a copy, so the worker does not share m_scenes.
    const FileSource* source = m_source.get();
    m_ahead = std::make_shared<ParseAhead>();
    m_parseJob = runOnWorker([scenes, source, ahead = m_ahead] {
        std::vector<std::string> todo;
        std::set<std::string> tried;
        for (const auto& s : scenes) todo.push_back("scenes/" + s + ".json");
        for (size_t i = 0; i < todo.size() && tried.size() < 256; ++i) {
            const std::string rel = todo[i];
            {
                std::lock_guard<std::mutex> lock(ahead->m);
                if (tried.count(rel) || ahead->claimed.count(rel)) continue;
                // Set in the same locked section as the claimed test: takeJson either has claimed
                // the file already or sees that it is being parsed.
                ahead->current = rel;
            }
            tried.insert(rel);
            json doc;
            bool parsed = false;
            try {
                checkContentPath(rel, rel);
                doc = parseJsonText(source->read(rel, rel, kMaxContentFileBytes), rel);
                if (doc.is_object() && doc.contains("entities")) collectIncludes(doc["entities"], todo);
                parsed = true;
            } catch (const std::exception&) {
                // Left for the file's own load, which reports it naming the right referrer.
            }
            {
                std::lock_guard<std::mutex> lock(ahead->m);
                // Cleared after a failure too, or takeJson would wait for this file for ever.
                // Clearing and storing share one lock, so a waiter never sees the file as neither
                // current nor done when it was parsed.
                ahead->current.clear();
                if (parsed) ahead->done.emplace(rel, std::move(doc));
            }
            ahead->changed.notify_all();
        }
    });
}

std::vector<std::string> ContentLoader::Impl::expand(const json& list, const std::string& key) const {
    std::vector<std::string> out;
    if (!list.is_array()) failAt("build.json", "/" + key, "expected a list of file names, found something else");
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string()) failAt("build.json", "/" + key + "/" + std::to_string(i), "expected a file name");
        std::string rel = list[i].get<std::string>();
        if (rel.size() > 6 && rel.compare(rel.size() - 6, 6, "*.json") == 0) {
            std::string folder = rel.substr(0, rel.size() - 6);
            size_t matched = 0;
            // The length test passes over a file called just ".json".
            for (const std::string& n : m_source->list(folder.empty() ? "." : folder, "build.json"))
                if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0) {
                    // Far more than any content has; a folder of thousands is a flood, not content.
                    if (++matched > kMaxListedFiles)
                        failAt("build.json", "/" + key + "/" + std::to_string(i),
                               "'" + rel + "' matches more than " + std::to_string(kMaxListedFiles) + " files");
                    out.push_back(folder + n);
                }
        } else {
            out.push_back(rel);
        }
    }
    return out;
}

// The scene names and top-level keys are checked before the worker starts. Templates are loaded
// here and scenes only later, because createEntity looks up the template of each "instance" at
// once.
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
    for (auto it = build.begin(); it != build.end(); ++it)
        if (it.key() != "scenes" && it.key() != "assets" && it.key() != "templates")
            failAt("build.json", "/" + it.key(), "unknown key '" + it.key() + "'");
    // Needs m_scenes filled and the source open, and comes before the assets so that the parsing
    // overlaps with loading them.
    startSceneParse();
    if (build.contains("assets")) loadAssets(world, expand(build["assets"], "assets"));
    if (build.contains("templates")) loadTemplates(world, expand(build["templates"], "templates"));
}

// Works in two passes. The first reads each file and checks its kinds; the second goes kind by
// kind across all files. So a material in the first file can use a texture from the last one:
// textures of every file are registered before any material is parsed.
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
    for (const auto& k : kKinds) {
        AssetParser parser = findAssetParser(k.kind);
        for (size_t d = 0; d < docs.size(); ++d) {
            auto it = docs[d].find(k.key);
            if (it == docs[d].end()) continue;
            if (!it->is_object()) failAt(files[d], std::string("/") + k.key, "expected an object of named assets");
            for (auto a = it->begin(); a != it->end(); ++a) {
                std::string ptr = std::string("/") + k.key + "/" + a.key();
                // Names are unique per kind across all files; a mesh and a texture may share one.
                if (world.assets().find(k.kind, a.key()))
                    failAt(files[d], ptr, "duplicate " + std::string(k.key) + " name '" + a.key() + "'");
                if (!a->is_object()) failAt(files[d], ptr, "expected an object");
                std::shared_ptr<const void> data;
                if (parser) {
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

namespace {
// These live for the whole program because EntityWhere keeps only their address.
const std::string kEntitiesPointer = "/entities";
const std::string kTemplatesPointer = "/templates";
std::string entityPointer(size_t index) { return kEntitiesPointer + "/" + std::to_string(index); }
} // namespace

// Flattens includes in place, as if their entities were written where the include stands: [A,
// include x, B] with x holding C and D gives A, C, D, B. Each result keeps its own file and index
// there, so messages point to the place it was written.
void ContentLoader::Impl::expandEntities(const json& list, const std::string& file, std::vector<EntityDef>& out,
                                         int depth) {
    if (!list.is_array()) failAt(file, kEntitiesPointer, "expected a list of entities");
    // The scene itself is depth 0, so eight nested includes pass and the ninth fails. This also
    // stops a file that includes itself.
    if (depth > 8) failAt(file, kEntitiesPointer, "includes nested too deeply");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        if (!e.is_object()) failAt(file, entityPointer(i), "expected an entity object");
        auto include = e.find("include");
        if (include != e.end()) {
            if (e.size() != 1 || !include->is_string())
                failAt(file, entityPointer(i), "an include is {\"include\": \"file.json\"} alone");
            // A deque keeps references to its elements valid when it grows at the end. The
            // EntityDefs collected below store this string's address, which a vector could move.
            const std::string& rel = m_includeNames.emplace_back(include->get<std::string>());
            auto doc = std::make_unique<json>(takeJson(rel, file));
            // The document sits on the heap, so this pointer and the entity pointers into it stay
            // valid while m_docs grows.
            const json* d = doc.get();
            m_docs.push_back(std::move(doc));
            if (!d->is_object() || !d->contains("entities")) failAt(rel, "", "expected {\"entities\": [...]}");
            expandEntities((*d)["entities"], rel, out, depth + 1);
            continue;
        }
        out.push_back({&e, &file, i});
    }
}

namespace {
constexpr std::string_view kEntityKeys[] = {"name",  "tag",        "active",   "position",          "euler",
                                            "scale", "components", "children", "dontDestroyOnLoad", "instance"};
// Must keep the order of kEntityKeys: createEntity finds a key's position in that list and reads
// it back from slot by these values.
enum EntityKey {
    kName,
    kTag,
    kActive,
    kPosition,
    kEuler,
    kScale,
    kComponents,
    kChildren,
    kDontDestroyOnLoad,
    kInstance
};

// The pointer text is built only when an error needs it, which saves string work for each good
// vector.
template <class Where>
glm::vec3 readVec3(const json& j, const std::string& file, const Where& where, const char* field) {
    auto ptr = [&] { return where.str() + field; };
    if (!j.is_array() || j.size() != 3) failAt(file, ptr(), "expected [x, y, z]");
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        if (!j[size_t(i)].is_number()) failAt(file, ptr() + "/" + std::to_string(i), "expected a number");
        double d = j[size_t(i)].get<double>();
        // Tested as a double before the narrowing: anything up to 1e30 fits a float, whose largest
        // value is about 3.4e38, so the cast cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) > 1e30)
            failAt(file, ptr() + "/" + std::to_string(i), "expected a finite number");
        v[i] = float(d);
    }
    return v;
}
} // namespace

// Creates one entity and, by recursion, its children, in file order with parents first. Component
// types are attached here, but their fields are left in pending, because a field may name an
// entity further down. Transform, tag and flags refer to nothing else and are set at once.
Entity* ContentLoader::Impl::createEntity(World& world, const json& def, Entity* parent, bool asTemplate,
                                          const std::string& file, const EntityWhere& where,
                                          std::vector<Pending>& pending, std::vector<Entity*>& fileOrder) {
    if (!def.is_object()) failAt(file, where.str(), "expected an entity object");
    // One pass over the keys finds each known one (the first unknown key is the error).
    const json* slot[std::size(kEntityKeys)] = {};
    for (auto it = def.begin(); it != def.end(); ++it) {
        const std::string& key = it.key();
        size_t k = 0;
        while (k < std::size(kEntityKeys) && key != kEntityKeys[k]) ++k;
        if (k == std::size(kEntityKeys)) failAt(file, where.str() + "/" + key, "unknown entity key '" + key + "'");
        slot[k] = &*it;
    }
    const json* const nameJ = slot[kName];
    const json* const instanceJ = slot[kInstance];
    std::string name;
    if (nameJ) {
        if (!nameJ->is_string()) failAt(file, where.str() + "/name", "expected a string");
        name = nameJ->get<std::string>();
    }
    Entity* e = nullptr;
    if (instanceJ) {
        if (asTemplate) failAt(file, where.str() + "/instance", "templates cannot instantiate templates");
        if (!instanceJ->is_string()) failAt(file, where.str() + "/instance", "expected a template name");
        const std::string& tn = instanceJ->get_ref<const std::string&>();
        Entity* t = world.findTemplate(tn);
        if (!t) failAt(file, where.str() + "/instance", "no template named '" + tn + "'");
        // The copy starts with what the template has; the keys read below then change it. A name
        // is optional here, unlike for an entity made from nothing.
        e = world.cloneStaged(*t, parent);
        if (!name.empty()) e->setName(name);
    } else {
        if (name.empty()) failAt(file, where.str(), "an entity needs a \"name\"");
        e = asTemplate ? world.createTemplate(std::move(name), parent) : world.createStaged(std::move(name), parent);
    }
    // Only the clone itself is listed, not the entities copied inside it. resolveIn therefore does
    // not find those by bare name; they need a path starting at a root.
    fileOrder.push_back(e);
    if (const json* tag = slot[kTag]) {
        if (!tag->is_string()) failAt(file, where.str() + "/tag", "expected a string");
        e->setTag(tag->get<std::string>());
    }
    if (slot[kPosition]) e->transform().setLocalPosition(readVec3(*slot[kPosition], file, where, "/position"));
    if (slot[kEuler]) e->transform().setLocalEulerAngles(readVec3(*slot[kEuler], file, where, "/euler"));
    if (slot[kScale]) e->transform().setLocalScale(readVec3(*slot[kScale], file, where, "/scale"));
    if (const json* keep = slot[kDontDestroyOnLoad]) {
        if (!keep->is_boolean()) failAt(file, where.str() + "/dontDestroyOnLoad", "expected true or false");
        e->setDontDestroyOnLoad(keep->get<bool>());
    }
    if (const json* comps = slot[kComponents]) {
        if (!comps->is_object())
            failAt(file, where.str() + "/components", "expected an object keyed by component type");
        for (auto it = comps->begin(); it != comps->end(); ++it) {
            const ComponentType* type = ComponentRegistry::get().find(it.key());
            if (!type)
                failAt(file, where.str() + "/components/" + it.key(), "unknown component type '" + it.key() + "'");
            bool have = false;
            // A component that came with the template is reused, so the scene's fields are read
            // over the template's values instead of into a second component.
            for (Component* c : e->components()) have |= &c->type() == type;
            if (!have && !e->addComponent(*type))
                failAt(file, where.str() + "/components/" + it.key(), "component type cannot be created");
        }
    }
    if (slot[kComponents]) pending.push_back({e, &def, file, where.str()}); // read once every entity exists
    if (const json* ch = slot[kChildren]) {
        if (!ch->is_array()) failAt(file, where.str() + "/children", "expected a list of entities");
        // A named string, because the EntityWhere of each child keeps its address during the
        // recursion.
        const std::string children = where.str() + "/children";
        for (size_t i = 0; i < ch->size(); ++i)
            createEntity(world, (*ch)[i], e, asTemplate, file, {&children, i}, pending, fileOrder);
    }
    // Active last, so children are created under the right hierarchy state.
    if (const json* active = slot[kActive]) {
        if (!active->is_boolean()) failAt(file, where.str() + "/active", "expected true or false");
        e->setActive(active->get<bool>());
    }
    return e;
}

namespace {
// Resolves a reference in one of three forms. "template:Coin" looks up the template Coin, the 9
// characters of the prefix cut off. "Car/Door" tries each root named Car until one has the child
// Door. A bare name gives the first match in file order, so with duplicates the earlier entity
// wins. Null means not found.
Entity* resolveIn(World& world, const std::vector<Entity*>& scope, const std::string& value) {
    if (value.rfind("template:", 0) == 0) return world.findTemplate(value.substr(9));
    if (value.find('/') != std::string::npos) {
        size_t slash = value.find('/');
        std::string head = value.substr(0, slash);
        for (Entity* e : scope)
            if (!e->parent() && e->name() == head)
                if (Entity* r = e->findChild(value.substr(slash + 1))) return r;
        return nullptr;
    }
    for (Entity* e : scope)
        if (e->name() == value) return e;
    return nullptr;
}
} // namespace

// Second half of createEntity's work: the components are attached already, and their fields are
// read through visit(). scope is the list of entities that names resolve against, and it must be
// complete by now.
void ContentLoader::Impl::readComponents(World& world, const Pending& p, const std::vector<Entity*>& scope, bool) {
    auto it = p.def->find("components");
    if (it == p.def->end()) return;
    EntityResolver resolver = [&world, &scope](const std::string& v) { return resolveIn(world, scope, v); };
    for (auto c = it->begin(); c != it->end(); ++c) {
        const ComponentType* type = ComponentRegistry::get().find(c.key());
        Component* comp = nullptr;
        for (Component* x : p.entity->components())
            if (&x->type() == type) comp = x;
        if (!comp) continue;
        std::string ptr = p.pointer + "/components/" + c.key();
        const json* fields = &*c;
        // Declared outside the branch because fields may point to it until the reader is done.
        json withoutEnabled;
        if (c->is_object() && c->contains("enabled")) {
            // "enabled" is the component's own flag, not a field: authored before it goes live.
            const json& en = (*c)["enabled"];
            if (!en.is_boolean()) failAt(p.file, ptr + "/enabled", "expected true or false");
            comp->setEnabled(en.get<bool>());
            // The flag is removed from a copy, as the parsed document is read-only here; the
            // reader then sees fields alone.
            withoutEnabled = *c;
            withoutEnabled.erase("enabled");
            fields = &withoutEnabled;
        }
        JsonFieldReader reader(*fields, p.file, ptr, world, resolver);
        comp->visit(reader);
        reader.finish();
    }
}

void ContentLoader::Impl::loadTemplates(World& world, const std::vector<std::string>& files) {
    // All template trees exist before any field is read, so templates may refer to each other.
    std::vector<std::unique_ptr<json>> docs;
    // The entries point into docs, which lives to the end of this function, past the loop that
    // reads them.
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
            // Templates from earlier files count too, as they are in the world already. A missing
            // or wrongly typed name is left for createEntity to report.
            if (t.is_object() && t.contains("name") && t["name"].is_string() &&
                world.findTemplate(t["name"].get<std::string>()))
                failAt(f, ptr + "/name", "duplicate template name '" + t["name"].get<std::string>() + "'");
            std::vector<Entity*> order;
            createEntity(world, t, nullptr, true, f, {&kTemplatesPointer, i}, pending, order);
            all.insert(all.end(), order.begin(), order.end());
        }
    }
    for (const Pending& p : pending) {
        // Names resolve inside the same template tree first.
        std::vector<Entity*> scope;
        // Limits bare names to this entity's own tree: if two templates each have a child "Body",
        // a reference to "Body" finds the one beside it. Another template is reached with the
        // "template:" prefix.
        Entity* root = p.entity->root();
        for (Entity* e : all)
            if (e->root() == root) scope.push_back(e);
        readComponents(world, p, scope, false);
    }
}

// Builds a scene as staged entities and returns its roots in file order. Entities come first, then
// their fields, then the scene checks, which thus see finished components. The caller decides what
// becomes of the roots; checkScenes discards them.
std::vector<Entity*> ContentLoader::Impl::stageScene(World& world, const std::string& name) {
    // Without "/" and "." in a name, the path built below cannot leave the scenes folder.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            throw ContentError("scene '" + name + "': error: bad scene name");
    std::string rel = "scenes/" + name + ".json";
    auto doc = std::make_unique<json>(takeJson(rel, "build.json"));
    const json* d = doc.get();
    m_docs.clear();
    m_includeNames.clear();
    m_docs.push_back(std::move(doc));
    if (!d->is_object() || !d->contains("entities")) failAt(rel, "", "expected {\"entities\": [...]}");
    for (auto it = d->begin(); it != d->end(); ++it)
        if (it.key() != "entities") failAt(rel, "/" + it.key(), "unknown key '" + it.key() + "'");
    std::vector<EntityDef> defs;
    std::vector<Entity*> roots, order;
    std::vector<Pending> pending;
    // Frees the parsed documents and include names on return and on a throw alike; the entities
    // have taken their values from them by then.
    struct Forget {
        Impl& impl;
        ~Forget() {
            impl.m_docs.clear();
            impl.m_includeNames.clear();
        }
    } forget{*this};
    try {
        expandEntities((*d)["entities"], rel, defs, 0);
        roots.reserve(defs.size());
        for (const EntityDef& def : defs)
            roots.push_back(createEntity(world, *def.def, nullptr, false, *def.file, {&kEntitiesPointer, def.index},
                                         pending, order));
        // Runs after the loop over all definitions, so an entity can refer to one that stands
        // later in the file or in another include.
        for (const Pending& p : pending) readComponents(world, p, order, false);
        for (const SceneCheck& check : checks) check(world, roots, rel);
    } catch (...) {
        world.discardStaged(roots);
        throw;
    }
    return roots;
}

// Stages each scene of the build list except skip and discards it at once: only the errors matter.
// The first bad scene throws, and those after it are not tried.
void ContentLoader::Impl::checkScenes(World& world, const std::string& skip) {
    // Waits for the worker, or runs the job here where there are no threads, so the stagings below
    // find their files parsed. get() leaves the future empty, so a second call goes past this.
    if (m_parseJob.valid()) m_parseJob.get();
    // Later loads read the files again: they may change while the game runs.
    struct Forget {
        // A reference to m_ahead itself, so that the reset also happens when a scene throws.
        std::shared_ptr<ParseAhead>& ahead;
        ~Forget() { ahead.reset(); }
    } forget{m_ahead};
    for (const std::string& name : m_scenes)
        if (name != skip) world.discardStaged(stageScene(world, name));
}

// Wraps the text in a one-field JSON object and reads it with the same reader as scene files, so
// the same checks apply. Without a component, a temporary one is created and takes the value,
// which tests the text and changes no entity. Returns false with a message on failure.
bool setFieldFromText(Component* component, const ComponentType& type, const std::string& fieldName,
                      const std::string& value, const World& world, std::string& error, bool* outOfRange) {
    json v;
    try {
        // "3" becomes a number and "true" a boolean; red, which is not valid JSON, becomes the
        // string "red".
        v = json::parse(value);
    } catch (...) {
        v = value; // a bare word is a string
    }
    json obj = json::object();
    obj[fieldName] = v;
    // Owns the temporary component, which goes away on return.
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
    // Collects the names first, so an unknown field gets a clear message before anything is
    // written.
    FieldNameCollector names;
    target->visit(names);
    FieldNameCollector statics;
    if (type.visitStatics) type.visitStatics(statics);
    // A component field hides a static one of the same name.
    bool isStatic = !names.has(fieldName) && statics.has(fieldName);
    if (!names.has(fieldName) && !isStatic) {
        error = type.name + " has no field '" + fieldName + "'";
        return false;
    }
    // There is no scene file here to give a scope, so names are looked up in the whole world.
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
        if (outOfRange) *outOfRange = reader.outOfRange();
        std::string m = e.what();
        // Keeps only what follows "error: ", which is 7 characters long, and puts the type and
        // field in front. A message without that mark is used whole.
        auto p = m.find("error: ");
        error = type.name + "." + fieldName + ": " + (p == std::string::npos ? m : m.substr(p + 7));
        return false;
    }
    return true;
}

} // namespace engine
