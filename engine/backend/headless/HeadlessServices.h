// The headless backend's services for a world, each registered with it as it is made:
// recording audio, platform calls (links recorded, never opened) and simulated ads in frames.
#pragma once
#include <memory>

#include "engine/backend/headless/HeadlessAds.h"
#include "engine/backend/headless/HeadlessAudio.h"
#include "engine/backend/headless/HeadlessPlatform.h"

namespace engine {

inline void makeHeadlessServices(World& world, std::unique_ptr<Audio>& audio, std::unique_ptr<Platform>& platform,
                                 std::unique_ptr<AdsSdk>& ads) {
    audio = std::make_unique<HeadlessAudio>(world);
    platform = std::make_unique<HeadlessPlatform>(world);
    ads = std::make_unique<HeadlessAds>(world);
}

} // namespace engine
