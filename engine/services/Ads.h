// Interfaces of the mobile advertising SDK (banners, interstitials, the single rewarded video)
// and of the engine's own video-ad service. Handles are ints > 0; 0 means none.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine {

/// Standard banner sizes in density-independent pixels.
enum class BannerSize : int32_t {
    Smart, ///< full screen width, height chosen from the screen height
    Banner320x50,
    MediumRect300x250,
};
ENGINE_ENUM_NAMES(BannerSize, "Smart", "Banner320x50", "MediumRect300x250")

/// Screen corner or edge a banner sits on.
enum class BannerPosition : int32_t { Top, TopLeft, TopRight, BottomLeft, BottomRight };
ENGINE_ENUM_NAMES(BannerPosition, "Top", "TopLeft", "TopRight", "BottomLeft", "BottomRight")

/// An ad request; the default one has no targeting and no extras.
struct AdRequest {
    std::vector<std::string> keywords;
    bool childDirected = false;
};

/// What a rewarded video grants.
struct AdReward {
    std::string type;
    double amount = 0;
};

class AdsSdk {
public:
    virtual ~AdsSdk() = default;

    /// A new default request (no targeting, no extras).
    virtual AdRequest createRequest() const { return AdRequest{}; }

    // Banner views.
    /// Creates a banner view (shown once loaded, as the SDK does); returns its handle.
    virtual int createBanner(std::string_view unitId, BannerSize size, BannerPosition position) = 0;
    virtual void loadBanner(int banner, const AdRequest& request) = 0;
    virtual void showBanner(int banner) = 0;
    virtual void hideBanner(int banner) = 0;
    virtual void destroyBanner(int banner) = 0;

    // Interstitials.
    virtual int createInterstitial(std::string_view unitId) = 0;
    virtual void loadInterstitial(int interstitial, const AdRequest& request) = 0;
    virtual bool isInterstitialLoaded(int interstitial) = 0;
    /// Shows a loaded interstitial (nothing when not loaded); it is used up by showing.
    virtual void showInterstitial(int interstitial) = 0;
    virtual void destroyInterstitial(int interstitial) = 0;

    // The single rewarded-video object.
    /// Handle of the SDK's one rewarded-video object.
    virtual int rewardedVideo() const { return 1; }
    virtual void rewardedLoad(const AdRequest& request, std::string_view unitId) = 0;
    virtual bool rewardedIsLoaded() = 0;
    /// Shows a loaded rewarded video; the reward handler runs when it is watched to the end.
    virtual void rewardedShow() = 0;
    /// Replaces the reward event handler.
    virtual void setRewardHandler(std::function<void(const AdReward&)> handler) = 0;
};

/// The engine's own video-ad service.
class VideoAdService {
public:
    virtual ~VideoAdService() = default;
    /// Starts the service with a game identifier.
    virtual void initialize(std::string_view gameId, bool testMode) = 0;
    /// True once initialised and an ad is ready.
    virtual bool isReady() = 0;
    /// Shows the default placement (nothing when not ready).
    virtual void show() = 0;
};

} // namespace engine
