// Ad placement. Every operation is recorded in the trace as "ad NAME"; handles still empty (before
// the set-up, or without an SDK) make an operation do nothing.
#include "game/ads/AdmobController.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"

namespace game {

// Owns the game's ad placements through two optional world services, an ads SDK and a separate
// video ad service. One controller survives scene changes: onCreate or AD() claims the shared
// _instance, and start() then runs InitAdmob, which fills the handle fields the later show, hide
// and request operations depend on. A zero handle means nothing was created, so those operations
// leave their trace entry and return. Full-screen ads follow a show-then-request cycle, so that
// each show attempt also starts the load meant for the next one.
ENGINE_REGISTER_COMPONENT(AdmobController);

// Exposes the integer handles beside the ad unit strings (the AU fields). InitAdmob overwrites the
// handles when an SDK is present, while the unit strings are only read in this code. There are no
// separate units for the large banners.
void AdmobController::visit(engine::FieldVisitor& v) {
    engine::field(v, "bannerSmart", bannerSmart);
    engine::field(v, "bannerTopLeft", bannerTopLeft);
    engine::field(v, "bannerTopRight", bannerTopRight);
    engine::field(v, "bannerBottomLeft", bannerBottomLeft);
    engine::field(v, "bannerBottomRight", bannerBottomRight);
    engine::field(v, "bannerTopLeftLarge", bannerTopLeftLarge);
    engine::field(v, "bannerTopRightLarge", bannerTopRightLarge);
    engine::field(v, "bannerBottomLeftLarge", bannerBottomLeftLarge);
    engine::field(v, "bannerBottomRightLarge", bannerBottomRightLarge);
    engine::field(v, "interstitial", interstitial);
    engine::field(v, "rewardBasedVideo", rewardBasedVideo);
    engine::field(v, "bannerSmartAU", bannerSmartAU);
    engine::field(v, "bannerTopLeftAU", bannerTopLeftAU);
    engine::field(v, "bannerTopRightAU", bannerTopRightAU);
    engine::field(v, "bannerBottomLeftAU", bannerBottomLeftAU);
    engine::field(v, "bannerBottomRightAU", bannerBottomRightAU);
    engine::field(v, "interstitialAU", interstitialAU);
    engine::field(v, "rewardedAU", rewardedAU);
    engine::field(v, "videoServiceAU", videoServiceAU);
}

void AdmobController::visitStatics(engine::FieldVisitor& v) { engine::field(v, "_instance", _instance); }

// Makes these methods reachable by string, the way LaneRunner finds "pause" with findOperation. A
// lookup uses the quoted name, so renaming a method must not change its string. InitAdmob,
// CreateRequest and the reward handler are left out and stay internal steps.
void AdmobController::declareOperations(engine::OperationList& l) {
    l.add<&AdmobController::ShowSmartBanner>("ShowSmartBanner");
    l.add<&AdmobController::HideSmartBanner>("HideSmartBanner");
    l.add<&AdmobController::ShowTopLeftBanner>("ShowTopLeftBanner");
    l.add<&AdmobController::HideTopLeftBanner>("HideTopLeftBanner");
    l.add<&AdmobController::ShowTopRightBanner>("ShowTopRightBanner");
    l.add<&AdmobController::HideTopRightBanner>("HideTopRightBanner");
    l.add<&AdmobController::ShowBottomLeftBanner>("ShowBottomLeftBanner");
    l.add<&AdmobController::HideBottomLeftBanner>("HideBottomLeftBanner");
    l.add<&AdmobController::ShowBottomRightBanner>("ShowBottomRightBanner");
    l.add<&AdmobController::HideBottomRightBanner>("HideBottomRightBanner");
    l.add<&AdmobController::ShowTopLeftLargeBanner>("ShowTopLeftLargeBanner");
    l.add<&AdmobController::HideTopLeftLargeBanner>("HideTopLeftLargeBanner");
    l.add<&AdmobController::ShowTopRightLargeBanner>("ShowTopRightLargeBanner");
    l.add<&AdmobController::HideTopRightLargeBanner>("HideTopRightLargeBanner");
    l.add<&AdmobController::ShowBottomLeftLargeBanner>("ShowBottomLeftLargeBanner");
    l.add<&AdmobController::HideBottomLeftLargeBanner>("HideBottomLeftLargeBanner");
    l.add<&AdmobController::ShowBottomRightLargeBanner>("ShowBottomRightLargeBanner");
    l.add<&AdmobController::HideBottomRightLargeBanner>("HideBottomRightLargeBanner");
    l.add<&AdmobController::RequestInterstitial>("RequestInterstitial");
    l.add<&AdmobController::ShowInterstitial>("ShowInterstitial");
    l.add<&AdmobController::GamePlayAD>("GamePlayAD");
    l.add<&AdmobController::ShowVideoServiceAD>("ShowVideoServiceAD");
    l.add<&AdmobController::RequestRewardBasedVideo>("RequestRewardBasedVideo");
    l.add<&AdmobController::ShowRewarded>("ShowRewarded");
}

void AdmobController::onCreate() {
    // The first controller claims the shared slot and outlives its scene. If AD() already adopted
    // this same object, the slot is not empty but equals this, so neither branch acts and the
    // controller stays.
    if (!_instance) {
        _instance = this;
        entity().setDontDestroyOnLoad();
        return;
    }
    // A second copy (the menu loaded again): it goes, taking nothing else with it, and never
    // reaches its first frame, so no second set-up happens.
    if (_instance.get() != this) world().destroy(&entity());
}

void AdmobController::start() {
    // Only the controller holding the shared slot may set up; a second one running InitAdmob would
    // create another set of banners and take over the reward handler.
    if (_instance.get() != this) return;
    InitAdmob();
}

// Other components get the controller here, and must check for null: there may be no current world
// or no controller in it. The search covers callers that run before the controller's onCreate, and
// adopting the result repeats what onCreate does, so the object is kept across scenes either way.
AdmobController* AdmobController::AD() {
    if (!_instance) {
        engine::World* world = engine::World::current();
        if (AdmobController* found = world ? world->findComponent<AdmobController>() : nullptr) {
            _instance = found;
            found->entity().setDontDestroyOnLoad();
        }
    }
    return _instance.get();
}

// Operations call this before their checks, so the trace records the attempt even when no ad
// results: ShowInterstitial without an SDK still emits "ad ShowInterstitial".
void AdmobController::trace(const char* operation) { world().events().emit("ad ", operation); }

// Looked up on every use rather than cached; null when the world has no such service, which
// callers test for.
engine::AdsSdk* AdmobController::sdk() const { return world().service<engine::AdsSdk>(); }

engine::AdRequest AdmobController::CreateRequest() {
    trace("CreateRequest");
    if (auto* s = sdk()) return s->createRequest();
    return engine::AdRequest{};
}

// The order matters: handles are created first, then the reward handler is installed, and the
// first rewarded load comes last. With an SDK the trace reads InitAdmob, ten CreateRequest entries
// (nine banners and one interstitial), then RequestRewardBasedVideo.
void AdmobController::InitAdmob() {
    trace("InitAdmob");
    engine::AdsSdk* s = sdk();
    if (s) {
        struct Slot {
            // A reference to the member, so the assignment in the loop below fills the
            // controller's own field.
            int32_t& handle;
            const std::string& unit;
            engine::BannerSize size;
            engine::BannerPosition position;
        };
        using engine::BannerPosition;
        using engine::BannerSize;
        // Each corner has two rows sharing one ad unit, a 320x50 banner and a 300x250 one, with
        // separate handles so they can be shown and hidden independently.
        const Slot slots[] = {
            {bannerSmart, bannerSmartAU, BannerSize::Smart, BannerPosition::Top},
            {bannerTopLeft, bannerTopLeftAU, BannerSize::Banner320x50, BannerPosition::TopLeft},
            {bannerTopRight, bannerTopRightAU, BannerSize::Banner320x50, BannerPosition::TopRight},
            {bannerBottomLeft, bannerBottomLeftAU, BannerSize::Banner320x50, BannerPosition::BottomLeft},
            {bannerBottomRight, bannerBottomRightAU, BannerSize::Banner320x50, BannerPosition::BottomRight},
            {bannerTopLeftLarge, bannerTopLeftAU, BannerSize::MediumRect300x250, BannerPosition::TopLeft},
            {bannerTopRightLarge, bannerTopRightAU, BannerSize::MediumRect300x250, BannerPosition::TopRight},
            {bannerBottomLeftLarge, bannerBottomLeftAU, BannerSize::MediumRect300x250, BannerPosition::BottomLeft},
            {bannerBottomRightLarge, bannerBottomRightAU, BannerSize::MediumRect300x250, BannerPosition::BottomRight},
        };
        // The SDK shows a banner once it has loaded, so each is hidden right after its load starts.
        for (const Slot& slot : slots) {
            slot.handle = s->createBanner(slot.unit, slot.size, slot.position);
            s->loadBanner(slot.handle, CreateRequest());
            s->hideBanner(slot.handle);
        }
        interstitial = s->createInterstitial(interstitialAU);
        s->loadInterstitial(interstitial, CreateRequest());
        // Must be set before RequestRewardBasedVideo at the end, which returns without loading
        // while this handle is zero.
        rewardBasedVideo = s->rewardedVideo();
    }
    // Outside the SDK check on purpose of control flow: the video service is initialized even when
    // there is no ads SDK.
    if (auto* video = world().service<engine::VideoAdService>()) video->initialize(videoServiceAU, false);
    if (s) {
        // The handler is owned by the SDK and may outlive this controller: reach it by handle.
        engine::Ref<AdmobController> self(this);
        s->setRewardHandler([self](const engine::AdReward& reward) {
            if (AdmobController* c = self.get()) c->HandleRewardBasedVideoRewarded(reward);
        });
    }
    // Called without an SDK too; it then only adds its trace entry.
    RequestRewardBasedVideo();
}

// Shared by all the Show...Banner operations. The name is passed in so the trace shows the public
// operation, and a zero banner, as before InitAdmob, is skipped.
void AdmobController::showBanner(const char* operation, int32_t banner) {
    trace(operation);
    if (auto* s = sdk(); s && banner) s->showBanner(banner);
}

void AdmobController::hideBanner(const char* operation, int32_t banner) {
    trace(operation);
    if (auto* s = sdk(); s && banner) s->hideBanner(banner);
}

void AdmobController::ShowSmartBanner() { showBanner("ShowSmartBanner", bannerSmart); }
void AdmobController::HideSmartBanner() { hideBanner("HideSmartBanner", bannerSmart); }
void AdmobController::ShowTopLeftBanner() { showBanner("ShowTopLeftBanner", bannerTopLeft); }
void AdmobController::HideTopLeftBanner() { hideBanner("HideTopLeftBanner", bannerTopLeft); }
void AdmobController::ShowTopRightBanner() { showBanner("ShowTopRightBanner", bannerTopRight); }
void AdmobController::HideTopRightBanner() { hideBanner("HideTopRightBanner", bannerTopRight); }
void AdmobController::ShowBottomLeftBanner() { showBanner("ShowBottomLeftBanner", bannerBottomLeft); }
void AdmobController::HideBottomLeftBanner() { hideBanner("HideBottomLeftBanner", bannerBottomLeft); }
void AdmobController::ShowBottomRightBanner() { showBanner("ShowBottomRightBanner", bannerBottomRight); }
void AdmobController::HideBottomRightBanner() { hideBanner("HideBottomRightBanner", bannerBottomRight); }
void AdmobController::ShowTopLeftLargeBanner() { showBanner("ShowTopLeftLargeBanner", bannerTopLeftLarge); }
void AdmobController::HideTopLeftLargeBanner() { hideBanner("HideTopLeftLargeBanner", bannerTopLeftLarge); }
void AdmobController::ShowTopRightLargeBanner() { showBanner("ShowTopRightLargeBanner", bannerTopRightLarge); }
void AdmobController::HideTopRightLargeBanner() { hideBanner("HideTopRightLargeBanner", bannerTopRightLarge); }
void AdmobController::ShowBottomLeftLargeBanner() { showBanner("ShowBottomLeftLargeBanner", bannerBottomLeftLarge); }
void AdmobController::HideBottomLeftLargeBanner() { hideBanner("HideBottomLeftLargeBanner", bannerBottomLeftLarge); }
void AdmobController::ShowBottomRightLargeBanner() { showBanner("ShowBottomRightLargeBanner", bannerBottomRightLarge); }
void AdmobController::HideBottomRightLargeBanner() { hideBanner("HideBottomRightLargeBanner", bannerBottomRightLarge); }

// Replaces the stored handle with a newly created interstitial and starts its load. Unlike
// ShowInterstitial it does not need an existing handle, only an SDK.
void AdmobController::RequestInterstitial() {
    trace("RequestInterstitial");
    engine::AdsSdk* s = sdk();
    if (!s) return;
    interstitial = s->createInterstitial(interstitialAU);
    s->loadInterstitial(interstitial, CreateRequest());
}

void AdmobController::ShowInterstitial() {
    trace("ShowInterstitial");
    engine::AdsSdk* s = sdk();
    if (!s || !interstitial) return;
    // An interstitial that has not finished loading is skipped rather than waited for, so the
    // caller is never held up. The request below runs in both cases.
    if (s->isInterstitialLoaded(interstitial)) s->showInterstitial(interstitial);
    RequestInterstitial();
}

// Differs from ShowInterstitial in its fallback: when the interstitial is not loaded, the video
// service is asked to show instead. That fallback still needs the SDK and a non-zero interstitial
// handle, because the check above it returns first.
void AdmobController::GamePlayAD() {
    trace("GamePlayAD");
    engine::AdsSdk* s = sdk();
    if (!s || !interstitial) return;
    if (s->isInterstitialLoaded(interstitial))
        s->showInterstitial(interstitial);
    else if (auto* video = world().service<engine::VideoAdService>())
        video->show();
    // Not part of the else chain: it runs after the interstitial, after the video, and when
    // neither could be shown.
    RequestInterstitial();
}

// Uses the video service directly, so it works without the ads SDK or any handle.
void AdmobController::ShowVideoServiceAD() {
    trace("ShowVideoServiceAD");
    if (auto* video = world().service<engine::VideoAdService>()) video->show();
}

void AdmobController::RequestRewardBasedVideo() {
    trace("RequestRewardBasedVideo");
    engine::AdsSdk* s = sdk();
    if (!s || !rewardBasedVideo) return;
    // The rewarded video keeps the one handle obtained in InitAdmob; a new load passes the request
    // and unit again instead of creating another object, as interstitials do.
    s->rewardedLoad(CreateRequest(), rewardedAU);
}

void AdmobController::ShowRewarded() {
    trace("ShowRewarded");
    engine::AdsSdk* s = sdk();
    if (!s || !rewardBasedVideo) return;
    // Shows only a finished load; otherwise this call just requests one, and a later call can show
    // it.
    if (s->rewardedIsLoaded()) s->rewardedShow();
    RequestRewardBasedVideo();
}

// Reached through the handler installed in InitAdmob, and only while the controller still exists.
// The reward's contents are not read here; the call is recorded in the trace.
void AdmobController::HandleRewardBasedVideoRewarded(const engine::AdReward& reward) {
    (void)reward;
    trace("HandleRewardBasedVideoRewarded");
}

} // namespace game
