// The runner: one per-frame routine reads the command, moves between the three lanes and forward
// under gravity with jumps, a double jump and a quick descent; it also hands touched items to the
// item rules, runs the four power-up countdowns, dies and slides back, and restarts on Reset.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

namespace engine {
class CharacterMover;
class ClipPlayer;
} // namespace engine

namespace game {

class CoinRotation;
class AnimationManager;

class Controller : public engine::Component {
public:
    // Lanes; centres at x = 0, -1.8 and +1.8.
    enum class Position : int32_t { Middle = 0, Left = 1, Right = 2 };
    // One command per frame.
    enum class DirectionInput : int32_t { Null = 0, Left = 1, Right = 2, Up = 3, Down = 4 };

    // Distance between two lane centres.
    static constexpr float kLaneWidth = 1.8f;

    // The coin-spin trigger on the runner.
    engine::Ref<CoinRotation> coinRotate;
    // The magnet pick-up zone; active only while the magnet runs.
    engine::Ref<engine::Entity> magnet;
    // Forward speed of the motion step, copied from the run state's speed.
    float speedMove = 5;
    // Downward acceleration, world units per second squared.
    float gravity = 0;
    // Upward velocity a jump adds.
    float jumpValue = 0;
    // A roll is playing (roll obstacles pass).
    bool isRoll = false;
    // Double-jump power-up active.
    bool isDoubleJump = false;
    // Score-multiplier power-up active.
    bool isMultiply = false;
    engine::Ref<engine::CharacterMover> characterController;
    // Seconds left of each power-up.
    float timeSprint = 0;
    float timeMagnet = 0;
    float timeMultiply = 0;
    float timeJump = 0;
    // A key or the pointer went down and has not produced a command yet.
    bool activeInput = false;
    // A second jump is available.
    bool jumpSecond = false;
    // Velocity carried between frames; the forward part is recomputed every step.
    glm::vec3 moveDir{0.0f, 0.0f, 0.0f};
    // Swipe anchor, screen pixels from the bottom-left.
    glm::vec2 currentPos{0.0f, 0.0f};
    // Keyboard and swipe sources enabled.
    bool keyInput = false;
    bool touchInput = false;
    // The lane the runner is in or moving to.
    Position positionStand = Position::Middle;
    // The command of the current frame.
    DirectionInput directInput = DirectionInput::Null;
    engine::Ref<AnimationManager> animationManager;

    // The runner of the current run.
    static inline engine::Ref<Controller> instace;

    void start() override;
    void onTriggerEnter(engine::Entity& other) override;
    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);

    // Starts the per-frame routine (called 0.2 s after the first frame).
    void WaitStart();
    // Back to the middle lane five units behind the start line; routines restarted.
    void Reset();
    // The per-frame routine: command, lane, forward motion; the death when life runs out.
    engine::Routine UpdateAction();
    void CheckLane();
    void MoveForward();
    void Jump();
    void JumpSeccond();
    void QuickGround();
    // Slides the dead runner 0.5 back.
    engine::Routine MoveBack();

    // Input sources.
    void KeyInput();
    void DirectionAngleInput();

    // Power-ups: each restarts its countdown with the new time.
    void Sprint(float speed, float time);
    void Magnet(float time);
    void JumpDouble(float time);
    void Multiply(float time);
    engine::Routine CancelSprint();
    engine::Routine CancleMagnet();
    engine::Routine CancleJumpDouble();
    engine::Routine CancleMultiply();

    // Lane centre on the world x axis.
    static float LaneX(Position p);
    // Swipe classification of a pointer offset from the anchor (pixels), Null when none.
    static DirectionInput ClassifySwipe(float dx, float dy, float angle);

private:
    // Stops every clip of the runner's clip player.
    void stopClips();
    void playSound(const char* name);
    engine::Ref<engine::ClipPlayer> m_clips;
};

ENGINE_ENUM_NAMES(Controller::Position, "Middle", "Left", "Right")
ENGINE_ENUM_NAMES(Controller::DirectionInput, "Null", "Left", "Right", "Up", "Down")

} // namespace game
