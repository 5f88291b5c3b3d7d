// The benchmarks' random numbers: splitmix64, so that a generated file
// depends only on its seed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

struct Rng {
    std::uint64_t s;
    std::uint64_t Next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
    bool Chance(unsigned percent) { return Below(100) < percent; }
};

// One entry of a fixed list, chosen at random.
template <typename T, std::size_t N>
const char* Pick(Rng& r, T (&a)[N]) {
    return a[r.Below(N)];
}

}  // namespace bench
