// Remote control over OSC: the addresses the show answers and how their arguments are read, the
// show carrying the commands out as the headless program does, and the beats, tempo and levels
// the cycle leaves for the sending thread with the rates they go out at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_datagram.h"
#include "engine/message_bus.h"
#include "engine/processing_tick.h"
#include "engine/remote_command.h"
#include "engine/remote_feed.h"
#include "engine/show.h"
#include "platform/adapters/liblo_osc.h"
#include "platform/fakes/fake_osc_endpoint.h"
#include "platform/manual_clock.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

using Args = std::vector<OscArgument>;

// The defaults let a table row name just what its address sets. Indexes count from zero although
// the addresses count from one, so "/tarvolin/dj/24" expects index 23.
RemoteCommand command(RemoteAction action, int index = 0, bool on = false, bool toggle = false,
                      float bpm = 0.0f) {
    return RemoteCommand{action, index, on, toggle, bpm};
}

// Type strings are accepted with or without the leading comma. A number switches on when it is not
// zero, so 0.5 holds, while NaN is refused: as wrong arguments for a switch, as out of range for a
// tempo.
TEST(OscCommandParse, EveryAddressAndItsArguments) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* address;
        const char* types;
        Args arguments;
        OscParse status;
        RemoteCommand expected;
    };
    using A = RemoteAction;
    const Case cases[] = {
        {"/tarvolin/run", "", {}, OscParse::Command, command(A::Run)},
        {"/tarvolin/stop", ",", {}, OscParse::Command, command(A::Stop)},
        {"/tarvolin/tap", "", {}, OscParse::Command, command(A::Tap)},
        // A tablet's push button: pressed, then let go.
        {"/tarvolin/tap", "f", {{'f', 1.0}}, OscParse::Command, command(A::Tap)},
        {"/tarvolin/tap", "f", {{'f', 0.0}}, OscParse::Released, {}},
        {"/tarvolin/run", "s", {{'s', 0}}, OscParse::WrongArguments, {}},
        {"/tarvolin/blackout", "i", {{'i', 1}}, OscParse::Command, command(A::Blackout, 0, true)},
        {"/tarvolin/blackout", ",i", {{'i', 0}}, OscParse::Command, command(A::Blackout)},
        {"/tarvolin/blackout", "T", {{'T', 1}}, OscParse::Command, command(A::Blackout, 0, true)},
        {"/tarvolin/hold", "f", {{'f', 0.5}}, OscParse::Command, command(A::Hold, 0, true)},
        {"/tarvolin/hold", "F", {{'F', 0}}, OscParse::Command, command(A::Hold)},
        {"/tarvolin/blackout", "", {}, OscParse::WrongArguments, {}},
        {"/tarvolin/blackout", "s", {{'s', 0}}, OscParse::WrongArguments, {}},
        {"/tarvolin/blackout", "ii", {{'i', 1}, {'i', 1}}, OscParse::WrongArguments, {}},
        {"/tarvolin/blackout", "f", {{'f', nan}}, OscParse::WrongArguments, {}},
        // Types that do not match the arguments (a damaged message).
        {"/tarvolin/blackout", "i", {}, OscParse::WrongArguments, {}},
        {"/tarvolin/dj/1", "", {}, OscParse::Command, command(A::DjButton, 0, false, true)},
        {"/tarvolin/dj/24", "i", {{'i', 1}}, OscParse::Command, command(A::DjButton, 23, true)},
        {"/tarvolin/dj/7", "i", {{'i', 0}}, OscParse::Command, command(A::DjButton, 6)},
        {"/tarvolin/dj/0", "", {}, OscParse::OutOfRange, {}},
        {"/tarvolin/dj/25", "", {}, OscParse::OutOfRange, {}},
        {"/tarvolin/dj/01", "", {}, OscParse::OutOfRange, {}},
        {"/tarvolin/dj/x", "", {}, OscParse::OutOfRange, {}},
        {"/tarvolin/dj/", "", {}, OscParse::OutOfRange, {}},
        {"/tarvolin/dj/1", "s", {{'s', 0}}, OscParse::WrongArguments, {}},
        {"/tarvolin/bpm",
         "f",
         {{'f', 128.0}},
         OscParse::Command,
         command(A::Bpm, 0, false, false, 128.0f)},
        {"/tarvolin/bpm",
         "d",
         {{'d', 90.5}},
         OscParse::Command,
         command(A::Bpm, 0, false, false, 90.5f)},
        {"/tarvolin/bpm", "i", {{'i', 0}}, OscParse::Command, command(A::Bpm)},
        {"/tarvolin/bpm", "f", {{'f', -1.0}}, OscParse::OutOfRange, {}},
        {"/tarvolin/bpm", "f", {{'f', 1000.0}}, OscParse::OutOfRange, {}},
        {"/tarvolin/bpm", "f", {{'f', nan}}, OscParse::OutOfRange, {}},
        {"/tarvolin/bpm", "", {}, OscParse::WrongArguments, {}},
        {"/tarvolin/bpm", "T", {{'T', 1}}, OscParse::WrongArguments, {}},
        {"/tarvolin/symptom/1/mute",
         "i",
         {{'i', 1}},
         OscParse::Command,
         command(A::SymptomMute, 0, true)},
        {"/tarvolin/symptom/54/force",
         "i",
         {{'i', 0}},
         OscParse::Command,
         command(A::SymptomForce, 53)},
        {"/tarvolin/symptom/55/mute", "i", {{'i', 1}}, OscParse::OutOfRange, {}},
        {"/tarvolin/symptom/0/force", "i", {{'i', 1}}, OscParse::OutOfRange, {}},
        {"/tarvolin/symptom/1/solo", "i", {{'i', 1}}, OscParse::UnknownAddress, {}},
        {"/tarvolin/symptom/1", "i", {{'i', 1}}, OscParse::UnknownAddress, {}},
        {"/tarvolin/symptom/1/mute", "", {}, OscParse::WrongArguments, {}},
        {"/tarvolin/beat", "", {}, OscParse::UnknownAddress, {}},
        {"/tarvolin/Run", "", {}, OscParse::UnknownAddress, {}},
        {"/other/run", "", {}, OscParse::UnknownAddress, {}},
        {"/tarvolin", "", {}, OscParse::UnknownAddress, {}},
        {"", "", {}, OscParse::UnknownAddress, {}},
    };
    for (const Case& c : cases) {
        // A failed EXPECT does not end the loop, so the trace has to say which row it belongs to.
        SCOPED_TRACE(std::string(c.address) + " ," + c.types);
        const OscParseResult parsed = ParseOscCommand(c.address, c.types, c.arguments);
        EXPECT_EQ(parsed.status, c.status);
        // Rows with another status carry an empty command as filler; what the parser leaves there
        // is not part of the contract.
        if (c.status == OscParse::Command) {
            EXPECT_EQ(parsed.command, c.expected);
        }
    }
}

