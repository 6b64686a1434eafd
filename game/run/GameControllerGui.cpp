// The run director's GUI pass: the loading bar while the track builds (and its authoring preview).
#include <algorithm>
#include <memory>

#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/services/Platform.h"
#include "game/hud/CalOnGUI.h"
#include "game/hud/HudText.h"
#include "game/run/GameController.h"
#include "game/track/PatternSystem.h"

namespace game {

namespace {

float lerpClamped(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

// Background, fill revealed from the left over the group's width, frame, then the percentage.
void drawBar(engine::Gui& gui, CalOnGUI& cal, const GameController& gc, float shownPercent,
             std::string_view percentText) {
    const engine::Rect& bar = gc.rect_progressbar;
    const engine::Rect full = cal.SetGUI_Left(bar.x, bar.y, bar.width, bar.height);
    if (gc.textureProgressBar_BG) gui.drawTexture(full, gc.textureProgressBar_BG);

    gui.beginGroup(cal.SetGUI_Left(bar.x, bar.y, bar.width * shownPercent / 100.0f, bar.height));
    // The fill keeps the full bar's size inside the clipping group, so it is revealed, not squeezed.
    const engine::Rect fill{0, 0, full.width, cal.SetGUI(bar.x, bar.y, bar.width, bar.height).height};
    if (gc.textureProgressBar_Color)
        gui.drawTexture(fill, gc.textureProgressBar_Color);
    else
        gui.box(fill);
    gui.endGroup();

    if (gc.textureProgressBar_Frame) gui.drawTexture(full, gc.textureProgressBar_Frame);
    if (gc.useShowPercent) {
        const engine::Rect& t = gc.rect_percent_text;
        gui.label(cal.SetGUI(t.x, t.y, t.width, t.height), percentText);
    }
}

} // namespace

void GameController::onGui() {
    engine::Gui* gui = world().service<engine::Gui>();

    if (!world().isPlaying()) {
        if (!previewProgressBar) {
            createGUI = false;
            return;
        }
        if (!calOnGUI && !createGUI) {
            calOnGUI = std::make_shared<CalOnGUI>();
            calOnGUI->fitWidthUpright = true; // the bar spans the width
            createGUI = true;
        }
        if (gui && calOnGUI) drawBar(*gui, *calOnGUI, *this, 100.0f, "100%");
        return;
    }

    const PatternSystem* track = patSysm.get();
    if (!track || track->loadingComplete) return;
    // While the street builds, a window need not show every frame of the loading timeline.
    if (auto* platform = world().service<engine::Platform>()) platform->markLoadingFrame();
    // Smoothing happens at every GUI pass, drawn or not.
    percentCount = lerpClamped(percentCount, track->loadingPercent, world().time().deltaTime * 5.0f);
    if (!gui || !calOnGUI) return;
    HudText::Buffer text;
    drawBar(*gui, *calOnGUI, *this, percentCount, HudText::Rounded(text, percentCount, "%"));
}

} // namespace game
