// Start-up shared by the headless and window runners.
#include "app/AppSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "game/Game.h"

namespace app {

namespace fs = std::filesystem;

// Acts only in BeforeUpdate and leaves the queue untouched in the other phases. Each call is
// resolved by name when it runs, not when it is queued: first the component type in the registry,
// then the operation on that type, and callOnRunning gets the pair.
void CallDispatcher::phase(engine::Phase p) {
    if (p != engine::Phase::BeforeUpdate || m_queue.empty()) return;
    for (const Call& c : m_queue) {
        const engine::ComponentType* type = engine::ComponentRegistry::get().find(c.component);
        const engine::Operation* op = type ? type->findOperation(c.operation) : nullptr;
        // An unknown component type leaves op null too, so both misses end in this one log line,
        // and the calls behind it still run.
        if (!op) {
            engine::logDiagf("call %s.%s: no such operation", c.component.c_str(), c.operation.c_str());
            continue;
        }
        engine::callOnRunning(m_world, *type, *op);
    }
    // Emptied after the loop, so a call that was not found is dropped as well and is not tried
    // again next frame.
    m_queue.clear();
}

AppContext::AppContext() = default;
// Member order alone would destroy the backend services before the world takes its entities down,
// so the ordered teardown runs first. It also covers a context whose setupApp stopped half-way.
AppContext::~AppContext() { shutdownApp(*this); }

// LANERUNNER_CONTENT wins and is returned as given, without a look at whether the folder exists.
std::string defaultContentDir() {
    if (const char* env = std::getenv("LANERUNNER_CONTENT")) return env;
    std::error_code ec;
    // Installed layout first (content beside the executable), then the source tree.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read there is no starting folder, and the search falls through to
    // the source tree.
    if (!ec) {
        // For /opt/game/bin/lanerunner this tries /opt/game/bin/content/build.json, then
        // /opt/game/content/build.json, then /opt/content/build.json, and stops at the root
        // without testing it. The nearest match wins.
        for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
            if (fs::exists(p / "content" / "build.json", ec)) return (p / "content").string();
    }
    return std::string(LR_SOURCE_DIR) + "/content";
}

// An empty XDG_DATA_HOME counts as unset. With HOME=/home/u and no XDG_DATA_HOME the result is
// /home/u/.local/share/lanerunner/settings.txt, and its folder is created on the way.
std::string defaultSettingsFile() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.local/share";
    if (base.empty()) return {};
    std::error_code ec;
    fs::create_directories(fs::path(base) / "lanerunner", ec);
    // A folder that already exists sets no error, so this is reached only when it could not be
    // made.
    if (ec) return {};
    return (fs::path(base) / "lanerunner" / "settings.txt").string();
}

