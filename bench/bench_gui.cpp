// One GUI frame of a HUD-sized screen: 20 screen textures and 10 screen texts rewritten every
// frame, a canvas of 60 widgets, an immediate-mode progress bar, and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "AllocCounter.h"
#include "engine/core/World.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIImage.h"
#include "engine/gui/UIRect.h"
#include "engine/gui/UISlider.h"
#include "engine/gui/UIText.h"

namespace {

// Drives a GUI scene in which text, a slider and immediate-mode drawing change on each frame, and
// counts the heap allocations this causes. BM_GuiFrame builds the widgets and hands three of them
// to HudWriter as raw pointers. HudWriter then changes them in update and issues its immediate
// calls in onGui. The pointers are used without a null check, so they must be set before the first
// step.
struct HudWriter : engine::Component {
    engine::ScreenText* text = nullptr;
    engine::UIText* label = nullptr;
    engine::UISlider* slider = nullptr;
    int n = 0;
    void update() override {
        char buf[16];
        // The modulo keeps the number to five digits at most, so it fits the buffer and len is the
        // exact text length. The label below gets n without the wrap.
        int len = std::snprintf(buf, sizeof buf, "%d", ++n % 100000);
        text->text.assign(buf, size_t(len));
        label->setInt(n);
        // Runs from 0 to 0.99 and starts again: n = 150 gives 0.5.
        slider->setValue(float(n % 100) / 100.0f);
    }
    void onGui() override {
        auto* gui = world().service<engine::Gui>();
        // The group widens by one unit a frame up to 999 and then drops to 0, while the box inside
        // stays 1000 wide.
        gui->beginGroup({100, 600, float(n % 1000), 20});
        gui->box({0, 0, 1000, 20});
        gui->endGroup();
        gui->label({100, 620, 100, 30}, "42%");
    }
};

void BM_GuiFrame(benchmark::State& state) {
    engine::World w;
    engine::Screen screen;
    w.setService<engine::Screen>(&screen);
    engine::GuiSystem gui(w);
    engine::ScreenText* lastText = nullptr;
    for (int i = 0; i < 30; ++i) {
        engine::Entity* e = w.createEntity("hud");
        // Five columns and six rows, with z cycling through three values: i = 7 gives (0.4, 0.15,
        // 1).
        e->transform().setLocalPosition({float(i % 5) * 0.2f, float(i / 5) * 0.15f, float(i % 3)});
        if (i < 20) {
            auto* t = e->addComponent<engine::ScreenTexture>();
            t->pixelInset = {0, 0, 64, 64};
        } else {
            lastText = e->addComponent<engine::ScreenText>();
            lastText->text = "0";
        }
    }
    engine::Entity* canvas = w.createEntity("Canvas");
    canvas->addComponent<engine::Canvas>();
    engine::UIText* label = nullptr;
    engine::UISlider* slider = nullptr;
    // Three entities per pass make the 60 widgets. After the loop, label points to the last
    // panel's text, while slider belongs to the first panel.
    for (int i = 0; i < 20; ++i) {
        engine::Entity* panel = w.createEntity("panel", canvas);
        panel->addComponent<engine::UIRect>()->position = {float(i * 40), 0};
        panel->addComponent<engine::UIImage>();
        engine::Entity* b = w.createEntity("button", panel);
        b->addComponent<engine::UIRect>();
        b->addComponent<engine::UIImage>();
        b->addComponent<engine::UIButton>();
        engine::Entity* t = w.createEntity("label", b);
        t->addComponent<engine::UIRect>();
        label = t->addComponent<engine::UIText>();
        label->text = "Level";
        if (i == 0) slider = panel->addComponent<engine::UISlider>();
    }
    auto* writer = w.createEntity("writer")->addComponent<HudWriter>();
    writer->text = lastText;
    writer->label = label;
    writer->slider = slider;
    for (int i = 0; i < 120; ++i) w.step(1.0 / 60); // warm-up
    size_t before = lrbench::allocations();
    int64_t frames = 0;
    for (auto _ : state) {
        w.step(1.0 / 60);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(lrbench::allocations() - before) / double(frames);
    // These sizes are read once after the loop, so they describe the lists as the last step left
    // them, not an average.
    state.counters["draw_commands"] = double(gui.elementList().size() + gui.immediateList().size());
}
BENCHMARK(BM_GuiFrame);

} // namespace

BENCHMARK_MAIN();
