// Simulated ads SDK and video-ad service: delayed loads, optional failure, recorded calls.
#include "engine/services/SimulatedAds.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/gui/DrawList.h"
#include "engine/gui/TextMetrics.h"

namespace engine {

namespace {
// The values index kKindNames, so the two must keep the same order. Kind and id together identify
// a pending load.
enum Kind { kBanner, kInterstitial, kRewarded, kVideo };
const char* const kKindNames[] = {"banner", "interstitial", "rewarded", "video"};

// Reads the name from the enum's reflected table; a value outside it gives "?" instead of an index
// past the end.
const char* sizeName(BannerSize s) {
    int i = int(s);
    const EnumInfo& info = enumInfo(s);
    return i >= 0 && i < info.count ? info.names[i] : "?";
}
/// How a placeholder names its banner size.
const char* mockupName(BannerSize s) {
    switch (s) {
    case BannerSize::Smart: return "smart banner";
    case BannerSize::Banner320x50: return "banner 320 x 50";
    case BannerSize::MediumRect300x250: return "medium rectangle 300 x 250";
    }
    // Reached only by a value that is none of the enumerators.
    return "banner";
}

const char* positionName(BannerPosition p) {
    int i = int(p);
    const EnumInfo& info = enumInfo(p);
    return i >= 0 && i < info.count ? info.names[i] : "?";
}
} // namespace

// Registers one object three times: as a system, so that phase() can advance the loads, and as the
// service behind both ad interfaces.
SimulatedAds::SimulatedAds(World& world, SimulatedAdsConfig config) : m_world(world), m_config(config) {
    world.addSystem(this);
    world.setService<AdsSdk>(this);
    world.setService<VideoAdService>(this);
}

// Clears a service only while it still points here, so an implementation registered later stays in
// place. The world must outlive this object.
SimulatedAds::~SimulatedAds() {
    m_world.removeSystem(this);
    if (m_world.service<AdsSdk>() == this) m_world.setService<AdsSdk>(nullptr);
    if (m_world.service<VideoAdService>() == this) m_world.setService<VideoAdService>(nullptr);
}

// Formats nothing while events are disabled. Text beyond 511 characters is cut off by the buffer.
void SimulatedAds::record(const char* fmt, ...) {
    if (!m_world.events().enabled()) return;
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    m_world.events().emit("ad sdk ", buf);
}

// Destroyed banners stay in the list and are skipped here, so an old handle gives null, which
// callers treat as nothing to do.
SimulatedAds::Banner* SimulatedAds::banner(int id) {
    for (Banner& b : m_banners)
        if (b.id == id && !b.destroyed) return &b;
    return nullptr;
}

SimulatedAds::Interstitial* SimulatedAds::interstitial(int id) {
    for (Interstitial& i : m_interstitials)
        if (i.id == id && !i.destroyed) return &i;
    return nullptr;
}

// Queues a load with both countdowns; phase() uses the one that suits the mode. The replaced entry
// is only marked with id -1 and is dropped at the next FrameBegin.
void SimulatedAds::startLoad(int kind, int id, uint32_t generation) {
    // A new load of the same object replaces one still pending.
    for (Pending& p : m_pending)
        if (p.kind == kind && p.id == id) p.id = -1;
    m_pending.push_back(Pending{kind, id, m_config.loadFrames, m_config.loadSeconds, generation});
}

// Applies the outcome of a load that has run its time. A load whose object was destroyed, or whose
// generation is out of date, returns early and leaves no event. failLoads is read now, not when
// the load began.
void SimulatedAds::finishLoad(const Pending& p) {
    bool ok = !m_config.failLoads;
    switch (p.kind) {
    case kBanner:
        if (Banner* b = banner(p.id))
            b->loaded = ok;
        else
            return;
        break;
    case kInterstitial:
        // loadInterstitial() raises the generation each time, so a load begun as generation 1
        // cannot mark the object loaded once it is at 2.
        if (Interstitial* i = interstitial(p.id); i && i->generation == p.generation)
            i->loaded = ok;
        else
            return;
        break;
    case kRewarded:
        if (p.generation != m_rewardedGeneration) return;
        m_rewardedLoaded = ok;
        break;
    case kVideo: m_videoReady = ok; break;
    }
    record("%s %s %d", ok ? "loaded" : "loadFailed", kKindNames[p.kind], p.id);
}

// Counts down the pending loads at each FrameBegin and compacts the list in place, w being the
// next slot to keep. If the second of three entries is due, the third moves to slot 1 and the list
// shrinks to 2.
void SimulatedAds::phase(Phase phase) {
    if (phase != Phase::FrameBegin || m_pending.empty()) return;
    float dt = m_world.time().unscaledDeltaTime;
    size_t w = 0;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        Pending p = m_pending[i];
        if (p.id < 0) continue;
        bool due;
        if (m_config.windowed) {
            p.secondsLeft -= dt;
            due = p.secondsLeft <= 1e-4f; // so 1.5 s at 1/60 s a frame is 90 frames despite rounding
        } else {
            // Without a window, loads count whole frames, so their timing does not depend on frame
            // duration. A loadFrames of 3 completes at the third FrameBegin; 0 and 1 both complete
            // at the next one.
            p.framesLeft -= 1;
            due = p.framesLeft <= 0;
        }
        if (due)
            finishLoad(p);
        else
            m_pending[w++] = p;
    }
    m_pending.resize(w);
}

