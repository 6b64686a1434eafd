// The in-run HUD and the chase camera: two score texts with changing numbers, three frames, four
// power-up indicators counting down, six buttons with taps on pause and resume, the camera
// following with a shake every 40 frames; and the loading bar. Time and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "AllocCounter.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Screen.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/input/Input.h"
#include "game/hud/GUIManager.h"
#include "game/player/Controller.h"
#include "game/presentation/CameraFollow.h"
#include "game/run/GameAttribute.h"
#include "game/run/GameController.h"
#include "game/track/PatternSystem.h"

namespace {

using Button = game::GUIManager::ButtonType;

// World, services and HUD objects shared by both benchmarks. Members are destroyed in reverse
// order, so the GUI system goes before the input, screen and world it was set up with.
struct HudScene {
    engine::World w;
    engine::Screen screen{1280, 720};
    engine::Input input;
    std::unique_ptr<engine::GuiSystem> gui;
    game::PatternSystem* track = nullptr;
    game::GameAttribute* run = nullptr;
    game::Controller* player = nullptr;
    game::GUIManager* hud = nullptr;
    game::CameraFollow* cam = nullptr;
    engine::Entity* runner = nullptr;

    HudScene() {
        w.setService<engine::Screen>(&screen);
        w.setService<engine::Input>(&input);
        // Built here rather than as a plain member, so that the screen and input services are
        // registered first.
        gui = std::make_unique<engine::GuiSystem>(w);
        engine::Entity* holder = w.createEntity("Holder");
        // The holder is made inactive before it gets its components. The static pointers are set
        // by hand, and the benchmarks write the fields directly.
        holder->setActive(false);
        track = holder->addComponent<game::PatternSystem>();
        game::PatternSystem::instance = track;
        run = holder->addComponent<game::GameAttribute>();
        run->life = 1;
        run->speed = 9;
        game::GameAttribute::gameAttribute = run;
        player = holder->addComponent<game::Controller>();
        game::Controller::instace = player;

        engine::Entity* root = w.createEntity("HUD");
        hud = root->addComponent<game::GUIManager>();
        // Both lists are filled in step, so index 0 is Distance in each and index 1 is Coin. The
        // first letter picks the height: 960 for Distance, 880 for Coin.
        for (const char* name : {"Distance", "Coin"}) {
            auto* t = w.createEntity(name, root)->addComponent<engine::ScreenText>();
            hud->guiText.push_back(t);
            hud->positionSet.push_back({name, 1700, name[0] == 'D' ? 960.0f : 880.0f, 4, 1});
        }
        for (int i = 0; i < 3; ++i)
            hud->scoreSet.push_back({"frame", w.createEntity("frame", root)->addComponent<engine::ScreenTexture>(),
                                     1780, 1440 - 120.0f * float(i), 460, 100});
        const game::Item::TypeItem types[] = {game::Item::TypeItem::ItemJump, game::Item::TypeItem::ItemSprint,
                                              game::Item::TypeItem::ItemMagnet, game::Item::TypeItem::ItemMultiply};
        for (int i = 0; i < 4; ++i) {
            game::GUIManager::GroupGUITexture g;
            g.itemType = types[i];
            g.guiTexture = w.createEntity("icon", root)->addComponent<engine::ScreenTexture>();
            g.guiText = w.createEntity("seconds", root)->addComponent<engine::ScreenText>();
            g.x = 130;
            // The four rows lie at 1180, 1010, 840 and 670.
            g.y = 1180 - 170.0f * float(i);
            g.sizeX = g.sizeY = 150;
            hud->itemStateSet.push_back(g);
        }
        // centreOf uses the enum value as an index into menuButtonSet, so this order has to follow
        // the values of ButtonType.
        const Button buttons[] = {Button::pause,   Button::resume,     Button::exit,
                                  Button::restart, Button::sumRestart, Button::sumExit};
        for (int i = 0; i < 6; ++i) {
            game::GUIManager::GroupGUIButton b;
            b.buttonType = buttons[i];
            b.guiTexture = w.createEntity("button", root)->addComponent<engine::ScreenTexture>();
            b.x = 200 + 300 * float(i);
            b.y = 300;
            b.sizeX = 200;
            b.sizeY = 120;
            hud->menuButtonSet.push_back(b);
        }

        runner = w.createEntity("Player");
        cam = w.createEntity("Main Camera")->addComponent<game::CameraFollow>();
        cam->target = runner;
    }
    // The statics would outlive the objects they point to, and the library may call a benchmark
    // function several times, each call with a new scene. This body runs before the members are
    // destroyed, so the pointers are already null while the world is torn down.
    ~HudScene() {
        game::PatternSystem::instance = nullptr;
        game::GameAttribute::gameAttribute = nullptr;
        game::Controller::instace = nullptr;
        game::GUIManager::instance = nullptr;
        game::CameraFollow::instace = nullptr;
    }
    // Reads the button's current screen rectangle instead of the layout numbers above, so taps
    // follow wherever the HUD has placed the texture.
    glm::vec2 centreOf(Button type) {
        const engine::Rect r = hud->menuButtonSet[size_t(type)].guiTexture->screenRect();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
};

void BM_HudFrame(benchmark::State& state) {
    HudScene s;
    s.track->loadingComplete = true;
    int frame = 0;
    // Warm-up and measurement share this lambda and its frame counter, so the script carries on
    // without a jump when measuring begins.
    auto stepFrame = [&] {
        const int f = frame++;
        s.run->distance += 0.15f;
        // Integer division: the coin number changes on every seventh frame, while the distance
        // grows on each one.
        s.run->coin = float(f / 7);
        // These three timers climb and then drop to zero: timeJump is 1.5 at frame 90 and returns
        // to 0 at frame 600. The offset of 100 keeps the magnet out of phase with the jump.
        // timeMultiply instead switches between 5.5 and 0 every 450 frames.
        s.player->timeJump = float(f % 600) / 60.0f;
        s.player->timeSprint = float(f % 240) / 60.0f;
        s.player->timeMagnet = float((f + 100) % 600) / 60.0f;
        s.player->timeMultiply = f % 900 < 450 ? 5.5f : 0.0f;
        // The runner changes between x = 0 and x = 1.8 every 90 frames. After 5000 frames z falls
        // from about 750 back to 0, a jump the camera has to follow.
        s.runner->transform().setPosition({(f / 90) % 2 ? 1.8f : 0.0f, 0, float(f % 5000) * 0.15f});
        if (f % 40 == 0) s.cam->ActiveShake();
        // Tap pause, then resume a second later.
        const int t = f % 120;
        // The script repeats after 240 frames: pause is pressed at frame 10 and released at 12,
        // resume at 130 and 132. At frames 30 and 150 the pointer moves 5 to the right with the
        // button up.
        const glm::vec2 at = s.centreOf(f % 240 < 120 ? Button::pause : Button::resume);
        if (t == 10) s.input.mouseButton(0, true, at);
        if (t == 12) s.input.mouseButton(0, false, at);
        if (t == 30) s.input.mouseMove({at.x + 5, at.y});
        // Pointer events are fed in first, then beginFrame runs, then the world steps; keep this
        // order when adding input.
        s.input.beginFrame();
        s.w.step(1.0 / 60);
    };
    // Covers a full timeJump cycle, two full pause and resume rounds and 15 shakes before
    // allocations are counted.
    for (int i = 0; i < 600; ++i) stepFrame();
    const size_t before = lrbench::allocations();
    int64_t frames = 0;
    for (auto _ : state) {
        stepFrame();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(lrbench::allocations() - before) / double(frames);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

// Uses the same scene but leaves loadingComplete unset, and adds a GameController, which is given
// the track and the bar's rectangles before the first step.
void BM_LoadingBarFrame(benchmark::State& state) {
    HudScene s;
    auto* director = s.w.createEntity("Director")->addComponent<game::GameController>();
    director->patSysm = s.track;
    director->rect_progressbar = {224, 1400, 1600, 48};
    director->rect_percent_text = {1024, 1320, 400, 90};
    director->useShowPercent = true;
    int frame = 0;
    auto stepFrame = [&] {
        // Runs from 0 to 100 and wraps after 101 frames: frame 250 gives 48. The percentage thus
        // differs from one frame to the next.
        s.track->loadingPercent = float(frame++ % 101);
        s.w.step(1.0 / 60);
    };
    // 240 frames pass through all 101 percentages twice before counting starts.
    for (int i = 0; i < 240; ++i) stepFrame();
    const size_t before = lrbench::allocations();
    int64_t frames = 0;
    for (auto _ : state) {
        stepFrame();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(lrbench::allocations() - before) / double(frames);
}
BENCHMARK(BM_LoadingBarFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
