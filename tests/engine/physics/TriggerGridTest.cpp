// The trigger grid's cached range walk must report what a fresh walk reports, in the same order,
// while ids move, cells are added inside a remembered range and the table is rebuilt.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/physics/TriggerGrid.h"

using engine::TriggerGrid;

namespace {

std::vector<int32_t> walk(TriggerGrid& g, const TriggerGrid::CellRange& r, bool cached) {
    std::vector<int32_t> ids;
    auto collect = [&](int32_t id) { ids.push_back(id); };
    if (cached)
        g.forEachCached(r, collect);
    else
        g.forEach(r, collect);
    return ids;
}

} // namespace

TEST(TriggerGrid, CachedWalkReportsWhatAFreshWalkReports) {
    TriggerGrid grid;
    std::mt19937 rng(7);
    // A few ranges asked again and again (more than the cache holds), as movers and riders do, and
    // one too large to be remembered.
    const std::vector<TriggerGrid::CellRange> queries = {{0, 0, 2, 3}, {-1, 2, 1, 5},  {3, 3, 3, 3},
                                                         {0, 6, 4, 9}, {-2, -2, 0, 0}, {-10, -10, 10, 10}};
    auto range = [&] {
        // Mostly small rectangles near the queries; now and then far away (new cells, rehashes).
        std::uniform_int_distribution<int32_t> near(-3, 9), far(-4000, 4000), size(0, 2);
        const bool away = rng() % 8 == 0;
        const int32_t x = away ? far(rng) : near(rng), z = away ? far(rng) : near(rng);
        return TriggerGrid::CellRange{x, z, x + size(rng), z + size(rng)};
    };
    for (int round = 0; round < 3000; ++round) {
        const int32_t id = int32_t(rng() % 300);
        if (rng() % 4 == 0)
            grid.remove(id);
        else
            grid.place(id, range());
        const TriggerGrid::CellRange& q = queries[size_t(round) % queries.size()];
        ASSERT_EQ(walk(grid, q, true), walk(grid, q, false)) << "round " << round;
    }
    EXPECT_GT(grid.liveCells(), 100u) << "the walk covered cells added far away too";
}

TEST(TriggerGrid, ACellAddedInsideARememberedRangeIsSeen) {
    TriggerGrid grid;
    grid.place(1, {0, 0, 0, 0});
    const TriggerGrid::CellRange q{0, 0, 3, 3};
    EXPECT_EQ(walk(grid, q, true), std::vector<int32_t>{1});
    grid.place(2, {2, 2, 2, 2}); // a cell that did not exist when the range was remembered
    EXPECT_EQ(walk(grid, q, true), (std::vector<int32_t>{1, 2}));
    grid.remove(1);
    EXPECT_EQ(walk(grid, q, true), std::vector<int32_t>{2});
}
