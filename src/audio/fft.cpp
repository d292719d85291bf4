#include "audio/fft.h"

#include <cmath>

namespace tarvolin {

namespace {

// The real block is transformed as a complex block of half the length (even samples as real,
// odd samples as imaginary parts) and then split into the 512-point result: half the work of a
// full complex transform, with the same exact result.
constexpr int kHalf = kFftSize / 2;
constexpr int kHalfBits = 8;  // 2^8 = 256

constexpr std::array<int, kHalf> makeBitReversal() {
    std::array<int, kHalf> table{};
    for (int i = 0; i < kHalf; ++i) {
        int r = 0;
        for (int b = 0; b < kHalfBits; ++b) {
            if (i & (1 << b))
                r |= 1 << (kHalfBits - 1 - b);
        }
        table[i] = r;
    }
    return table;
}

constexpr std::array<int, kHalf> kBitReversal = makeBitReversal();

// cos and sin of 2 pi k / 512 for k = 0..256.
struct Twiddles {
    std::array<double, kHalf + 1> cos{};
    std::array<double, kHalf + 1> sin{};
};

Twiddles makeTwiddles() {
    Twiddles t;
    const double pi = std::acos(-1.0);
    for (int k = 0; k <= kHalf; ++k) {
        t.cos[k] = std::cos(2.0 * pi * k / kFftSize);
        t.sin[k] = std::sin(2.0 * pi * k / kFftSize);
    }
    return t;
}

}  // namespace

void Fft512(const std::array<double, kFftSize>& input, std::array<double, kFftSize>& re,
            std::array<double, kFftSize>& im) {
    static const Twiddles tw = makeTwiddles();
    std::array<double, kHalf> zr, zi;
    for (int m = 0; m < kHalf; ++m) {
        const int j = kBitReversal[m];
        zr[m] = input[2 * j];
        zi[m] = input[2 * j + 1];
    }
    // Forward radix-2 butterflies of the 256-point complex block.
    for (int half = 1; half < kHalf; half *= 2) {
        const int step = kFftSize / (2 * half);
        for (int start = 0; start < kHalf; start += 2 * half) {
            for (int n = 0; n < half; ++n) {
                const double wr = tw.cos[n * step];
                const double wi = -tw.sin[n * step];
                const int j = start + n;
                const int k = j + half;
                const double tr = wr * zr[k] - wi * zi[k];
                const double ti = wr * zi[k] + wi * zr[k];
                zr[k] = zr[j] - tr;
                zi[k] = zi[j] - ti;
                zr[j] += tr;
                zi[j] += ti;
            }
        }
    }
    // Split into the even and odd samples' spectra and combine them. The result is stored as the
    // complex conjugate of the forward transform (the sign convention of the analysis' original
    // transform); the magnitudes are what the analysis uses.
    for (int k = 0; k <= kHalf; ++k) {
        const int a = k & (kHalf - 1);
        const int b = (kHalf - k) & (kHalf - 1);
        const double er = (zr[a] + zr[b]) * 0.5;
        const double ei = (zi[a] - zi[b]) * 0.5;
        const double orr = (zi[a] + zi[b]) * 0.5;
        const double oi = (zr[b] - zr[a]) * 0.5;
        const double wr = tw.cos[k];
        const double wi = -tw.sin[k];
        re[k] = er + wr * orr - wi * oi;
        im[k] = -(ei + wr * oi + wi * orr);
    }
    for (int k = kHalf + 1; k < kFftSize; ++k) {
        re[k] = re[kFftSize - k];
        im[k] = -im[kFftSize - k];
    }
}

}  // namespace tarvolin