// Switching on replaces whatever state the row had. Switching off clears the state only if it is
// the one that command sets: mute off leaves a ForcedOn row alone, and force off leaves a Muted
// one.
TEST(OscCommandParse, RemoteRowStatesClearOnlyWhatTheyStand) {
    using A = RemoteAction;
    EXPECT_EQ(RemoteRowState(RowState::None, command(A::SymptomMute, 0, true)), RowState::Muted);
    EXPECT_EQ(RemoteRowState(RowState::ForcedOn, command(A::SymptomMute, 0, true)),
              RowState::Muted);
    EXPECT_EQ(RemoteRowState(RowState::Muted, command(A::SymptomMute)), RowState::None);
    EXPECT_EQ(RemoteRowState(RowState::ForcedOn, command(A::SymptomMute)), RowState::ForcedOn);
    EXPECT_EQ(RemoteRowState(RowState::Muted, command(A::SymptomForce, 0, true)),
              RowState::ForcedOn);
    EXPECT_EQ(RemoteRowState(RowState::Muted, command(A::SymptomForce)), RowState::Muted);
}

// The schedule over a feed the test publishes into as the cycle would.
TEST(RemoteScheduleTest, BeatsAtOnceTheTempoOnceASecondTheLevelsAtMost25TimesASecond) {
    // The feed is what the cycle and the sender share. Here one thread plays both, with `ms` as
    // the time, so the expected send times are exact.
    RemoteFeed feed;
    RemoteSchedule schedule(feed);
    AnalysisState analysis;
    // Levels go out as a share of 255: 255 gives 1, 127.5 gives 0.5, and 600 is cut to 1.
    analysis.bass = 255.0f;
    analysis.mid = 127.5f;
    analysis.high = 600.0f;  // above the scale: 1
    std::vector<std::pair<std::int64_t, std::string>> sent;
    std::array<OscOutgoing, RemoteSchedule::kMostMessages> out{};
    // Outside the range of a level, so the check after the loop fails if no bass level was sent.
    float lastBass = -1.0f;
    // Two seconds of 20 ms cycles, the sender looking every 5 ms; a beat lasts 5 cycles and comes
    // every 25.
    for (std::int64_t ms = 0; ms < 2000; ms += 5) {
        // The cycle publishes before the sender looks at the same millisecond, so the beat of
        // cycle 25 is collected at 500 and not at 505.
        if (ms % 20 == 0) {
            const std::int64_t cycle = ms / 20;
            // The beat stays up for five cycles, 500 to 595 ms for the second one, and the sender
            // looks 20 times in that span. One message must come of it, so the schedule has to
            // react to the rise and not to the value.
            feed.publish(cycle % 25 < 5 ? 255 : 0, 120, analysis);
        }
        // The array is reused from look to look; entries from `n` on may be left over from an
        // earlier one.
        const int n = schedule.collect(ms, out);
        for (int i = 0; i < n; ++i) {
            sent.emplace_back(ms, out[static_cast<std::size_t>(i)].address);
            if (sent.back().second == "/tarvolin/level/bass")
                lastBass = out[static_cast<std::size_t>(i)].value;
            if (sent.back().second == "/tarvolin/bpm") {
                EXPECT_EQ(out[static_cast<std::size_t>(i)].value, 120.0f);
            }
        }
    }
    std::vector<std::int64_t> beats, tempos, levels;
    for (const auto& [ms, address] : sent) {
        if (address == "/tarvolin/beat")
            beats.push_back(ms);
        else if (address == "/tarvolin/bpm")
            tempos.push_back(ms);
        else if (address == "/tarvolin/level/bass")
            levels.push_back(ms);
    }
    // The beat under way when the sender started is not news; the others are sent as they start.
    EXPECT_EQ(beats, (std::vector<std::int64_t>{500, 1000, 1500}));
    // The last look is at 1995 ms, so a tempo sent at 0 and once a second after that has room for
    // two messages.
    EXPECT_EQ(tempos, (std::vector<std::int64_t>{0, 1000}));
    // At 25 a second the levels are 40 ms apart, which makes 50 in two seconds. The count shows
    // that they are not sent too seldom, the gaps below that they are not sent too often.
    EXPECT_EQ(levels.size(), 2000u / 40u);
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_GE(levels[i] - levels[i - 1], 40);
    EXPECT_EQ(lastBass, 1.0f);
    EXPECT_EQ(feed.read().levels[1], 0.5f);
    EXPECT_EQ(feed.read().levels[2], 1.0f);
}

