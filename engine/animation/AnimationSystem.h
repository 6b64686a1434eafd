// The animation service: advances every running clip player in the animation phase.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class ClipPlayer;

/// Animation system. Construct one per world: it registers itself as a system and as the
/// AnimationSystem service and picks up running players that play a clip. Destroy it before the world.
class AnimationSystem : public WorldSystem {
public:
    /// Registers with world.addSystem and world.setService<AnimationSystem>.
    explicit AnimationSystem(World& world);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    void phase(Phase p) override;

    /// Called by ClipPlayer when a clip starts on a running player, and by onEnable/onDisable.
    void addPlayer(ClipPlayer& p);
    void removePlayer(ClipPlayer& p);

private:
    World& m_world;
    std::vector<ClipPlayer*> m_players; // null: free slot
    std::vector<int32_t> m_free;        // capacity kept >= m_players' capacity: removePlayer never allocates
};

} // namespace engine
