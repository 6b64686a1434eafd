// The shared seeded generator (PCG32), so the same seed and input give the same run.
#pragma once
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);
    /// The seed last set, so a run can be replayed with it.
    uint64_t seed() const { return m_seed; }
    /// Next raw 32-bit value.
    uint32_t next();
    /// Unbiased integer in [0, n); 0 when n <= 0.
    int32_t range(int32_t n);
    /// Integer in [lo, hi) (hi exclusive), lo when hi <= lo.
    int32_t range(int32_t lo, int32_t hi) { return hi <= lo ? lo : lo + range(hi - lo); }
    /// Float in the closed range [a, b]; both ends can come out.
    float range(float a, float b);

private:
    uint64_t m_seed = 1;
    uint64_t m_state = 0;
    uint64_t m_inc = 0;
};

} // namespace engine
