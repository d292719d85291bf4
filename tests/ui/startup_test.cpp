// Start-up and shut-down of the main window: the first start in an empty folder, the project of
// the command line, the files written at the end and their order, and finding the project again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <algorithm>
#include <filesystem>

#include "symptoms/symptom_catalogue.h"
#include "ui/notice_area.h"
#include "ui/support/desktop_fixture.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

using StartUpTest = DesktopFixture;

// Compares whole strings, so a message that merely contains the text does not count as a match.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(StartUpTest, FirstStartInAnEmptyFolderGivesAnEmptyLastProject) {
    // Must be set before startWindow(), because the missing interface is detected during start-up
    // and ends up in the queue checked below.
    devices.interfaces = 0;
    MainWindow& w = startWindow();
    EXPECT_EQ(w.windowTitle(), "Tarvolin - Last project");
    EXPECT_EQ(w.projectPath(), "");
    EXPECT_EQ(w.listModel().rowCount(), 1) << "only the empty row";
    EXPECT_EQ(w.config().soundDevice, 0);
    EXPECT_EQ(w.config().inputVolume, 50);
    EXPECT_EQ(w.config().warningsOn, 1);
    EXPECT_EQ(w.config().autoRun, 0);
    EXPECT_EQ(w.kindList().count(), kSymptomKinds);
    EXPECT_EQ(w.kindList().itemText(1), "Beat Detection II (disco)");
    EXPECT_EQ(w.listView().currentIndex().row(), 0) << "the selection mark sits on the empty row";
    EXPECT_FALSE(w.engineStarted());

    // Problems found while starting wait until the window is up, and then show in its notice
    // area: a first start without an interface opens no box at all.
    const std::vector<std::pair<std::string, std::string>> notices{
        {"Config don't exist.", "Load"},
        {"Interface USB-DMX512 isn\u2019t connected.", "Interface"}};
    // The comparison covers order as well as content: the configuration notice is queued ahead of
    // the interface notice. Each pair holds the text first and the title second.
    EXPECT_EQ(w.queuedMessages(), notices);
    w.showQueuedMessages();
    // The streamed front() is evaluated only when the expectation fails, that is when shown is not
    // empty, so it never reads from an empty vector.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(w.noticeArea().notices(),
              QStringList({"Config don't exist.", "Interface USB-DMX512 isn\u2019t connected."}));
    EXPECT_TRUE(w.queuedMessages().empty());

    w.shutDown();
    EXPECT_TRUE(std::filesystem::exists(file("config.dat"))) << "the defaults are written at exit";
    EXPECT_TRUE(std::filesystem::exists(file("last.tvl")));
}

TEST_F(StartUpTest, AHomeFolderThatCannotBeWrittenIsReportedAtStartUpWithItsPathAndReason) {
    // A regular file takes the place of the home folder, so using it as a directory fails with
    // "Not a directory", the reason expected in the message below.
    writeFile("home", "a file where the folder should be");
    DesktopOptions options = fixtureOptions();
    options.programDirectory = file("home");
    startWindow(std::move(options));
    // An assertion rather than an expectation, since front() on an empty vector would be
    // undefined.
    ASSERT_FALSE(messages.shown.empty());
    const ShownMessage& first = messages.shown.front();
    EXPECT_EQ(first.text, "The folder " + file("home") +
                              " cannot be written: Not a directory.\nThe project, config.dat and "
                              "statistic.txt will not be saved.");
    EXPECT_EQ(first.title, "Tarvolin");
    EXPECT_EQ(first.buttons, MessageButtons::Ok);
}

TEST_F(StartUpTest, AWritableHomeFolderSaysNothingAboutIt) {
    startWindow();
    for (const std::string& text : messages.texts()) {
        EXPECT_EQ(text.find("cannot be written"), std::string::npos) << text;
    }
}

TEST_F(StartUpTest, TheTimingTestChoosesTheFastModeOnAGoodTimer) {
    MainWindow& w = startWindow();
    EXPECT_EQ(w.engineState().outputMode.load(), kOutputMode256);
    EXPECT_EQ(w.engineState().periodMs.load(), 20);
}

