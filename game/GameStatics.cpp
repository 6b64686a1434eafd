/*
 * Assigns start values straight to the static members of the component classes, one class after
 * another; a static not listed here keeps its value into the next world of the same process.
 */
#include "game/GameStatics.h"

#include "game/ads/AdmobController.h"
#include "game/hud/GUIManager.h"
#include "game/items/DestroyEffect.h"
#include "game/items/Item.h"
#include "game/levels/mainmanu.h"
#include "game/player/Controller.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundManager.h"
#include "game/run/GameAttribute.h"
#include "game/run/GameController.h"
#include "game/track/Building.h"
#include "game/track/PatternSystem.h"

namespace game {

void resetStatics() {
    AdmobController::_instance = nullptr;
    GUIManager::instance = nullptr;
    DestroyEffect::ClearPool();
    // Unlike the other counters here, this one does not start at zero.
    Item::lifecount = 3;
    Item::coin_count = 0;
    Item::instance = nullptr;
    mainmanu::forsound = false;
    // Game::chooseLevel writes this same static, so a level chosen before the reset is lost.
    mainmanu::levelno = 0;
    Controller::instace = nullptr;
    CameraFollow::instace = nullptr;
    CameraFollow::shakeCount = 0;
    SoundManager::instance = nullptr;
    GameAttribute::gameAttribute = nullptr;
    GameController::instace = nullptr;
    Building::instance = nullptr;
    PatternSystem::instance = nullptr;
}

} // namespace game