// Plays the headless program's main thread: the bus's messages are carried out by the show.
class RemoteHandler final : public MessageHandler {
public:
    // Set after construction, because the bus needs the handler before the show exists. It must be
    // set before the first command is processed.
    Show* show = nullptr;
    std::string project;
    // A message of another kind gives a null pointer from `as` and is passed over with the result
    // 0.
    int handleMessage(const Message& message) override {
        if (const RemoteCommand* c = message.as<RemoteCommand>())
            show->applyRemote(*c, project);
        return 0;
    }
};

// A test command takes the whole path: the fake endpoint delivers it, the show's remote input puts
// it on the bus, the handler hands it back to the show, and the next cycle's frame shows the
// effect. Time moves only by the manual clock.
class ShowRemote : public ::testing::Test {
protected:
    void SetUp() override {
        ShowDevices devices;
        devices.osc = &osc;
        // Notes each lookup, so that a test can tell when it happened, and fails "nowhere" without
        // asking a real name service. The text returned for a failure is what oscSendProblem()
        // later gives.
        devices.resolve = [this](const std::string& host, std::uint32_t& address) {
            lookedUp.push_back(host);
            if (host == "nowhere")
                return std::string("no such host");
            return ResolveIpv4(host, address);
        };
        show = std::make_unique<Show>(clock, "/nonexistent", devices, ReloadRoute::Direct);
        handler.show = show.get();
        show->attachBus(&bus);
        {
            // The lock lives in this inner block, so the table is free again before the buttons
            // are published.
            auto t = show->table().lock();
            AddSymptom(*t, 0, kSubmaster);
            // With the scene at 255 the setting reaches channel 1 unchanged: 200 here, and 100
            // after the change in the hold test.
            t->entry(1).params[kSetting1] = 200;
            t->entry(1).scene[0] = 255;
            t->entry(1).targetName = "1";
        }
        // Index 2 is the button that "/tarvolin/dj/3" addresses. Its scene sets channel 2, apart
        // from the Submaster's channel 1, so the two effects can be read separately.
        DjButtonSet& buttons = show->records().djButtons;
        buttons[2].content = kDjScene;
        buttons[2].fileName = "c.sc";
        buttons[2].scene[1] = 33;
        show->publishDjButtons();
    }
    void TearDown() override { show->attachBus(nullptr); }

