// The 512-point radix-2 transform of the analysis, on doubles, in place, no window.
#pragma once

#include <array>

namespace tarvolin {

inline constexpr int kFftSize = 512;

// Transforms the real block `input` into `re` and `im` (forward, unscaled).
void Fft512(const std::array<double, kFftSize>& input, std::array<double, kFftSize>& re,
            std::array<double, kFftSize>& im);

}  // namespace tarvolin