namespace {

// The settings store: a file, or memory only for runs that are not play.
Exit openSettings(AppContext& ctx, const Options& opts) {
    // Runs that are not a player's own play (a headless run, a replay, the autopilot, tuned
    // fields) never touch the player's progress: they start from an empty store kept in memory,
    // unless a settings file is named.
    const char* notPlay = opts.headless             ? "a headless run"
                          : !opts.inputFile.empty() ? "a replay (--input)"
                          : opts.autopilot          ? "the autopilot"
                          : !opts.sets.empty()      ? "a run with --set"
                                                    : nullptr;
    // A named settings file outranks every reason in notPlay. The reasons are tested in order, so
    // a headless replay is announced as a headless run.
    if (!opts.settingsGiven && notPlay) {
        ctx.settings.openInMemory();
        std::fprintf(stderr, "lanerunner: %s keeps progress in memory only; --settings FILE keeps it in a file\n",
                     notPlay);
    } else {
        const std::string settingsPath = opts.settingsGiven ? opts.settingsFile : defaultSettingsFile();
        // Only a refused path stops the start-up; another failed open lets the run go on.
        if (!ctx.settings.open(settingsPath) && ctx.settings.refusedPath()) {
            return Exit::stop(2, std::string("lanerunner: ") + (opts.settingsGiven ? "--settings" : "settings file") +
                                     ": '" + settingsPath + "' is not a regular file");
        }
    }
    return Exit::goOn();
}

// Works in two steps: each request is checked here without a component, then kept in ctx.sets for
// the hook that applies it to real ones.
Exit takeSets(AppContext& ctx, const Options& opts) {
    engine::World& w = *ctx.world;
    // --set: the type and field must exist and the value must fit, checked before anything runs.
    for (const std::string& s : opts.sets) {
        // checkSets has already made sure of a non-empty type, a dot, a non-empty field and an
        // '='. "Runner.speed=a=b" has its dot at 6 and its first '=' at 12, which gives the field
        // "speed" and the value "a=b".
        auto dot = s.find('.');
        auto eq = s.find('=', dot);
        std::string typeName = s.substr(0, dot), field = s.substr(dot + 1, eq - dot - 1), value = s.substr(eq + 1);
        const engine::ComponentType* type = engine::ComponentRegistry::get().find(typeName);
        if (!type) {
            return Exit::stop(2, "lanerunner: --set: unknown component type '" + typeName + "'");
        }
        std::string why;
        bool outOfRange = false;
        // The null component means there is no object to write to yet: the text is only tried
        // against the field.
        if (!engine::setFieldFromText(nullptr, *type, field, value, w, why, &outOfRange)) {
            // A value outside the field's range is refused as the same value in a content file is.
            std::string message = "lanerunner: --set: " + why;
            return outOfRange ? Exit::stop(1, message) : Exit::stop(2, message);
        }
        ctx.sets.push_back({type, field, value});
    }
    if (!ctx.sets.empty()) {
        // The hook keeps this pointer for as long as the world calls it, so the context must
        // outlive the world.
        AppContext* c = &ctx;
        w.setAfterStart([c](engine::Component& comp) {
            for (const auto& s : c->sets) {
                // Requests run in command-line order, so when two name the same field the later
                // one is written last. A failure at this point is logged and does not stop the
                // game.
                if (!s.type->isInstance(&comp)) continue;
                std::string why;
                if (!engine::setFieldFromText(&comp, *s.type, s.field, s.value, *c->world, why))
                    engine::logDiag("--set: " + why);
            }
        });
    }
    return Exit::goOn();
}

Exit openTrace(AppContext& ctx, const Options& opts) {
    engine::World& w = *ctx.world;
    if (!opts.traceFile.empty()) {
        // The type names are resolved before the trace is opened, so a mistyped one stops with
        // code 2 without touching the output file.
        std::vector<const engine::ComponentType*> types;
        for (const auto& t : opts.traceTypes) {
            const engine::ComponentType* type = engine::ComponentRegistry::get().find(t);
            if (!type) {
                return Exit::stop(2, "lanerunner: --trace-types: unknown component type '" + t + "'");
            }
            types.push_back(type);
        }
        std::string why;
        if (!ctx.trace.open(opts.traceFile, types, opts.traceEntities, why)) {
            return Exit::stop(2, "lanerunner: " + why);
        }
        w.events().setEnabled(true);
    }
    return Exit::goOn();
}

} // namespace

