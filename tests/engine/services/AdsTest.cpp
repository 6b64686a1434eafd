// Simulated ads: delayed loads, failing loads, single-use interstitials, banners and overlays.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/backend/headless/HeadlessAds.h"
#include "support/WorldFixture.h"

namespace {

using engine::BannerPosition;
using engine::BannerSize;

// Adds a log to the world fixture that outlives single frames. The world's own events last only
// until the next step, so a test that checks for an event from several frames back has to look in
// this copy.
class AdsTest : public lrtest::WorldFixture {
protected:
    // Looks for the exact text anywhere in the log; neither order nor number of occurrences is
    // checked.
    bool recorded(const std::string& e) const {
        const auto& ev = events;
        return std::find(ev.begin(), ev.end(), e) != ev.end();
    }
    // Keeps the events recorded so far (stepping clears them).
    void collect() {
        events.insert(events.end(), world.events().events().begin(), world.events().events().end());
        // Clearing after the copy keeps a second collect() in the same frame from adding the same
        // events twice.
        world.events().clear();
    }
    // Collects before each step, which would clear what was recorded since the last one, and once
    // more at the end for the events of the final step.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            collect();
            step();
        }
        collect();
    }
    std::vector<std::string> events;
};

// With a delay of three frames the ad is still missing after two and there after the third.
// Showing it uses it up, so the second show is only recorded as notLoaded.
TEST_F(AdsTest, InterstitialLoadsAfterTheDelayAndShowsOnce) {
    engine::HeadlessAds ads(world, 3);
    // The constructor has registered the object as the world's ad service.
    ASSERT_EQ(world.service<engine::AdsSdk>(), &ads);
    int id = ads.createInterstitial("ca-app-pub-3940256099942544/1033173712");
    ads.loadInterstitial(id, ads.createRequest());
    run(2);
    EXPECT_FALSE(ads.isInterstitialLoaded(id));
    run(1);
    EXPECT_TRUE(ads.isInterstitialLoaded(id));
    ads.showInterstitial(id);
    EXPECT_FALSE(ads.isInterstitialLoaded(id)); // used up
    EXPECT_TRUE(ads.overlay().empty());         // headless never blocks
    ads.showInterstitial(id);
    // The shows above ran outside run(), so their events are still in the world and must be
    // fetched before the checks.
    collect();
    EXPECT_TRUE(recorded("ad sdk createInterstitial 1 ca-app-pub-3940256099942544/1033173712"));
    EXPECT_TRUE(recorded("ad sdk loadInterstitial 1"));
    EXPECT_TRUE(recorded("ad sdk showInterstitial 1"));
    EXPECT_TRUE(recorded("ad sdk showInterstitial 1 notLoaded"));

    // A reload restarts the delay; a stale earlier load does not count.
    int next = ads.createInterstitial("unit");
    ads.loadInterstitial(next, {});
    run(2);
    // The first load would be due one frame from now. Two more frames make four since that load
    // but only two since this one, so the ad must not be there yet.
    ads.loadInterstitial(next, {});
    run(2);
    EXPECT_FALSE(ads.isInterstitialLoaded(next));
    run(1);
    EXPECT_TRUE(ads.isInterstitialLoaded(next));
}

// With failing switched on, five frames are far more than the delay of one, so what is missing
// afterwards has failed and is not just late. The same id can be loaded again once failing is
// switched off.
TEST_F(AdsTest, FailingLoadsNeverLoad) {
    engine::HeadlessAds ads(world, 1, true);
    int i = ads.createInterstitial("unit");
    ads.loadInterstitial(i, {});
    ads.rewardedLoad({}, "rewarded");
    ads.initialize("1234567", false);
    int b = ads.createBanner("banner", BannerSize::Smart, BannerPosition::Top);
    ads.loadBanner(b, {});
    run(5);
    EXPECT_FALSE(ads.isInterstitialLoaded(i));
    EXPECT_FALSE(ads.rewardedIsLoaded());
    EXPECT_FALSE(ads.isReady());
    EXPECT_FALSE(engine::SimulatedAds::isVisible(ads.banners()[0]));
    EXPECT_TRUE(recorded("ad sdk loadFailed interstitial 1"));

    ads.setFailLoads(false);
    ads.loadInterstitial(i, {});
    run(1);
    EXPECT_TRUE(ads.isInterstitialLoaded(i));
}

