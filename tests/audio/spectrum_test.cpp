// The spectrum against FFTW, an independent transform, on blocks whose faults would show:
// a pure tone (bin placement), an impulse (flat magnitude), noise and full-scale values.
#include <fftw3.h>

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "audio/audio_analysis.h"
#include "audio/fft.h"
#include "audio/support/analysis_rig.h"

namespace tarvolin {
namespace {

using testing::Block;

// |X(k)| / 5 000 000 of the block as the analysis gains it (x 1.7 at unity).
std::array<double, 256> ReferenceSpectrum(const Block& block) {
    double* in = fftw_alloc_real(512);
    fftw_complex* out = fftw_alloc_complex(257);
    fftw_plan plan = fftw_plan_dft_r2c_1d(512, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < 512; ++i)
        in[i] = block[i] * 1.7;
    fftw_execute(plan);
    std::array<double, 256> mag{};
    for (int k = 0; k < 256; ++k)
        mag[k] = std::hypot(out[k][0], out[k][1]) / 5000000.0;
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
    return mag;
}

Block Noise(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    Block b{};
    for (auto& s : b)
        s = static_cast<std::int16_t>(dist(rng));
    return b;
}

struct SpectrumCase {
    const char* name;
    Block block;
};

class SpectrumAgainstFftw : public ::testing::TestWithParam<SpectrumCase> {};

TEST_P(SpectrumAgainstFftw, EveryBinMatches) {
    AudioAnalysis analysis;
    analysis.settings().maxGain = -1;  // unity gain: only the x 1.7 remains
    SpectrumBins spectrum{};
    analysis.PrepareAudioBlock(GetParam().block.data(), spectrum);
    const auto reference = ReferenceSpectrum(GetParam().block);
    for (int k = 0; k < 256; ++k) {
        // The bins are floats: compare to float precision of the largest bin.
        EXPECT_NEAR(spectrum[k], reference[k], 1e-6 * (1.0 + reference[k])) << "bin " << k;
    }
}

Block Impulse() {
    Block b{};
    b[0] = 32767;
    return b;
}

Block FullScale() {
    Block b{};
    for (int i = 0; i < 512; ++i)
        b[i] = i % 2 ? 32767 : -32768;
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SpectrumAgainstFftw,
    ::testing::Values(SpectrumCase{"tone_in_bin_5", testing::SineBlock(5 * 22050.0 / 512, 12000)},
                      SpectrumCase{"tone_between_bins", testing::SineBlock(1000.0, 20000)},
                      SpectrumCase{"impulse", Impulse()}, SpectrumCase{"noise", Noise(7)},
                      SpectrumCase{"alternating_full_scale", FullScale()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Spectrum, ToneLandsInItsBinWithTheExpectedScale) {
    AudioAnalysis analysis;
    analysis.settings().maxGain = -1;
    SpectrumBins spectrum{};
    const Block b = testing::SineBlock(8 * 22050.0 / 512, 10000);  // exactly bin 8
    analysis.PrepareAudioBlock(b.data(), spectrum);
    // A sine of amplitude A gives N / 2 * A in its bin: 256 * 10000 * 1.7 / 5e6.
    EXPECT_NEAR(spectrum[8], 256 * 10000 * 1.7 / 5e6, 1e-3);
    EXPECT_LT(spectrum[7], 1e-3);
    EXPECT_LT(spectrum[9], 1e-3);
}

TEST(Spectrum, RawTransformMatchesFftwPhaseToo) {
    // The twiddle recurrence turns with +delta, so for a real block the result is the complex
    // conjugate of FFTW's forward transform: the same magnitudes. Comparing re and im shows any
    // butterfly or reordering fault that magnitudes could hide.
    const Block block = Noise(11);
    std::array<double, 512> input{};
    for (int i = 0; i < 512; ++i)
        input[i] = block[i];
    std::array<double, 512> re{}, im{};
    Fft512(input, re, im);

    double* in = fftw_alloc_real(512);
    fftw_complex* out = fftw_alloc_complex(257);
    fftw_plan plan = fftw_plan_dft_r2c_1d(512, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < 512; ++i)
        in[i] = input[i];
    fftw_execute(plan);
    for (int k = 0; k <= 256; ++k) {
        EXPECT_NEAR(re[k], out[k][0], 1e-4) << k;
        EXPECT_NEAR(im[k], -out[k][1], 1e-4) << k;
    }
    // The upper half mirrors the lower one (a real block's spectrum is Hermitian).
    for (int k = 257; k < 512; ++k) {
        EXPECT_NEAR(re[k], out[512 - k][0], 1e-4) << k;
        EXPECT_NEAR(im[k], out[512 - k][1], 1e-4) << k;
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}

}  // namespace
}  // namespace tarvolin
