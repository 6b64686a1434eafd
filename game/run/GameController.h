// The run director: waits for the track to load, clones the runner, points the camera at it,
// ramps distance and speed while the run plays, and ends the run when the runner dies. Its GUI
// pass draws the loading bar.
#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

namespace game {

class PatternSystem;
class CameraFollow;
class CalOnGUI;

class GameController : public engine::Component {
public:
    // The track generator whose loading flags are watched.
    engine::Ref<PatternSystem> patSysm;
    // The chase camera that follows the spawned runner.
    engine::Ref<CameraFollow> cameraFol;
    // Distance between two speed steps, world units.
    float speedAddEveryDistance = 300;
    // Speed added at each step.
    float speedAdd = 0.5f;
    // Highest speed the steps reach.
    float speedMax = 20;
    // Template of the runner.
    engine::Ref<engine::Entity> playerPref;
    // Where the runner is cloned.
    glm::vec3 posStart{0.0f, 0.0f, 0.0f};
    // Loading bar.
    bool previewProgressBar = false;
    bool useShowPercent = false;
    engine::TextureRef textureProgressBar_Frame;
    engine::TextureRef textureProgressBar_Color;
    engine::TextureRef textureProgressBar_BG;
    // Bar in reference coordinates: x its left edge, y its vertical centre.
    engine::Rect rect_progressbar;
    // Percentage text box in reference coordinates, centred on (x, y).
    engine::Rect rect_percent_text;
    bool createGUI = false;
    // Percentage shown, smoothed towards the generator's.
    float percentCount = 0;
    // Distance run since the last speed step.
    float distanceCheck = 0;
    // Speed steps taken since the run began (steps at the cap included).
    int32_t countAddSpeed = 0;
    // Screen scaling for the loading bar; not a scene object, so not reflected.
    std::shared_ptr<CalOnGUI> calOnGUI;

    // The run director of the current scene.
    static inline engine::Ref<GameController> instace;

    void start() override;
    void onGui() override;
    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);

    // Ends the run: clears isPlaying and the ramp counters.
    engine::Routine ResetGame();
    // Waits for loadingComplete, then starts InitPlayer.
    engine::Routine WaitLoading();
    // Clones the runner and gives the camera its target, then starts UpdatePerDistance.
    engine::Routine InitPlayer();
    // Every frame of a playing run past the start line: distance and the speed ramp.
    engine::Routine UpdatePerDistance();

    // One frame of the ramp: advances distance by amount and takes a speed step at the threshold.
    void AdvanceDistance(float amount);
};

} // namespace game