TEST_F(AdsTest, BannersShowOnceLoadedUnlessHiddenAtTheirCorner) {
    engine::HeadlessAds ads(world, 2);
    int smart = ads.createBanner("s", BannerSize::Smart, BannerPosition::Top);
    int large = ads.createBanner("br", BannerSize::MediumRect300x250, BannerPosition::BottomRight);
    ads.loadBanner(smart, {});
    ads.loadBanner(large, {});
    // Hidden while its load is still under way: finishing the load must not bring the banner back,
    // only showBanner does.
    ads.hideBanner(large);
    run(2);
    EXPECT_TRUE(engine::SimulatedAds::isVisible(ads.banners()[0]));
    EXPECT_FALSE(engine::SimulatedAds::isVisible(ads.banners()[1]));
    ads.showBanner(large);
    EXPECT_TRUE(engine::SimulatedAds::isVisible(ads.banners()[1]));
    ads.destroyBanner(large);
    EXPECT_FALSE(engine::SimulatedAds::isVisible(ads.banners()[1]));

    engine::Rect r =
        engine::SimulatedAds::bannerRect(BannerSize::MediumRect300x250, BannerPosition::BottomRight, 1280, 720);
    // Anchored at the bottom right: 1280 - 300 = 980 and 720 - 250 = 470. The smart banner below
    // takes the full width of the screen instead of a fixed one.
    EXPECT_EQ(r, (engine::Rect{980, 470, 300, 250}));
    r = engine::SimulatedAds::bannerRect(BannerSize::Banner320x50, BannerPosition::TopLeft, 1280, 720);
    EXPECT_EQ(r, (engine::Rect{0, 0, 320, 50}));
    r = engine::SimulatedAds::bannerRect(BannerSize::Smart, BannerPosition::Top, 1280, 720);
    EXPECT_EQ(r, (engine::Rect{0, 0, 1280, 50}));
}

TEST_F(AdsTest, WindowedLoadsCountRealSecondsAndOverlaysHoldUntilClosed) {
    engine::SimulatedAdsConfig cfg;
    cfg.windowed = true;
    cfg.loadSeconds = 1.5f;
    engine::SimulatedAds ads(world, cfg);
    int rewards = 0;
    ads.setRewardHandler([&](const engine::AdReward&) { ++rewards; });
    ads.rewardedLoad({}, "rewarded");
    world.setTimeScale(0); // a paused game still loads its ads
    // At 60 steps a second, 1.5 seconds are 90 frames: after 89 the ad is not loaded, and one more
    // completes it. Time scale 0 must not stop this count.
    run(89);
    EXPECT_FALSE(ads.rewardedIsLoaded());
    run(1);
    EXPECT_TRUE(ads.rewardedIsLoaded());
    ads.rewardedShow();
    EXPECT_EQ(ads.overlay(), "rewarded");
    // In windowed mode the reward waits for the overlay to be closed; showing the ad alone earns
    // nothing.
    EXPECT_EQ(rewards, 0);
    ads.closeOverlay();
    EXPECT_TRUE(ads.overlay().empty());
    EXPECT_EQ(rewards, 1);
}

// Headless has no overlay to close, so the reward comes within the show call itself. The count of
// 1 also proves that the first show, made before any load, gave nothing.
TEST_F(AdsTest, HeadlessRewardedVideoRewardsAtOnce) {
    engine::HeadlessAds ads(world, 1);
    int rewards = 0;
    ads.setRewardHandler([&](const engine::AdReward&) { ++rewards; });
    ads.rewardedShow(); // not loaded: nothing
    ads.rewardedLoad({}, "r");
    run(1);
    ads.rewardedShow();
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(ads.rewardedIsLoaded());
}

} // namespace
