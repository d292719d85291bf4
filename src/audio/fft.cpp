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

// The start values of each stage's twiddle recurrence; computed once, the stages never change.
struct StageStart {
    double twoCos;                  // 2 cos(delta)
    double cos1, cos2, sin1, sin2;  // cos/sin of -delta and -2 delta
};

std::array<StageStart, kBits> makeStageStarts() {
    std::array<StageStart, kBits> starts{};
    const double pi = std::acos(-1.0);
    for (int s = 0; s < kBits; ++s) {
        const int blockSize = 2 << s;
        const double delta = 2.0 * pi / blockSize;
        starts[s] = {2.0 * std::cos(delta), std::cos(-delta), std::cos(-2.0 * delta),
                     std::sin(-delta), std::sin(-2.0 * delta)};
    }
    return starts;
}

}  // namespace

void Fft512(const std::array<double, kFftSize>& input, std::array<double, kFftSize>& re,
            std::array<double, kFftSize>& im) {
    static const std::array<StageStart, kBits> starts = makeStageStarts();
    for (int i = 0; i < kFftSize; ++i) {
        re[kBitReversal[i]] = input[i];
        im[i] = 0.0;
    }
    for (int s = 0; s < kBits; ++s) {
        const int blockSize = 2 << s;
        const int half = blockSize / 2;
        const StageStart& st = starts[s];
        for (int start = 0; start < kFftSize; start += blockSize) {
            // w(k) = 2 cos(delta) w(k-1) - w(k-2), seeded with the values at -2 delta and -delta.
            double ar2 = st.cos2, ar1 = st.cos1;
            double ai2 = st.sin2, ai1 = st.sin1;
            for (int n = 0; n < half; ++n) {
                const double ar0 = st.twoCos * ar1 - ar2;
                ar2 = ar1;
                ar1 = ar0;
                const double ai0 = st.twoCos * ai1 - ai2;
                ai2 = ai1;
                ai1 = ai0;
                const int j = start + n;
                const int k = j + half;
                const double tr = ar0 * re[k] - ai0 * im[k];
                const double ti = ar0 * im[k] + ai0 * re[k];
                re[k] = re[j] - tr;
                im[k] = im[j] - ti;
                re[j] += tr;
                im[j] += ti;
            }
        }
    }
}

}  // namespace tarvolin
