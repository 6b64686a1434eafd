// Instance buffers are refreshed by the runs that changed: whatever the change, sending those runs
// over the held copy must give exactly the current array, and unchanged elements far from any
// change are not sent.
#include <gtest/gtest.h>

#include "engine/render/ChangedRuns.h"

namespace {

struct Case {
    const char* what;
    std::vector<int> held, current;
    std::vector<std::pair<size_t, size_t>> runs;
};

} // namespace

TEST(ChangedRuns, SendsTheChangedRunsAndTheirResultIsTheCurrentArray) {
    std::vector<int> ramp(80);
    for (int i = 0; i < 80; ++i) ramp[size_t(i)] = i;
    auto with = [&](std::initializer_list<size_t> at) {
        std::vector<int> v = ramp;
        for (size_t i : at) v[i] = -1;
        return v;
    };
    std::vector<int> grown = ramp;
    grown.insert(grown.end(), {100, 101});
    std::vector<int> grownAndChanged = with({3});
    grownAndChanged.insert(grownAndChanged.end(), {100});

    const Case cases[] = {
        {"nothing changed", ramp, ramp, {}},
        {"one coin turned, far apart from another", ramp, with({2, 30}), {{2, 3}, {30, 31}}},
        {"close changes sent as one", ramp, with({10, 13}), {{10, 14}}},
        {"first and last", ramp, with({0, 79}), {{0, 1}, {79, 80}}},
        {"grown: the new tail", ramp, grown, {{80, 82}}},
        {"grown with a change before", ramp, grownAndChanged, {{3, 4}, {80, 81}}},
        {"shrunk: nothing left to send", ramp, std::vector<int>(ramp.begin(), ramp.begin() + 20), {}},
        {"from empty", {}, ramp, {{0, 80}}},
        {"eight runs are sent as they are",
         ramp,
         with({1, 7, 13, 19, 25, 31, 37, 43}),
         {{1, 2}, {7, 8}, {13, 14}, {19, 20}, {25, 26}, {31, 32}, {37, 38}, {43, 44}}},
        {"scattered wider: one span", ramp, with({1, 7, 13, 19, 25, 31, 37, 43, 49, 77}), {{1, 78}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::ElementRun runs[engine::kMaxRuns];
        size_t n = engine::changedRuns(c.current, c.held, runs);
        std::vector<std::pair<size_t, size_t>> got;
        for (size_t i = 0; i < n; ++i) got.push_back({runs[i].from, runs[i].to});
        EXPECT_EQ(got, c.runs);
        // The buffer after the upload: the held copy, resized, with each run written over it.
        std::vector<int> buffer = c.held;
        buffer.resize(c.current.size(), 12345);
        for (const auto& [from, to] : got)
            for (size_t i = from; i < to; ++i) buffer[i] = c.current[i];
        EXPECT_EQ(buffer, c.current);
    }
}
