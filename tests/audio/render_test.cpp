// tarvolin-cli render end to end on a small project and a generated click track: the CSV
// formats, the cycle count, what the frames hold, byte-for-byte repeatability and the errors.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/support/analysis_rig.h"
#include "cli_args.h"
#include "commands.h"
#include "persistence/project_file.h"

namespace tarvolin {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<std::string>> Rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, ','))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

class Render : public ::testing::Test {
protected:
    Render() {
        char pattern[] = "/tmp/tarvolin-render-XXXXXX";
        dir_ = mkdtemp(pattern);
        // Slot 1 flashes channel 1 on Beat Detection II, slot 2 channel 2 on BPM III.
        auto project = std::make_unique<ProjectDocument>();
        SymptomTableData& t = project->table;
        AddSymptom(t, 0, 1);
        AddSymptom(t, 1, 46);
        t.entry(1).scene[0] = 255;
        t.entry(1).targetName = "1";
        t.entry(2).scene[1] = 255;
        t.entry(2).params[kSetting1] = 0;
        t.entry(2).targetName = "2";
        std::ofstream(Path("show.tvl"), std::ios::binary)
            << SerializeProject(project->table, project->records);
        WriteWav(Path("clicks.wav"), testing::ClickTrain(6.0, 120.0, 50.0, 100.0));
    }
    ~Render() override {
        for (const auto& f : files_)
            std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) {
        const std::string p = dir_ + "/" + name;
        files_.push_back(p);
        return p;
    }
    static void WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(f);
    }
    // The 128 BPM click track with and without leaning onto the kicks, at `period` ms.
    void LeanOntoClicks(int period);
    int RunRender(const std::vector<std::string>& extra) {
        cli::Args args = {"--project", dir_ + "/show.tvl", "--audio", dir_ + "/clicks.wav"};
        args.insert(args.end(), extra.begin(), extra.end());
        return cli::commandRender(args);
    }

    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(Render, WritesOneRowPerCycleInTheDocumentedFormat) {
    const std::string frames = Path("frames.csv"), analysis = Path("analysis.csv");
    ASSERT_EQ(RunRender({"--frames", frames, "--analysis", analysis}), cli::kExitOk);
    const auto a = Rows(ReadAll(analysis));
    const auto f = Rows(ReadAll(frames));
    // 6 s at 20 ms: cycles 0..300, the last at exactly the end of the audio.
    ASSERT_EQ(a.size(), 302u);
    ASSERT_EQ(f.size(), 302u);
    EXPECT_EQ(ReadAll(analysis).substr(0, ReadAll(analysis).find('\n')),
              "cycle,t_ms,bass,mid,high,volume,beat,bassAvg,midAvg,highAvg,beatAvg,volumeAvg,"
              "intensity,intensityAvg,intensityLongAvg,volumeLongAvg,gainedLevel,autoGain,"
              "bpm3Tempo,bpm3Quality,slot1,slot2");
    ASSERT_EQ(f[0].size(), 514u);
    EXPECT_EQ(f[0][2], "ch1");
    EXPECT_EQ(f[0][513], "ch512");
    EXPECT_EQ(a[301][0], "300");
    EXPECT_EQ(a[301][1], "6000");

    // Channel 1 follows slot 1's output in every cycle, and the clicks make it pulse.
    int pulses = 0;
    for (std::size_t r = 1; r < a.size(); ++r) {
        ASSERT_EQ(f[r][0], a[r][0]);
        const double slot1 = std::stod(a[r][20]);
        EXPECT_EQ(std::stoi(f[r][2]), static_cast<int>(slot1)) << "cycle " << a[r][0];
        pulses += slot1 == 255;
        for (std::size_t c = 4; c < f[r].size(); ++c)
            ASSERT_EQ(f[r][c], "0");
    }
    EXPECT_GE(pulses, 12 * 6);  // 12 clicks of 6 cycles each
    // Cycles 0 and 1 see no complete block yet: everything is silent.
    EXPECT_EQ(a[1][6], "0");
    EXPECT_EQ(a[2][6], "0");
}

// The times (ms) at which slot 1, the Beat Detection II, starts a pulse.
std::vector<double> PulseStarts(const std::string& analysisCsv) {
    const auto rows = Rows(analysisCsv);
    std::vector<double> starts;
    double previous = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const double slot1 = std::stod(rows[r][20]);
        if (slot1 == 255 && previous != 255)
            starts.push_back(std::stod(rows[r][1]));
        previous = slot1;
    }
    return starts;
}

