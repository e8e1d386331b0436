// The kit's random source: uniform numbers in [0, 1). Replaceable so tests can
// fix the sequence.
#pragma once

#include <functional>
#include <random>

namespace display {

class Random {
public:
    static double next() { return source()(); }
    static void setSource(std::function<double()> s) { source() = s ? std::move(s) : standard(); }

private:
    static std::function<double()> standard() {
        return [] {
            static std::mt19937_64 gen{std::random_device{}()};
            return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
        };
    }
    static std::function<double()>& source() {
        static std::function<double()> s = standard();
        return s;
    }
};

} // namespace display
