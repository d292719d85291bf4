/*
 * Generates 22 050 Hz test signals, cuts them into 512-sample blocks and runs the analysis on them
 * one cycle at a time. In each cycle a test calls analyse, hands evaluators the result through
 * context, then calls finishCycle. The context holds pointers into the rig, so the rig must
 * outlive it and must not move.
 */
#include "audio/support/analysis_rig.h"

#include <cmath>

namespace tarvolin::testing {

namespace {
constexpr double kRate = 22050.0;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

std::vector<std::int16_t> ClickTrain(double seconds, double bpm, double hz, double clickMs,
                                     double amplitude) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate), 0);
    // Rounded to whole samples: 120 BPM gives 0.5 s, or 11025 samples between click starts.
    const auto spacing = static_cast<std::size_t>(std::lround(60.0 / bpm * kRate));
    const auto length = static_cast<std::size_t>(clickMs / 1000.0 * kRate);
    for (std::size_t start = 0; start < out.size(); start += spacing) {
        for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The envelope falls to 1/e of the amplitude by clickMs, where the click is cut off.
            const double decay = std::exp(-t * 1000.0 / clickMs);
            out[start + i] =
                static_cast<std::int16_t>(amplitude * decay * std::sin(2 * kPi * hz * t));
        }
    }
    return out;
}

std::vector<std::int16_t> Tone(double seconds, double hz, double amplitude) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * kPi * hz * i / kRate));
    }
    return out;
}

Block SineBlock(double hz, double amplitude) {
    Block b{};
    for (int i = 0; i < 512; ++i) {
        b[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * kPi * hz * i / kRate));
    }
    return b;
}

Block BlockAtCycle(const std::vector<std::int16_t>& stream, int cycle, int periodMs) {
    Block b{};
    const std::int64_t t = static_cast<std::int64_t>(cycle) * periodMs;
    // Integer division drops the unfinished block. Cycle 3 at 20 ms is t = 60: 1323 samples, 2
    // whole blocks, so index 1 (samples 512 to 1023). Cycle 1 has only 441 samples and gives -1.
    const std::int64_t index = t * 22050 / 1000 / 512 - 1;
    if (index < 0)
        return b;
    const std::size_t first = static_cast<std::size_t>(index) * 512;
    // A stream that ends inside the block leaves the remaining samples at zero.
    for (std::size_t i = 0; i < 512 && first + i < stream.size(); ++i)
        b[i] = stream[first + i];
    return b;
}

void AnalysisRig::analyse(const Block& block) {
    clock.setNanoseconds(static_cast<std::int64_t>(cycle) * periodMs * 1'000'000);
    audioBlock = block;
    analysis.PrepareAudioBlock(block.data(), spectrum);
    analysis.ComputeBandLevels(spectrum, state);
}

EvaluationContext AnalysisRig::context(int slotNumber) {
    EvaluationContext c;
    c.analysis = &state;
    c.spectrum = &spectrum;
    c.prevSpectrum = &prevSpectrum;
    c.spectrumSnapshot = &spectrumSnapshot;
    c.audioBlock = &audioBlock;
    c.clock = &clock;
    c.shared = &shared;
    c.periodMs = periodMs;
    c.slotNumber = slotNumber;
    return c;
}

void AnalysisRig::finishCycle() {
    shared.tempo.clearCycleMarks();
    // Bins 0 and 255 are left out and keep their initial zero here, while spectrumSnapshot takes
    // the whole spectrum.
    for (int k = 1; k <= 254; ++k)
        prevSpectrum[k] = spectrum[k];
    spectrumSnapshot = spectrum;
    shared.tempo.clearBpmExpMark();
    ++cycle;
}

SymptomSlot MakeSlot(SymptomType kind, float setting1, float setting2) {
    SymptomSlot slot;
    slot.kind = kind;
    slot.params[kSetting1] = setting1;
    slot.params[kSetting2] = setting2;
    return slot;
}

}  // namespace tarvolin::testing