// A clock whose 20 ms sleep takes as long as the test says.
class SleepyClock final : public EngineClock {
public:
    explicit SleepyClock(double sleepMs) : sleepMs_(sleepMs) {}
    std::int64_t counter() override { return now_; }
    // One million counts per second makes now_ a count of microseconds, which is why tickMs()
    // divides it by 1000.
    std::int64_t counterFrequency() override { return 1'000'000; }
    std::uint32_t tickMs() override { return static_cast<std::uint32_t>(now_ / 1000); }
    LocalTime localTime() override { return {}; }
    // The requested duration is ignored and the scripted one is added instead: with 17.0, each
    // call moves the counter on by 17,000. Time advances nowhere else, so code that waits by
    // polling the counter without sleeping would never finish on this clock.
    void sleepMs(int) override { now_ += static_cast<std::int64_t>(sleepMs_ * 1000.0); }

private:
    double sleepMs_;
    std::int64_t now_ = 0;
};

// Each row pairs a configuration with the gain values expected after start-up. The third number of
// config.dat becomes inputMultiply. The tenth is the gain limit: both written rows hold 7 there,
// but it reaches maxGain only with Auto Volume on, while off gives -1.
TEST_F(StartUpTest, TheConfiguredVolumeAutoVolumeAndEqualiserReachTheAnalysis) {
    struct Case {
        const char* config;  // config.dat, "" for none
        int inputMultiply;
        int maxGain;
        bool autoEqualizer;
    };
    const std::vector<Case> cases = {
        {"", 50, 0, true},                           // the defaults of a missing file
        {"0 0 80 0 1 0 0 0 0 7 0 ", 80, -1, false},  // Auto Volume off fixes the gain
        {"0 0 12 1 1 0 0 0 1 7 0 ", 12, 7, true},    // Auto Volume on keeps its limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // Clears what an earlier case wrote, so that the "" case really starts without a file.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(file("config.dat"));
        if (*c.config) {
            writeFile("config.dat", c.config);
        }
        // Start values that no case expects, with the equaliser flag set to the opposite of the
        // expected one. An expectation can therefore pass only if start-up has written the value.
        devices.gain.inputMultiply = -5;
        devices.gain.maxGain = -5;
        devices.gain.autoEqualizer = !c.autoEqualizer;
        startWindow();
        EXPECT_EQ(devices.gain.inputMultiply.load(), c.inputMultiply);
        EXPECT_EQ(devices.gain.maxGain.load(), c.maxGain);
        EXPECT_EQ(devices.gain.autoEqualizer.load(), c.autoEqualizer);
        window.reset();
    }
}

// A measured sleep from 17.0 to 23.0 ms, both ends included, counts as good and gives a 20 ms
// period; 16.9 and 23.1 fall outside and give 30 ms. On a bad timer the mode drops to 380 unless
// one is configured: the eighth number, 3, keeps 512. Turning warnings off (fifth number 0)
// suppresses only the queued message, so 16.0 still gives 380 and 30 ms.
TEST_F(StartUpTest, TheTimingTestChoosesModeAndPeriodFromTheMeasuredSleep) {
    struct Case {
        double sleptMs;
        const char* config;  // config.dat, "" for none
        int mode;
        int period;
        bool badTimingQueued;
    };
    const std::vector<Case> cases = {
        {16.9, "", kOutputMode380, 30, true},
        {17.0, "", kOutputMode256, 20, false},
        {23.0, "", kOutputMode256, 20, false},
        {23.1, "", kOutputMode380, 30, true},
        {16.9, "0 0 50 1 1 0 0 3 1 0 0 ", kOutputMode512, 30, true},   // configured mode 3
        {20.0, "0 0 50 1 0 0 0 2 1 0 0 ", kOutputMode256, 20, false},  // mode 2, warnings off
        {16.0, "0 0 50 1 0 0 0 0 1 0 0 ", kOutputMode380, 30, false},  // warnings off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sleptMs);
        std::filesystem::remove(file("config.dat"));
        if (*c.config) {
            writeFile("config.dat", c.config);
        }
        SleepyClock sleepy(c.sleptMs);
        DesktopOptions options = fixtureOptions();
        options.clock = &sleepy;  // one interface connected, as the fixture's devices say
        startWindow(std::move(options));
        EXPECT_EQ(window->engineState().outputMode.load(), c.mode);
        EXPECT_EQ(window->engineState().periodMs.load(), c.period);
        // begin() and end() come from two separate calls, so this relies on queuedMessages()
        // returning a reference to one container and not a copy.
        const bool queued =
            std::any_of(window->queuedMessages().begin(), window->queuedMessages().end(),
                        [](const auto& m) { return m.second == "Windows Timing"; });
        EXPECT_EQ(queued, c.badTimingQueued);
        // The options carried a pointer to sleepy, a local of this loop body, so the window has to
        // go before the clock does.
        window.reset();
    }
}

