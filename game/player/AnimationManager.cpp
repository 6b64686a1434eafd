// The runner's animation actions and their hand-overs.
#include "game/player/AnimationManager.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "game/player/Controller.h"
#include "game/run/GameAttribute.h"

namespace game {

// Each frame update() runs the action named by animationState, and that action plays its clip and
// may write the next state. Controller writes the same field from outside to begin a jump, turn,
// roll or death, so the last writer decides what runs next. Jumps, turns and the roll leave by
// clip progress and the jump loop by ground contact, while Run and Dead stay until another state
// is written from outside. start() has to come first, because it finds the clip player that the
// actions need.
ENGINE_REGISTER_COMPONENT(AnimationManager);

namespace {
// Share of a clip after which an action hands over. The tests are strict, so at exactly 0.95 the
// action stays for another frame.
constexpr float kHandOver = 0.95f;
}

void AnimationManager::AnimationSet::visit(engine::FieldVisitor& v) {
    engine::field(v, "animation", animation);
    engine::field(v, "speedAnimation", speedAnimation);
}

// m_clips is left out because start() looks it up again. start() also overwrites animationState,
// whatever value was loaded.
void AnimationManager::visit(engine::FieldVisitor& v) {
    engine::field(v, "run", run);
    engine::field(v, "turnLeft", turnLeft);
    engine::field(v, "turnRight", turnRight);
    engine::field(v, "jumpUp", jumpUp);
    engine::field(v, "jumpLoop", jumpLoop);
    engine::field(v, "jumpDown", jumpDown);
    engine::field(v, "roll", roll);
    engine::field(v, "dead", dead);
    engine::field(v, "animationState", animationState);
    engine::field(v, "controller", controller);
    engine::field(v, "speed_Run", speed_Run);
    engine::field(v, "default_Speed_Run", default_Speed_Run);
}

void AnimationManager::start() {
    controller = entity().getComponent<Controller>();
    m_clips = entity().getComponent<engine::ClipPlayer>();
    // Taken once, so later speed changes show up as a ratio to it. Without a run state the old
    // value stays.
    if (GameAttribute* state = GameAttribute::gameAttribute.get()) default_Speed_Run = state->speed;
    animationState = AnimationHandle::Run;
}

void AnimationManager::update() {
    // An action that writes animationState takes effect at the next update, since this frame's
    // case is already chosen.
    switch (animationState) {
    case AnimationHandle::Run: Run(); break;
    case AnimationHandle::Jump: Jump(); break;
    case AnimationHandle::JumpSecond: JumpSecond(); break;
    case AnimationHandle::JumpLoop: JumpLoop(); break;
    case AnimationHandle::TurnLeft: TurnLeft(); break;
    case AnimationHandle::TurnRight: TurnRight(); break;
    case AnimationHandle::Roll: Roll(); break;
    case AnimationHandle::Dead: Dead(); break;
    case AnimationHandle::Null: break;
    }
}

// An unset slot or an invalid id gives an empty string, never null.
const char* AnimationManager::clipName(const AnimationSet& set) const {
    if (!set.animation || !world().assets().valid(set.animation.id)) return "";
    return world().assets().name(set.animation.id).c_str();
}

// A missing controller or mover counts as airborne, which keeps JumpLoop() running.
bool AnimationManager::grounded() const {
    const Controller* c = controller.get();
    const engine::CharacterMover* mover = c ? c->characterController.get() : nullptr;
    return mover && mover->isGrounded();
}

void AnimationManager::Run() {
    engine::ClipPlayer* clips = m_clips.get();
    if (!clips) return;
    const char* name = clipName(run);
    clips->play(name);
    const GameAttribute* state = GameAttribute::gameAttribute.get();
    // Without a positive reference speed the ratio has no meaning: play at the authored factor.
    float ratio = 1.0f;
    if (state && default_Speed_Run > 0) ratio = state->speed / default_Speed_Run;
    // Set again every frame because the run speed can change. With a reference of 5, a speed of
    // 7.5 and a factor of 1.2, the clip plays at 1.5 * 1.2 = 1.8.
    speed_Run = ratio * run.speedAnimation;
    clips->setSpeed(name, speed_Run);
}

void AnimationManager::Jump() {
    engine::ClipPlayer* clips = m_clips.get();
    if (!clips) return;
    const char* name = clipName(jumpUp);
    clips->play(name);
    // Ground contact is not tested here: a runner who has already landed passes through JumpLoop,
    // which sends him on to Run.
    if (clips->normalizedTime(name) > kHandOver) animationState = AnimationHandle::JumpLoop;
}

// Shares the roll clip but leaves isRoll alone, so a second jump does not count as a roll.
void AnimationManager::JumpSecond() {
    engine::ClipPlayer* clips = m_clips.get();
    if (!clips) return;
    const char* name = clipName(roll);
    clips->play(name);
    if (clips->normalizedTime(name) > kHandOver) animationState = AnimationHandle::JumpLoop;
}

void AnimationManager::JumpLoop() {
    if (engine::ClipPlayer* clips = m_clips.get()) clips->crossFade(clipName(jumpLoop), 0.3f);
    // Outside the clip check, so landing is noticed even without a clip player.
    if (grounded()) animationState = AnimationHandle::Run;
}

void AnimationManager::TurnLeft() {
    engine::ClipPlayer* clips = m_clips.get();
    if (!clips) return;
    const char* name = clipName(turnLeft);
    clips->play(name);
    clips->setSpeed(name, turnLeft.speedAnimation);
    // Goes to Run even if the runner has left the ground meanwhile; Controller::MoveForward() then
    // switches Run to JumpLoop.
    if (clips->normalizedTime(name) > kHandOver) animationState = AnimationHandle::Run;
}

void AnimationManager::TurnRight() {
    engine::ClipPlayer* clips = m_clips.get();
    if (!clips) return;
    const char* name = clipName(turnRight);
    clips->play(name);
    clips->setSpeed(name, turnRight.speedAnimation);
    if (clips->normalizedTime(name) > kHandOver) animationState = AnimationHandle::Run;
}

// isRoll follows the clip's progress, not the command: it is raised while the clip is at or below
// the hand-over point and dropped in the frame that returns to Run.
void AnimationManager::Roll() {
    engine::ClipPlayer* clips = m_clips.get();
    if (!clips) return;
    const char* name = clipName(roll);
    clips->play(name);
    Controller* c = controller.get();
    if (clips->normalizedTime(name) <= kHandOver) {
        if (c) c->isRoll = true;
    } else {
        if (c) c->isRoll = false;
        animationState = AnimationHandle::Run;
    }
}

// Has no hand-over; Controller::Reset() ends it by writing Run.
void AnimationManager::Dead() {
    if (engine::ClipPlayer* clips = m_clips.get()) clips->play(clipName(dead));
}

} // namespace game