    // The receiving thread's message, then the main thread's turn, then one cycle.
    void receive(const std::string& address, const std::string& types, Args arguments = {}) {
        // The delivery fails when nobody is listening. The ASSERT then leaves this helper, but not
        // the test that called it.
        ASSERT_TRUE(osc.deliver(address, types, arguments));
        // The command is carried out before the cycle runs, so its effect is already in the frame
        // the caller looks at next.
        bus.processPending();
        cycle();
    }
    // The clock moves first, so the tick sees 20 ms gone by. Whatever the tick posts on the bus is
    // handled right after it and does not wait for the next command.
    void cycle() {
        clock.advanceMs(20);
        ProcessingTick(show->state(), show->environment());
        bus.processPending();
    }
    // Channels count from 1 and the frame from 0: channel(1) reads sentFrame[0]. `n` must be at
    // least 1, since 0 would turn into a huge index.
    std::uint8_t channel(int n) const {
        return show->state().sentFrame[static_cast<std::size_t>(n - 1)];
    }

    ManualClock clock;
    FakeOscEndpoint osc;
    std::vector<std::string> lookedUp;  // the hosts the show's name service was asked for
    RemoteHandler handler;
    QueuedMessageBus bus{handler};
    // Declared last and so destroyed first, while the clock, the endpoint, the bus and the lookup
    // list it was given still exist.
    std::unique_ptr<Show> show;
};

// One settings object is changed step by step and applied again, so each block builds on the ones
// before it.
TEST_F(ShowRemote, TheSettingsChooseWhereToReceiveAndSend) {
    OscSettings settings;
    EXPECT_EQ(show->useOsc(settings), "");
    EXPECT_EQ(show->oscPort(), 0) << "off by default";
    EXPECT_FALSE(osc.deliver("/tarvolin/run", ""));

    settings.enabled = true;
    settings.port = 9001;
    EXPECT_EQ(show->useOsc(settings), "");
    EXPECT_EQ(show->oscPort(), 9001);
    // The address is a number with its first byte highest: 7F 00 00 01 is 127.0.0.1.
    EXPECT_EQ(osc.address, 0x7F000001u) << "this machine only";
    EXPECT_FALSE(osc.receiver) << "no receiver given";
    EXPECT_FALSE(show->remoteFeedActive());

    settings.interfaceName = kOscEveryInterface;
    settings.output = "127.0.0.1:7000";
    EXPECT_EQ(show->useOsc(settings), "");
    // Zero is the socket wildcard, which listens on every interface.
    EXPECT_EQ(osc.address, 0u);
    // The fake has no sending thread of its own; drain() plays its turn, and the target is known
    // only after that.
    osc.drain(0);
    ASSERT_TRUE(osc.target);
    EXPECT_EQ(osc.target->address, 0x7F000001u);
    EXPECT_EQ(osc.target->port, 7000);
    EXPECT_TRUE(show->remoteFeedActive());

    settings.interfaceName = "no-such-interface0";
    EXPECT_NE(show->useOsc(settings).find("'no-such-interface0'"), std::string::npos);
    // The 9001 of the earlier success must not linger: an unknown interface leaves the show not
    // receiving.
    EXPECT_EQ(show->oscPort(), 0);
    settings.interfaceName.clear();
    // The interface is valid again, so this time the failure comes from the endpoint. Its text is
    // put behind the port number, and sending goes on because it does not depend on receiving.
    osc.listenError = "Address already in use";
    EXPECT_EQ(show->useOsc(settings), "OSC cannot receive on port 9001: Address already in use");
    EXPECT_TRUE(show->remoteFeedActive()) << "the beats still go out";
}

