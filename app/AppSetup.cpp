// Start-up shared by the headless and window runners.
#include "app/AppSetup.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "game/levels/gameplay.h"
#include "game/track/PatternSystem.h"

namespace app {

namespace fs = std::filesystem;

void CallDispatcher::phase(engine::Phase p) {
    if (p != engine::Phase::BeforeUpdate || m_queue.empty()) return;
    for (const Call& c : m_queue) {
        const engine::ComponentType* type = engine::ComponentRegistry::get().find(c.component);
        const engine::Operation* op = type ? type->findOperation(c.operation) : nullptr;
        if (!op) {
            engine::logDiagf("call %s.%s: no such operation", c.component.c_str(), c.operation.c_str());
            continue;
        }
        std::vector<engine::Component*> targets;
        m_world.findComponentsOfType(*type, targets);
        for (engine::Component* comp : targets)
            if (comp->isRunning()) op->call(*comp);
    }
    m_queue.clear();
}

AppContext::~AppContext() { shutdownApp(*this); }

std::string defaultContentDir() {
    if (const char* env = std::getenv("LANERUNNER_CONTENT")) return env;
    std::error_code ec;
    // Installed layout first (content beside the executable), then the source tree.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
            if (fs::exists(p / "content" / "build.json", ec)) return (p / "content").string();
    }
    return std::string(LR_SOURCE_DIR) + "/content";
}

std::string defaultSettingsFile() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.local/share";
    if (base.empty()) return {};
    std::error_code ec;
    fs::create_directories(fs::path(base) / "lanerunner", ec);
    if (ec) return {};
    return (fs::path(base) / "lanerunner" / "settings.txt").string();
}

namespace {
// Authored pattern tables are checked when a scene loads: a violation stops the load with one line.
void checkTrackContent(engine::World&, const std::vector<engine::Entity*>& roots, const std::string& file) {
    for (engine::Entity* r : roots)
        if (auto* ps = r->getComponentInChildren<game::PatternSystem>(true)) {
            std::string e;
            if (!game::PatternSystem::validatePatterns(*ps, e))
                throw engine::ContentError(file + ": error: " + r->name() + "/components/PatternSystem" + e);
        }
}
} // namespace

