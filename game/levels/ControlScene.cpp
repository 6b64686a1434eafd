// Tap-to-continue scene switch: one click sound and one load per scene, however many taps follow.
#include "game/levels/ControlScene.h"

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ControlScene);

void ControlScene::visit(engine::FieldVisitor& v) {
    engine::field(v, "sfxButton", sfxButton);
    engine::field(v, "oneshotSfx", oneshotSfx);
}

void ControlScene::update() {
    auto* input = world().service<engine::Input>();
    if (!input || !input->anyKeyDown() || oneshotSfx) return;
    if (auto* audio = world().service<engine::Audio>()) audio->playClipAtPoint(sfxButton, glm::vec3(0));
    invoke("LoadScene", 0.5f, [this] { LoadScene(); });
    oneshotSfx = true;
}

// A build without this scene reports the name and keeps the current scene.
void ControlScene::LoadScene() { world().loadScene("GamePlay"); }

} // namespace game
