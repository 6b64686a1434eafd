// Run director: spawn after loading, camera target, distance and speed ramp, run end, and the
// GUI pass (the loading bar while the track builds, and its authoring preview).
#include "game/run/GameController.h"

#include <algorithm>
#include <memory>

#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/services/Platform.h"
#include "game/hud/CalOnGUI.h"
#include "game/hud/HudText.h"
#include "game/player/Controller.h"
#include "game/presentation/CameraFollow.h"
#include "game/run/GameAttribute.h"
#include "game/track/PatternSystem.h"

namespace game {

// Start-up is a chain of routines: WaitLoading polls the track, InitPlayer clones the runner, and
// UpdatePerDistance then loops without an exit. The GUI pass runs beside them and tests the same
// loadingComplete flag, so the bar goes away once the runner may spawn. Speed, distance and life
// sit in GameAttribute, while the ramp counters are kept here. ResetGame clears those counters but
// leaves the distance routine running, so counting resumes by itself when isPlaying is set again.
ENGINE_REGISTER_COMPONENT(GameController);

void GameController::visit(engine::FieldVisitor& v) {
    engine::field(v, "patSysm", patSysm);
    engine::field(v, "cameraFol", cameraFol);
    engine::field(v, "speedAddEveryDistance", speedAddEveryDistance);
    engine::field(v, "speedAdd", speedAdd);
    engine::field(v, "speedMax", speedMax);
    engine::field(v, "playerPref", playerPref);
    engine::field(v, "posStart", posStart);
    engine::field(v, "previewProgressBar", previewProgressBar);
    engine::field(v, "useShowPercent", useShowPercent);
    engine::field(v, "textureProgressBar_Frame", textureProgressBar_Frame);
    engine::field(v, "textureProgressBar_Color", textureProgressBar_Color);
    engine::field(v, "textureProgressBar_BG", textureProgressBar_BG);
    engine::field(v, "rect_progressbar", rect_progressbar);
    engine::field(v, "rect_percent_text", rect_percent_text);
    engine::field(v, "createGUI", createGUI);
    engine::field(v, "percentCount", percentCount);
    engine::field(v, "distanceCheck", distanceCheck);
    engine::field(v, "countAddSpeed", countAddSpeed);
}

void GameController::visitStatics(engine::FieldVisitor& v) { engine::field(v, "instace", instace); }

void GameController::start() {
    if (!world().isPlaying()) return;
    instace = this;
    calOnGUI = std::make_shared<CalOnGUI>();
    calOnGUI->fitWidthUpright = true; // the loading bar spans the width
    startRoutine("WaitLoading", WaitLoading());
}

engine::Routine GameController::WaitLoading() {
    for (;;) {
        // The reference is read again each frame, so an empty one simply keeps the routine
        // waiting.
        PatternSystem* track = patSysm.get();
        if (track && track->loadingComplete) {
            startRoutine("InitPlayer", InitPlayer());
            co_return;
        }
        co_await engine::nextFrame();
    }
}

engine::Routine GameController::InitPlayer() {
    if (engine::Entity* templ = playerPref.get()) {
        // The quaternion is the identity (w first), so the runner starts unrotated. Without a
        // template the camera keeps its target and the chain still goes on.
        engine::Entity* player = world().clone(*templ, posStart, glm::quat(1, 0, 0, 0));
        if (CameraFollow* cam = cameraFol.get()) cam->target = player;
    }
    co_await engine::nextFrame();
    startRoutine("UpdatePerDistance", UpdatePerDistance());
}

// With the defaults, a check value of 299.9 plus 0.2 reaches 300: speed goes from 8 to 8.5 and the
// check returns to 0. One call takes at most one step, however large the amount. From 8 the cap of
// 20 is reached after 24 steps.
void GameController::AdvanceDistance(float amount) {
    GameAttribute* run = GameAttribute::gameAttribute.get();
    if (!run) return;
    run->distance += amount;
    distanceCheck += amount;
    if (distanceCheck >= speedAddEveryDistance) {
        run->speed += speedAdd;
        if (run->speed >= speedMax) run->speed = speedMax;
        countAddSpeed += 1;
        // The distance beyond the threshold is dropped on purpose: steps stay speedAddEveryDistance apart.
        distanceCheck = 0;
    }
}

engine::Routine GameController::UpdatePerDistance() {
    for (;;) {
        PatternSystem* track = PatternSystem::instance.get();
        GameAttribute* run = GameAttribute::gameAttribute.get();
        Controller* player = Controller::instace.get();
        // The null tests must come first, because the later conditions dereference these pointers.
        // Distance run at z of 0 or below is not counted, so a runner placed behind the start line
        // adds nothing until it crosses.
        if (track && run && player && track->loadingComplete && !run->pause && run->isPlaying && run->life > 0 &&
            player->transform().position().z > 0)
            AdvanceDistance(run->speed * world().time().deltaTime);
        co_await engine::nextFrame();
    }
}

engine::Routine GameController::ResetGame() {
    // Clearing isPlaying is what makes UpdatePerDistance idle. Speed and distance in the run state
    // are left as they are here.
    if (GameAttribute* run = GameAttribute::gameAttribute.get()) run->isPlaying = false;
    distanceCheck = 0;
    countAddSpeed = 0;
    co_await engine::nextFrame();
}

namespace {

float lerpClamped(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Returning b itself lets the value land exactly on the target, without a rounding remainder.
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

// Background, fill revealed from the left over the group's width, frame, then the percentage.
void drawBar(engine::Gui& gui, CalOnGUI& cal, const GameController& gc, float shownPercent,
             std::string_view percentText) {
    const engine::Rect& bar = gc.rect_progressbar;
    const engine::Rect full = cal.SetGUI_Left(bar.x, bar.y, bar.width, bar.height);
    if (gc.textureProgressBar_BG) gui.drawTexture(full, gc.textureProgressBar_BG);

    // The percentage is applied to the reference width before scaling: a bar 400 wide at 25
    // percent opens a group 100 wide.
    gui.beginGroup(cal.SetGUI_Left(bar.x, bar.y, bar.width * shownPercent / 100.0f, bar.height));
    // The fill keeps the full bar's size inside the clipping group, so it is revealed, not squeezed.
    const engine::Rect fill{0, 0, full.width, cal.SetGUI(bar.x, bar.y, bar.width, bar.height).height};
    if (gc.textureProgressBar_Color)
        gui.drawTexture(fill, gc.textureProgressBar_Color);
    else
        gui.box(fill);
    // The group has to close before the frame and the label, or both would be clipped to the
    // filled part.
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
            // calOnGUI is kept, so turning the preview on again reuses it.
            createGUI = false;
            return;
        }
        if (!calOnGUI && !createGUI) {
            calOnGUI = std::make_shared<CalOnGUI>();
            calOnGUI->fitWidthUpright = true; // the bar spans the width
            createGUI = true;
        }
        // The preview passes a fixed 100 and leaves percentCount untouched.
        if (gui && calOnGUI) drawBar(*gui, *calOnGUI, *this, 100.0f, "100%");
        return;
    }

    const PatternSystem* track = patSysm.get();
    // The bar stops as soon as loading completes, even if the smoothed percentage has not yet
    // reached 100.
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
