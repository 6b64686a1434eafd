// A headless world for the level-mode components: audio, platform, an in-memory settings store,
// a scene source that records the loads asked for, and the level statics reset per test.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/backend/headless/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/storage/SettingsStore.h"
#include "game/GameStatics.h"
#include "game/ads/AdmobController.h"
#include "game/items/Item.h"
#include "game/levels/mainmanu.h"
#include "support/WorldFixture.h"

namespace lrtest {

/// Build list "mainmanu", "gameplay"; loading a scene creates nothing and records its name.
class RecordingScenes : public engine::SceneSource {
public:
    const std::vector<std::string>& buildList() const override { return m_list; }
    std::vector<engine::Entity*> stageScene(engine::World&, const std::string& name) override {
        loads.push_back(name);
        return {};
    }
    std::vector<std::string> loads;

private:
    std::vector<std::string> m_list{"mainmanu", "gameplay"};
};

class LevelsWorld : public WorldFixture {
protected:
    LevelsWorld() {
        engine::setDiagQuiet(true);
        store = std::make_unique<engine::SettingsStore>();
        engine::setDiagQuiet(false);
        world.setService<engine::SettingsStore>(store.get());
        world.setService<engine::Input>(&input);
        world.setSceneSource(&scenes);
        game::resetStatics();
    }
    /// Enters a scene by name at once (nothing is created) so build-index reloads work.
    void enterScene(const std::string& name) {
        world.loadSceneNow(name);
        scenes.loads.clear();
    }
    /// Steps with input latched first, as the runner does.
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            input.beginFrame();
            world.step(dt);
            flushEvents();
        }
    }
    /// Moves the events recorded so far (frames and direct calls) into `seen`.
    void flushEvents() {
        for (const auto& e : world.events().events()) seen.push_back(e);
        world.events().clear();
    }
    /// How often an event has been recorded since the test began.
    int countEvent(const std::string& e) {
        flushEvents();
        int n = 0;
        for (const auto& x : seen) n += x == e;
        return n;
    }
    /// A test object; roots survive scene loads so a test can look at them after a reload.
    engine::Entity* entity(const char* name, bool active = true, engine::Entity* parent = nullptr) {
        engine::Entity* e = world.createEntity(name, parent);
        e->setActive(active);
        if (!parent) e->setDontDestroyOnLoad();
        return e;
    }
    /// A root object that ends with the scene, as scene content does.
    engine::Entity* sceneEntity(const char* name) { return world.createEntity(name); }

    engine::HeadlessAudio audio{world};
    engine::HeadlessPlatform platform{world};
    engine::Input input;
    RecordingScenes scenes;
    std::unique_ptr<engine::SettingsStore> store;
    std::vector<std::string> seen;
};

} // namespace lrtest
