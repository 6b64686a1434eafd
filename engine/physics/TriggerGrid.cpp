// The trigger grid: cells are open-addressed by key, each holding a doubly linked list of entries,
// so moving one id touches only its own cells. Cells emptied as the street scrolls keep their key
// slot until the table is half full; a rehash then drops them (growing only if most are live).
#include "engine/physics/TriggerGrid.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int32_t cellCoord(float v) {
    float c = std::floor(v / TriggerGrid::kCellSize);
    return int32_t(std::clamp(c, -1.0e9f, 1.0e9f));
}
} // namespace

TriggerGrid::CellRange TriggerGrid::rangeOf(const glm::vec3& lo, const glm::vec3& hi) {
    return {cellCoord(lo.x), cellCoord(lo.z), cellCoord(hi.x), cellCoord(hi.z)};
}

TriggerGrid::TriggerGrid() {
    m_cells.resize(1024);
    m_entries.reserve(2048);
    m_owners.reserve(1024);
}

size_t TriggerGrid::liveCells() const {
    size_t n = 0;
    for (const Cell& c : m_cells) n += c.count > 0;
    return n;
}

int32_t TriggerGrid::findCell(int64_t key) const {
    size_t mask = m_cells.size() - 1;
    for (size_t i = size_t(hashKey(key)) & mask;; i = (i + 1) & mask) {
        const Cell& c = m_cells[i];
        if (!c.used) return -1;
        if (c.key == key) return int32_t(i);
    }
}

const TriggerGrid::CachedRange& TriggerGrid::cachedRange(const CellRange& r) {
    for (const CachedRange& c : m_rangeCache)
        if (c.epoch == m_cellEpoch && c.range == r) return c;
    CachedRange& c = m_rangeCache[m_nextCached];
    m_nextCached = (m_nextCached + 1) % kCachedRanges;
    c.range = r;
    c.epoch = m_cellEpoch;
    c.count = 0;
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t z = r.z0; z <= r.z1; ++z)
            if (int32_t cell = findCell(cellKey(x, z)); cell >= 0) c.cells[size_t(c.count++)] = cell;
    return c;
}

int32_t TriggerGrid::findOrAddCell(int64_t key) {
    if (int32_t c = findCell(key); c >= 0) return c;
    if ((m_usedCells + 1) * 2 > m_cells.size()) {
        // Half full: drop the emptied cells, and grow only when the live ones need the room.
        size_t live = liveCells();
        rehash((live + 1) * 4 > m_cells.size() ? m_cells.size() * 2 : m_cells.size());
    }
    size_t mask = m_cells.size() - 1;
    size_t i = size_t(hashKey(key)) & mask;
    while (m_cells[i].used) i = (i + 1) & mask;
    Cell& c = m_cells[i];
    c.key = key;
    c.used = true;
    c.head = -1;
    c.count = 0;
    ++m_usedCells;
    ++m_cellEpoch; // a cached range may cover the new cell
    return int32_t(i);
}

void TriggerGrid::link(int32_t e, int32_t cell) {
    Entry& en = m_entries[e];
    Cell& c = m_cells[cell];
    en.cell = cell;
    en.prev = -1;
    en.next = c.head;
    if (c.head >= 0) m_entries[c.head].prev = e;
    c.head = e;
    ++c.count;
}

void TriggerGrid::rehash(size_t capacity) {
    ++m_cellEpoch; // every cell moves
    if (capacity != m_cells.size()) m_cells.resize(capacity);
    for (Cell& c : m_cells) c = Cell{};
    m_usedCells = 0;
    for (int32_t e = 0; e < int32_t(m_entries.size()); ++e)
        if (m_entries[e].id >= 0) {
            // Insert without going through findOrAddCell: the table has room for every live cell.
            int64_t key = m_entries[e].key;
            int32_t c = findCell(key);
            if (c < 0) {
                size_t mask = m_cells.size() - 1;
                size_t i = size_t(hashKey(key)) & mask;
                while (m_cells[i].used) i = (i + 1) & mask;
                m_cells[i].key = key;
                m_cells[i].used = true;
                ++m_usedCells;
                c = int32_t(i);
            }
            link(e, c);
        }
}

void TriggerGrid::remove(int32_t id) {
    if (!contains(id)) return;
    Owner& o = m_owners[id];
    for (int32_t e = o.first; e >= 0;) {
        Entry& en = m_entries[e];
        int32_t nextOwned = en.ownerNext;
        Cell& c = m_cells[en.cell];
        if (en.prev >= 0)
            m_entries[en.prev].next = en.next;
        else
            c.head = en.next;
        if (en.next >= 0) m_entries[en.next].prev = en.prev;
        --c.count;
        en = Entry{};
        en.ownerNext = m_freeEntry;
        m_freeEntry = e;
        e = nextOwned;
    }
    o.first = -1;
    o.range = CellRange{};
}

void TriggerGrid::place(int32_t id, const CellRange& r) {
    if (size_t(id) >= m_owners.size()) m_owners.resize(size_t(id) + 1);
    if (contains(id) && m_owners[id].range == r) return;
    remove(id);
    Owner& o = m_owners[id];
    o.range = r;
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t z = r.z0; z <= r.z1; ++z) {
            int32_t e;
            if (m_freeEntry >= 0) {
                e = m_freeEntry;
                m_freeEntry = m_entries[e].ownerNext;
            } else {
                e = int32_t(m_entries.size());
                m_entries.emplace_back();
            }
            int64_t key = cellKey(x, z);
            int32_t cell = findOrAddCell(key); // may rehash: link after it
            Entry& en = m_entries[e];
            en.key = key;
            en.id = id;
            en.ownerNext = o.first;
            o.first = e;
            link(e, cell);
        }
}

} // namespace engine
