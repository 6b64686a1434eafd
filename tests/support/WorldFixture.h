// A headless world with a fixed step and a recording of hook calls, for engine and game tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace lrtest {

/// Steps a world at a fixed step; events are recorded.
class WorldFixture : public ::testing::Test {
protected:
    WorldFixture() { world.events().setEnabled(true); }
    void step(int frames = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            world.events().clear();
            world.step(dt);
        }
    }
    engine::World world;
};

/// Shared call log for hook-order tests.
inline std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

} // namespace lrtest
