#include "audio/fft.h"

#include <cmath>

namespace tarvolin {

namespace {

constexpr int kBits = 9;  // 2^9 = 512

constexpr std::array<int, kFftSize> makeBitReversal() {
    std::array<int, kFftSize> table{};
    for (int i = 0; i < kFftSize; ++i) {
        int r = 0;
        for (int b = 0; b < kBits; ++b) {
            if (i & (1 << b))
                r |= 1 << (kBits - 1 - b);
        }
        table[i] = r;
    }
    return table;
}

constexpr std::array<int, kFftSize> kBitReversal = makeBitReversal();

// Twiddle factors for every stage at once: stage of block size B uses every (512 / B)-th entry.
// They turn with +2 pi k / 512, which for a real block gives the complex conjugate of the usual
// forward transform: the same magnitudes, and that is all the analysis uses.
struct Twiddles {
    std::array<double, kFftSize / 2> cos{};
    std::array<double, kFftSize / 2> sin{};
};

Twiddles makeTwiddles() {
    Twiddles t;
    const double pi = std::acos(-1.0);
    for (int k = 0; k < kFftSize / 2; ++k) {
        t.cos[k] = std::cos(2.0 * pi * k / kFftSize);
        t.sin[k] = std::sin(2.0 * pi * k / kFftSize);
    }
    return t;
}

}  // namespace

void Fft512(const std::array<double, kFftSize>& input, std::array<double, kFftSize>& re,
            std::array<double, kFftSize>& im) {
    static const Twiddles tw = makeTwiddles();
    // The first stage (block size 2) needs no multiplication.
    for (int i = 0; i < kFftSize; i += 2) {
        const double a = input[kBitReversal[i]];
        const double b = input[kBitReversal[i + 1]];
        re[i] = a + b;
        re[i + 1] = a - b;
        im[i] = 0.0;
        im[i + 1] = 0.0;
    }
    for (int half = 2; half < kFftSize; half *= 2) {
        const int step = kFftSize / (2 * half);
        for (int start = 0; start < kFftSize; start += 2 * half) {
            for (int n = 0; n < half; ++n) {
                const double wr = tw.cos[n * step];
                const double wi = tw.sin[n * step];
                const int j = start + n;
                const int k = j + half;
                const double tr = wr * re[k] - wi * im[k];
                const double ti = wr * im[k] + wi * re[k];
                re[k] = re[j] - tr;
                im[k] = im[j] - ti;
                re[j] += tr;
                im[j] += ti;
            }
        }
    }
}

}  // namespace tarvolin
