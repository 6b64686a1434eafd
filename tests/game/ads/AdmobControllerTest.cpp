// The ad controller: set-up order, single instance across menu loads, interstitial reloads,
// fallbacks and the trace of every operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../levels/LevelsWorld.h"
#include "engine/services/Ads.h"
#include "game/ads/AdShowHide.h"
#include "game/ads/AdmobController.h"

namespace {

using engine::BannerPosition;
using engine::BannerSize;
using game::AdmobController;

/// Records every SDK call; loads complete when the test says so.
class FakeAds : public engine::AdsSdk, public engine::VideoAdService {
public:
    struct Banner {
        std::string unit;
        BannerSize size;
        BannerPosition position;
        int loads = 0;
        bool shown = true; // the SDK shows a banner once loaded unless hidden
    };
    // A handle is the index plus 1, so the first banner is handle 1. Records stay in creation
    // order, which lets a test name a slot by its number. The at() lookups below throw on handle 0
    // or an unknown handle instead of touching a neighbour.
    std::vector<Banner> banners;
    std::vector<std::string> interstitialUnits; // index = handle - 1
    // Runs parallel to interstitialUnits and interstitialLoads: createInterstitial() must push to
    // the three lists together, or one handle would mean different ads in each.
    std::vector<bool> interstitialLoaded;
    std::vector<int> interstitialLoads;
    std::vector<int> shownInterstitials;
    int rewardedLoads = 0, rewardedShows = 0, videoShows = 0;
    bool rewardedLoaded = false;
    std::string rewardedUnit, videoGame;
    // Starts as true so that the set-up test's check for false can pass only if initialize() was
    // called with testMode off.
    bool videoTestMode = true;
    std::function<void(const engine::AdReward&)> rewardHandler;

