// The demo show: the project in examples/ opens with its symptoms and targets, and cycles fed
// with the demo track move the list's level bars. Also leaves a screenshot of the main window
// (main_window.png in the test's working folder) to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTableView>
#include <cstdlib>

#include "audio/audio_analysis.h"
#include "engine/processing_tick.h"
#include "engine/production_stages.h"
#include "platform/audio_file.h"
#include "symptoms/shared_detector_state.h"
#include "ui/support/desktop_fixture.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

// The source tree's examples/: from the environment, else from the build's definition. __FILE__
// is no help: a compiler cache with a base folder makes it relative to the build folder.
std::string examples() {
    if (const char* source = std::getenv("TARVOLIN_SOURCE_DIR")) {
        return std::string(source) + "/examples";
    }
    return std::string(TARVOLIN_SOURCE_DIR) + "/examples";
}

// The demo track as the sound card would deliver it: each cycle sees the newest 512 samples.
class TrackSource final : public AudioBlockSource {
public:
    explicit TrackSource(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}
    void copyCurrentBlock(std::array<std::int16_t, kAudioBlockSamples>& out) override {
        for (int i = 0; i < kAudioBlockSamples; ++i) {
            out[static_cast<std::size_t>(i)] = samples_[(position_ + i) % samples_.size()];
        }
    }
    void advance(std::size_t samples) { position_ += samples; }

private:
    std::vector<std::int16_t> samples_;
    std::size_t position_ = 0;
};

using DemoShowTest = DesktopFixture;

TEST_F(DemoShowTest, DemoProjectOpensAndItsLevelBarsFollowTheTrack) {
    MainWindow& w = startWindow(examples() + "/demo.tvl");
    EXPECT_EQ(w.windowTitle(), "Tarvolin - demo.tvl");
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"0. Beat Detection II (disco)", "1. Bass Level Output",
                                        "2. Frequency Speed", "3. Beat Detection III (rock)",
                                        "4. Intensity in time", "5. Beat Detection IV (dynamic)",
                                        "6. BPM (experimental)", ""}));
    EXPECT_EQ(w.listModel().target(0), "colours.ch");
    EXPECT_EQ(w.listModel().target(3), "moves.ch");
    EXPECT_EQ(w.listModel().target(6), "gobos.ch");

    std::vector<std::int16_t> samples;
    std::string error;
    ASSERT_TRUE(ReadAudioFile(examples() + "/demo-track.wav", samples, error)) << error;
    ASSERT_EQ(samples.size(), 8u * 22050u);
    TrackSource track(std::move(samples));
    AudioAnalysis analysis;
    ProductionParts parts;
    parts.analysis = &analysis;
    parts.audio = &track;
    ProductionStages stages(parts);
    SharedDetectorState shared;
    CycleEnvironment env;
    env.clock = &clock;
    env.stages = &stages;
    env.bus = &w.bus();
    env.symptoms.table = &w.table();
    env.symptoms.rows = &w.rowStates();
    env.symptoms.shared = &shared;

    // Four seconds of 20 ms cycles; remember the highest bar of every row.
    std::vector<int> highest(7, 0);
    for (int cycle = 0; cycle < 200; ++cycle) {
        clock.advanceMs(20);
        track.advance(441);
        ProcessingTick(w.engineState(), env);
        QApplication::processEvents();
        for (int r = 0; r < 7; ++r) {
            highest[static_cast<std::size_t>(r)] =
                std::max(highest[static_cast<std::size_t>(r)], w.listModel().level(r));
        }
    }
    EXPECT_GT(highest[1], 0) << "the bass level follows the kick";
    EXPECT_GT(highest[4], 0) << "the dimmer follows the loudness";
    int moving = 0;
    for (int h : highest) {
        moving += h > 0 ? 1 : 0;
    }
    EXPECT_GE(moving, 3);

    w.resize(w.sizeHint().expandedTo(w.size()));
    w.show();
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral("main_window.png")));
}

}  // namespace
}  // namespace tarvolin::testing
