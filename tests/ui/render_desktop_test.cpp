// The same show through both programs: tarvolin-cli render on the demo project and its track,
// and the desktop program's assembly (main window, desktop runtime, a sound card delivering the
// track) driven cycle by cycle on the manual clock. Both must send the same frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/processing_tick.h"
#include "persistence/config_file.h"
#include "platform/audio_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "ui/desktop_runtime.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

constexpr int kPeriodMs = 20;
constexpr int kSampleRate = 22050;

std::string examples() {
    return std::string(TARVOLIN_SOURCE_DIR) + "/examples";
}

// The frames of a --frames file: one row per cycle, the 512 channels after cycle and time.
std::vector<std::vector<int>> readFrames(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<int>> frames;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string cell;
        std::vector<int> values;
        while (std::getline(cells, cell, ',')) {
            values.push_back(std::stoi(cell));
        }
        frames.emplace_back(values.begin() + 2, values.end());
    }
    return frames;
}

using RenderDesktopTest = DesktopFixture;

TEST_F(RenderDesktopTest, TheDesktopsAssemblySendsTheFramesRenderSends) {
    const std::string project = examples() + "/demo.tvl";
    const std::string track = examples() + "/demo-track.wav";
    std::vector<std::int16_t> samples;
    std::string error;
    ASSERT_TRUE(ReadAudioFile(track, samples, error)) << error;
    // Settings both programs take from config.dat: a fixed gain, the equaliser on, a limit.
    ConfigData config;
    config.inputVolume = 60;
    config.autoVolume = 1;
    config.maxGain = 3;
    config.adaptThreshold = 9000;
    writeFile("config.dat", SerializeConfig(config));

    const std::string frames = file("frames.csv");
    ASSERT_EQ(cli::commandRender({"--project", project, "--audio", track, "--config",
                                  file("config.dat"), "--frames", frames}),
              0);
    const std::vector<std::vector<int>> rendered = readFrames(frames);
    ASSERT_GT(rendered.size(), 300u);
    // The show moves: the comparison is over many different frames.
    std::vector<std::vector<int>> distinct(rendered);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GT(distinct.size(), 50u);

    ScriptedSoundDevices sound({{"Card", std::vector<std::string>{"Line"}, 0, ""}});
    RuntimeDevices devices;
    devices.sound = &sound;
    DesktopRuntime runtime(clock, folder, "", devices);
    DesktopOptions options = fixtureOptions(project);
    options.devices = &runtime;
    MainWindow& w = startWindow(std::move(options));
    // The card delivers the track block by block: at cycle k the newest complete block is the
    // one render analyses at k x 20 ms.
    std::size_t delivered = 0;
    int differing = 0;
    for (std::size_t k = 0; k < rendered.size(); ++k) {
        const std::int64_t blocks =
            static_cast<std::int64_t>(k) * kPeriodMs * kSampleRate / 1000 / kAudioBlockSamples;
        const std::size_t upTo =
            std::min(samples.size(), static_cast<std::size_t>(blocks) * kAudioBlockSamples);
        if (upTo > delivered) {
            sound.deliver(samples.data() + delivered, static_cast<int>(upTo - delivered));
            delivered = upTo;
        }
        clock.advanceMs(kPeriodMs);
        ProcessingTick(w.engineState(), w.liveShow().environment());
        QApplication::processEvents();
        const DmxUniverse& sent = w.engineState().sentFrame;
        const std::vector<int> frame(sent.begin(), sent.end());
        if (frame != rendered[k] && ++differing <= 3) {
            std::ostringstream where;
            for (int c = 0; c < kDmxChannels; ++c) {
                if (frame[c] != rendered[k][c] && where.tellp() < 200) {
                    where << " ch" << c + 1 << " " << frame[c] << "/" << rendered[k][c];
                }
            }
            ADD_FAILURE() << "cycle " << k << " differs (desktop/render):" << where.str();
        }
    }
    EXPECT_EQ(differing, 0);
    w.shutDown();
    window.reset();
}

}  // namespace
}  // namespace tarvolin::testing
