#pragma once
// Seeded noise for the simulated tester. The generator is std::mt19937, whose
// sequence the standard fixes; the distributions are our own (the standard
// library's differ between implementations), built from additions only, so a
// seed gives the same values on every platform and compiler.

#include <cstdint>
#include <random>

namespace sim {

class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_engine(seed) {}

    // Uniform in (0, 1).
    double Uniform();
    // Normal with mean 0 and the given standard deviation (sum of twelve
    // uniforms, which stays within six deviations).
    double Gaussian(double sigma);

private:
    std::mt19937 m_engine;
};

// A fixed property of the simulated unit: the same normal draw for the same
// seed and key, whatever else was drawn before.
double UnitGaussian(std::uint32_t seed, std::uint32_t key, double sigma);

}  // namespace sim