TEST_F(StartUpTest, AProjectBuiltAndClosedIsThereAgainAtTheNextStart) {
    startWindow();
    add(kBassLevelOutput);
    add(kBpmIII);
    {
        // The block ends the guard's lifetime, so the table lock is released before the model and
        // captions() are used.
        auto guard = window->table().lock();
        guard->row(1).targetName = "red.sc";
    }
    window->listModel().setTarget(1, "red.sc");
    // Taken as a copy now, because the window it is read from is destroyed before the comparison.
    const auto before = captions();
    window->shutDown();
    window.reset();

    startWindow();
    EXPECT_EQ(captions(), before);
    EXPECT_EQ(window->listModel().target(1), "red.sc");
    EXPECT_EQ(window->windowTitle(), "Tarvolin - Last project")
        << "the last project has no name of its own";
    EXPECT_EQ(window->projectPath(), "");
    add(kMidLevelOutput);
    // Two symptoms were restored as rows 0 and 1, so the new one lands at index 2. Its number
    // continues from the saved counter; a counter starting afresh would give "0." again.
    EXPECT_EQ(captions()[2], "2. Mid Level Output") << "the counter came back too";
}

TEST_F(StartUpTest, AMissingCommandLineProjectOffersTheLastProject) {
    // A last project with one symptom.
    startWindow();
    // This shutDown() writes the last.tvl that both cases below start from.
    add(kAverageBass);
    window->shutDown();
    window.reset();

    struct Case {
        MessageAnswer answer;
        std::vector<std::string> rows;
    };
    // No leaves just the empty row and a title without a project name. Yes loads last.tvl and,
    // unlike an ordinary start, shows its file name in the title instead of "Last project".
    for (const Case& c :
         {Case{MessageAnswer::No, {""}}, Case{MessageAnswer::Yes, {"0. Average Bass", ""}}}) {
        messages.shown.clear();
        messages.answers = {c.answer};
        const std::string missing = file("gone.tvl");
        startWindow("\"" + missing + "\"");
        // Searched by title because start-up may show other messages too; the assertion that
        // follows guards the dereference.
        const auto question =
            std::find_if(messages.shown.begin(), messages.shown.end(),
                         [](const ShownMessage& m) { return m.title == "Open Project"; });
        ASSERT_NE(question, messages.shown.end());
        EXPECT_EQ(question->text, "File '" + missing + "' don't exist \n\nOpen last project?")
            << "quotes of the command line are removed";
        EXPECT_EQ(question->buttons, MessageButtons::YesNo);
        EXPECT_EQ(captions(), c.rows);
        if (c.answer == MessageAnswer::Yes) {
            EXPECT_EQ(window->windowTitle(), "Tarvolin - last.tvl");
        } else {
            EXPECT_EQ(window->windowTitle(), "Tarvolin");
        }
        window.reset();  // no shut-down: last.tvl stays as it was
    }
}

TEST_F(StartUpTest, ACommandLineProjectIsOpenedAndNamed) {
    startWindow();
    add(kStrobo);
    dialogs.nextSave = file("show.tvl");
    ASSERT_EQ(window->onSaveProjectAs(), MainWindow::SaveResult::Saved);
    // Destroyed without shutDown(), so the symptom can come back only from show.tvl, the file
    // saved above.
    window.reset();

    startWindow(file("show.tvl"));
    EXPECT_EQ(window->windowTitle(), "Tarvolin - show.tvl");
    EXPECT_EQ(window->projectPath(), file("show.tvl"));
    EXPECT_EQ(captions(), (std::vector<std::string>{"0. Strobo", ""}));
}

TEST_F(StartUpTest, TheWindowComesBackWhereItWasClosed) {
    startWindow();
    const QRect where(120, 80, 520, 700);
    window->setGeometry(where);
    // The placement is stored as one of the shut-down steps, so destroying the window alone would
    // not be enough here.
    window->shutDown();
    window.reset();
    startWindow();
    EXPECT_EQ(window->geometry(), where);
}