int setupApp(AppContext& ctx, const Options& opts, std::string& error) {
    static const bool checksAdded = (engine::ContentLoader::addSceneCheck(&checkTrackContent), true);
    (void)checksAdded;
    ctx.options = opts;
    ctx.world = std::make_unique<engine::World>();
    engine::World& w = *ctx.world;
    w.random().setSeed(opts.seed);
    ctx.screen.width = opts.width;
    ctx.screen.height = opts.height;
    w.setService<engine::Screen>(&ctx.screen);
    w.setService<engine::Input>(&ctx.input);

    std::string settingsPath = opts.settingsGiven ? opts.settingsFile : defaultSettingsFile();
    if (!ctx.settings.open(settingsPath) && ctx.settings.refusedPath()) {
        error = std::string("lanerunner: ") + (opts.settingsGiven ? "--settings" : "settings file") + ": '" +
                settingsPath + "' is not a regular file";
        return 2;
    }
    w.setService<engine::SettingsStore>(&ctx.settings);

    ctx.physics = std::make_unique<engine::PhysicsSystem>(w);
    ctx.animation = std::make_unique<engine::AnimationSystem>(w);
    ctx.gui = std::make_unique<engine::GuiSystem>(w);
    ctx.calls = std::make_unique<CallDispatcher>(w);

    ctx.content = std::make_unique<engine::ContentLoader>(opts.contentDir.empty() ? defaultContentDir() : opts.contentDir);
    try {
        ctx.content->loadAll(w);
    } catch (const std::exception& e) {
        error = e.what();
        return 1;
    }
    if (!opts.scene.empty()) {
        const auto& list = ctx.content->buildList();
        if (std::find(list.begin(), list.end(), opts.scene) == list.end()) {
            error = "lanerunner: --scene: '" + opts.scene + "' is not in the build list";
            return 2;
        }
    }

    // --set: the type and field must exist and the value must fit, checked before anything runs.
    for (const std::string& s : opts.sets) {
        auto dot = s.find('.');
        auto eq = s.find('=', dot);
        std::string typeName = s.substr(0, dot), field = s.substr(dot + 1, eq - dot - 1), value = s.substr(eq + 1);
        const engine::ComponentType* type = engine::ComponentRegistry::get().find(typeName);
        if (!type) {
            error = "lanerunner: --set: unknown component type '" + typeName + "'";
            return 2;
        }
        std::string why;
        bool outOfRange = false;
        if (!engine::setFieldFromText(nullptr, *type, field, value, w, why, &outOfRange)) {
            error = "lanerunner: --set: " + why;
            // A value outside the field's range is refused as the same value in a content file is.
            return outOfRange ? 1 : 2;
        }
        ctx.sets.push_back({type, field, value});
    }
    if (!ctx.sets.empty()) {
        AppContext* c = &ctx;
        w.setAfterStart([c](engine::Component& comp) {
            for (const auto& s : c->sets) {
                if (!s.type->isInstance(&comp)) continue;
                std::string why;
                if (!engine::setFieldFromText(&comp, *s.type, s.field, s.value, *c->world, why))
                    engine::logDiag("--set: " + why);
            }
        });
    }

    if (!opts.traceFile.empty()) {
        std::vector<const engine::ComponentType*> types;
        for (const auto& t : opts.traceTypes) {
            const engine::ComponentType* type = engine::ComponentRegistry::get().find(t);
            if (!type) {
                error = "lanerunner: --trace-types: unknown component type '" + t + "'";
                return 2;
            }
            types.push_back(type);
        }
        std::string why;
        if (!ctx.trace.open(opts.traceFile, types, opts.traceEntities, why)) {
            error = "lanerunner: " + why;
            return 2;
        }
        w.events().setEnabled(true);
    }

    // Any number is accepted for trying the run scene, but only the level mode's own store progress.
    if (opts.level != 0 && (opts.level < 1 || opts.level > game::gameplay::kLevelCount))
        engine::logDiagf("lanerunner: --level %d: levels outside 1..%d store no progress", opts.level,
                         game::gameplay::kLevelCount);
    if (opts.level != 0) {
        // The chosen level travels in the menu's static, as the level buttons set it.
        if (const engine::ComponentType* menu = engine::ComponentRegistry::get().find("mainmanu")) {
            std::string why;
            engine::setFieldFromText(nullptr, *menu, "levelno", std::to_string(opts.level), w, why);
        }
    }
    return -1;
}

bool startFirstScene(AppContext& ctx, std::string& error) {
    const auto& list = ctx.content->buildList();
    std::string first = ctx.options.scene;
    if (first.empty()) first = ctx.options.level != 0 && list.size() > 1 ? "gameplay" : list.front();
    if (std::find(list.begin(), list.end(), first) == list.end()) {
        error = "lanerunner: --scene: '" + first + "' is not in the build list";
        return false;
    }
    if (!ctx.world->loadSceneNow(first, &error)) return false;
    // Every other scene is parsed and validated now, so a broken one stops the game at start-up.
    try {
        ctx.content->checkScenes(*ctx.world, first);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

void pauseRunningLevel(engine::World& world) {
    if (world.time().timeScale == 0) return;
    const engine::ComponentType* type = engine::ComponentRegistry::get().find("gameplay");
    const engine::Operation* op = type ? type->findOperation("pause") : nullptr;
    if (!op) return;
    std::vector<engine::Component*> targets;
    world.findComponentsOfType(*type, targets);
    for (engine::Component* c : targets)
        if (c->isRunning()) op->call(*c);
}

void shutdownApp(AppContext& ctx) {
    ctx.trace.close();
    // Entities go first, while the services they may call in onDisable/onDestroy still exist;
    // then the services, then the world they registered with.
    if (ctx.world) ctx.world->shutdown();
    ctx.calls.reset();
    ctx.gui.reset();
    ctx.animation.reset();
    ctx.physics.reset();
    ctx.extraSystems.clear();
    ctx.audio.reset();
    ctx.platform.reset();
    ctx.ads.reset();
    ctx.world.reset();
}

} // namespace app
