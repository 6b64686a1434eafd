// Ads without a network: loads finish after a delay (frames headless, seconds in a window) and
// can be set to fail. Every call is recorded as an "ad sdk ..." trace event. In a window the
// visible banners are drawn as labelled placeholders and an interstitial as an overlay that
// holds the game until closed (drawMockups, into the frame's overlay list); headless shows never
// block.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/services/Ads.h"

namespace engine {

class DrawList;
class TextMetrics;

struct SimulatedAdsConfig {
    /// Windowed: loads count unscaled seconds and interstitials hold the game until closed.
    bool windowed = false;
    /// Headless load delay in frames.
    int loadFrames = 30;
    /// Windowed load delay in unscaled seconds.
    float loadSeconds = 1.5f;
    /// Every load fails (nothing ever becomes loaded).
    bool failLoads = false;
};

class SimulatedAds : public AdsSdk, public VideoAdService, public WorldSystem {
public:
    /// Registers itself with world.addSystem and as the AdsSdk and VideoAdService services.
    SimulatedAds(World& world, SimulatedAdsConfig config = {});
    ~SimulatedAds() override;
    SimulatedAds(const SimulatedAds&) = delete;
    SimulatedAds& operator=(const SimulatedAds&) = delete;

    // AdsSdk
    int createBanner(std::string_view unitId, BannerSize size, BannerPosition position) override;
    void loadBanner(int banner, const AdRequest& request) override;
    void showBanner(int banner) override;
    void hideBanner(int banner) override;
    void destroyBanner(int banner) override;
    int createInterstitial(std::string_view unitId) override;
    void loadInterstitial(int interstitial, const AdRequest& request) override;
    bool isInterstitialLoaded(int interstitial) override;
    void showInterstitial(int interstitial) override;
    void destroyInterstitial(int interstitial) override;
    void rewardedLoad(const AdRequest& request, std::string_view unitId) override;
    bool rewardedIsLoaded() override;
    void rewardedShow() override;
    void setRewardHandler(std::function<void(const AdReward&)> handler) override;
    // VideoAdService
    void initialize(std::string_view gameId, bool testMode) override;
    bool isReady() override;
    void show() override;
    // WorldSystem: advances pending loads once per frame.
    void phase(Phase p) override;

    /// Sets whether later loads fail.
    void setFailLoads(bool fail) { m_config.failLoads = fail; }
    SimulatedAdsConfig& config() { return m_config; }

    /// A banner view as the window backend draws it.
    struct Banner {
        int id = 0;
        std::string unitId;
        BannerSize size = BannerSize::Smart;
        BannerPosition position = BannerPosition::Top;
        bool loaded = false;
        bool shown = false; // asked to show (drawn only once loaded)
        bool destroyed = false;
    };
    const std::vector<Banner>& banners() const { return m_banners; }
    /// Placement in pixels (top-left origin, y down) on a screen; dp taken as pixels.
    static Rect bannerRect(BannerSize size, BannerPosition position, int screenWidth, int screenHeight);
    /// True while a banner is loaded and shown.
    static bool isVisible(const Banner& b) { return b.loaded && b.shown && !b.destroyed; }

    /// Full-screen overlay showing (windowed only): what it shows ("interstitial", "rewarded",
    /// "video"), or empty when none. The game is held while it shows.
    const std::string& overlay() const { return m_overlay; }
    /// Closes the overlay; a rewarded video watched this way grants its reward.
    void closeOverlay();
    /// Close button of the interstitial overlay, in pixels from the top-left.
    static Rect overlayCloseRect(int width, int height);
    /// Draws the mock-ups on a screen of width x height: each visible banner as a labelled
    /// placeholder, then the interstitial overlay (dimmed screen, card, close button) if one shows;
    /// `text` measures the labels.
    void drawMockups(DrawList& out, int width, int height, const TextMetrics& text) const;

private:
    struct Pending {
        int kind; // 0 banner, 1 interstitial, 2 rewarded, 3 video service
        int id;
        int framesLeft;
        float secondsLeft;
        uint32_t generation;
    };
    struct Interstitial {
        int id = 0;
        std::string unitId;
        bool loaded = false;
        bool destroyed = false;
        uint32_t generation = 0;
    };
    void record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void startLoad(int kind, int id, uint32_t generation);
    void finishLoad(const Pending& p);
    Banner* banner(int id);
    Interstitial* interstitial(int id);

    World& m_world;
    SimulatedAdsConfig m_config;
    std::vector<Banner> m_banners;
    std::vector<Interstitial> m_interstitials;
    std::vector<Pending> m_pending;
    std::function<void(const AdReward&)> m_rewardHandler;
    bool m_rewardedLoaded = false;
    uint32_t m_rewardedGeneration = 0;
    bool m_videoInitialized = false;
    bool m_videoReady = false;
    std::string m_overlay;
    bool m_overlayRewards = false;
    int m_nextId = 1;
};

} // namespace engine
