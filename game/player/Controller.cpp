// The runner: motion, keyboard and swipe input, item contacts, power-up countdowns, death and restart.
#include "game/player/Controller.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMover.h"
#include "game/items/CoinRotation.h"
#include "game/items/Item.h"
#include "game/player/AnimationManager.h"
#include "game/player/CalculateAngle.h"
#include "game/presentation/SoundManager.h"
#include "game/run/GameAttribute.h"
#include "game/run/GameController.h"
#include "game/track/PatternSystem.h"

namespace game {

// Input becomes a single directInput value, which UpdateAction() passes first through the lane
// change and then through the vertical and forward motion, so one command can act in both. That
// loop begins shortly after start(), runs once per frame and ends in the death sequence when life
// is used up. The power-ups run beside it as separately named routines and reach it through shared
// flags and the run state's speed. Reset() stops all of these routines before it starts a new
// loop.
ENGINE_REGISTER_COMPONENT(Controller);

using Action = AnimationManager::AnimationHandle;

namespace {
// Only stores the state; the clip changes when AnimationManager next updates. A missing manager is
// ignored, so motion works without animation.
void setAction(const engine::Ref<AnimationManager>& anim, Action a) {
    if (AnimationManager* m = anim.get()) m->animationState = a;
}
Action currentAction(const engine::Ref<AnimationManager>& anim) {
    AnimationManager* m = anim.get();
    return m ? m->animationState : Action::Null;
}
} // namespace

void Controller::visit(engine::FieldVisitor& v) {
    engine::field(v, "coinRotate", coinRotate);
    engine::field(v, "magnet", magnet);
    engine::field(v, "speedMove", speedMove);
    engine::field(v, "gravity", gravity);
    engine::field(v, "jumpValue", jumpValue);
    engine::field(v, "isRoll", isRoll);
    engine::field(v, "isDoubleJump", isDoubleJump);
    engine::field(v, "isMultiply", isMultiply);
    engine::field(v, "characterController", characterController);
    engine::field(v, "timeSprint", timeSprint);
    engine::field(v, "timeMagnet", timeMagnet);
    engine::field(v, "timeMultiply", timeMultiply);
    engine::field(v, "timeJump", timeJump);
    engine::field(v, "activeInput", activeInput);
    engine::field(v, "jumpSecond", jumpSecond);
    engine::field(v, "moveDir", moveDir);
    engine::field(v, "currentPos", currentPos);
    engine::field(v, "keyInput", keyInput);
    engine::field(v, "touchInput", touchInput);
    engine::field(v, "positionStand", positionStand);
    engine::field(v, "directInput", directInput);
    engine::field(v, "animationManager", animationManager);
}

void Controller::visitStatics(engine::FieldVisitor& v) { engine::field(v, "instace", instace); }

// The default branch is the middle lane.
float Controller::LaneX(Position p) {
    switch (p) {
    case Position::Left: return -kLaneWidth;
    case Position::Right: return kLaneWidth;
    default: return 0.0f;
    }
}

void Controller::start() {
    instace = this;
    characterController = entity().getComponent<engine::CharacterMover>();
    animationManager = entity().getComponent<AnimationManager>();
    m_clips = entity().getComponent<engine::ClipPlayer>();
    jumpSecond = false;
    if (GameAttribute* run = GameAttribute::gameAttribute.get()) speedMove = run->speed;
    if (engine::Entity* m = magnet.get()) m->setActive(false);
    // The motion loop is only scheduled here. The name is what Reset() uses to cancel it.
    invoke("WaitStart", 0.2f, [this] { WaitStart(); });
}

void Controller::WaitStart() {
    // Stopping the old loop first keeps a repeated call from moving the runner twice per frame.
    stopRoutine("UpdateAction");
    startRoutine("UpdateAction", UpdateAction());
}

void Controller::stopClips() {
    if (engine::ClipPlayer* clips = m_clips.get()) clips->stopAll();
}

void Controller::playSound(const char* name) {
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayingSound(name);
}

// The singletons are looked up again every frame, so the loop can wait for a run state or track
// that appears late. Life is tested before pause, so a run with no life left ends even while
// paused.
engine::Routine Controller::UpdateAction() {
    for (;;) {
        GameAttribute* run = GameAttribute::gameAttribute.get();
        if (run && run->life <= 0) break;
        PatternSystem* track = PatternSystem::instance.get();
        if (run && !run->pause && run->isPlaying && track && track->loadingComplete) {
            // A frozen frame (level complete or failed) reads no input, so a tap on its panel is
            // not replayed as a command once time runs again.
            if (world().time().deltaTime > 0) {
                if (keyInput) KeyInput();
                if (touchInput) DirectionAngleInput();
            } else {
                directInput = DirectionInput::Null;
            }
            // These run in a frozen frame too, but harmlessly: the command is Null and the time
            // step is 0, so x stays and the mover gets a zero displacement.
            CheckLane();
            MoveForward();
        } else {
            // Repeated every idle frame, because AnimationManager keeps playing its current
            // action's clip from its own update.
            stopClips();
        }
        co_await engine::nextFrame();
    }
    // Started only after the loop has ended, so forward motion does not work against the slide.
    startRoutine("MoveBack", MoveBack());
    setAction(animationManager, Action::Dead);
    if (GameController* director = GameController::instace.get())
        director->startRoutine("ResetGame", director->ResetGame());
}

// A command moves by one lane at most: Left in the right lane leads to the middle. A command
// towards the outside of an outer lane changes nothing and makes no step sound.
void Controller::CheckLane() {
    const Position entry = positionStand;
    Position lane = entry;
    Action turn = Action::Null;
    if (entry == Position::Middle && directInput == DirectionInput::Left) {
        lane = Position::Left;
        turn = Action::TurnLeft;
    } else if (entry == Position::Middle && directInput == DirectionInput::Right) {
        lane = Position::Right;
        turn = Action::TurnRight;
    } else if (entry == Position::Left && directInput == DirectionInput::Right) {
        lane = Position::Middle;
        turn = Action::TurnRight;
    } else if (entry == Position::Right && directInput == DirectionInput::Left) {
        lane = Position::Middle;
        turn = Action::TurnLeft;
    }
    if (lane != entry) {
        positionStand = lane;
        engine::CharacterMover* mover = characterController.get();
        // In the air the lane still changes, but the jump or roll animation is left to finish.
        if (mover && mover->isGrounded()) {
            stopClips();
            setAction(animationManager, turn);
        }
        playSound("Step");
    }

    // The x target is the lane at entry: a change made above steers from the next frame.
    const glm::vec3 p = transform().position();
    // At 60 frames per second the factor is about 0.1, so a move from 0 to 1.8 covers 0.18 in its
    // first step and 0.162 in the next. The clamp prevents overshoot when a frame lasts longer
    // than 1/6 s.
    const float t = std::clamp(world().time().deltaTime * 6.0f, 0.0f, 1.0f);
    // Only x moves: interpolating all three axes would round y and z by an ulp now and then.
    transform().setPosition(glm::vec3(p.x + (LaneX(entry) - p.x) * t, p.y, p.z));

    // Not limited to the ground: in the air the same command also makes MoveForward() call
    // QuickGround().
    if (directInput == DirectionInput::Down) {
        stopClips();
        setAction(animationManager, Action::Roll);
        playSound("Roll");
    }
}

void Controller::MoveForward() {
    // Read every frame, so a sprint or a speed step changes the motion through the run state
    // alone.
    if (GameAttribute* run = GameAttribute::gameAttribute.get()) speedMove = run->speed;
    engine::CharacterMover* mover = characterController.get();
    const float dt = world().time().deltaTime;
    if (mover && mover->isGrounded()) {
        // Drops the fall speed gathered so far; otherwise gravity would keep adding to it while
        // the runner stands.
        moveDir = glm::vec3(0.0f);
        if (directInput == DirectionInput::Up) {
            Jump();
            // Armed only by a jump from the ground, so the power-up alone does not permit a jump
            // in mid-air.
            if (isDoubleJump) jumpSecond = true;
        }
    } else {
        if (directInput == DirectionInput::Up) {
            if (jumpSecond) {
                JumpSeccond();
                jumpSecond = false;
            }
        } else if (directInput == DirectionInput::Down) {
            QuickGround();
        }
        const Action a = currentAction(animationManager);
        // These three actions end by their own clip progress. Replacing them here would cut them
        // off in the first airborne frame, while Run or a turn has to give way to the loop.
        if (a != Action::Jump && a != Action::JumpSecond && a != Action::Roll)
            setAction(animationManager, Action::JumpLoop);
    }
    // The old z is cleared before the forward speed is added, or it would build up with every
    // airborne frame.
    moveDir = glm::vec3(moveDir.x, moveDir.y, 0.0f) + transform().forward() * speedMove;
    // Gravity changes the velocity before the move. With a jump of 8, gravity 20 and a step of
    // 0.02 s, y becomes 7.6 and the runner rises 0.152 in that frame.
    moveDir.y -= gravity * dt;
    if (mover) mover->move(moveDir * dt);
}

void Controller::Jump() {
    playSound("Jump");
    setAction(animationManager, Action::Jump);
    // MoveForward() has just zeroed the velocity, so this is the full take-off speed.
    moveDir.y += jumpValue;
}

void Controller::JumpSeccond() {
    setAction(animationManager, Action::JumpSecond);
    // Added to the current vertical speed, so timing matters: with jumpValue 8 and a fall of -4,
    // the result is -4 + 9.2 = 5.2.
    moveDir.y += 1.15f * jumpValue;
}

// Adds to the current velocity instead of replacing it: with jumpValue 8, a rise of 5 becomes -19.
void Controller::QuickGround() { moveDir.y += -3.0f * jumpValue; }

// Each step covers a share of the remaining distance, so the slide slows down and would never
// quite arrive; it stops within 0.05 of the goal. At 60 frames per second that takes about 68
// frames. A zero time step holds it in place.
engine::Routine Controller::MoveBack() {
    const float z0 = transform().position().z - 0.5f;
    for (;;) {
        const glm::vec3 p = transform().position();
        const float t = std::clamp(2.0f * world().time().deltaTime, 0.0f, 1.0f);
        const glm::vec3 q{p.x, p.y, p.z + (z0 - p.z) * t};
        transform().setPosition(q);
        const bool done = q.z - z0 < 0.05f;
        co_await engine::nextFrame();
        if (done) break;
    }
    co_await engine::nextFrame();
}

void Controller::onTriggerEnter(engine::Entity& other) {
    if (other.tag() != "Item") return;
    Item* item = other.getComponent<Item>();
    if (!item) return;
    if (item->useAbsorb) {
        // Ends the coin's pull first, so it cannot go on beside the contact. After that the coin
        // is settled once: by Reset() if already credited, otherwise by ItemGet().
        item->stopAllRoutines();
        if (item->absorbCredited()) {
            // The pull has already credited this coin: finish its parking, credit nothing more.
            item->Reset();
            return;
        }
        item->useAbsorb = false;
    }
    item->ItemGet();
}

// The height is kept; only x and z return to the start. The power-up flags and the magnet zone are
// cleared by hand because the countdowns are stopped before they reach their own clean-up.
void Controller::Reset() {
    const glm::vec3 p = transform().position();
    transform().setPosition(glm::vec3(0.0f, p.y, -5.0f));
    setAction(animationManager, Action::Run);
    positionStand = Position::Middle;
    jumpSecond = false;
    isRoll = false;
    isDoubleJump = false;
    isMultiply = false;
    if (engine::Entity* m = magnet.get()) m->setActive(false);
    // A restart within 0.2 s of the spawn must not let the pending start add a second loop.
    cancelInvoke("WaitStart");
    // Has to come before the new loop starts, or it would stop that one too. It also ends a
    // MoveBack() still under way, which would drag the runner towards the place of death.
    stopAllRoutines();
    startRoutine("UpdateAction", UpdateAction());
}

// Input sources.

void Controller::KeyInput() {
    const engine::Input* in = world().service<engine::Input>();
    if (!in) return;
    // activeInput works as a latch: a press opens it and a recognised command closes it. Holding A
    // therefore gives Left in one frame and Null in the next, not a lane change every frame.
    if (in->anyKeyDown()) {
        activeInput = true;
    } else if (!activeInput) {
        directInput = DirectionInput::Null;
        return;
    }
    // Left is tested first, so A and D together give Left. Each command has its letter, its arrow
    // and its gamepad inputs (d-pad, left stick; south jumps, east rolls); space also jumps.
    using engine::Key;
    using engine::PadButton;
    using engine::StickDirection;
    auto held = [in](Key letter, Key arrow, PadButton dpad, StickDirection stick) {
        return in->getKey(letter) || in->getKey(arrow) || in->getPadButton(dpad) || in->getStick(stick);
    };
    if (held(Key::A, Key::Left, PadButton::DpadLeft, StickDirection::Left))
        directInput = DirectionInput::Left;
    else if (held(Key::D, Key::Right, PadButton::DpadRight, StickDirection::Right))
        directInput = DirectionInput::Right;
    else if (held(Key::W, Key::Up, PadButton::DpadUp, StickDirection::Up) || in->getKey(Key::Space) ||
             in->getPadButton(PadButton::South))
        directInput = DirectionInput::Up;
    else if (held(Key::S, Key::Down, PadButton::DpadDown, StickDirection::Down) || in->getPadButton(PadButton::East))
        directInput = DirectionInput::Down;
    else
        return;
    activeInput = false;
}

// The angle is a slope, equal for opposite directions, so the sign of dx has to tell them apart.
// An offset of (30, 60) has a slope of about 63 and gives Up; (-30, -60) has the same slope and
// gives Down. Slopes of exactly 45 or -45 count as vertical.
Controller::DirectionInput Controller::ClassifySwipe(float dx, float dy, float angle) {
    if (dx > 20) {
        if (angle > -45 && angle < 45) return DirectionInput::Right;
        return angle >= 45 ? DirectionInput::Up : DirectionInput::Down;
    }
    if (dx < -20) {
        if (angle > -45 && angle < 45) return DirectionInput::Left;
        return angle >= 45 ? DirectionInput::Down : DirectionInput::Up;
    }
    // Within 20 px sideways a long enough swipe is vertical whatever its angle: straight up or down
    // is the most natural jump and roll gesture on a touch screen.
    if (dy > 20) return DirectionInput::Up;
    if (dy < -20) return DirectionInput::Down;
    return DirectionInput::Null;
}

// A swipe is recognised while the pointer is still down, as soon as it is long enough, and yields
// one command per press. A sideways drag of 12 pixels gives nothing yet, 25 pixels gives Right,
// and the next held frame returns to Null.
void Controller::DirectionAngleInput() {
    const engine::Input* in = world().service<engine::Input>();
    if (!in) return;
    if (in->pointerDown()) {
        currentPos = in->pointerPosition();
        activeInput = true;
    }
    if (in->pointerHeld()) {
        if (activeInput) {
            const glm::vec2 p = in->pointerPosition();
            const float angle = CalculateAngle::GetAngle(glm::vec3(currentPos, 0.0f), glm::vec3(p, 0.0f));
            const DirectionInput c = ClassifySwipe(p.x - currentPos.x, p.y - currentPos.y, angle);
            if (c != DirectionInput::Null) {
                directInput = c;
                activeInput = false;
            }
        } else {
            directInput = DirectionInput::Null;
        }
    }
    // Tested last, so a release overrides any command set above in the same frame.
    if (in->pointerUp()) {
        directInput = DirectionInput::Null;
        activeInput = false;
    }
}

// Power-ups. Each start stops its own countdown first, so a second pickup restarts it with the
// new time instead of adding a second countdown.

void Controller::Sprint(float speed, float time) {
    stopRoutine("CancelSprint");
    // The speed is replaced and the old one is not saved, which is why CancelSprint() has to
    // rebuild it.
    if (GameAttribute* run = GameAttribute::gameAttribute.get()) run->speed = speed;
    timeSprint = time;
    startRoutine("CancelSprint", CancelSprint());
}

void Controller::Magnet(float time) {
    stopRoutine("CancleMagnet");
    if (engine::Entity* m = magnet.get()) m->setActive(true);
    timeMagnet = time;
    startRoutine("CancleMagnet", CancleMagnet());
}

// The flag is read when the runner jumps from the ground, so a pickup in mid-air counts from the
// next jump.
void Controller::JumpDouble(float time) {
    stopRoutine("CancleJumpDouble");
    isDoubleJump = true;
    timeJump = time;
    startRoutine("CancleJumpDouble", CancleJumpDouble());
}

void Controller::Multiply(float time) {
    stopRoutine("CancleMultiply");
    isMultiply = true;
    timeMultiply = time;
    startRoutine("CancleMultiply", CancleMultiply());
}

engine::Routine Controller::CancelSprint() {
    // The countdowns use game time: they stand still when the time step is 0, but do not look at
    // the run state's pause flag. A time of 5 s at 0.02 s per frame lasts about 250 frames.
    while (timeSprint > 0) {
        timeSprint -= world().time().deltaTime;
        co_await engine::nextFrame();
    }
    GameAttribute* run = GameAttribute::gameAttribute.get();
    if (!run) co_return;
    // The ramped speed the run would have reached: one step more than the director has counted.
    // Not capped here; the director's next step caps it.
    run->speed = run->starterSpeed;
    // With a starting speed of 5, three counted steps and 0.5 per step, the result is 5 + 4 * 0.5
    // = 7. Without a director the speed stays at the starting value.
    if (GameController* director = GameController::instace.get())
        for (int32_t i = 0; i < director->countAddSpeed + 1; ++i) run->speed += director->speedAdd;
}

engine::Routine Controller::CancleMagnet() {
    while (timeMagnet > 0) {
        timeMagnet -= world().time().deltaTime;
        co_await engine::nextFrame();
    }
    // The zone is looked up again after the wait, since the entity may be gone by then.
    if (engine::Entity* m = magnet.get()) m->setActive(false);
}

engine::Routine Controller::CancleJumpDouble() {
    while (timeJump > 0) {
        timeJump -= world().time().deltaTime;
        co_await engine::nextFrame();
    }
    // jumpSecond is left alone, so a second jump already armed can still be used after the time is
    // up.
    isDoubleJump = false;
}

engine::Routine Controller::CancleMultiply() {
    while (timeMultiply > 0) {
        timeMultiply -= world().time().deltaTime;
        co_await engine::nextFrame();
    }
    // A pickup during the countdown never reaches this line in the old routine, because Multiply()
    // stops it first; the flag stays up without a gap.
    isMultiply = false;
}

} // namespace game
