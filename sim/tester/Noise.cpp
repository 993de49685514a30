// Platform-independent distributions over std::mt19937.

#include "Noise.h"

namespace sim {

// Turns each 32-bit engine value into a fraction, the added half keeping it off 0, and sums twelve
// fractions less their mean of 6 into a normal draw.
double Noise::Uniform()
{
    return (static_cast<double>(m_engine()) + 0.5) / 4294967296.0;
}

double Noise::Gaussian(double sigma)
{
    double sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += Uniform();
    return (sum - 6.0) * sigma;
}

double UnitGaussian(std::uint32_t seed, std::uint32_t key, double sigma)
{
    // The multiplication wraps at 32 bits and spreads neighbouring keys over distant seeds.
    Noise noise(seed ^ (key * 2654435761u));
    return noise.Gaussian(sigma);
}

}  // namespace sim