    int createBanner(std::string_view unit, BannerSize size, BannerPosition position) override {
        // The braces fill the first three members only; loads and shown keep their defaults of 0
        // and true.
        banners.push_back({std::string(unit), size, position});
        return int(banners.size());
    }
    void loadBanner(int b, const engine::AdRequest&) override { banners.at(size_t(b - 1)).loads++; }
    void showBanner(int b) override { banners.at(size_t(b - 1)).shown = true; }
    void hideBanner(int b) override { banners.at(size_t(b - 1)).shown = false; }
    void destroyBanner(int) override {}
    int createInterstitial(std::string_view unit) override {
        interstitialUnits.emplace_back(unit);
        interstitialLoaded.push_back(false);
        interstitialLoads.push_back(0);
        return int(interstitialUnits.size());
    }
    // Only counts the request. The loaded flag stays false until a test sets it, so the test
    // decides whether an ad is ready when it is asked for.
    void loadInterstitial(int i, const engine::AdRequest&) override { interstitialLoads.at(size_t(i - 1))++; }
    bool isInterstitialLoaded(int i) override { return interstitialLoaded.at(size_t(i - 1)); }
    void showInterstitial(int i) override {
        shownInterstitials.push_back(i);
        // Showing uses the ad up: the same handle reads as not loaded afterwards. The rewarded ad
        // differs, as rewardedShow() leaves rewardedLoaded as the test set it.
        interstitialLoaded.at(size_t(i - 1)) = false;
    }
    void destroyInterstitial(int) override {}
    void rewardedLoad(const engine::AdRequest&, std::string_view unit) override {
        rewardedLoads++;
        rewardedUnit = unit;
    }
    bool rewardedIsLoaded() override { return rewardedLoaded; }
    void rewardedShow() override { rewardedShows++; }
    // Kept rather than called, so a test can play the SDK's part and deliver a reward when it
    // chooses.
    void setRewardHandler(std::function<void(const engine::AdReward&)> h) override { rewardHandler = std::move(h); }
    void initialize(std::string_view game, bool testMode) override {
        videoGame = game;
        videoTestMode = testMode;
    }
    bool isReady() override { return true; }
    void show() override { videoShows++; }
};

class AdsWorld : public lrtest::LevelsWorld {
protected:
    AdsWorld() {
        // One fake answers for both services, so a test can compare interstitial and video counts
        // on a single object. Both are registered before a controller gets its first frame, where
        // its set-up runs.
        world.setService<engine::AdsSdk>(&ads);
        world.setService<engine::VideoAdService>(&ads);
        enterScene("mainmanu");
    }
    // The published instance is static and outlives the fixture; clearing it keeps the next test
    // from starting with a controller of a world that is gone.
    ~AdsWorld() override { AdmobController::_instance.reset(); }
    /// An `Ads` root as the menu scene has it, with its unit identifiers.
    AdmobController* makeController(const char* name = "Ads") {
        engine::Entity* e = world.createEntity(name);
        auto* c = e->addComponent<AdmobController>();
        c->bannerSmartAU = "smart";
        c->bannerTopLeftAU = "tl";
        c->bannerTopRightAU = "tr";
        c->bannerBottomLeftAU = "bl";
        c->bannerBottomRightAU = "br";
        c->interstitialAU = "inter";
        c->rewardedAU = "reward";
        c->videoServiceAU = "game42";
        return c;
    }
    FakeAds ads;
};

TEST_F(AdsWorld, SetUpPreloadsNineHiddenBannersInOrderAndTheOtherAds) {
    makeController();
    frames(1);
    // The row number is the banner's slot: 0 is the smart banner, 1 to 4 the small ones by corner,
    // 5 to 8 the medium rectangles in the same corner order. The two groups share unit names, so
    // only the size tells slot 1 from slot 5.
    struct Want {
        const char* unit;
        BannerSize size;
        BannerPosition position;
    } want[] = {
        {"smart", BannerSize::Smart, BannerPosition::Top},
        {"tl", BannerSize::Banner320x50, BannerPosition::TopLeft},
        {"tr", BannerSize::Banner320x50, BannerPosition::TopRight},
        {"bl", BannerSize::Banner320x50, BannerPosition::BottomLeft},
        {"br", BannerSize::Banner320x50, BannerPosition::BottomRight},
        {"tl", BannerSize::MediumRect300x250, BannerPosition::TopLeft},
        {"tr", BannerSize::MediumRect300x250, BannerPosition::TopRight},
        {"bl", BannerSize::MediumRect300x250, BannerPosition::BottomLeft},
        {"br", BannerSize::MediumRect300x250, BannerPosition::BottomRight},
    };
    ASSERT_EQ(ads.banners.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ads.banners[i].unit, want[i].unit);
        EXPECT_EQ(ads.banners[i].size, want[i].size);
        EXPECT_EQ(ads.banners[i].position, want[i].position);
        EXPECT_EQ(ads.banners[i].loads, 1);
        // The fake creates banners as shown, so false here proves that hideBanner() was called for
        // this slot.
        EXPECT_FALSE(ads.banners[i].shown);
    }
    ASSERT_EQ(ads.interstitialUnits.size(), 1u);
    EXPECT_EQ(ads.interstitialUnits[0], "inter");
    EXPECT_EQ(ads.interstitialLoads[0], 1);
    EXPECT_EQ(ads.videoGame, "game42");
    EXPECT_FALSE(ads.videoTestMode);
    EXPECT_EQ(ads.rewardedLoads, 1);
    EXPECT_EQ(ads.rewardedUnit, "reward");
    EXPECT_EQ(countEvent("ad InitAdmob"), 1);
    EXPECT_EQ(countEvent("ad RequestRewardBasedVideo"), 1);
}

TEST_F(AdsWorld, InterstitialIsShownOnceThenReplaced) {
    AdmobController* c = makeController();
    frames(1);
    ads.interstitialLoaded[0] = true;
    c->ShowInterstitial();
    EXPECT_EQ(ads.shownInterstitials, std::vector<int>{1});
    EXPECT_EQ(c->interstitial, 2); // a fresh one, loading
    EXPECT_EQ(ads.interstitialLoads[1], 1);
    c->ShowInterstitial(); // not loaded yet: nothing shows, another one is requested
    EXPECT_EQ(ads.shownInterstitials.size(), 1u);
    EXPECT_EQ(c->interstitial, 3);
    EXPECT_EQ(countEvent("ad ShowInterstitial"), 2);
    // Three interstitials exist by now but only two requests are traced: the one made during
    // set-up adds no event of this name.
    EXPECT_EQ(countEvent("ad RequestInterstitial"), 2);
}

TEST_F(AdsWorld, GamePlayADFallsBackToTheVideoService) {
    AdmobController* c = makeController();
    frames(1);
    c->GamePlayAD();
    EXPECT_EQ(ads.videoShows, 1);
    EXPECT_TRUE(ads.shownInterstitials.empty());
    // The index is taken from the current handle because the call above replaced the interstitial
    // although it was not shown: handle 2, index 1.
    ads.interstitialLoaded[size_t(c->interstitial - 1)] = true;
    c->GamePlayAD();
    EXPECT_EQ(ads.videoShows, 1);
    EXPECT_EQ(ads.shownInterstitials.size(), 1u);
    // One from set-up and one for each GamePlayAD() call, whichever kind of ad was shown.
    EXPECT_EQ(ads.interstitialUnits.size(), 3u);
}

