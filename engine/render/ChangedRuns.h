// Which parts of a GPU buffer to send again: the runs of elements that differ from what the buffer
// holds. Runs closer than a few unchanged elements are sent as one (a call costs more than a few
// bytes), and an array changing in many places goes as one span from its first to its last change.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

struct ElementRun {
    size_t from = 0, to = 0; // [from, to)
};

inline constexpr size_t kRunJoinGap = 4;
inline constexpr size_t kMaxRuns = 8;

/// Fills runs (room for kMaxRuns) with what of `current` differs from `held` (elements past
/// held's end are new) and returns their count; 0 when nothing changed.
template <class T> size_t changedRuns(const std::vector<T>& current, const std::vector<T>& held, ElementRun* runs) {
    const size_t n = current.size(), same = std::min(n, held.size());
    auto changed = [&](size_t i) { return i >= same || !(current[i] == held[i]); };
    size_t count = 0, first = n;
    bool scattered = false;
    for (size_t i = 0; i < n; ++i) {
        if (!changed(i)) continue;
        if (first == n) first = i;
        if (count > 0 && i <= runs[count - 1].to + kRunJoinGap) {
            runs[count - 1].to = i + 1;
        } else if (count < kMaxRuns) {
            runs[count++] = {i, i + 1};
        } else {
            scattered = true;
            break;
        }
        if (i >= same) { // everything past the old end is new
            runs[count - 1].to = n;
            break;
        }
    }
    if (scattered) {
        size_t last = n;
        while (last > first && !changed(last - 1)) --last;
        runs[0] = {first, last};
        count = 1;
    }
    return count;
}

} // namespace engine
