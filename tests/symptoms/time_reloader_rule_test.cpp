/*
 * Checks when a time reloader becomes due and what it does then, first as plain arithmetic, then
 * slot by slot with a fake host, and last with the direct host that asks through UserMessages. The
 * tests read the outcome from the level: 0 before the time, 128 in the cycle that hands the
 * project over, 255 when the time has come but nothing is opened. State between ticks lives in the
 * slot: kW5 is the ask flag, kW4 the refusal and kW6 the incremental mode. A refusal lasts until a
 * cycle with cycleCount 1.
 */
#include "symptoms/time_reloader_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symptoms/level_kind_fixture.h"

namespace tarvolin {
namespace {

using testing::KindFixture;

// The date is the same for every time, so 00:15 does not count as a day later than 23:30; the rule
// has to tell the night from the hour alone.
LocalTime at(int hour, int minute, int second = 0) {
    LocalTime t{2026, 12, 18, 5, hour, minute, second, 0};
    return t;
}

// The result is a whole number of at most 86399 for a time of day, which a float holds exactly, so
// tests one second apart stay distinct.
float seconds(int hour, int minute, int second = 0) {
    return static_cast<float>(hour * 3600 + minute * 60 + second);
}

TEST(TimeReloaderRule, ReloadTimesAroundMidnightAndSixInTheMorning) {
    struct Case {
        const char* name;
        float setting1;
        bool incremental;
        LocalTime opened;
        LocalTime now;
        bool reached;
    };
    const LocalTime evening = at(20, 0);
    // Times before 06:00 count as the end of the night and get 86400 added. 01:30 becomes 5400 +
    // 86400 = 91800, which 23:00 (82800) has not reached but 05:59:59 (107999) has. At 06:00 the
    // current time drops back to 21600, below the target again.
    const std::vector<Case> cases = {
        {"01:30 at 23:00", seconds(1, 30), false, evening, at(23, 0), false},
        {"01:30 at 01:29:59", seconds(1, 30), false, evening, at(1, 29, 59), false},
        {"01:30 at 01:30", seconds(1, 30), false, evening, at(1, 30), true},
        {"01:30 at 05:59:59", seconds(1, 30), false, evening, at(5, 59, 59), true},
        // From 06:00 on the night shift ends: 01:30 of the evening before is far away again.
        {"01:30 at 06:00", seconds(1, 30), false, evening, at(6, 0), false},
        {"05:59:59 at 23:00", seconds(5, 59, 59), false, evening, at(23, 0), false},
        {"05:59:59 at 05:59:58", seconds(5, 59, 59), false, evening, at(5, 59, 58), false},
        {"05:59:59 at 05:59:59", seconds(5, 59, 59), false, evening, at(5, 59, 59), true},
        // 06:00:00 itself is not shifted, so it counts as reached at every time of day.
        {"06:00 at 06:00", seconds(6, 0), false, evening, at(6, 0), true},
        {"06:00 at 23:00", seconds(6, 0), false, evening, at(23, 0), true},
        {"06:00 at 05:00", seconds(6, 0), false, evening, at(5, 0), true},
        {"22:00 at 21:59:59", seconds(22, 0), false, evening, at(21, 59, 59), false},
        {"22:00 at 00:10", seconds(22, 0), false, evening, at(0, 10), true},
        // 23:30 + 45 min lies past midnight: the target is 87300, and 00:15 reads 900 + 86400.
        {"+00:45 from 23:30 at 00:14:59", seconds(0, 45), true, at(23, 30), at(0, 14, 59), false},
        {"+00:45 from 23:30 at 00:15", seconds(0, 45), true, at(23, 30), at(0, 15), true},
        {"+00:30 from 02:00 at 02:29", seconds(0, 30), true, at(2, 0), at(2, 29), false},
        {"+00:30 from 02:00 at 02:30", seconds(0, 30), true, at(2, 0), at(2, 30), true},
        {"new reloader at 05:59:59", 10000000, false, evening, at(5, 59, 59), false},
        {"new incremental reloader", 10000000, true, at(5, 59, 59), at(5, 59, 59), false},
    };
    for (const auto& c : cases) {
        // Both values must be on the same night scale before they are compared. The scale ends at
        // 107999, so the 10000000 of a new reloader is out of reach at any time of day.
        const float now = reloaderNightSeconds(c.now);
        const float target = reloaderTargetSeconds(c.setting1, c.incremental, c.opened);
        EXPECT_EQ(now >= target, c.reached) << c.name;
    }
}

// Plays the window side: it gives preset answers and records what the rule asked for. The tests
// can thus tell a question, a report of a missing project and a request apart.
class FakeReloaderHost final : public TimeReloaderHost {
public:
    LocalTime loadTime = at(20, 0);
    ReloadAnswer answer = ReloadAnswer::Yes;
    bool opens = true;
    int questions = 0;
    int missing = 0;
    std::vector<std::string> opened;
    std::vector<int> askedSlots;
    std::vector<bool> confirmed;