// Only creates the view; loadBanner() starts the load. Banners and interstitials draw handles from
// the same counter, so no handle stands for one of each.
int SimulatedAds::createBanner(std::string_view unitId, BannerSize size, BannerPosition position) {
    Banner b;
    b.id = m_nextId++;
    b.unitId.assign(unitId);
    b.size = size;
    b.position = position;
    // As on a phone, a new banner view shows itself once it has loaded unless hidden.
    b.shown = true;
    m_banners.push_back(b);
    // The id is printed with an explicit length because a string_view need not end in a zero byte.
    record("createBanner %d %s %s %.*s", b.id, sizeName(size), positionName(position), int(unitId.size()),
           unitId.data());
    return b.id;
}

// Unlike an interstitial, a banner keeps its loaded state while a new load is pending. The
// generation is 0 because finishLoad() does not compare it for banners.
void SimulatedAds::loadBanner(int id, const AdRequest&) {
    record("loadBanner %d", id);
    if (banner(id)) startLoad(kBanner, id, 0);
}

void SimulatedAds::showBanner(int id) {
    record("showBanner %d", id);
    if (Banner* b = banner(id)) b->shown = true;
}

// Changes only the shown flag, apart from loading, so a banner hidden before its load completes
// stays hidden afterwards.
void SimulatedAds::hideBanner(int id) {
    record("hideBanner %d", id);
    if (Banner* b = banner(id)) b->shown = false;
}

// A load still pending is left in the queue; finishLoad() then finds no banner and drops it
// silently.
void SimulatedAds::destroyBanner(int id) {
    record("destroyBanner %d", id);
    if (Banner* b = banner(id)) b->destroyed = true;
}

int SimulatedAds::createInterstitial(std::string_view unitId) {
    Interstitial i;
    i.id = m_nextId++;
    i.unitId.assign(unitId);
    m_interstitials.push_back(i);
    record("createInterstitial %d %.*s", i.id, int(unitId.size()), unitId.data());
    return i.id;
}

void SimulatedAds::loadInterstitial(int id, const AdRequest&) {
    record("loadInterstitial %d", id);
    if (Interstitial* i = interstitial(id)) {
        // Until the new load completes the interstitial counts as not loaded, even if an earlier
        // one had succeeded.
        i->loaded = false;
        startLoad(kInterstitial, id, ++i->generation);
    }
}

// The query itself is recorded with its answer, so polling it each frame adds an event each frame.
bool SimulatedAds::isInterstitialLoaded(int id) {
    Interstitial* i = interstitial(id);
    bool loaded = i && i->loaded;
    record("isInterstitialLoaded %d %s", id, loaded ? "true" : "false");
    return loaded;
}

void SimulatedAds::showInterstitial(int id) {
    Interstitial* i = interstitial(id);
    bool loaded = i && i->loaded;
    record("showInterstitial %d%s", id, loaded ? "" : " notLoaded");
    if (!loaded) return;
    i->loaded = false; // an interstitial shows once
    if (m_config.windowed) {
        m_overlay = "interstitial";
        m_overlayRewards = false;
    }
}