// The window thread applies the settings; the receiver's name is looked up by the sending thread
// before its first send, with the show's name service, and a failure is told, not thrown.
TEST_F(ShowRemote, TheReceiversNameIsLookedUpBySendingNotByApplying) {
    OscSettings settings;
    settings.enabled = true;
    settings.port = -1;
    settings.output = "localhost:7000";
    ASSERT_EQ(show->useOsc(settings), "");
    // A name service can block for seconds, which would freeze the window; applying the settings
    // must therefore not ask it.
    EXPECT_TRUE(lookedUp.empty()) << "looked up on the window thread";
    osc.drain(0);
    EXPECT_EQ(lookedUp, std::vector<std::string>{"localhost"});
    EXPECT_FALSE(osc.sent.empty()) << "the tempo goes out at once";
    ASSERT_TRUE(osc.target);
    EXPECT_EQ(osc.target->address, 0x7F000001u);
    EXPECT_EQ(osc.target->port, 7000);
    EXPECT_EQ(show->oscSendProblem(), "");

    settings.output = "nowhere:7000";
    lookedUp.clear();
    ASSERT_EQ(show->useOsc(settings), "") << "the lookup's failure comes later";
    EXPECT_TRUE(lookedUp.empty());
    // Drops what went to the first receiver, so that an empty list below means nothing was sent
    // after the failed lookup.
    osc.sent.clear();
    osc.drain(1000);
    EXPECT_EQ(lookedUp, std::vector<std::string>{"nowhere"});
    EXPECT_TRUE(osc.sent.empty());
    EXPECT_EQ(show->oscSendProblem(), "no such host");
}

TEST_F(ShowRemote, CommandsChangeTheFramesAsTheButtonsDo) {
    OscSettings settings;
    settings.enabled = true;
    ASSERT_EQ(show->useOsc(settings), "");
    // A frame with no command yet gives the 200 that the later steps are compared with.
    cycle();
    ASSERT_EQ(channel(1), 200);

    receive("/tarvolin/blackout", "i", {{'i', 1}});
    EXPECT_EQ(channel(1), 0);
    receive("/tarvolin/blackout", "i", {{'i', 1}});
    EXPECT_EQ(channel(1), 0) << "a switch, not a toggle";
    receive("/tarvolin/blackout", "i", {{'i', 0}});
    EXPECT_EQ(channel(1), 200);

    receive("/tarvolin/dj/3", "i", {{'i', 1}});
    EXPECT_EQ(channel(2), 33);
    receive("/tarvolin/dj/3", "i", {{'i', 1}});
    EXPECT_EQ(channel(2), 33) << "already on";
    // Without an argument the address toggles; with 1 or 0 it sets, which is why the second 1
    // above changed nothing.
    receive("/tarvolin/dj/3", "");
    EXPECT_EQ(channel(2), 0) << "toggled off";

    // Held: the Submaster's change does not show until the hold is released.
    receive("/tarvolin/hold", "i", {{'i', 1}});
    // The lock is a temporary that ends with this statement, so the cycle below can take the
    // table.
    show->table().lock()->entry(1).params[kSetting1] = 100;
    cycle();
    EXPECT_EQ(channel(1), 200);
    receive("/tarvolin/hold", "i", {{'i', 0}});
    EXPECT_EQ(channel(1), 100);

    receive("/tarvolin/symptom/1/mute", "i", {{'i', 1}});
    EXPECT_EQ(channel(1), 0);
    receive("/tarvolin/symptom/1/mute", "i", {{'i', 0}});
    EXPECT_EQ(channel(1), 100);

    receive("/tarvolin/stop", "");
    EXPECT_TRUE(show->paused());
    receive("/tarvolin/run", "");
    EXPECT_FALSE(show->paused());
    EXPECT_EQ(show->remoteInput().ignored(), 0u);

    // Not ours, damaged or out of range: counted, and nothing changes.
    const std::uint64_t before = show->remoteInput().received();
    receive("/tarvolin/blackout", "s", {{'s', 0}});
    receive("/tarvolin/launch", "");
    receive("/tarvolin/dj/25", "");
    // Row 2 is within the 54 the parser accepts, so this command is turned down for the missing
    // row and not for its address.
    receive("/tarvolin/symptom/2/force", "i", {{'i', 1}});  // the list has one row
    // Garbage does not go through receive(), so the cycle has to be run by hand. With the four
    // commands above it makes the five counted below as both received and ignored.
    ASSERT_TRUE(osc.deliverGarbage());
    cycle();
    EXPECT_EQ(channel(1), 100);
    EXPECT_EQ(channel(2), 0);
    EXPECT_EQ(show->rowStates().get(1), RowState::None);
    EXPECT_EQ(show->remoteInput().received() - before, 5u);
    EXPECT_EQ(show->remoteInput().ignored(), 5u);

    // A flood while the main thread is busy: the bus keeps room for the devices' reports.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(osc.deliver("/tarvolin/blackout", "i", {{'i', static_cast<double>(i % 2)}}));
    // The 40 commands came without a turn of the bus in between. The first kMostInFlight were
    // queued and the rest counted as ignored, on top of the five from before.
    EXPECT_EQ(show->remoteInput().ignored(), 5u + 40u - RemoteInput::kMostInFlight);
    // Handling the queued commands is what gives their places back; without this turn the next
    // command would be ignored too.
    EXPECT_EQ(bus.processPending(), static_cast<std::size_t>(RemoteInput::kMostInFlight));
    receive("/tarvolin/blackout", "i", {{'i', 1}});
    EXPECT_EQ(channel(1), 0) << "taken again once the main thread caught up";
    EXPECT_EQ(show->remoteInput().ignored(), 5u + 40u - RemoteInput::kMostInFlight);
}

