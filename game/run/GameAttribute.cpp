// Run state: level band, run-wide restart and pause.
#include "game/run/GameAttribute.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "game/hud/GUIManager.h"
#include "game/items/Item.h"
#include "game/items/ItemKinds.h"
#include "game/levels/mainmanu.h"
#include "game/player/Controller.h"
#include "game/presentation/CameraFollow.h"
#include "game/track/Building.h"
#include "game/track/PatternSystem.h"

namespace game {

ENGINE_REGISTER_COMPONENT(GameAttribute);

void GameAttribute::visit(engine::FieldVisitor& v) {
    engine::field(v, "starterSpeed", starterSpeed);
    engine::field(v, "starterLife", starterLife);
    engine::field(v, "s", s);
    engine::field(v, "distance", distance);
    engine::field(v, "coin", coin);
    engine::field(v, "level", level);
    engine::field(v, "isPlaying", isPlaying);
    engine::field(v, "pause", pause);
    engine::field(v, "ageless", ageless);
    engine::field(v, "deleyDetect", deleyDetect);
    engine::field(v, "multiplyValue", multiplyValue);
    engine::field(v, "speed", speed);
    engine::field(v, "life", life);
}

void GameAttribute::visitStatics(engine::FieldVisitor& v) { engine::field(v, "gameAttribute", gameAttribute); }

void GameAttribute::declareOperations(engine::OperationList& l) {
    l.add<&GameAttribute::Reset>("Reset");
    l.add<&GameAttribute::Resume>("Resume");
}

float GameAttribute::StarterSpeedForLevel(int32_t levelno, float fallback) {
    if (levelno >= 1 && levelno <= 20) return 9;
    if (levelno >= 21 && levelno <= 30) return 10;
    if (levelno >= 31 && levelno <= 40) return 11;
    return fallback;
}

void GameAttribute::start() {
    GameAttribute* target = s ? s.get() : this;
    target->starterSpeed = StarterSpeedForLevel(mainmanu::levelno, target->starterSpeed);

    // The run state survives scene loads, so reloading the run scene brings a second one; the
    // newer one takes over and the older one goes, or every reload would leave another behind.
    GameAttribute* older = gameAttribute.get();
    if (older && older != this && !older->entity().isDestroying()) world().destroy(&older->entity());
    gameAttribute = this;
    entity().root()->setDontDestroyOnLoad();
    coin = 0;
    BeginRun();
}

void GameAttribute::BeginRun() {
    world().setTimeScale(1);
    distance = 0;
    level = 0;
    isPlaying = true;
    pause = false;
    ageless = false;
    deleyDetect = false;
    speed = starterSpeed;
    life = starterLife;
}

void GameAttribute::Reset() {
    // A restart before the track has loaded or before the runner exists has nothing to restart.
    PatternSystem* track = PatternSystem::instance.get();
    Controller* player = Controller::instace.get();
    if (!track || !track->loadingComplete || !player) return;

    BeginRun();

    if (Building* b = Building::instance.get()) b->Reset();
    if (Item* i = Item::instance.get()) i->Reset();
    track->Reset();
    if (CameraFollow* cam = CameraFollow::instace.get()) cam->Reset();
    player->Reset();
    // After the player's reset has stopped its countdowns, so none of them runs on.
    for (const ItemKind& kind : item_kinds::kRows)
        if (kind.timer) player->*kind.timer = 0;
    if (GUIManager* hud = GUIManager::instance.get()) hud->Reset();
}

void GameAttribute::Pause(bool isPause) {
    pause = isPause;
    world().setTimeScale(isPause ? 0.0f : 1.0f);
}

void GameAttribute::Resume() { pause = false; }

void GameAttribute::CountDistance(float amountCount) { distance += amountCount * world().time().smoothDeltaTime; }

void GameAttribute::ActiveShakeCamera() {
    if (CameraFollow* cam = CameraFollow::instace.get()) cam->ActiveShake();
}

} // namespace game
