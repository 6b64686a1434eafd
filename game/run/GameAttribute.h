// The state of one run (speed, life, distance, coins, pause) and the run-wide rules: the level
// band's starting speed, the restart of every run component and pausing through the time scale.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class GameAttribute : public engine::Component {
public:
    // Forward speed at the start of a run and after Reset; the level band writes it on s.
    float starterSpeed = 8;
    // Life at the start of a run and after Reset.
    float starterLife = 1;
    // The run state whose starterSpeed the level band sets; empty means this component.
    engine::Ref<GameAttribute> s;
    // Distance run in this attempt, world units.
    float distance = 0;
    // Coin score; cleared at start only, a restart keeps it.
    float coin = 0;
    int32_t level = 0;
    // A run is in progress (false once the runner has died).
    bool isPlaying = false;
    bool pause = false;
    // Obstacle hits take nothing and do not shake the camera.
    bool ageless = false;
    // Item contacts do nothing.
    bool deleyDetect = false;
    // Coin multiplier of the last multiplier pickup.
    float multiplyValue = 0;
    // Current forward speed, world units per second.
    float speed = 8;
    // Current life; the runner is dead at 0 or less.
    float life = 3;

    // The run state of the current run scene.
    static inline engine::Ref<GameAttribute> gameAttribute;

    void start() override;
    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);
    static void declareOperations(engine::OperationList& l);

    // Restarts the run: run values, then building, item, track, camera, runner and HUD in that order.
    void Reset();
    // Sets pause and the time scale (0 paused, 1 running).
    void Pause(bool isPause);
    // Clears pause; the time scale stays as it is.
    void Resume();
    // Adds amountCount times the smoothed frame time to distance.
    void CountDistance(float amountCount);
    // Starts the chase camera's shake.
    void ActiveShakeCamera();

    // Starting speed of a level's band (9, 10 or 11), or fallback for a number outside 1..40.
    static float StarterSpeedForLevel(int32_t levelno, float fallback);

private:
    // The run values at the start of a run, shared by start and Reset (coin is start's alone: a
    // restart keeps the coins of the run).
    void BeginRun();
};

} // namespace game
