// PCG32 (XSH RR), the shared generator.
#include "engine/core/Random.h"

namespace engine {

void Random::setSeed(uint64_t seed) {
    m_seed = seed;
    m_state = 0;
    m_inc = (seed << 1u) | 1u;
    next();
    m_state += 0x853c49e6748fea9bULL ^ seed;
    next();
}

uint32_t Random::next() {
    uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + m_inc;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int32_t Random::range(int32_t n) {
    if (n <= 0) return 0;
    // Rejection sampling removes the modulo bias.
    uint32_t bound = uint32_t(n);
    uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        uint32_t r = next();
        if (r >= threshold) return int32_t(r % bound);
    }
}

float Random::range(float a, float b) {
    // 24 random bits over [0, 2^24] inclusive so both ends can come out.
    uint32_t r;
    do {
        r = next() >> 7; // 25 bits
    } while (r > (1u << 24));
    float t = float(r) / float(1u << 24);
    return a + (b - a) * t;
}

} // namespace engine
