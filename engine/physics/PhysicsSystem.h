// The physics service: keeps the running trigger volumes, static colliders and character movers,
// resolves mover collisions, and in the physics phase sweeps the movers (and the triggers riding on
// them) against the other triggers, calling onTriggerEnter once per new overlap.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/TriggerGrid.h"
#include "engine/physics/TriggerVolume.h"

namespace engine {

class BoxCollider;
class BoxTrigger;
class CharacterMover;
class SphereTrigger;
class Entity;
class Transform;

/// Physics service. Construct one per world: it registers itself as a system and as the
/// PhysicsSystem service, and picks up volumes already running. Destroy it before the world.
class PhysicsSystem : public WorldSystem {
public:
    /// Registers with world.addSystem and world.setService<PhysicsSystem>.
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    void phase(Phase p) override;

    /// Result of a capsule move against the static colliders.
    struct MoveResult {
        glm::vec3 moved{0.0f}; // displacement actually applied
        bool below = false, sides = false, above = false;
        bool grounded = false;
    };
    /// Moves an upright capsule (world centre, radius, total height) by a displacement, sliding
    /// along static colliders and keeping skin away from them.
    MoveResult moveCapsule(const glm::vec3& center, float radius, float height, float skin,
                           const glm::vec3& displacement);

    // Registration, called by the components' onEnable/onDisable.
    /// Adds a running trigger volume.
    void addTrigger(TriggerVolume& t);
    /// Removes a trigger volume (its overlaps are forgotten).
    void removeTrigger(TriggerVolume& t);
    /// Adds a running static collider.
    void addCollider(BoxCollider& c);
    void removeCollider(BoxCollider& c);
    /// Adds a running character mover.
    void addMover(CharacterMover& m);
    void removeMover(CharacterMover& m);

    /// Counters of the last physics phase (benchmarks and tests).
    struct Stats {
        int triggers = 0;    // running triggers placed
        int refreshed = 0;   // of those, placements recomputed (moved or changed)
        int candidates = 0;  // trigger candidates near movers after the grid query
        int narrowTests = 0; // exact shape tests
        int entries = 0;     // onTriggerEnter pairs raised
    };
    const Stats& stats() const { return m_stats; }
    /// Cell size of the broad-phase grid, world units (x and z).
    static constexpr float kCellSize = TriggerGrid::kCellSize;

private:
    // Where a placed trigger is kept for the grid queries.
    enum class Home : uint8_t { None, Grid, Oversize, Rider };
    struct TriggerSlot {
        TriggerVolume* volume = nullptr; // null: free slot
        BoxTrigger* box = nullptr;       // the volume as its concrete type
        SphereTrigger* sphere = nullptr;
        uint32_t serial = 0; // changes on every registration
        TriggerShape shape;
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
        bool finiteShape = false;
        Home home = Home::None;
        uint64_t riderMask = 0;   // mover slots (below 64) whose entity is this trigger's or an ancestor
        bool riderBeyond = false; // such a mover sits in a slot of 64 or more
        int32_t rider = -1;       // mover slot whose tree this trigger rides on this frame, or -1
        uint32_t queryStamp = 0;  // dedupes grid query results
    };
    // What the per-frame check of every trigger reads, kept apart and small: most frames it finds
    // nothing changed, and it runs for every registered volume.
    struct TriggerCheck {
        const Entity* entity = nullptr; // null: free slot
        const Component* volume = nullptr;
        const float* center = nullptr; // the volume's local centre (3 floats)
        const float* extent = nullptr; // its size (box, 3 floats) or radius (sphere, 1)
        uint64_t version = 0;          // transform chain stamp of the placement
        int64_t addedFrame = 0;        // joins the phase of the frame after this one
        float local[6] = {};           // local fields of the placement
        uint8_t extentFloats = 0;      // 3 box, 1 sphere, 0 another kind (placed every frame)
        uint8_t packedWords = 0;       // the local fields as 8-byte words when they lie in a row
        int32_t quiet = -1;            // index in m_quiet, -1 when checked in full (m_awake)
        bool shapeValid = false;
        bool placed = false; // took part in this phase
    };
    // A placed volume whose placement held at its last check: while the transform stamp of its
    // chain, its local fields and its liveness stay as they were, it is placed as it was, and a
    // frame costs one compare of them (most of these are parked pool clones and items standing on
    // their floors).
    struct QuietTrigger {
        const Transform* transform = nullptr;
        const char* fields = nullptr; // the volume's local centre and extent, side by side
        const Entity* entity = nullptr;
        const Component* volume = nullptr;
        uint64_t stamp = 0;     // transform chain stamp of the placement
        uint64_t local[3] = {}; // the local fields as 8-byte words
        int32_t slot = -1;
        uint8_t words = 0;     // 3 box, 2 sphere
        bool parented = false; // the entity had a parent: the chain is walked for its stamp
    };
    struct ColliderSlot {
        BoxCollider* collider = nullptr;
        TriggerShape shape;
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
        uint64_t version = 0;
        glm::vec3 localCenter{0.0f}, localSize{0.0f};
        bool shapeValid = false;
    };
    struct MoverSlot {
        CharacterMover* mover = nullptr;
        uint32_t serial = 0;
        int64_t addedFrame = 0;
        bool active = false; // takes part in this phase
    };
    // A volume in a pair: a mover's capsule or a trigger, by slot and registration serial.
    struct VolumeId {
        int32_t slot;
        uint32_t serial;
        bool mover;
    };
    struct Pair {
        uint64_t key; // smaller serial in the high half
        VolumeId moving, other;
    };

