// The kit's random source: uniform numbers in [0, 1). Replaceable so tests can
// fix the sequence, and seedable so whole runs can be repeated.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace display {

class Random {
public:
    static double next() { return source()(); }
    static void setSource(std::function<double()> s) { source() = s ? std::move(s) : standard(); }
    // Back to the standard generator, restarted from `s`: one seed, one sequence.
    static void seed(uint64_t s) {
        generator().seed(s);
        source() = standard();
    }

private:
    static std::mt19937_64& generator() {
        static std::mt19937_64 gen{std::random_device{}()};
        return gen;
    }
    static std::function<double()> standard() {
        return [] { return std::uniform_real_distribution<double>(0.0, 1.0)(generator()); };
    }
    static std::function<double()>& source() {
        static std::function<double()> s = standard();
        return s;
    }
};

} // namespace display