// Steps run in a fixed order and the first one that stops ends the set-up, leaving ctx partly
// filled; shutdownApp copes with that. The backend services and startFirstScene come afterwards.
Exit setupApp(AppContext& ctx, const Options& opts) {
    ctx.options = opts;
    ctx.world = std::make_unique<engine::World>();
    engine::World& w = *ctx.world;
    w.random().setSeed(opts.seed);
    ctx.screen.width = opts.width;
    ctx.screen.height = opts.height;
    ctx.screen.insetLeft = opts.safeArea[0];
    ctx.screen.insetTop = opts.safeArea[1];
    ctx.screen.insetRight = opts.safeArea[2];
    ctx.screen.insetBottom = opts.safeArea[3];
    w.setService<engine::Screen>(&ctx.screen);
    w.setService<engine::Input>(&ctx.input);

    if (Exit e = openSettings(ctx, opts); !e.goesOn()) return e;
    w.setService<engine::SettingsStore>(&ctx.settings);

    ctx.physics = std::make_unique<engine::PhysicsSystem>(w);
    ctx.animation = std::make_unique<engine::AnimationSystem>(w);
    ctx.gui = std::make_unique<engine::GuiSystem>(w);
    ctx.calls = std::make_unique<CallDispatcher>(w);

    ctx.game = game::createGame();
    ctx.content =
        std::make_unique<engine::ContentLoader>(opts.contentDir.empty() ? defaultContentDir() : opts.contentDir);
    // Added before loadAll so that the game's checks are in place when the content is read.
    ctx.game->addSceneChecks(*ctx.content);
    try {
        ctx.content->loadAll(w);
    } catch (const std::exception& e) {
        return Exit::stop(1, e.what());
    }
    // The build list belongs to the content, so the name can only be tested once loadAll is
    // through.
    if (!opts.scene.empty()) {
        const auto& list = ctx.content->buildList();
        if (std::find(list.begin(), list.end(), opts.scene) == list.end()) {
            return Exit::stop(2, "lanerunner: --scene: '" + opts.scene + "' is not in the build list");
        }
    }

    if (Exit e = takeSets(ctx, opts); !e.goesOn()) return e;
    if (Exit e = openTrace(ctx, opts); !e.goesOn()) return e;

    // Any number is accepted for trying the run scene, but only the level mode's own store progress.
    const int32_t levels = ctx.game->levelCount();
    // Level 0 means none was chosen. With 10 levels, --level 12 is logged here and still passed to
    // chooseLevel below.
    if (opts.level != 0 && (opts.level < 1 || opts.level > levels))
        engine::logDiagf("lanerunner: --level %d: levels outside 1..%d store no progress", opts.level, levels);
    if (opts.level != 0) ctx.game->chooseLevel(opts.level);
    return Exit::goOn();
}

Exit startFirstScene(AppContext& ctx, bool checkOthers) {
    const auto& list = ctx.content->buildList();
    std::string first = ctx.options.scene;
    // An explicit --scene wins. Otherwise --level 3 leads to "gameplay" if the list has more than
    // one scene, and all other cases take the front entry, so the build list must not be empty.
    if (first.empty()) first = ctx.options.level != 0 && list.size() > 1 ? "gameplay" : list.front();
    if (std::find(list.begin(), list.end(), first) == list.end())
        return Exit::stop(1, "lanerunner: --scene: '" + first + "' is not in the build list");
    std::string error;
    if (!ctx.world->loadSceneNow(first, &error)) return Exit::stop(1, error);
    // Every other scene is parsed and validated now, so a broken one stops the game at start-up.
    return checkOthers ? checkOtherScenes(ctx) : Exit::goOn();
}

// The loaded scene's name is passed along as the one to leave out, so the first scene must be
// loaded before this is called.
Exit checkOtherScenes(AppContext& ctx) {
    try {
        ctx.content->checkScenes(*ctx.world, ctx.world->sceneName());
    } catch (const std::exception& e) {
        return Exit::stop(1, e.what());
    }
    return Exit::goOn();
}

// The tests make this a no-op before setupApp has created both objects and after shutdownApp has
// dropped the world.
void pauseRunningLevel(AppContext& ctx) {
    if (ctx.game && ctx.world) ctx.game->pauseRunningLevel(*ctx.world);
}

// ctx.platform must already be set, since it is used without a test. The callback holds a pointer
// to the context, which therefore has to outlive the platform.
void linkServices(AppContext& ctx) {
    AppContext* cp = &ctx;
    ctx.platform->setBeforeOpenLink([cp] { pauseRunningLevel(*cp); });
}

void shutdownApp(AppContext& ctx) {
    ctx.trace.close();
    // Entities go first, while the services they may call in onDisable/onDestroy still exist;
    // then the services, then the world they registered with.
    if (ctx.world) ctx.world->shutdown();
    // The dispatcher's destructor removes it from the world by reference, so it must go before
    // ctx.world is reset.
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
