// Broad phase of the physics system: an xz hash grid of trigger volumes kept up to date as they
// move, so a frame costs what moved and what lies near the movers, not every volume.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

/// Hash grid of ids (trigger slots) over square xz cells; each id covers a rectangle of cells.
/// Nothing allocates once the tables have reached the scene's size.
class TriggerGrid {
public:
    /// Cell size, world units (x and z).
    static constexpr float kCellSize = 4.0f;

    /// A rectangle of cells, inclusive.
    struct CellRange {
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool operator==(const CellRange&) const = default;
        /// Number of cells covered.
        int64_t count() const { return (int64_t(x1) - x0 + 1) * (int64_t(z1) - z0 + 1); }
    };
    /// Cells covered by world bounds.
    static CellRange rangeOf(const glm::vec3& lo, const glm::vec3& hi);

    TriggerGrid();

    /// Puts id in the cells of r, leaving the cells it was in before (no work when r is unchanged).
    void place(int32_t id, const CellRange& r);
    /// Takes id out of the grid.
    void remove(int32_t id);
    /// True when id is in the grid.
    bool contains(int32_t id) const { return size_t(id) < m_owners.size() && m_owners[id].first >= 0; }

    /// Calls f(id) for each id in the cells of r; an id covering several of them is reported once per cell.
    template <class F> void forEach(const CellRange& r, F&& f) const {
        for (int32_t x = r.x0; x <= r.x1; ++x)
            for (int32_t z = r.z0; z <= r.z1; ++z) {
                int32_t c = findCell(cellKey(x, z));
                if (c < 0) continue;
                for (int32_t e = m_cells[c].head; e >= 0; e = m_entries[e].next) f(m_entries[e].id);
            }
    }

    /// forEach for ranges queried again and again (a mover's path enters a new cell only every
    /// few frames): the cells of the last few ranges are kept while no cell is added or the table
    /// rebuilt, so a repeated query skips the hash lookups. Same ids in the same order.
    template <class F> void forEachCached(const CellRange& r, F&& f) {
        if (r.count() > int64_t(kCachedCells)) {
            forEach(r, f);
            return;
        }
        const CachedRange& cr = cachedRange(r);
        for (int32_t i = 0; i < cr.count; ++i)
            for (int32_t e = m_cells[cr.cells[i]].head; e >= 0; e = m_entries[e].next) f(m_entries[e].id);
    }

    /// Cells with at least one id (tests and benchmarks).
    size_t liveCells() const;

private:
    static constexpr size_t kCachedCells = 256, kCachedRanges = 4;
    struct CachedRange {
        CellRange range;
        uint64_t epoch = 0; // m_cellEpoch when found; 0: empty
        int32_t count = 0;
        std::array<int32_t, kCachedCells> cells{}; // the range's existing cells, in forEach's order
    };
    const CachedRange& cachedRange(const CellRange& r);

    struct Cell {
        int64_t key = 0;
        int32_t head = -1; // first entry of the cell's list
        int32_t count = 0; // entries in the list
        bool used = false; // key slot taken (an emptied cell keeps it until the next rehash)
    };
    struct Entry {
        int64_t key = 0;
        int32_t id = -1;              // -1: free
        int32_t cell = -1;            // index in m_cells
        int32_t prev = -1, next = -1; // cell list
        int32_t ownerNext = -1;       // next entry of the same id (free list when free)
    };
    struct Owner {
        int32_t first = -1; // first entry, -1 when not in the grid
        CellRange range;
    };

    static int64_t cellKey(int32_t x, int32_t z) { return (int64_t(x) << 32) ^ int64_t(uint32_t(z)); }
    static uint64_t hashKey(int64_t k) {
        uint64_t h = uint64_t(k) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    int32_t findCell(int64_t key) const;
    int32_t findOrAddCell(int64_t key);
    void link(int32_t entry, int32_t cell);
    void rehash(size_t capacity);

    std::vector<Cell> m_cells; // open addressing, power-of-two size
    size_t m_usedCells = 0;
    std::vector<Entry> m_entries;
    int32_t m_freeEntry = -1;
    std::vector<Owner> m_owners;
    uint64_t m_cellEpoch = 1; // changes whenever a cell is added or the table rebuilt
    std::array<CachedRange, kCachedRanges> m_rangeCache{};
    size_t m_nextCached = 0;
};

} // namespace engine
