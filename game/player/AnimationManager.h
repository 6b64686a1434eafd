// Chooses what the runner's clip player shows: one current action runs every frame, plays its
// clip, and hands over to the next action when the clip is nearly done or the runner has landed.
#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace engine {
class ClipPlayer;
}

namespace game {

class Controller;

class AnimationManager : public engine::Component {
public:
    // One clip slot: the clip (played by its name) and its speed factor.
    struct AnimationSet {
        engine::ClipRef animation;
        float speedAnimation = 1;
        void visit(engine::FieldVisitor& v);
    };

    // An action of this component, by name; Null is no action.
    enum class AnimationHandle : int32_t { Null = 0, Run, Jump, JumpSecond, JumpLoop, TurnLeft, TurnRight, Roll, Dead };

    AnimationSet run;
    AnimationSet turnLeft;
    AnimationSet turnRight;
    AnimationSet jumpUp;
    AnimationSet jumpLoop;
    // Landing slot; no action plays it.
    AnimationSet jumpDown;
    // Also played for the second jump.
    AnimationSet roll;
    AnimationSet dead;
    // The current action, run once per frame.
    AnimationHandle animationState = AnimationHandle::Null;
    engine::Ref<Controller> controller;
    // Current playback speed of the run clip.
    float speed_Run = 0;
    // Run speed when the runner started: the reference for speed_Run.
    float default_Speed_Run = 0;

    void start() override;
    void update() override;
    void visit(engine::FieldVisitor& v) override;

    // The actions.
    void Run();
    void Jump();
    void JumpSecond();
    void JumpLoop();
    void TurnLeft();
    void TurnRight();
    void Roll();
    void Dead();

private:
    bool grounded() const;
    const char* clipName(const AnimationSet& set) const;
    engine::Ref<engine::ClipPlayer> m_clips;
};

ENGINE_ENUM_NAMES(AnimationManager::AnimationHandle, "Null", "Run", "Jump", "JumpSecond", "JumpLoop", "TurnLeft",
                  "TurnRight", "Roll", "Dead")

} // namespace game
