// The real run scene, set up headless through the app's own start-up and driven to a steady run:
// four floors streamed, the runner at speed 20 with the magnet on, lanes changed by key presses.
// Shared by the run-frame benchmarks and the callgrind regression check.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/AppSetup.h"
#include "app/HeadlessRunner.h"
#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/backend/headless/HeadlessServices.h"
#include "engine/core/Entity.h"
#include "engine/input/InputScript.h"
#include "game/items/Item.h"
#include "game/levels/timer.h"
#include "game/player/Controller.h"
#include "game/presentation/CameraFollow.h"
#include "game/run/GameAttribute.h"
#include "game/track/PatternSystem.h"

namespace lrbench {

/// What the run did over a window of frames (so a benchmark can show it covered the busy frames).
struct RunEvents {
    int64_t frames = 0, floorsRecycled = 0, coins = 0, powerUps = 0, sounds = 0, shakes = 0;
};

class RunScene {
public:
    /// Run speed held during the measured frames.
    static constexpr float kSpeed = 20;

    ~RunScene() {
        app::shutdownApp(m_ctx);
        std::error_code ec;
        if (!m_settings.empty()) std::filesystem::remove(m_settings, ec);
    }

    /// Starts the game in the run scene (content from contentDir, empty: the game's own) and steps
    /// through loading until the runner runs. False (with a line on stderr) when anything fails.
    bool start(const std::string& contentDir = {}, bool shakes = true) {
        if (!begin(contentDir, shakes)) return false;
        // Loading clones one object a frame; then the director spawns the runner, which starts
        // moving 0.2 s later.
        for (int i = 0; i < 5000 && !running(); ++i) {
            stepRaw();
            m_loadingFrames = i + 1;
        }
        if (!running()) return fail("the runner never ran");
        return true;
    }

