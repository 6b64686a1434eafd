// The one ad controller: preloads nine banners, an interstitial and the rewarded video once, and
// shows them when the menus ask. It survives scene loads; later copies destroy themselves.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/services/Ads.h"

namespace game {

class AdmobController : public engine::Component {
public:
    /// The one live controller.
    static inline engine::Ref<AdmobController> _instance;

    // SDK handles (0: none yet), filled by InitAdmob.
    int32_t bannerSmart = 0;
    int32_t bannerTopLeft = 0;
    int32_t bannerTopRight = 0;
    int32_t bannerBottomLeft = 0;
    int32_t bannerBottomRight = 0;
    int32_t bannerTopLeftLarge = 0;
    int32_t bannerTopRightLarge = 0;
    int32_t bannerBottomLeftLarge = 0;
    int32_t bannerBottomRightLarge = 0;
    int32_t interstitial = 0;
    int32_t rewardBasedVideo = 0;

    // Unit identifiers; a large banner shares the identifier of the standard one in its corner.
    std::string bannerSmartAU;
    std::string bannerTopLeftAU;
    std::string bannerTopRightAU;
    std::string bannerBottomLeftAU;
    std::string bannerBottomRightAU;
    std::string interstitialAU;
    std::string rewardedAU;
    /// Game identifier of the engine's video-ad service.
    std::string videoServiceAU;

    void onCreate() override;
    void start() override;
    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);
    static void declareOperations(engine::OperationList& l);

    /// The live controller, found in the loaded scenes when none is published; null when none exists.
    static AdmobController* AD();

    /// Creates and preloads every ad (the banners hidden).
    void InitAdmob();
    /// A new default request.
    engine::AdRequest CreateRequest();

    void ShowSmartBanner();
    void HideSmartBanner();
    void ShowTopLeftBanner();
    void HideTopLeftBanner();
    void ShowTopRightBanner();
    void HideTopRightBanner();
    void ShowBottomLeftBanner();
    void HideBottomLeftBanner();
    void ShowBottomRightBanner();
    void HideBottomRightBanner();
    void ShowTopLeftLargeBanner();
    void HideTopLeftLargeBanner();
    void ShowTopRightLargeBanner();
    void HideTopRightLargeBanner();
    void ShowBottomLeftLargeBanner();
    void HideBottomLeftLargeBanner();
    void ShowBottomRightLargeBanner();
    void HideBottomRightLargeBanner();

    /// Replaces the interstitial with a new one and starts loading it.
    void RequestInterstitial();
    /// Shows the interstitial when loaded; always requests a fresh one afterwards.
    void ShowInterstitial();
    /// The interstitial when loaded, else the video-ad service; always requests a fresh interstitial.
    void GamePlayAD();
    void ShowVideoServiceAD();
    void RequestRewardBasedVideo();
    /// Shows the rewarded video when loaded; always reloads it afterwards.
    void ShowRewarded();
    /// Reward event handler: watching grants nothing.
    void HandleRewardBasedVideoRewarded(const engine::AdReward& reward);

private:
    void trace(const char* operation);
    engine::AdsSdk* sdk() const;
    void showBanner(const char* operation, int32_t banner);
    void hideBanner(const char* operation, int32_t banner);
};

} // namespace game
