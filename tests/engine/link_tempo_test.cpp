// Ableton Link through the assembled show, tick by tick on a manual clock against a fake session:
// Follow puts BPM III's beats on the session's beats while it has peers and gives them back to
// the detection when the peers leave; Lead proposes the detected tempo only once a BPM III
// symptom trusts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cycle_stages.h"
#include "engine/link_tempo.h"
#include "engine/processing_tick.h"
#include "engine/show.h"
#include "platform/fakes/fake_link_session.h"
#include "platform/manual_clock.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

// Bass hits every `lag` cycles (none for 0); the sent frames' channel 1 with the cycle's time.
class PulseStages final : public CycleStages {
public:
    explicit PulseStages(ManualClock& clock) : clock_(clock) {}
    void computeBandLevels(EngineState& state) override {
        ++state.analysis.cycleCount;
        state.analysis.bass = lag > 0 && state.analysis.cycleCount % lag == 0 ? 255.0f : 0.0f;
    }
    int usbOutputEnabled() override { return 1; }
    void sendFrame(int, const DmxUniverse& frame) override {
        channel1.push_back(frame[0]);
        micros.push_back(clock_.nanoseconds() / 1000);
    }

    int lag = 0;
    std::vector<std::uint8_t> channel1;
    std::vector<std::int64_t> micros;

private:
    ManualClock& clock_;
};

class LinkTempoTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvolin-link-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ShowDevices devices;
        devices.link = &session;
        show = std::make_unique<Show>(clock, folder, devices);
        show->useStages(stages);
        show->chooseOutputMode(20.0);
    }
    void TearDown() override {
        show.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // A BPM III symptom with quality threshold `threshold` lighting channel 1.
    void addBpm3(float threshold) {
        auto table = show->table().lock();
        const int row = table->count();
        AddSymptom(*table, row, kBpmIII);
        table->row(row).params[kSetting1] = threshold;
        table->row(row).scene[0] = 255;
    }
    void cycles(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advanceMs(20);
            ProcessingTick(show->state(), show->environment());
        }
    }
    // Indexes of the frames where channel 1 goes from dark to lit, from frame `from` on.
    std::vector<std::size_t> onsets(std::size_t from = 0) const {
        std::vector<std::size_t> at;
        for (std::size_t i = std::max<std::size_t>(from, 1); i < stages.channel1.size(); ++i) {
            if (stages.channel1[i] == 255 && stages.channel1[i - 1] == 0)
                at.push_back(i);
        }
        return at;
    }
    CycleReport report() const { return show->state().publication.read(); }

    std::string folder;
    ManualClock clock;
    FakeLinkSession session;
    PulseStages stages{clock};
    std::unique_ptr<Show> show;
};

