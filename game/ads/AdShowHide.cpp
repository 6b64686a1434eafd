// An interstitial whenever this object is shown (e.g. a panel).
#include "game/ads/AdShowHide.h"

#include "game/ads/AdmobController.h"

namespace game {

ENGINE_REGISTER_COMPONENT(AdShowHide);

void AdShowHide::onEnable() {
    if (auto* ad = AdmobController::AD()) ad->ShowInterstitial();
}

} // namespace game