TEST_F(Render, LowLatencyAnalysisPulsesOnTheSameKicksAtLeastTenMsEarlier) {
    // 111 BPM: the kicks fall at every phase of the 20 ms cycles and the 512-sample blocks.
    const double spacingSamples = std::lround(60.0 / 111.0 * 22050);
    WriteWav(Path("clicks.wav"), testing::ClickTrain(12.0, 111.0, 50.0, 100.0));
    const std::string blocks = Path("blocks.csv"), newest = Path("newest.csv");
    ASSERT_EQ(RunRender({"--analysis", blocks}), cli::kExitOk);
    ASSERT_EQ(RunRender({"--analysis", newest, "--low-latency"}), cli::kExitOk);
    const std::vector<double> late = PulseStarts(ReadAll(blocks));
    const std::vector<double> early = PulseStarts(ReadAll(newest));
    ASSERT_EQ(late.size(), 23u);  // every kick
    ASSERT_EQ(early.size(), late.size());
    // From each kick's onset to its pulse.
    std::vector<double> lateDelay, earlyDelay;
    for (std::size_t i = 0; i < late.size(); ++i) {
        const double onsetMs = static_cast<double>(i) * spacingSamples * 1000.0 / 22050;
        // The low-latency cycles lean onto the kicks: a kick the steady grid happened to catch
        // at the earliest cycle that can pulse on it may be pulsed a fraction of a ms later.
        EXPECT_LE(early[i], late[i] + 1.0) << "kick " << i;
        lateDelay.push_back(late[i] - onsetMs);
        earlyDelay.push_back(early[i] - onsetMs);
    }
    std::sort(lateDelay.begin(), lateDelay.end());
    std::sort(earlyDelay.begin(), earlyDelay.end());
    EXPECT_GE(lateDelay[lateDelay.size() / 2] - earlyDelay[earlyDelay.size() / 2], 10.0);
}

// Low-latency analysis leans the cycles onto the kicks: once locked, every kick of a 128 BPM
// click train (which drifts 8.75 ms a beat against 20 ms cycles, 11.25 ms against 30 ms ones) is
// seen by a cycle that starts about 11 ms after it, old enough for Beat Detection II to pulse in
// that very cycle; the deadlines move by at most 2.5 % of the period and no cycle is taken for an
// early one.
TEST_F(Render, LowLatencyAnalysisLeansTheCyclesOntoTheKicks) {
    for (int period : {20, 30}) {
        SCOPED_TRACE(::testing::Message() << period << " ms");
        LeanOntoClicks(period);
    }
}

void Render::LeanOntoClicks(int period) {
    constexpr double kBpm = 128.0;
    const double spacingSamples = std::lround(60.0 / kBpm * 22050);
    const auto onsetMs = [&](std::size_t kick) {
        return static_cast<double>(kick) * spacingSamples * 1000.0 / 22050;
    };
    WriteWav(Path("clicks.wav"), testing::ClickTrain(30.0, kBpm, 50.0, 100.0));
    const std::string blocks = Path("blocks.csv"), newest = Path("newest.csv");
    const std::string trace = Path("trace.txt");
    const std::string periodText = std::to_string(period);
    ASSERT_EQ(RunRender({"--analysis", blocks, "--period", periodText}), cli::kExitOk);
    ASSERT_EQ(RunRender({"--analysis", newest, "--period", periodText, "--low-latency",
                         "--virtual-dmx", "1", "--dmx-trace", trace}),
              cli::kExitOk);
    const auto rows = Rows(ReadAll(newest));
    std::vector<double> times;
    for (std::size_t r = 1; r < rows.size(); ++r)
        times.push_back(std::stod(rows[r][1]));
    double shortest = 1e9, longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        shortest = std::min(shortest, times[i] - times[i - 1]);
        longest = std::max(longest, times[i] - times[i - 1]);
    }
    EXPECT_GE(shortest, period * 0.975 - 1e-6);
    EXPECT_LE(longest, period * 1.025 + 1e-6);
    EXPECT_LT(shortest, period - 0.1) << "the deadlines never moved";

    // From each kick's onset to the first cycle that analyses its first capture period.
    std::vector<double> delays;
    std::size_t next = 0;
    for (std::size_t kick = 0;; ++kick) {
        const double periodEnd = (std::floor(kick * spacingSamples / 128) + 1) * 128;
        while (next < times.size() && times[next] < periodEnd * 1000.0 / 22050 - 1e-6)
            ++next;
        if (next == times.size())
            break;
        delays.push_back(times[next] - onsetMs(kick));
    }
    ASSERT_GE(delays.size(), 60u);
    // Locked after a few beats; before, a kick waits up to a period as without leaning.
    constexpr std::size_t kLocked = 6;
    for (std::size_t k = kLocked; k < delays.size(); ++k)
        EXPECT_LE(delays[k], 12.0) << "kick " << k;
    std::vector<double> sorted(delays.begin() + kLocked, delays.end());
    std::sort(sorted.begin(), sorted.end());
    RecordProperty("onset_to_cycle_median_ms", std::to_string(sorted[sorted.size() / 2]));

    // Beat Detection II pulses on every kick, at 20 ms in the cycle that first sees it once
    // locked.
    const std::vector<double> steady = PulseStarts(ReadAll(blocks));
    const std::vector<double> leaning = PulseStarts(ReadAll(newest));
    EXPECT_GE(leaning.size(), steady.size());
    ASSERT_EQ(leaning.size(), delays.size());
    // (At 30 ms Beat Detection II lets every other pair of these kicks pass to the next cycle,
    // whatever their age.)
    for (std::size_t k = kLocked; period == 20 && k < leaning.size(); ++k)
        EXPECT_NEAR(leaning[k] - onsetMs(k), delays[k], 1e-3) << "kick " << k;

    // Every cycle sent its frame to the interface: none was taken for an early one.
    std::istringstream lines(ReadAll(trace));
    std::size_t sent = 0;
    const std::string frame = period == 20 ? " write 256 " : " write 380 ";
    for (std::string line; std::getline(lines, line);)
        sent += line.find(frame) != std::string::npos;
    EXPECT_EQ(sent, times.size());
}

