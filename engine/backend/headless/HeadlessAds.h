// Headless ads: the simulated SDK with loads finishing after a number of frames; shows never block.
#pragma once
#include "engine/services/SimulatedAds.h"

namespace engine {

class HeadlessAds : public SimulatedAds {
public:
    /// Registers itself as the AdsSdk and VideoAdService services; loads take loadFrames frames.
    explicit HeadlessAds(World& world, int loadFrames = 30, bool failLoads = false)
        : SimulatedAds(world, SimulatedAdsConfig{false, loadFrames, 1.5f, failLoads}) {}
};

} // namespace engine