// With a receiver, the cycle's BPM III beats go out as they come: here on the tempo tapped over
// OSC, then on one given as a number, then back to detection (silence: no beats).
TEST_F(ShowRemote, BeatsFollowTheTappedAndTheGivenTempo) {
    OscSettings settings;
    settings.enabled = true;
    settings.output = "127.0.0.1:7000";
    ASSERT_EQ(show->useOsc(settings), "");
    // Runs the cycles and drains the sender after each one, returning the clock times at which a
    // beat went out. The sent list keeps growing, so only entries from `before` on belong to the
    // current cycle.
    auto beatTimes = [&](int cycles) {
        std::vector<std::int64_t> times;
        for (int i = 0; i < cycles; ++i) {
            cycle();
            const std::size_t before = osc.sent.size();
            osc.drain(clock.tickMs());
            for (std::size_t k = before; k < osc.sent.size(); ++k)
                if (osc.sent[k].address == "/tarvolin/beat")
                    times.push_back(clock.tickMs());
        }
        return times;
    };
    for (int tap = 0; tap < 5; ++tap) {
        receive("/tarvolin/tap", "");
        clock.advanceMs(480);  // with the cycle's 20 ms: taps 500 ms apart
    }
    // 200 cycles of 20 ms are 4000 ms, which at 500 ms a beat holds about eight. Seven are enough,
    // as the first may come late. The tolerance of 20 ms is one cycle, the finest step at which a
    // beat can be seen.
    std::vector<std::int64_t> beats = beatTimes(200);
    ASSERT_GE(beats.size(), 7u);
    for (std::size_t i = 1; i < beats.size(); ++i)
        EXPECT_NEAR(beats[i] - beats[i - 1], 500, 20) << i;

    // 150 beats a minute are 400 ms apart, so the same 4000 ms hold about ten.
    receive("/tarvolin/bpm", "f", {{'f', 150.0}});
    beats = beatTimes(200);
    ASSERT_GE(beats.size(), 9u);
    // Starts at the second gap, because the first may still be shaped by the change from the old
    // tempo.
    for (std::size_t i = 2; i < beats.size(); ++i)
        EXPECT_NEAR(beats[i] - beats[i - 1], 400, 20) << i;
    bool tempoSent = false;
    for (const FakeOscEndpoint::Sent& s : osc.sent)
        tempoSent = tempoSent || (s.address == "/tarvolin/bpm" && s.value == 150.0f);
    EXPECT_TRUE(tempoSent);

    // Zero is a valid tempo that gives the beat back to detection, unlike -1, which the parser
    // refuses.
    receive("/tarvolin/bpm", "i", {{'i', 0}});
    EXPECT_TRUE(beatTimes(100).empty()) << "silence has no beats";
}