void SimulatedAds::destroyInterstitial(int id) {
    record("destroyInterstitial %d", id);
    if (Interstitial* i = interstitial(id)) i->destroyed = true;
}

void SimulatedAds::rewardedLoad(const AdRequest&, std::string_view unitId) {
    record("rewardedLoad %.*s", int(unitId.size()), unitId.data());
    m_rewardedLoaded = false;
    // The raised generation makes finishLoad() ignore a result that belongs to an earlier request.
    startLoad(kRewarded, rewardedVideo(), ++m_rewardedGeneration);
}

bool SimulatedAds::rewardedIsLoaded() {
    record("rewardedIsLoaded %s", m_rewardedLoaded ? "true" : "false");
    return m_rewardedLoaded;
}

// In a window the reward waits until closeOverlay(); otherwise the handler runs inside this call.
void SimulatedAds::rewardedShow() {
    record("rewardedShow%s", m_rewardedLoaded ? "" : " notLoaded");
    if (!m_rewardedLoaded) return;
    // Cleared before the handler runs, so a handler that asks again sees the video as used up.
    m_rewardedLoaded = false;
    if (m_config.windowed) {
        m_overlay = "rewarded";
        m_overlayRewards = true;
    } else if (m_rewardHandler) {
        m_rewardHandler(AdReward{"coins", 1});
    }
}

void SimulatedAds::setRewardHandler(std::function<void(const AdReward&)> handler) {
    record("setRewardHandler");
    m_rewardHandler = std::move(handler);
}

void SimulatedAds::initialize(std::string_view gameId, bool testMode) {
    record("videoInitialize %s %.*s", testMode ? "test" : "live", int(gameId.size()), gameId.data());
    m_videoInitialized = true;
    m_videoReady = false;
    // There is a single video, so its id is fixed at 0, and initialising again replaces a load
    // still pending.
    startLoad(kVideo, 0, 0);
}

bool SimulatedAds::isReady() {
    bool ready = m_videoInitialized && m_videoReady;
    record("videoIsReady %s", ready ? "true" : "false");
    return ready;
}

void SimulatedAds::show() {
    bool ready = m_videoInitialized && m_videoReady;
    record("videoShow%s", ready ? "" : " notReady");
    if (!ready) return;
    // The service fetches its next ad after each show.
    m_videoReady = false;
    startLoad(kVideo, 0, 0);
    if (m_config.windowed) {
        m_overlay = "video";
        m_overlayRewards = false;
    }
}

// Ends the simulated ad and pays out if it was a rewarded one. With no overlay open it does
// nothing, so a second call cannot pay twice.
void SimulatedAds::closeOverlay() {
    if (m_overlay.empty()) return;
    // The state is copied and cleared before the handler runs. If the handler shows another ad,
    // the overlay that sets up is not wiped afterwards.
    bool reward = m_overlayRewards;
    m_overlay.clear();
    m_overlayRewards = false;
    if (reward && m_rewardHandler) m_rewardHandler(AdReward{"coins", 1});
}

// Picks a size, then anchors it to the screen. A 320 x 50 banner at BottomRight on a 1280 x 720
// screen gets x = 960 and y = 670.
Rect SimulatedAds::bannerRect(BannerSize size, BannerPosition position, int screenWidth, int screenHeight) {
    float sw = float(screenWidth), sh = float(screenHeight);
    // These defaults are the Banner320x50 size, which is why its case below only breaks.
    float w = 320, h = 50;
    switch (size) {
    case BannerSize::Smart:
        w = sw;
        // The height goes by steps: 32 up to a screen height of 400, 50 up to 720 and 90 above.
        h = screenHeight <= 400 ? 32.0f : screenHeight <= 720 ? 50.0f : 90.0f;
        break;
    case BannerSize::Banner320x50: break;
    case BannerSize::MediumRect300x250:
        w = 300;
        h = 250;
        break;
    }
    switch (position) {
    case BannerPosition::Top: return Rect{(sw - w) * 0.5f, 0, w, h};
    case BannerPosition::TopLeft: return Rect{0, 0, w, h};
    case BannerPosition::TopRight: return Rect{sw - w, 0, w, h};
    case BannerPosition::BottomLeft: return Rect{0, sh - h, w, h};
    case BannerPosition::BottomRight: return Rect{sw - w, sh - h, w, h};
    }
    return Rect{0, 0, w, h};
}

