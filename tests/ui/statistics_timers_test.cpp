// The main window's statistics timers: started by the configured interval, timer 2 once after
// 2 s and timer 1 every interval, each writing the periodic statistics line from what the cycle
// last published; shut-down writes one more line after stopping them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "persistence/config_file.h"
#include "symptoms/slot_loop.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

class StatisticsTimersTest : public DesktopFixture {
protected:
    MainWindow& startWithInterval(int seconds) {
        ConfigData config;
        config.statisticsInterval = seconds;
        writeFile("config.dat", SerializeConfig(config));
        return startWindow();
    }
    // The lines of statistic.txt without their time stamps ("MM/DD/YY, HH:MM:SS: ").
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const std::string text = readFile("statistic.txt");
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = text.substr(start, end - start);
            out.push_back(line.size() >= 20 ? line.substr(20) : line);
        }
        return out;
    }
    std::string lastLine() const {
        const auto all = lines();
        return all.empty() ? "" : all.back();
    }
};

TEST_F(StatisticsTimersTest, TheIntervalStartsTheTimersAndWarnsWhenItIsShort) {
    struct Case {
        int interval;
        bool fastMessage;
        bool timersRun;
    };
    const Case cases[] = {{0, false, false}, {3, true, true}, {5, false, true}, {60, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        messages.shown.clear();
        MainWindow& w = startWithInterval(c.interval);
        // A start-up notice, as the window shows it once it is up.
        const auto& queued = w.queuedMessages();
        EXPECT_EQ(
            std::count(queued.begin(), queued.end(),
                       std::pair<std::string, std::string>{"Statistic is fast!", "Statistic"}),
            c.fastMessage);
        EXPECT_EQ(w.statisticsTimer(1).isActive(), c.timersRun);
        EXPECT_EQ(w.statisticsTimer(2).isActive(), c.timersRun);
        if (c.timersRun) {
            EXPECT_EQ(w.statisticsTimer(1).interval(), c.interval * 1000);
            EXPECT_FALSE(w.statisticsTimer(1).isSingleShot());
            EXPECT_EQ(w.statisticsTimer(2).interval(), 2000);
        }
        w.shutDown();
        EXPECT_FALSE(w.statisticsTimer(1).isActive());
        EXPECT_FALSE(w.statisticsTimer(2).isActive());
        window.reset();
        std::filesystem::remove(file("config.dat"));
    }
}

TEST_F(StatisticsTimersTest, EachTimerWritesTheLineOfThePublishedCycleAndTimer2OnlyOnce) {
    MainWindow& w = startWithInterval(10);
    add(kBassLevelOutput);
    add(kStrobo);
    w.rowStates().set(1, RowState::Muted);
    CycleReport report;
    report.autoGainRaw = 3.25f;
    report.autoGain = 1.5f;
    report.rawLevel = 42.0f;
    report.slotAverage[1] = 128.25f;
    report.slotAverage[2] = 0.05f;
    w.engineState().publication.publish(report);
    const std::string line =
        "VOL: in=   3.2, use=1.50 real=42.00, PRIZNAKY: Bass Level Output: 128.2, "
        "Strobo(o): 0.0500, ";

    w.statisticsTimerTick(2);
    EXPECT_EQ(lastLine(), line);
    EXPECT_FALSE(w.statisticsTimer(2).isActive()) << "timer 2 stops at its first firing";
    w.statisticsTimerTick(1);
    EXPECT_EQ(lastLine(), line);
    EXPECT_TRUE(w.statisticsTimer(1).isActive());

    // Shut-down: the end of the run, then one more line as timer 1 writes it.
    w.shutDown();
    const auto all = lines();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 3], "End of Running.");
    EXPECT_EQ(all[all.size() - 2], "");
    EXPECT_EQ(all.back(), line);
}

TEST_F(StatisticsTimersTest, WithoutAnIntervalNoFileIsWrittenAtAll) {
    MainWindow& w = startWithInterval(0);
    add(kBassLevelOutput);
    w.statisticsTimerTick(1);
    w.statisticsTimerTick(2);
    w.shutDown();
    EXPECT_FALSE(std::filesystem::exists(file("statistic.txt")));
}

}  // namespace
}  // namespace tarvolin::testing