    void runPhysics();
    void placeTriggers();
    // The steps of placeTriggers: the quiet volumes' cheap check, the full check of one volume
    // (true when it may go quiet), and the riders' movers.
    void checkQuiet(bool moversChanged);
    bool placeAwake(int32_t slot, int64_t frame, bool moversChanged, bool& badReported, int& placed, int& refreshed);
    void collectRiders();
    void refreshTrigger(TriggerSlot& s, TriggerCheck& c, uint64_t version);
    void quieten(int32_t slot);
    void wakeQuiet(size_t index);
    void findRiderMovers(TriggerSlot& s) const;
    int32_t riderOf(const TriggerSlot& s) const;
    void setHome(int32_t slot, Home home);
    void queryGrid(const glm::vec3& lo, const glm::vec3& hi, int32_t excludeRider);
    void testMover(int32_t moverSlot);
    void testRider(int32_t triggerSlot);
    void recordPair(const VolumeId& moving, const VolumeId& other);
    Entity* volumeEntity(const VolumeId& v) const;
    void dispatchEntries();
    void deliver(Entity& target, Entity& other);
    void refreshColliders();
    bool sweepHit(const TriggerShape& box, const glm::vec3& a, const glm::vec3& b, float radius, float skin,
                  const glm::vec3& d, float& t, glm::vec3& normal) const;

    World& m_world;
    std::vector<TriggerSlot> m_triggers;
    std::vector<TriggerCheck> m_checks; // by trigger slot
    std::vector<int32_t> m_freeTriggers;
    std::vector<int32_t> m_awake;      // registered slots checked in full each phase, in slot order
    std::vector<QuietTrigger> m_quiet; // the others (any order)
    bool m_awakeUnsorted = false;      // m_awake has had slots added out of order
    std::vector<ColliderSlot> m_colliders;
    std::vector<int32_t> m_freeColliders;
    std::vector<MoverSlot> m_movers;
    std::vector<int32_t> m_freeMovers;
    uint32_t m_nextSerial = 1;

    // Broad phase: the grid, updated only for volumes that moved; huge volumes and those riding on
    // a mover (which move every frame) are kept aside and tested against every query.
    TriggerGrid m_grid;
    std::vector<int32_t> m_oversize;
    std::vector<int32_t> m_riders;     // riders placed this phase, by slot
    std::vector<int32_t> m_riderSlots; // every trigger whose home is Rider
    uint32_t m_moversEpoch = 1;        // changes whenever a mover registers or leaves
    uint32_t m_ridersEpoch = 0;        // epoch the riders' masks were computed for
    std::vector<int32_t> m_candidates;
    uint32_t m_queryStamp = 0;

    // Overlapping pairs at the last phase (sorted keys) and this one.
    std::vector<uint64_t> m_lastPairs;
    std::vector<Pair> m_pairs;
    std::vector<Pair> m_entries;
    int64_t m_collidersFrame = -1; // frame whose placements the collider slots hold
    Stats m_stats;
};

} // namespace engine
