// TDemoRandom: the generator behind every random choice of the demo catalogue.
#pragma once

#include <cstdint>
#include <vector>

// The demo's random numbers: xoshiro256** seeded through SplitMix64, with our own range
// helpers, so that one seed gives the same catalogue with every compiler and library (the
// standard distributions are free to differ between implementations).
class TDemoRandom
{
public:
    explicit TDemoRandom(std::uint64_t seed)
    {
        for (std::uint64_t &word : m_state)
            word = SplitMix(seed);
    }

    std::uint64_t next()
    {
        const std::uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = Rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [0, n) without modulo bias; n > 0.
    std::uint64_t below(std::uint64_t n)
    {
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        std::uint64_t value;
        do {
            value = next();
        } while (value >= limit);
        return value % n;
    }

    // Uniform in [lo, hi].
    int range(int lo, int hi) { return lo + int(below(std::uint64_t(hi - lo) + 1)); }

    // True with the given chance in percent.
    bool percent(int chance) { return int(below(100)) < chance; }

    template<typename T> const T &pick(const std::vector<T> &items)
    {
        return items[below(items.size())];
    }

    // An index drawn with the given integer weights (at least one positive).
    std::size_t weighted(const std::vector<int> &weights)
    {
        std::uint64_t total = 0;
        for (int w : weights)
            total += std::uint64_t(w > 0 ? w : 0);
        std::uint64_t r = below(total);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const std::uint64_t w = std::uint64_t(weights[i] > 0 ? weights[i] : 0);
            if (r < w)
                return i;
            r -= w;
        }
        return weights.size() - 1;
    }

    // A value that depends only on the seed and the given keys, not on the draws so far: the
    // same car gets the same dimensions from every vendor.
    static std::uint64_t Mix(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0)
    {
        std::uint64_t x = seed ^ (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
        return SplitMix(x);
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t SplitMix(std::uint64_t &x)
    {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t m_state[4];
};