TEST_F(Render, SameProjectAndFileGiveTheSameBytes) {
    const std::string f1 = Path("f1.csv"), a1 = Path("a1.csv");
    const std::string f2 = Path("f2.csv"), a2 = Path("a2.csv");
    ASSERT_EQ(RunRender({"--frames", f1, "--analysis", a1, "--period", "30"}), cli::kExitOk);
    ASSERT_EQ(RunRender({"--frames", f2, "--analysis", a2, "--period", "30"}), cli::kExitOk);
    EXPECT_EQ(ReadAll(f1), ReadAll(f2));
    EXPECT_EQ(ReadAll(a1), ReadAll(a2));
    EXPECT_EQ(Rows(ReadAll(a1)).size(), 6000u / 30 + 1 + 1);
}

TEST_F(Render, ConfigurationChangesTheGain) {
    const std::string plain = Path("plain.csv"), quiet = Path("quiet.csv");
    // Field 3 (input volume) 25: a quarter of the gain; field 4 0: automatic gain off.
    std::ofstream(Path("config.dat")) << "0 0 25 0 1 0 0 0 1 0 0 600 0 -1 14000 0 0 0 0 ";
    ASSERT_EQ(RunRender({"--analysis", plain}), cli::kExitOk);
    ASSERT_EQ(RunRender({"--analysis", quiet, "--config", dir_ + "/config.dat"}), cli::kExitOk);
    const auto p = Rows(ReadAll(plain));
    const auto q = Rows(ReadAll(quiet));
    EXPECT_EQ(q[50][17], "1");  // autoGain stays at its start value while switched off
    EXPECT_NEAR(std::stod(q[50][16]), std::stod(p[50][16]) / 4 / std::stod(p[50][17]), 0.01);
}

TEST_F(Render, EachCycleAnalysesTheNewestCompleteBlock) {
    // Block i of the file holds the value i + 1 in every sample; with the gain at unity the
    // gained level of a cycle names the block it analysed.
    std::vector<std::int16_t> samples;
    for (int block = 0; block < 100; ++block)
        samples.insert(samples.end(), 512, block + 1);
    WriteWav(Path("blocks.wav"), samples);
    std::ofstream(Path("unity.dat")) << "0 0 50 0 1 0 0 0 0 0 0 600 0 -1 14000 0 0 0 0 ";
    for (int period : {20, 30}) {
        const std::string csv = Path("blocks" + std::to_string(period) + ".csv");
        ASSERT_EQ(cli::commandRender({"--project", dir_ + "/show.tvl", "--audio",
                                      dir_ + "/blocks.wav", "--config", dir_ + "/unity.dat",
                                      "--period", std::to_string(period), "--analysis", csv}),
                  cli::kExitOk);
        const auto rows = Rows(ReadAll(csv));
        // 51 200 samples last 2321.995 ms: the last cycle is the last one not past that.
        ASSERT_EQ(rows.size(), 1u + 2321 / period + 1) << period;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::int64_t t = static_cast<std::int64_t>(r - 1) * period;
            const std::int64_t block = t * 22050 / 1000 / 512 - 1;
            ASSERT_EQ(std::stod(rows[r][16]), block < 0 ? 0.0 : block + 1.0)
                << "period " << period << " cycle " << r - 1;
        }
    }
}

TEST_F(Render, ProgressShowsTheShareDoneAndTheSpeed) {
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(RunRender({"--progress"}), cli::kExitOk);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("[########################################] 100%"), std::string::npos)
        << shown.substr(shown.size() > 200 ? shown.size() - 200 : 0);
    EXPECT_NE(shown.find("x real time"), std::string::npos);
    EXPECT_EQ(shown.back(), '\n');
}

TEST_F(Render, RefusesMissingAndUnreadableInputs) {
    EXPECT_EQ(cli::commandRender({"--audio", dir_ + "/clicks.wav"}), cli::kExitUsage);
    EXPECT_EQ(RunRender({"--period", "25"}), cli::kExitUsage);
    std::ofstream(Path("noise.wav")) << "not a sound file";
    EXPECT_EQ(cli::commandRender({"--project", dir_ + "/show.tvl", "--audio", dir_ + "/noise.wav"}),
              cli::kExitUsage);
    EXPECT_EQ(
        cli::commandRender({"--project", dir_ + "/none.tvl", "--audio", dir_ + "/clicks.wav"}),
        cli::kExitUsage);
    EXPECT_EQ(RunRender({"--frames", dir_ + "/no/such/folder.csv"}), cli::kExitUsage);
}

}  // namespace
}  // namespace tarvolin