TEST_F(StartUpTest, ShutDownWritesTheLastProjectBeforeTheConfiguration) {
    startWindow();
    std::vector<std::string> steps;
    // Connected before shutDown() because the steps are signalled while it runs. The lambda writes
    // into the local steps, which outlives the window reset below.
    QObject::connect(window.get(), &MainWindow::shutDownStep,
                     [&](const QString& step) { steps.push_back(step.toStdString()); });
    window->shutDown();
    EXPECT_EQ(steps, (std::vector<std::string>{"last.tvl", "config.dat", "placement", "devices"}));
    // Checked before the reset, since destroying the window adds "close interfaces" to the same
    // list.
    EXPECT_EQ(devices.events, (std::vector<std::string>{"dmx input off", "parallel port off"}));
    window.reset();
    EXPECT_EQ(devices.events.back(), "close interfaces") << "the interfaces close last";
}

// Relies on the project being written before the configuration: when last.tvl fails, config.dat is
// left untouched and "Save error." is shown.
TEST_F(StartUpTest, AnUnwritableLastProjectKeepsTheOldConfiguration) {
    writeFile("config.dat", "1 0 50 1 1 0 0 0 1 0 0 ");
    const std::string before = readFile("config.dat");
    std::filesystem::create_directory(file("last.tvl"));  // cannot be replaced by a file
    startWindow();
    // Differs from the 50 in the file, so a configuration written despite the failure would change
    // the bytes compared below.
    window->config().inputVolume = 99;
    // Drops the start-up messages, so the error found at the end must come from the shut-down.
    messages.shown.clear();
    window->shutDown();
    EXPECT_EQ(readFile("config.dat"), before);
    EXPECT_TRUE(contains(messages.texts(), "Save error."));
}

// The steps build on one another: the project stays unnamed with one symptom until first.tvl is
// saved, and that file is then opened and inserted.
TEST_F(StartUpTest, SaveAndNewProjectFollowTheirQuestionsAndDialogs) {
    startWindow();
    add(kStrobo);

    // New: Cancel keeps everything.
    messages.answers = {MessageAnswer::Cancel};
    window->onNewProject();
    EXPECT_EQ(window->listModel().symptomRows(), 1);

    // Yes with an unnamed project turns into Save As; cancelling that cancels New.
    messages.answers = {MessageAnswer::Yes};
    // An empty nextSave stands for a cancelled save dialog. The count below shows that the dialog
    // was still offered.
    dialogs.nextSave.reset();
    window->onNewProject();
    EXPECT_EQ(dialogs.saveDialogs, 1);
    EXPECT_EQ(window->listModel().symptomRows(), 1);

    // Yes and a name: saved, then the new project.
    messages.answers = {MessageAnswer::Yes};
    dialogs.nextSave = file("first.tvl");
    // Needed for the fixed positions below: the question must be message 0 and the confirmation
    // message 1.
    messages.shown.clear();
    window->onNewProject();
    EXPECT_TRUE(std::filesystem::exists(file("first.tvl")));
    EXPECT_EQ(messages.shown[0].text, "Do you like save changes?");
    EXPECT_EQ(messages.shown[0].title, "Save project");
    EXPECT_EQ(messages.shown[1].text, "Project saved");
    EXPECT_EQ(window->listModel().symptomRows(), 0);
    EXPECT_EQ(window->windowTitle(), "Tarvolin - New Project");
    EXPECT_EQ(window->projectPath(), "");

    // Open of a file that is not there.
    messages.answers = {MessageAnswer::No};
    dialogs.nextOpen = file("missing.tvl");
    window->onOpenProject();
    EXPECT_EQ(messages.shown.back().text, "File don\u2018t exist.");

    // Open and Insert of the saved project.
    messages.answers = {MessageAnswer::No};
    dialogs.nextOpen = file("first.tvl");
    window->onOpenProject();
    EXPECT_EQ(window->windowTitle(), "Tarvolin - first.tvl");
    EXPECT_EQ(captions(), (std::vector<std::string>{"0. Strobo", ""}));
    // nextOpen still names first.tvl, so the same project is added to itself. The inserted copy is
    // numbered on from the existing row and becomes "1. Strobo".
    window->onInsertProject();
    EXPECT_EQ(captions(), (std::vector<std::string>{"0. Strobo", "1. Strobo", ""}));

    // Save of a named project writes without asking.
    messages.shown.clear();
    // The project got its name from the open above, so no question appears, and neither does the
    // "Project saved" message seen when saving through New.
    EXPECT_EQ(window->onSaveProject(), MainWindow::SaveResult::Saved);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace tarvolin::testing
