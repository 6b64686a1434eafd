// Shared start-up of both backends: the world, content, settings, engine services and the first scene.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/TraceWriter.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/services/Ads.h"
#include "engine/services/Platform.h"
#include "engine/storage/SettingsStore.h"
#include "game/Game.h"

namespace app {

/// Runs `call COMPONENT.OPERATION` script lines at the start of the update phase, as buttons do.
class CallDispatcher : public engine::WorldSystem {
public:
    explicit CallDispatcher(engine::World& world) : m_world(world) { world.addSystem(this); }
    ~CallDispatcher() override { m_world.removeSystem(this); }
    void queue(std::string component, std::string operation) {
        m_queue.push_back({std::move(component), std::move(operation)});
    }
    void phase(engine::Phase p) override;

private:
    struct Call {
        std::string component, operation;
    };
    engine::World& m_world;
    std::vector<Call> m_queue;
};

/// Everything a running game holds. Members are declared so that services outlive the world's
/// use of them: the world is destroyed last.
struct AppContext {
    AppContext();
    Options options;
    /// The game, created at start-up: the app reaches it only through this interface.
    std::unique_ptr<game::Game> game;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::ContentLoader> content;
    engine::SettingsStore settings;
    engine::Screen screen;
    engine::Input input;
    std::unique_ptr<engine::PhysicsSystem> physics;
    std::unique_ptr<engine::AnimationSystem> animation;
    std::unique_ptr<engine::GuiSystem> gui;
    std::unique_ptr<CallDispatcher> calls;
    // Backend services (headless or window), owned here, registered by the backend.
    std::unique_ptr<engine::Audio> audio;
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<engine::AdsSdk> ads;
    std::vector<std::unique_ptr<engine::WorldSystem>> extraSystems;
    engine::TraceWriter trace;
    /// Parsed --set requests, applied right after each start hook of their type.
    struct SetRequest {
        const engine::ComponentType* type;
        std::string field, value;
    };
    std::vector<SetRequest> sets;

    ~AppContext();
};

/// Default content folder: next to the executable's source tree, or LANERUNNER_CONTENT.
std::string defaultContentDir();
/// Default settings file in the user's data folder (XDG), empty when there is none.
std::string defaultSettingsFile();

/// Creates the world and the game, loads content, opens settings, installs the engine services
/// (not the backend ones), validates --set and the trace. Stops with 1 for bad content, 2 for a
/// bad command line.
Exit setupApp(AppContext& ctx, const Options& opts);
/// Loads the first scene (after the backend services exist); stops with 1 on a bad scene.
Exit startFirstScene(AppContext& ctx, bool checkOthers = true);
/// Parses and validates every scene but the first (startFirstScene does it unless told not to);
/// stops with 1 when one is broken.
Exit checkOtherScenes(AppContext& ctx);
/// Pauses a running level the way the pause panel does (focus loss, background, links).
void pauseRunningLevel(AppContext& ctx);
/// Ties the backend's services, once in ctx, to the game: opening a link pauses the running level.
void linkServices(AppContext& ctx);
/// Tears down in a safe order (routines, scene, services).
void shutdownApp(AppContext& ctx);

} // namespace app
