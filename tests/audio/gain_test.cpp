// Input gain, automatic volume adjusting, clipping count and the gain reference's adaptation.
#include <gtest/gtest.h>

#include "audio/audio_analysis.h"

namespace tarvolin {
namespace {

using Block = std::array<std::int16_t, 512>;

Block Constant(std::int16_t value) {
    Block b;
    b.fill(value);
    return b;
}

struct GainCase {
    const char* name;
    int inputMultiply;
    int maxGain;
    double longAvg;
    double expectedAutoGain;  // published "Vol EQ"; 1 when the automatic gain is off
    double expectedTotal;     // factor on the samples before the x 1.7
};

class GainFigures : public ::testing::TestWithParam<GainCase> {};

TEST_P(GainFigures, SamplesAndPublishedGain) {
    const GainCase& c = GetParam();
    AudioAnalysis analysis;
    analysis.settings().inputMultiply = c.inputMultiply;
    analysis.settings().maxGain = c.maxGain;
    analysis.gain().longAvg = c.longAvg;
    // A block at the threshold level that does not move the reference (shortAvg stays low).
    analysis.gain().shortAvg = 0;
    const Block block = Constant(100);
    SpectrumBins spectrum{};
    analysis.PrepareAudioBlock(block.data(), spectrum);

    const AudioGainState& g = analysis.gain();
    EXPECT_NEAR(g.autoGain, c.expectedAutoGain, 1e-4);
    EXPECT_NEAR(g.samples[0], 100 * c.expectedTotal * 1.7, 1e-9 * 100 * c.expectedTotal);
    EXPECT_DOUBLE_EQ(g.meanAbs, 100.0);  // the raw level ignores the gain
    EXPECT_NEAR(g.gainedLevel, 100 * c.expectedTotal, 1e-3);
    EXPECT_FLOAT_EQ(g.rawLevel, 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GainFigures,
                         ::testing::Values(
                             // At the reference level the automatic gain is exactly 1.
                             GainCase{"reference_level", 50, 0, 6400, 1.0, 1.0},
                             // a = 4: 1 + 3 / (1 + 1/6).
                             GainCase{"quiet_input", 50, 0, 1600, 1.0 + 3.0 / (1.0 + 1.0 / 6.0),
                                      1.0 + 3.0 / (1.0 + 1.0 / 6.0)},
                             GainCase{"quiet_input_limited", 50, 2, 1600, 2.0, 2.0},
                             // a = 0.5: 1 - 0.5 / (1 + 1/3).
                             GainCase{"loud_input", 50, 0, 12800, 1.0 - 0.5 / (1.0 + 0.5 / 1.5),
                                      1.0 - 0.5 / (1.0 + 0.5 / 1.5)},
                             GainCase{"auto_off_unity", 50, -1, 1600, 1.0, 1.0},
                             GainCase{"manual_double", 100, -1, 1600, 1.0, 4.0},
                             GainCase{"manual_and_auto", 25, 0, 1600, 1.0 + 3.0 / (1.0 + 1.0 / 6.0),
                                      0.25 * (1.0 + 3.0 / (1.0 + 1.0 / 6.0))}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gain, UnityGainGivesExactlySamplesTimesOnePointSeven) {
    AudioAnalysis analysis;
    analysis.settings().maxGain = -1;
    Block block{};
    for (int i = 0; i < 512; ++i)
        block[i] = static_cast<std::int16_t>(i * 127 - 32000);
    SpectrumBins spectrum{};
    analysis.PrepareAudioBlock(block.data(), spectrum);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(analysis.gain().samples[i], block[i] * 1.7) << i;
}

TEST(Gain, CountsOnlyFullScaleNegativeSamplesAsClipped) {
    AudioAnalysis analysis;
    Block block{};
    block[0] = -32768;
    block[1] = -32767;
    block[2] = -32766;
    block[3] = 32767;
    SpectrumBins spectrum{};
    analysis.PrepareAudioBlock(block.data(), spectrum);
    EXPECT_EQ(analysis.gain().clipCount, 2);
    analysis.PrepareAudioBlock(Constant(0).data(), spectrum);
    EXPECT_EQ(analysis.gain().clipCount, 0);  // counted per block
}

TEST(Gain, SilenceFreezesTheReferenceAndGivesAZeroSpectrum) {
    AudioAnalysis analysis;
    analysis.gain().shortAvg = 0;  // the fast average has already fallen below the threshold
    SpectrumBins spectrum{};
    spectrum.fill(1.0f);
    const Block zeros = Constant(0);
    for (int i = 0; i < 200; ++i)
        analysis.PrepareAudioBlock(zeros.data(), spectrum);
    EXPECT_DOUBLE_EQ(analysis.gain().longAvg, 6400.0);
    EXPECT_DOUBLE_EQ(analysis.gain().meanAbs, 0.0);
    for (float bin : spectrum)
        ASSERT_EQ(bin, 0.0f);
}

TEST(Gain, ReferenceFollowsLoudMusicFastAndFallsSlowly) {
    AudioAnalysis analysis;
    SpectrumBins spectrum{};
    // One block: shortAvg = (5000 * 10 + 20000) / 11 > 370; longAvg takes one slow step, and as
    // 1.4 x longAvg is still above shortAvg no fast step.
    analysis.PrepareAudioBlock(Constant(20000).data(), spectrum);
    double shortAvg = (5000.0 * 10 + 20000) / 11;
    double longAvg = (6400.0 * 4000 + 20000) / 4001;
    EXPECT_DOUBLE_EQ(analysis.gain().shortAvg, shortAvg);
    EXPECT_DOUBLE_EQ(analysis.gain().longAvg, longAvg);

    // Once the short average passes 1.4 x the reference, each block takes the fast step too.
    for (int i = 0; i < 30; ++i) {
        shortAvg = (shortAvg * 10 + 20000) / 11;
        longAvg = (longAvg * 4000 + 20000) / 4001;
        if (1.4 * longAvg < shortAvg)
            longAvg = (longAvg * 1000 + 20000) / 1001;
        analysis.PrepareAudioBlock(Constant(20000).data(), spectrum);
    }
    EXPECT_DOUBLE_EQ(analysis.gain().longAvg, longAvg);
    EXPECT_GT(longAvg, (6400.0 * 4000 + 20000) / 4001 + 200);  // the fast steps did happen

    // A short average just below the threshold freezes the reference.
    analysis.gain().shortAvg = 300;
    analysis.gain().adaptThreshold = 600;
    const double frozen = analysis.gain().longAvg;
    analysis.PrepareAudioBlock(Constant(100).data(), spectrum);
    EXPECT_DOUBLE_EQ(analysis.gain().longAvg, frozen);
}

}  // namespace
}  // namespace tarvolin