TEST_F(LinkTempoTest, FollowPutsBpmIIIOnTheSessionsBeatsAndReturnsToDetectionWithoutPeers) {
    addBpm3(0);
    stages.lag = 30;  // the music itself: 100 BPM at 20 ms
    // The session's beat 0 falls between two cycles; its beats are 468.75 ms apart.
    const std::int64_t beatZero = 1'000'007;
    session.setTimeline(128.0, beatZero);
    session.setPeers(2);
    show->setLinkMode(LinkMode::Follow);
    EXPECT_TRUE(session.enabled());
    cycles(400);  // 8 s

    // Every session beat lights channel 1 in the first cycle at or after it, and only then.
    const std::vector<std::size_t> lit = onsets();
    // The session counts beats before its beat 0 too; the first frame cannot be an onset.
    std::vector<std::int64_t> beats;
    for (std::int64_t b = beatZero - 2 * 468'750; b <= stages.micros.back(); b += 468'750) {
        if (b > stages.micros.front())
            beats.push_back(b);
    }
    ASSERT_EQ(lit.size(), beats.size());
    for (std::size_t n = 0; n < beats.size(); ++n) {
        const std::int64_t cycleAt = stages.micros[lit[n]];
        EXPECT_GE(cycleAt, beats[n]) << "beat " << n;
        EXPECT_LT(cycleAt, beats[n] + 20'000) << "beat " << n;
    }
    EXPECT_EQ(report().bpm3Tempo, 128);
    CycleTexts texts = FormatCycleTexts(show->state(), report(), report().bpm3Tempo);
    EXPECT_EQ(texts.link, "Link: 2 peers, 128.0");

    // The peers leave: the detection's own beat, every 30 cycles, drives BPM III again.
    session.setPeers(0);
    const std::size_t left = stages.channel1.size();
    cycles(300);
    const std::vector<std::size_t> detected = onsets(left + 100);
    ASSERT_GE(detected.size(), 5u);
    for (std::size_t n = 1; n < detected.size(); ++n)
        EXPECT_EQ(detected[n] - detected[n - 1], 30u);
    EXPECT_EQ(report().bpm3Tempo, 100);
    texts = FormatCycleTexts(show->state(), report(), report().bpm3Tempo);
    EXPECT_EQ(texts.link, "Link: 0 peers, 128.0");

    // Off leaves the session and takes the Link line from the Info Bar.
    show->setLinkMode(LinkMode::Off);
    cycles(1);
    EXPECT_FALSE(session.enabled());
    EXPECT_EQ(FormatCycleTexts(show->state(), report(), 100).link, "");
}

TEST_F(LinkTempoTest, UseManualBpmStillWinsOverFollow) {
    addBpm3(0);
    ManualBpm& manual = show->shared().tempo.manual;
    manual.created(clock);
    manual.editChanged("120");
    manual.setUseManual(true);
    session.setTimeline(128.0, 0);
    session.setPeers(1);
    show->setLinkMode(LinkMode::Follow);
    cycles(200);
    const std::vector<std::size_t> lit = onsets(10);
    ASSERT_GE(lit.size(), 5u);
    for (std::size_t n = 1; n < lit.size(); ++n)
        EXPECT_EQ(lit[n] - lit[n - 1], 25u) << "the tapped 500 ms, not the session's beat";
    EXPECT_EQ(report().bpm3Tempo, 120);
}

TEST_F(LinkTempoTest, LeadProposesTheDetectedTempoOnlyOnceItsQualityPassesTheThreshold) {
    addBpm3(60);
    stages.lag = 25;  // 120 BPM at 20 ms
    session.setTimeline(90.0, 0);
    session.setPeers(1);
    show->setLinkMode(LinkMode::Lead);

    // The quality climbs slowly: nothing is proposed below the symptom's threshold.
    float quality = 0;
    while (quality < 58.0f) {
        cycles(1);
        quality = report().bpm3Quality;
        ASSERT_TRUE(session.proposals().empty()) << "quality " << quality;
        ASSERT_LT(stages.channel1.size(), 20'000u) << "the quality never rose";
    }
    cycles(200);
    ASSERT_EQ(session.proposals().size(), 1u);
    EXPECT_DOUBLE_EQ(session.proposals()[0].bpm, 120.0);
    EXPECT_EQ(FormatCycleTexts(show->state(), report(), 120).link, "Link: 1 peers, 120.0");

    // Another peer changes the tempo: the music's comes back, after the gap between proposals.
    session.setTimeline(100.0, 0);
    const std::int64_t changed = clock.nanoseconds() / 1000;
    cycles(100);
    ASSERT_EQ(session.proposals().size(), 2u);
    EXPECT_DOUBLE_EQ(session.proposals()[1].bpm, 120.0);
    EXPECT_GE(session.proposals()[1].micros - session.proposals()[0].micros,
              LinkTempo::kProposalGapMicros);
    EXPECT_GE(session.proposals()[1].micros, changed);
}

TEST_F(LinkTempoTest, LeadWithoutABpmIIISymptomProposesNothing) {
    stages.lag = 25;
    session.setPeers(1);
    show->setLinkMode(LinkMode::Lead);
    cycles(3000);
    EXPECT_TRUE(session.proposals().empty());
    EXPECT_GT(session.captures(), 0);
}

}  // namespace
}  // namespace tarvolin