TEST_F(ShowRemote, CommandsAreTakenFromTheNetworkListenedOnOrTheAcceptedSenders) {
    OscSettings settings;
    settings.enabled = true;
    ASSERT_EQ(show->useOsc(settings), "");
    EXPECT_TRUE(osc.allowed.allows(0x7F000001));
    EXPECT_FALSE(osc.allowed.allows(0xC0A80114)) << "this machine only";

    settings.interfaceName = kOscEveryInterface;
    ASSERT_EQ(show->useOsc(settings), "");
    // An interface's own address lies in its network, so this holds on whatever machine runs the
    // test.
    for (const Ipv4Interface& i : ListIpv4Interfaces())
        EXPECT_TRUE(osc.allowed.allows(i.address)) << i.name;
    EXPECT_FALSE(osc.allowed.allows(0x08080808)) << "no interface's network";

    settings.acceptFrom = "192.168.1.20, 10.0.0.0/24";
    ASSERT_EQ(show->useOsc(settings), "");
    EXPECT_TRUE(osc.allowed.allows(0xC0A80114));
    EXPECT_TRUE(osc.allowed.allows(0x0A0000FE));
    EXPECT_FALSE(osc.allowed.allows(0x7F000001)) << "the list replaces the network rule";

    // An IPv4 prefix has at most 32 bits. One bad entry refuses the whole list and stops
    // receiving, rather than going back to the network rule.
    settings.acceptFrom = "10.0.0.0/33";
    EXPECT_NE(show->useOsc(settings).find("'10.0.0.0/33'"), std::string::npos);
    EXPECT_EQ(show->oscPort(), 0) << "nothing received from unknown senders";
}

// From `from`, one of the loopback addresses.
void sendFrom(std::uint32_t from, std::uint16_t port, const std::string& bytes) {
    ASSERT_TRUE(testing::sendToLoopback(port, bytes, from));
}

// Over real sockets: a sender outside "Accept from:" changes nothing; the allowed one does.
TEST(ShowRemoteOverSockets, ARefusedSenderChangesNothing) {
    ManualClock clock;
    // The sockets run in real time while the show's cycles are stepped by the manual clock, so
    // waiting for a message does not advance the show.
    LibloOscEndpoint endpoint(realClock());
    RemoteHandler handler;
    QueuedMessageBus bus{handler};
    ShowDevices devices;
    devices.osc = &endpoint;
    Show show(clock, "/nonexistent", devices, ReloadRoute::Direct);
    handler.show = &show;
    show.attachBus(&bus);
    AddSymptom(*show.table().lock(), 0, kSubmaster);
    show.table().lock()->entry(1).params[kSetting1] = 200;
    show.table().lock()->entry(1).scene[0] = 255;
    // Waits up to 200 times 10 ms for the receiving thread to count its messages, then runs one
    // cycle and returns channel 1. Refused messages are counted as received too, so the test can
    // wait for one before checking that it changed nothing. After a timeout it carries on and
    // leaves the failure to the caller's checks.
    const auto cycleAfter = [&](std::uint64_t received) {
        for (int i = 0; i < 200 && show.remoteInput().received() < received; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bus.processPending();
        clock.advanceMs(20);
        ProcessingTick(show.state(), show.environment());
        return show.state().sentFrame[0];
    };
    OscSettings settings;
    settings.enabled = true;
    // Port 0 lets the system choose a free one; oscPort() then tells which, and the senders below
    // use that.
    settings.port = 0;
    settings.acceptFrom = "127.0.0.2/32";
    ASSERT_EQ(show.useOsc(settings), "");
    ASSERT_EQ(cycleAfter(0), 200);

    // OSC pads its strings with zeros to a multiple of four: 18 characters and 2 zeros, then ",i"
    // and 2 zeros, then a big-endian 1 in 4 bytes, 28 in all. The length is given because the
    // string would otherwise end at the first zero.
    const std::string blackout("/tarvolin/blackout\0\0,i\0\0\0\0\0\1", 28);
    sendFrom(0x7F000001, show.oscPort(), blackout);
    EXPECT_EQ(cycleAfter(1), 200);
    EXPECT_EQ(show.remoteInput().ignored(), 1u);
    sendFrom(0x7F000002, show.oscPort(), blackout);
    EXPECT_EQ(cycleAfter(2), 0);
    EXPECT_EQ(show.remoteInput().ignored(), 1u);
    // Default settings are off, so receiving ends before the bus is detached, while the endpoint,
    // the show and the bus all still exist.
    show.useOsc(OscSettings{});
    show.attachBus(nullptr);
}

}  // namespace
}  // namespace tarvolin
