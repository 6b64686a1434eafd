// Item rules: coins, obstacles and power-ups; parking; the magnet pull.
#include "game/items/Item.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/World.h"
#include "game/items/DestroyEffect.h"
#include "game/items/ItemRotate.h"
#include "game/player/Controller.h"
#include "game/presentation/SoundManager.h"
#include "game/run/GameAttribute.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Item);

namespace {
void playSound(const char* name) {
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayingSound(name);
}
} // namespace

void Item::visit(engine::FieldVisitor& v) {
    engine::field(v, "scoreAdd", scoreAdd, 0.0f, 1000.0f);
    engine::field(v, "decreaseLife", decreaseLife, 0, 1000);
    engine::field(v, "itemID", itemID);
    engine::field(v, "duration", duration, 0.0f, 3600.0f);
    engine::field(v, "itemEffectValue", itemEffectValue);
    engine::field(v, "itemRotate", itemRotate);
    engine::field(v, "effectHit", effectHit);
    engine::field(v, "itemActive", itemActive);
    engine::field(v, "typeItem", typeItem);
    engine::field(v, "useAbsorb", useAbsorb);
}

void Item::visitStatics(engine::FieldVisitor& v) {
    engine::field(v, "lifecount", lifecount);
    engine::field(v, "coin_count", coin_count);
    engine::field(v, "instance", instance);
}

// Each item that starts rewrites the counters shared by the whole level, so they hold only what
// happened since the last start: an item starting mid-run puts coin_count back to 0 and lifecount
// back to 3.
void Item::start() {
    coin_count = 0;
    lifecount = 3;
    instance = this;
}

void Item::ItemGet() {
    GameAttribute* run = GameAttribute::gameAttribute.get();
    if (run && run->deleyDetect) return;
    Controller* player = Controller::instace.get();
    // The coin and obstacle cases return because HitCoin and HitObstacle do their own parking; the
    // power-up cases break to the shared tail, which plays the sound, parks the item and shows its
    // effect.
    switch (typeItem) {
    case TypeItem::Coin:
        coin_count += 1;
        HitCoin();
        playSound("GetCoin");
        return;
    case TypeItem::Obstacle_Roll:
        if (player && player->isRoll) return;
        [[fallthrough]];
    case TypeItem::Obstacle:
        // One crash, one try: the falling runner may slide into the next obstacle before the
        // restart, and that contact takes no further try.
        if (!run || run->life > 0) lifecount -= 1;
        // Has to come after the lifecount test, because it lowers the life that test reads. With
        // life 1 and decreaseLife 1, the first contact takes a try and leaves life 0, so a second
        // contact takes none.
        HitObstacle();
        playSound("HitOBJ");
        return;
    case TypeItem::ItemJump:
        if (player) player->JumpDouble(duration);
        break;
    case TypeItem::ItemSprint:
        if (player) player->Sprint(itemEffectValue, duration);
        break;
    case TypeItem::ItemMagnet:
        if (player) player->Magnet(duration);
        break;
    case TypeItem::ItemMultiply:
        if (player) player->Multiply(duration);
        if (run) run->multiplyValue = itemEffectValue;
        break;
    default: return;
    }
    playSound("GetItem");
    HideObj();
    initEffect(effectHit);
}

void Item::HitCoin() {
    GameAttribute* run = GameAttribute::gameAttribute.get();
    const Controller* player = Controller::instace.get();
    float add = scoreAdd;
    // With scoreAdd 10 and multiplyValue 2 the run gains 20, while coin_count still counts a
    // single coin.
    if (run && player && player->isMultiply) add = scoreAdd * run->multiplyValue;
    if (run) run->coin += add;
    initEffect(effectHit);
    HideObj();
}

void Item::HitObstacle() {
    GameAttribute* run = GameAttribute::gameAttribute.get();
    if (!run || run->ageless) return;
    const Controller* player = Controller::instace.get();
    // A sprinting runner clears the obstacle off the track instead of losing life; the camera
    // shakes either way.
    if (player && player->timeSprint > 0)
        HideObj();
    else
        run->life -= float(decreaseLife);
    run->ActiveShakeCamera();
}

void Item::HideObj() {
    if (useAbsorb) return;
    // Detached first, so that the local position set next is a world position and not one relative
    // to the old parent.
    entity().setParent(nullptr);
    transform().setLocalPosition(kParking);
    if (ItemRotate* spin = itemRotate.get()) spin->Reset(); // parked: nothing to show spinning
}

void Item::initEffect(engine::Ref<engine::Entity> templ) {
    engine::Entity* source = templ.get();
    Controller* player = Controller::instace.get();
    // An item authored without an effect still collects; it just shows nothing.
    if (!source || !player) return;
    engine::Entity* fx = DestroyEffect::Show(world(), *source, player->transform().position());
    fx->setParent(&player->entity(), true);
    const glm::vec3 p = fx->transform().localPosition();
    // Parented first, so the 0.5 lift is in the runner's own space and the effect travels along
    // with the runner.
    fx->transform().setLocalPosition(glm::vec3(p.x, p.y + 0.5f, p.z));
}

// Parks the item even during a pull, which HideObj refuses to do, and clears the flags that mark
// the pull.
void Item::Reset() {
    itemActive = false;
    transform().setPosition(kParking);
    entity().setParent(nullptr);
    if (ItemRotate* spin = itemRotate.get()) spin->Reset();
    useAbsorb = false;
    m_absorbCredited = false;
}

engine::Routine Item::UseAbsorb(engine::Ref<engine::Entity> target) {
    bool loop = true;
    useAbsorb = true;
    m_absorbCredited = false;
    while (loop) {
        if (engine::Entity* t = target.get()) {
            const GameAttribute* run = GameAttribute::gameAttribute.get();
            const float speed = run ? run->speed : 0.0f;
            // The share of the remaining gap closed this frame, clamped to 1 so that a long frame
            // cannot overshoot. At speed 10 and 0.02 s it is 0.4: with the target still, a gap of
            // 2 shrinks to 1.2, 0.72, then 0.432, which is under 0.6 and credits the coin.
            const float f = std::clamp(2.0f * speed * world().time().smoothDeltaTime, 0.0f, 1.0f);
            const glm::vec3 to = t->transform().position();
            const glm::vec3 p = glm::mix(transform().position(), to, f);
            transform().setPosition(p);
            if (glm::distance(p, to) < 0.6f) {
                loop = false;
                playSound("GetCoin");
                // useAbsorb is still set, so HitCoin's HideObj leaves the coin at the magnet this frame.
                m_absorbCredited = true;
                HitCoin();
            }
        }
        co_await engine::nextFrame();
    }
    // Runs one frame after the credit; until then absorbCredited() is true, and both pull flags
    // clear together here.
    Reset();
    co_await engine::nextFrame();
}

} // namespace game