TEST_F(AdsWorld, RewardedVideoReloadsAfterEachShowAndGrantsNothing) {
    AdmobController* c = makeController();
    frames(1);
    c->ShowRewarded();
    EXPECT_EQ(ads.rewardedShows, 0);
    // Set-up made the first load; asking for an ad that is not ready shows nothing but still
    // requests another.
    EXPECT_EQ(ads.rewardedLoads, 2);
    ads.rewardedLoaded = true;
    c->ShowRewarded();
    EXPECT_EQ(ads.rewardedShows, 1);
    EXPECT_EQ(ads.rewardedLoads, 3);
    // Must stop the test when empty, since calling an empty std::function throws.
    ASSERT_TRUE(ads.rewardHandler);
    ads.rewardHandler(engine::AdReward{"coins", 100});
    EXPECT_FALSE(store->hasKey("coins"));
    EXPECT_EQ(countEvent("ad HandleRewardBasedVideoRewarded"), 1);
}

TEST_F(AdsWorld, BannerOperationsShowAndHideTheirSlot) {
    AdmobController* c = makeController();
    frames(1);
    c->ShowSmartBanner();
    c->ShowBottomRightLargeBanner();
    c->HideBottomRightLargeBanner();
    c->ShowTopLeftBanner();
    EXPECT_TRUE(ads.banners[0].shown);
    EXPECT_FALSE(ads.banners[8].shown);
    EXPECT_TRUE(ads.banners[1].shown);
    // Slot 5 shares the unit "tl" with slot 1, so this catches a show that picks its banner by
    // unit instead of by slot.
    EXPECT_FALSE(ads.banners[5].shown);
    EXPECT_EQ(countEvent("ad ShowBottomRightLargeBanner"), 1);
}

TEST_F(AdsWorld, OperationsBeforeTheSetUpDoNothing) {
    AdmobController* c = makeController();
    // No frame has run since the controller was made, so its set-up has not happened and it holds
    // no ads to act on.
    c->ShowInterstitial();
    c->GamePlayAD();
    c->ShowRewarded();
    c->ShowSmartBanner();
    EXPECT_TRUE(ads.interstitialUnits.empty());
    EXPECT_EQ(ads.videoShows, 0);
    EXPECT_EQ(ads.rewardedLoads, 0);
    EXPECT_TRUE(ads.banners.empty());
}

TEST_F(AdsWorld, SecondControllerDestroysItselfWithoutSetUp) {
    AdmobController* first = makeController();
    frames(1);
    // The menu scene loaded again brings a second copy; only it goes.
    enterScene("mainmanu");
    EXPECT_EQ(AdmobController::AD(), first);
    AdmobController* second = makeController("Ads (again)");
    // The reference reads false once the entity is destroyed, so the check after the frames does
    // not have to go through the raw pointer.
    engine::Ref<engine::Entity> secondEntity(&second->entity());
    frames(2);
    EXPECT_FALSE(secondEntity);
    EXPECT_EQ(AdmobController::AD(), first);
    EXPECT_TRUE(first->entity().isLive());
    EXPECT_EQ(countEvent("ad InitAdmob"), 1);
    // A second set-up would have left 18 banners.
    EXPECT_EQ(ads.banners.size(), 9u);
}

TEST_F(AdsWorld, AccessorFindsAControllerWhenNoneIsPublished) {
    EXPECT_EQ(AdmobController::AD(), nullptr);
    AdmobController* c = makeController();
    AdmobController::_instance.reset();
    // Cleared by hand so that the last check proves AD() itself marks the controller it finds to
    // survive scene loads.
    c->entity().setDontDestroyOnLoad(false);
    EXPECT_EQ(AdmobController::AD(), c);
    EXPECT_TRUE(c->entity().dontDestroyOnLoad());
}

TEST_F(AdsWorld, PanelWithAdShowHideAsksForAnInterstitialWhenShown) {
    makeController();
    frames(1);
    engine::Entity* panel = world.createEntity("Panel");
    // Switched off before the component is added, so the count of 0 below holds and the later
    // activation is the one thing that can ask for the ad.
    panel->setActive(false);
    panel->addComponent<game::AdShowHide>();
    EXPECT_EQ(countEvent("ad ShowInterstitial"), 0);
    panel->setActive(true);
    EXPECT_EQ(countEvent("ad ShowInterstitial"), 1);
}

} // namespace