    /// Real play instead of the driven run: level 1 from its first frame with a recorded input
    /// script (seed 1, 1/60 s steps, nothing held or forced), as `--input` replays it.
    bool startReplay(const std::string& scriptPath, const std::string& contentDir = {}) {
        try {
            m_script = engine::InputScript::load(scriptPath);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        m_replay = true;
        return begin(contentDir, false);
    }

    /// The replay's next frame: its scripted input, then the bare frame.
    void replayFrame() {
        prepareReplay();
        stepRaw();
    }
    /// The scripted input of the replay's next frame (fed before it, as the headless runner does).
    void prepareReplay() { m_script.apply(m_ctx.world->time().frameCount + 1, m_ctx.input); }
    /// Frames stepped so far and the coins collected in the run.
    int64_t frameCount() const { return m_ctx.world->time().frameCount; }
    float runCoins() const {
        const game::GameAttribute* run = game::GameAttribute::gameAttribute.get();
        return run ? run->coin : 0;
    }

    /// Loads the run scene and stops before its first frame.
    bool begin(const std::string& contentDir = {}, bool shakes = true) {
        m_shakes = shakes;
        app::Options opts;
        opts.headless = true;
        opts.scene = "gameplay";
        opts.level = 1;
        opts.contentDir = contentDir;
        m_settings =
            (std::filesystem::temp_directory_path() / ("lr-bench-" + std::to_string(::getpid()) + ".txt")).string();
        opts.settingsFile = m_settings;
        opts.settingsGiven = true;
        if (!m_replay) opts.sets = {"GameAttribute.ageless=true"};
        if (app::Exit r = app::setupApp(m_ctx, opts); !r.goesOn()) return fail(r.line);
        engine::makeHeadlessServices(*m_ctx.world, m_ctx.audio, m_ctx.platform, m_ctx.ads);
        app::linkServices(m_ctx);
        if (app::Exit r = app::startFirstScene(m_ctx); !r.goesOn()) return fail(r.line);
        return true;
    }

    /// The street has loaded and the runner's per-frame routine runs.
    bool running() {
        game::Controller* c = game::Controller::instace.get();
        game::PatternSystem* ps = game::PatternSystem::instance.get();
        if (!(c && ps && ps->loadingComplete && c->runningRoutines(engine::nameId("UpdateAction")) > 0)) return false;
        if (m_items.empty()) {
            m_timer = m_ctx.world->findComponent<game::timer>();
            std::vector<game::Item*> items;
            m_ctx.world->findComponents(items);
            for (game::Item* it : items) m_items.push_back(engine::Ref<game::Item>(it));
        }
        return true;
    }

    /// One frame with the run held at speed 20, the magnet kept on, a lane change every half
    /// second and (when asked) an obstacle's camera shake every four seconds.
    void frame() {
        prepare();
        stepRaw();
    }

    /// The driving done before a frame (speed, magnet, lane keys, shakes); frame() = prepare() + stepRaw().
    void prepare() {
        drive();
        ++m_frame;
    }

    /// Frames until the run has reached the far floors and every pool has been cycled once.
    void warmUp(int frames = 1200) {
        for (int i = 0; i < frames; ++i) frame();
    }

    /// Counting what happens over a window: call before and after.
    RunEvents events() const {
        RunEvents e;
        e.frames = m_frame;
        e.floorsRecycled = m_floors;
        e.coins = m_coins;
        e.powerUps = m_powerUps;
        e.sounds = audio() ? audio()->oneShotCount() : 0;
        e.shakes = m_shakeCount;
        return e;
    }
    static RunEvents diff(const RunEvents& a, const RunEvents& b) {
        return {b.frames - a.frames, b.floorsRecycled - a.floorsRecycled,
                b.coins - a.coins,   b.powerUps - a.powerUps,
                b.sounds - a.sounds, b.shakes - a.shakes};
    }

    app::AppContext& context() { return m_ctx; }
    /// Item clones in the pools, and how many of them are booked to a floor now.
    int pooledItems() const { return int(m_items.size()); }
    int bookedItems() const {
        int n = 0;
        for (const auto& r : m_items)
            if (const game::Item* it = r.get(); it && it->itemActive) ++n;
        return n;
    }
    int loadingFrames() const { return m_loadingFrames; }

    /// The bare frame as the runners step it.
    void stepRaw() {
        m_ctx.input.beginFrame();
        m_ctx.world->step(1.0 / 60);
    }

private:
    bool fail(const std::string& why) {
        std::fprintf(stderr, "run scene: %s\n", why.c_str());
        return false;
    }

    engine::HeadlessAudio* audio() const { return dynamic_cast<engine::HeadlessAudio*>(m_ctx.audio.get()); }

    void drive() {
        game::GameAttribute* run = game::GameAttribute::gameAttribute.get();
        game::Controller* c = game::Controller::instace.get();
        game::PatternSystem* ps = game::PatternSystem::instance.get();
        if (run) {
            run->speed = kSpeed;
            run->life = 3;
        }
        // A level run ends on its third obstacle or when its clock runs out: keep it going.
        game::Item::lifecount = 3;
        if (game::timer* t = m_timer.get()) t->timeremaining = 30;
        if (c) {
            engine::Entity* zone = c->magnet.get();
            if (zone && !zone->activeSelf()) c->Magnet(1.0e6f);
            // Power-ups picked up restart their countdowns: count the restarts.
            if (c->timeSprint > m_lastTime[0] || c->timeMultiply > m_lastTime[1] || c->timeJump > m_lastTime[2] ||
                (c->timeMagnet > m_lastTime[3] && m_lastTime[3] < 1.0e5f))
                ++m_powerUps;
            m_lastTime[0] = c->timeSprint;
            m_lastTime[1] = c->timeMultiply;
            m_lastTime[2] = c->timeJump;
            m_lastTime[3] = c->timeMagnet;
        }
        if (run) {
            if (run->coin > m_lastCoin) ++m_coins;
            m_lastCoin = run->coin;
        }
        if (ps) {
            if (ps->posFloorLast.z != m_lastFloorZ) ++m_floors;
            m_lastFloorZ = ps->posFloorLast.z;
        }
        // Lanes: left, middle, right, middle, ... one change every 30 frames.
        const int f = int(m_frame % 120);
        const engine::Key k = (f < 60) ? engine::Key::A : engine::Key::D;
        if (f % 30 == 0) m_ctx.input.keyEvent(k, true);
        if (f % 30 == 1) m_ctx.input.keyEvent(k, false);
        if (m_shakes && run && m_frame % 240 == 100) {
            run->ActiveShakeCamera();
            ++m_shakeCount;
        }
    }

    app::AppContext m_ctx;
    engine::InputScript m_script;
    bool m_replay = false;
    engine::Ref<game::timer> m_timer;
    std::vector<engine::Ref<game::Item>> m_items;
    std::string m_settings;
    bool m_shakes = true;
    int m_loadingFrames = 0;
    int64_t m_frame = 0;
    int64_t m_floors = 0, m_coins = 0, m_powerUps = 0, m_shakeCount = 0;
    float m_lastCoin = 0, m_lastFloorZ = 0;
    float m_lastTime[4] = {0, 0, 0, 0};
};

} // namespace lrbench