    LocalTime projectLoadTime() override { return loadTime; }
    ReloadAnswer askReload(const SymptomSlot&, int slot) override {
        ++questions;
        askedSlots.push_back(slot);
        return answer;
    }
    void reportMissingProject(int) override { ++missing; }
    // Returns Handed or Failed according to opens, and records the request in both cases, so
    // repeated attempts after a failure are visible in opened.
    ProjectRequest requestProject(const SymptomSlot& slot, int, bool asked) override {
        opened.push_back(slot.targetName);
        confirmed.push_back(asked);
        return opens ? ProjectRequest::Handed : ProjectRequest::Failed;
    }
};

class TimeReloaderTest : public ::testing::Test {
protected:
    KindFixture f;
    FakeReloaderHost host;
    SymptomSlot slot = KindFixture::makeSlot(33, seconds(1, 30), 0);

    void SetUp() override {
        f.context.reloader = &host;
        // A slot number other than the default makes it visible that the rule passes the context's
        // number on to askReload().
        f.context.slotNumber = 3;
        slot.targetName = "/shows/after midnight.tvl";
    }
    void setTime(LocalTime t) {
        f.clock.setStartTime(t);
        // The elapsed time is set back too, so the clock reads exactly t and not t plus what
        // earlier advanceMs() calls added.
        f.clock.setNanoseconds(0);
    }
    // The window was confirmed: ask flag on, refusal cleared.
    void confirm(float setting1, bool incremental = false) {
        slot.params[kSetting1] = setting1;
        slot.params[kW4] = 0;
        slot.params[kW5] = 1;
        slot.params[kW6] = incremental ? 1.0f : 0.0f;
    }
    int tick(float gate = 1.0f) { return f.tick(slot, gate); }
};

TEST_F(TimeReloaderTest, ConfirmedAfterTheTimeAsksOnceAndOpensOnYes) {
    setTime(at(22, 0));
    confirm(seconds(21, 0));
    EXPECT_EQ(tick(), 128);
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(host.askedSlots, std::vector<int>{3});
    EXPECT_EQ(host.opened, std::vector<std::string>{"/shows/after midnight.tvl"});
}

TEST_F(TimeReloaderTest, NoKeepsTheReloaderQuietUntilTheNextStart) {
    setTime(at(22, 0));
    confirm(seconds(21, 0));
    // With No, the time stays reached and the level stays 255, but the refusal keeps both the
    // question and the request from coming back in the 50 cycles that follow.
    host.answer = ReloadAnswer::No;
    EXPECT_EQ(tick(), 255);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(tick(), 255);
    EXPECT_EQ(host.questions, 1);
    EXPECT_TRUE(host.opened.empty());
    // The first cycle after start-up or "Reset" re-arms it; the question is not asked again.
    f.analysis.cycleCount = 1;
    EXPECT_EQ(tick(), 128);
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(host.opened.size(), 1u);
}

TEST_F(TimeReloaderTest, ConfirmedBeforeTheTimeOpensLaterWithoutAsking) {
    setTime(at(22, 0));
    confirm(seconds(23, 0));
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(slot.params[kW5], 0.0f) << "the ask flag lasts one evaluation";
    // One evaluation per second of simulated time, up to 23:00.
    int seconds = 0;
    // The first pass still evaluates 22:00:00, so the counter equals the seconds passed: 23:00 is
    // reached at 3600. The limit of 4000 ends the loop if the reload never comes. The counter
    // hides the seconds() function from here on.
    while (tick() == 0 && seconds < 4000) {
        f.clock.advanceMs(1000);
        ++seconds;
    }
    EXPECT_EQ(seconds, 3600);
    EXPECT_EQ(host.questions, 0);
    EXPECT_EQ(host.opened.size(), 1u);
}

TEST_F(TimeReloaderTest, ManualClockAcrossMidnight) {
    // 00:00:30 belongs to the same night as 23:59: nothing fires before it, the reload at it.
    setTime(at(23, 59, 0));
    slot.params[kSetting1] = seconds(0, 0, 30);
    std::vector<int> levels;
    for (int s = 0; s < 100; ++s) {
        const LocalTime now = f.clock.localTime();
        const int level = tick();
        // 23:59:00 plus 90 s is 00:00:30, so the reload is expected at s = 90 of 100. If it never
        // came, these checks would not run, and the count of opened projects after the loop
        // catches that.
        if (level != 0) {
            EXPECT_EQ(now.hour, 0);
            EXPECT_EQ(now.minute, 0);
            EXPECT_EQ(now.second, 30);
            break;
        }
        f.clock.advanceMs(1000);
    }
    EXPECT_EQ(host.opened.size(), 1u);
}

TEST_F(TimeReloaderTest, PendingQuestionWaitsForTheAnswer) {
    setTime(at(22, 0));
    confirm(seconds(21, 0));
    host.answer = ReloadAnswer::Pending;
    EXPECT_EQ(tick(), 255);
    // The second tick must not ask again while the first question is open; the count of 1 at the
    // end of the test confirms it.
    EXPECT_EQ(tick(), 255);
    EXPECT_TRUE(host.opened.empty()) << "nothing opens before the operator has answered";
    // The answer is written into the slot, not returned to the rule. The next tick finds it there
    // and opens the project.
    applyReloadAnswer(slot, MessageAnswer::Yes);
    EXPECT_EQ(tick(), 128);
    EXPECT_EQ(host.questions, 1);
}

TEST_F(TimeReloaderTest, PendingQuestionAnsweredNoOrOnAnotherKind) {
    setTime(at(22, 0));
    confirm(seconds(21, 0));
    host.answer = ReloadAnswer::Pending;
    tick();
    applyReloadAnswer(slot, MessageAnswer::No);
    EXPECT_EQ(tick(), 255);
    EXPECT_TRUE(host.opened.empty());
    SymptomSlot other = KindFixture::makeSlot(3, 100, 5);
    // Other kinds may keep state of their own in kW4, so a late answer must not write there once
    // the entry has changed its kind.
    other.params[kW4] = 7;
    applyReloadAnswer(other, MessageAnswer::Yes);
    EXPECT_EQ(other.params[kW4], 7.0f) << "an entry that is no longer a reloader is left alone";
}

TEST_F(TimeReloaderTest, FailedOpenReportsOnlyWhenJustConfirmedAndStopsTrying) {
    struct Case {
        bool confirmed;
        int reports;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        FakeReloaderHost h;
        h.opens = false;
        // Each round has a host of its own, so its counters start at zero.
        f.context.reloader = &h;
        setTime(at(22, 0));
        slot.params[kSetting1] = seconds(21, 0);
        // The round before ended with a refusal in kW4. If it stayed, the second case would never
        // try to open anything.
        slot.params[kW4] = 0;
        // confirm() always sets the ask flag, so the slot is filled by hand here. With the flag
        // off there is no question, and the failed open is not reported either.
        slot.params[kW5] = c.confirmed ? 1.0f : 0.0f;
        EXPECT_EQ(tick(), 255);
        EXPECT_EQ(tick(), 255);
        EXPECT_EQ(h.opened.size(), 1u) << "no further attempts";
        EXPECT_EQ(h.missing, c.reports);
        EXPECT_EQ(slot.params[kW4], 1.0f);
    }
}

TEST_F(TimeReloaderTest, LowGateFactorSuppressesTheRule) {
    setTime(at(22, 0));
    confirm(seconds(21, 0));
    // A leftover output of 255 shows that a suppressed cycle gives 0 and does not repeat the last
    // level.
    slot.params[kOutput] = 255;
    EXPECT_EQ(tick(0.49f), 0);
    EXPECT_EQ(host.questions, 0);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(slot.params[kW5], 1.0f) << "not evaluated: the ask flag survives";
    EXPECT_EQ(tick(0.5f), 64) << "128 scaled by the gate factor";
}

TEST_F(TimeReloaderTest, IncrementalTimeCountsFromTheProjectLoad) {
    host.loadTime = at(23, 30);
    slot.params[kSetting1] = seconds(0, 45);
    slot.params[kW6] = 1;
    // 00:14:59 is 899 + 86400 = 87299, one second short of the target of 84600 + 2700 = 87300.
    setTime(at(0, 14, 59));
    EXPECT_EQ(tick(), 0);
    setTime(at(0, 15, 0));
    EXPECT_EQ(tick(), 128);
}

TEST_F(TimeReloaderTest, AHandedOverSwitchIsAskedForOnceUntilTheWindowSideRefusesIt) {
    setTime(at(22, 0));
    confirm(seconds(21, 0));
    EXPECT_EQ(tick(), 128);
    EXPECT_EQ(host.confirmed, std::vector<bool>{true});
    // The request was accepted, so the level goes from 128 to 255 and stays there. Without a mark
    // in the slot, each of these ticks would ask for the project again.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tick(), 255);
    EXPECT_EQ(host.opened.size(), 1u) << "the new project is on its way";
    // The window side could not open it: the reloader stays quiet until the next start.
    refuseReload(slot);
    EXPECT_EQ(tick(), 255);
    f.analysis.cycleCount = 1;
    // The re-armed reloader asks for the project a second time, now with confirmed false, because
    // the ask flag was used up by the first evaluation.
    EXPECT_EQ(tick(), 128);
    EXPECT_EQ(host.confirmed, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.missing, 0) << "the window side tells the operator itself";
}

TEST_F(TimeReloaderTest, WithoutHostItOnlyReportsTheTime) {
    // With no host there is nobody to ask or to hand the project to, so the rule leaves it at the
    // level for a time that has been reached.
    f.context.reloader = nullptr;
    setTime(at(22, 0));
    confirm(seconds(21, 0));
    EXPECT_EQ(tick(), 255);
}

class RecordingMessages final : public UserMessages {
public:
    struct Shown {
        std::string text, title;
        MessageButtons buttons;
    };
    std::vector<Shown> shown;
    MessageAnswer answer = MessageAnswer::Yes;
    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon,
                       MessageButtons buttons) override {
        // The text and title arrive as views that may not outlive the call, so they are copied
        // into strings.
        shown.push_back({std::string(text), std::string(title), buttons});
        return answer;
    }
};

TEST(DirectTimeReloaderHost, AsksThroughUserMessagesAndOpensThroughItsFunction) {
    RecordingMessages messages;
    setUserMessages(&messages);
    std::vector<std::string> opened;
    DirectTimeReloaderHost host([&](const std::string& path) {
        opened.push_back(path);
        // The function's result decides the request: true becomes Handed, false becomes Failed.
        return path == "next.tvl";
    });
    host.setProjectLoadTime(at(23, 30));
    EXPECT_EQ(host.projectLoadTime().minute, 30);

    SymptomSlot slot;
    EXPECT_EQ(host.askReload(slot, 1), ReloadAnswer::Yes);
    messages.answer = MessageAnswer::No;
    EXPECT_EQ(host.askReload(slot, 1), ReloadAnswer::No);
    host.reportMissingProject(1);
    slot.targetName = "next.tvl";
    EXPECT_EQ(host.requestProject(slot, 1, true), ProjectRequest::Handed);
    slot.targetName = "missing.tvl";
    EXPECT_EQ(host.requestProject(slot, 1, true), ProjectRequest::Failed);
    // The receiver is set globally and messages is a local, so it has to be taken out before the
    // test ends. HeadlessAnswersYes also counts on the default receiver.
    setUserMessages(nullptr);

    // Two questions and one report make three. The failed request for missing.tvl shows nothing by
    // itself; telling the operator is left to reportMissingProject().
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text,
              "This project wants open next project. \nWould you like to open it?");
    EXPECT_EQ(messages.shown[0].title, "Confirm");
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(messages.shown[2].text, "File don't exist! -> edit your symptom");
    EXPECT_EQ(messages.shown[2].title, "Reloader");
    EXPECT_EQ(opened, (std::vector<std::string>{"next.tvl", "missing.tvl"}));
}

TEST(DirectTimeReloaderHost, HeadlessAnswersYes) {
    // The default receiver of programs without windows logs the question and answers Yes.
    DirectTimeReloaderHost host([](const std::string&) { return true; });
    ::testing::internal::CaptureStderr();
    const ReloadAnswer answer = host.askReload(SymptomSlot{}, 2);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, ReloadAnswer::Yes);
    EXPECT_NE(log.find("Confirm: This project wants open next project."), std::string::npos);
}

}  // namespace
}  // namespace tarvolin
