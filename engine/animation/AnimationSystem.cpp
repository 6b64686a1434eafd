// Animation phase: every running clip player advances by the frame's scaled time.
#include "engine/animation/AnimationSystem.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Entity.h"

namespace engine {

namespace {
// Component::isRunning without the call: this runs for every spinning coin every frame.
inline bool running(const Component& c) {
    const Entity& e = c.entity();
    return c.enabled() && !c.isDestroyed() && e.activeInHierarchy() && e.isLive();
}
} // namespace

AnimationSystem::AnimationSystem(World& world) : m_world(world) {
    // The free list never holds more slots than there are, so with as much room as the slot list
    // a player leaving never allocates (see addPlayer, which keeps that true as the list grows).
    m_players.reserve(256);
    m_free.reserve(m_players.capacity());
    world.addSystem(this);
    world.setService<AnimationSystem>(this);
    std::vector<ClipPlayer*> running;
    world.findComponents(running);
    for (ClipPlayer* p : running)
        if (p->isRunning() && p->isPlayingAny()) addPlayer(*p);
}

AnimationSystem::~AnimationSystem() {
    for (ClipPlayer* p : m_players)
        if (p) p->m_systemSlot = -1;
    m_world.removeSystem(this);
    if (m_world.service<AnimationSystem>() == this) m_world.setService<AnimationSystem>(nullptr);
}

void AnimationSystem::addPlayer(ClipPlayer& p) {
    if (p.m_systemSlot >= 0 && size_t(p.m_systemSlot) < m_players.size() && m_players[p.m_systemSlot] == &p) return;
    int32_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
        m_players[slot] = &p;
    } else {
        slot = int32_t(m_players.size());
        m_players.push_back(&p);
        if (m_free.capacity() < m_players.capacity()) m_free.reserve(m_players.capacity());
    }
    p.m_systemSlot = slot;
}

void AnimationSystem::removePlayer(ClipPlayer& p) {
    int32_t slot = p.m_systemSlot;
    p.m_systemSlot = -1;
    if (slot < 0 || size_t(slot) >= m_players.size() || m_players[slot] != &p) return;
    m_players[slot] = nullptr;
    m_free.push_back(slot);
}

void AnimationSystem::phase(Phase p) {
    if (p != Phase::Animation) return;
    float dt = m_world.time().deltaTime;
    // Only players with a clip playing are listed (a parked coin is not): one that finds nothing
    // playing any more leaves the list until its next play(). Posing runs no game code, but index
    // over the count at the start all the same.
    size_t count = m_players.size();
    for (size_t i = 0; i < count; ++i) {
        ClipPlayer* player = m_players[i];
        if (player && running(*player) && !player->advance(dt)) removePlayer(*player);
    }
}

} // namespace engine
