// The window thread stalled for two seconds — a handler that blocks while it holds the symptom
// table, as one that opens a modal dialog does — while a table edit, DMX input and a timed project
// switch happen. The show's cycle runs on its own real-time-clocked thread meanwhile: it must keep
// running, play the edit and every newest DMX frame, ask for the switch without waiting, and take
// the next project once the window thread is back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/show.h"
#include "persistence/reloader_fields.h"
#include "platform/clock.h"
#include "platform/periodic_timer.h"
#include "platform/user_messages.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/time_reloader_bus_host.h"

namespace tarvolin {
namespace {

// What the interface received, cycle by cycle: when and channels 1, 3 and 10. Preallocated, so
// the cycle thread only writes numbers.
class RecordingOutput final : public CycleStages {
public:
    static constexpr int kMaxCycles = 2000;
    struct Sent {
        std::int64_t ns;
        std::uint8_t ch1, ch3, ch10;
    };

    int usbOutputEnabled() override { return 1; }
    void sendFrame(int, const DmxUniverse& frame) override {
        const int n = count.load(std::memory_order_relaxed);
        if (n >= kMaxCycles)
            return;
        sent[static_cast<std::size_t>(n)] = {PeriodicTimer::monotonicNs(), frame[0], frame[2],
                                             frame[9]};
        count.store(n + 1, std::memory_order_release);
    }

    std::array<Sent, kMaxCycles> sent{};
    std::atomic<int> count{0};
};

// The main window's part: reload notices (it opens the next project) and the DMX frame notice.
class StallingWindow final : public MessageHandler {
public:
    explicit StallingWindow(Show& show) : show_(show) {}
    std::intptr_t handleMessage(const Message& message) override {
        if (message.id == kMsgDmxFrame) {
            DmxFrameMailbox::Frame frame;
            show_.takeReceivedFrame(frame);
            return 0;
        }
        return HandleReloadMessage(message, show_.table(), userMessages(),
                                   [this](const std::string& path) {
                                       ++opened;
                                       return show_.loadProject(path, ProjectReadOptions{});
                                   });
    }
    int opened = 0;

private:
    Show& show_;
};

class WindowStallTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvolin-stall-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
};

void addSubmaster(SymptomTableData& table, float level, int channel, const char* target = "") {
    const int row = table.count();
    AddSymptom(table, row, kSubmaster);
    table.row(row).params[kSetting1] = level;
    table.row(row).scene[static_cast<std::size_t>(channel - 1)] = 255;
    table.row(row).targetName = target;
}

TEST_F(WindowStallTest, TheCycleKeepsItsPeriodAndLosesNothingWhileTheWindowThreadStalls) {
    Show show(realClock(), folder, {}, ReloadRoute::Messages);
    RecordingOutput output;
    show.useStages(output);
    StallingWindow window(show);
    QueuedMessageBus bus(window);
    show.attachBus(&bus);

    // The next project: channel 3 at 77.
    const std::string next = folder + "/next.tvl";
    {
        auto t = show.table().lock();
        addSubmaster(*t, 77, 3);
    }
    ASSERT_TRUE(show.saveProject(next));
    // This one: channel 1 at 100, channel 10 from DMX IN, and a reloader due 2 s after opening
    // by the seconds of the time of day: 1 to 2 s after the read, inside the stall.
    const std::string current = folder + "/current.tvl";
    {
        auto t = show.table().lock();
        ClearSymptomTable(*t);
        addSubmaster(*t, 100, 1);
        addSubmaster(*t, 255, 10, "DMX IN");
        AddSymptom(*t, t->count(), kTimeReloader);
        ReloaderSettings reload;
        reload.seconds = 2;
        reload.incremental = true;
        reload.projectPath = next;
        ApplyReloaderSettings(t->row(t->count() - 1), reload);
        t->row(t->count() - 1).setFromWindow(kW5, 0);  // not confirmed: no question
    }
    ASSERT_TRUE(show.saveProject(current));
    ASSERT_TRUE(show.loadProject(current, ProjectReadOptions{}));

    ASSERT_TRUE(show.engine().SetOutputMode(kOutputMode256));
    ASSERT_TRUE(show.engine().StartEngine());
    while (output.count.load() < 5)
        bus.waitAndProcess(5);

    // The DMX input thread: a new frame every 23 ms, channel 10 counting up.
    std::atomic<bool> stopInput{false};
    std::thread input([&] {
        DmxUniverse frame{};
        for (int k = 1; !stopInput.load(); ++k) {
            frame[9] = static_cast<std::uint8_t>(1 + k % 250);
            show.dmxMessages().frameReceived(frame, 24);
            std::this_thread::sleep_for(std::chrono::milliseconds(23));
        }
    });

    // The stalled handler: an edit, then two seconds with the table held.
    const int sentBeforeStall = output.count.load();
    const std::int64_t stallStart = PeriodicTimer::monotonicNs();
    {
        auto t = show.table().lock();
        t->row(0).params[kSetting1] = 150;
    }
    {
        auto held = show.table().lock();
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    const std::int64_t stallEnd = PeriodicTimer::monotonicNs();
    const int sentDuringStall = output.count.load() - sentBeforeStall;
    EXPECT_EQ(window.opened, 0);

    // The window thread is back: it opens the next project, which the cycle then plays.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int switchedAt = -1;
    while (switchedAt < 0 && std::chrono::steady_clock::now() < deadline) {
        bus.waitAndProcess(5);
        const int n = output.count.load(std::memory_order_acquire);
        for (int i = sentBeforeStall; i < n; ++i) {
            if (output.sent[static_cast<std::size_t>(i)].ch3 == 77) {
                switchedAt = i;
                break;
            }
        }
    }
    stopInput.store(true);
    input.join();
    show.engine().stop();
    bus.processPending();

    // About 100 cycles of 20 ms in the two seconds; a cycle that waited for the window thread
    // would have run hardly any.
    EXPECT_GE(sentDuringStall, 75);
    std::set<int> dmxValues;
    bool editPlayed = false;
    double worstMs = 0;
    const int n = output.count.load();
    for (int i = sentBeforeStall; i < n; ++i) {
        const RecordingOutput::Sent& s = output.sent[static_cast<std::size_t>(i)];
        if (i > 0) {
            const double ms = (s.ns - output.sent[static_cast<std::size_t>(i - 1)].ns) / 1e6;
            worstMs = std::max(worstMs, ms);
        }
        if (s.ns < stallStart || s.ns > stallEnd)
            continue;
        editPlayed = editPlayed || s.ch1 == 150;
        dmxValues.insert(s.ch10);
    }
    std::printf("cycles during the stall: %d, worst interval %.3f ms\n", sentDuringStall, worstMs);
    RecordProperty("worst_interval_us", static_cast<int>(worstMs * 1000));
    EXPECT_TRUE(editPlayed) << "the edit reached the cycle during the stall";
    EXPECT_GE(dmxValues.size(), 40u) << "the cycle played the newest frames during the stall";
    ASSERT_GE(switchedAt, 0) << "the next project never reached the cycle";
    EXPECT_EQ(window.opened, 1);
    const RecordingOutput::Sent& after = output.sent[static_cast<std::size_t>(switchedAt)];
    EXPECT_EQ(after.ch1, 0) << "the whole project was replaced";
}

}  // namespace
}  // namespace tarvolin