// The button is 9% of the shorter side but at least 48, a minimum that applies below about 533
// pixels. On 1280 x 720 it is 64.8 wide, set in from the top and right by 22.68.
Rect SimulatedAds::overlayCloseRect(int width, int height) {
    float s = std::max(48.0f, float(std::min(width, height)) * 0.09f);
    return Rect{float(width) - s - s * 0.35f, s * 0.35f, s, s};
}

// Adds the visible banners first and then, if an ad is open, a screen-wide dim layer, its card and
// the close button, so the overlay's commands follow the banners'.
void SimulatedAds::drawMockups(DrawList& out, int width, int height, const TextMetrics& metrics) const {
    const Rect screen{0, 0, float(width), float(height)};
    auto fill = [&](const Rect& r, Color color) {
        DrawCommand c;
        c.kind = DrawKind::Texture; // no texture: a flat colour
        c.rect = r;
        c.clip = screen;
        c.color = color;
        out.add(c);
    };
    auto label = [&](std::string_view text, const Rect& r, float size, Color color) {
        DrawCommand c;
        c.kind = DrawKind::Label;
        c.rect = r;
        c.clip = screen;
        c.color = color;
        c.fontSize = size;
        c.alignment = TextAnchor::MiddleCenter;
        c.noOutline = true;
        out.add(c, text);
    };
    char text[160];
    for (const Banner& b : m_banners) {
        if (!isVisible(b)) continue;
        Rect r = bannerRect(b.size, b.position, width, height);
        fill(r, Color{0.93f, 0.94f, 0.96f, 0.96f});
        DrawCommand frame;
        frame.kind = DrawKind::Box;
        frame.rect = r;
        frame.clip = screen;
        frame.color = Color{0.3f, 0.35f, 0.45f, 0.5f};
        frame.borderScale = 0.5f;
        out.add(frame);
        std::snprintf(text, sizeof text, "Ad - %s", mockupName(b.size));
        // The text is about a third of the banner's height within limits: a height of 50 gives 16,
        // while 250 would give 80 and is held at 22.
        label(text, r, std::clamp(r.height * 0.32f, 10.0f, 22.0f), Color{0.15f, 0.18f, 0.25f, 1});
    }
    if (m_overlay.empty()) return;
    fill(screen, Color{0.05f, 0.06f, 0.1f, 0.92f});
    // Centred: margins of 15% at the sides and 18% above and below.
    Rect card{float(width) * 0.15f, float(height) * 0.18f, float(width) * 0.7f, float(height) * 0.64f};
    fill(card, Color{0.95f, 0.96f, 0.98f, 1});
    float big = std::max(18.0f, float(height) * 0.06f);
    std::snprintf(text, sizeof text, "Simulated %s ad", m_overlay.c_str());
    // On a narrow (upright) screen the lines shrink to fit the card.
    const float fit = card.width * 0.9f, wide = metrics.textWidth(text, big);
    // Assumes width grows in proportion to size: a 500-wide line with room for 400 goes from size
    // 30 to 24. The hint below is sized from `big`, so it shrinks along with the title.
    if (wide > fit) big *= fit / wide;
    label(text, Rect{card.x, card.y, card.width, card.height * 0.6f}, big, Color{0.15f, 0.2f, 0.35f, 1});
    // The two text boxes overlap, but centring puts the title at 30% of the card's height and this
    // line at 70%.
    label("Tap the X to close", Rect{card.x, card.y + card.height * 0.5f, card.width, card.height * 0.4f},
          big * 0.55f, Color{0.35f, 0.4f, 0.5f, 1});
    Rect close = overlayCloseRect(width, height);
    fill(close, Color{0.9f, 0.25f, 0.25f, 1});
    label("X", close, close.height * 0.6f, Color{1, 1, 1, 1});
}

} // namespace engine
