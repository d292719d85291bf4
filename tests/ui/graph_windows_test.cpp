// The graph windows as the main window opens them and as they draw what the cycle published:
// the "Audio Graphs" type cycle, the DMX graphs' menu check, STOP, the mouse read-out, the DMX
// graph's pixels, the scrolling graphs' wrap, symptom graphs from F2 and from the symptom setting
// window, "Multimedia" and "Save as PNG…".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/processing_tick.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"
#include "symptoms/windows/symptom_settings_dialog.h"
#include "ui/graph_plot.h"
#include "ui/graph_window.h"
#include "ui/graph_windows.h"
#include "ui/support/desktop_fixture.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

// The spectrum, sound block, gained level and frame as a test sets them.
class ScriptedGraphCycle final : public CycleStages {
public:
    // Copies the scripted arrays over the engine's own, so a value set in a test stays in force in
    // later cycles until the test changes it. With nothing set, the engine sees silence: both
    // arrays start at zero.
    void prepareAudio(EngineState& state) override {
        state.spectrum = spectrum;
        state.audioSnapshot = sound;
    }
    void reportAnalysis(CycleReport& report) override { report.gainedLevel = gainedLevel; }
    // Overwrites the frame only when the test has set one. Otherwise the frame arrives here as the
    // symptoms made it and passes through unchanged, without a speed limit. The second universe is
    // ignored.
    void applySpeedLimit(DmxUniverse& work, DmxUniverse&) override {
        if (frame)
            work = *frame;
    }

    std::array<float, 256> spectrum{};
    std::array<std::int16_t, 512> sound{};
    float gainedLevel = 0.0f;
    std::optional<DmxUniverse> frame;  // none: the symptoms' frame
};

// Separates drawn pixels from the white background. The threshold applies to qGray's weighted mix
// (11 red, 16 green, 5 blue, out of 32), so coloured pens can count too: pure red gives 87 and is
// dark, pure green gives 127 and is not.
bool dark(QRgb pixel) {
    return qGray(pixel) < 100;
}

// The x of the highest dark pixel of the image (the leftmost of that row), -1 if none.
std::pair<int, int> peak(const QImage& image) {
    // Rows run from the top down and pixels from the left, so the first hit is the answer. Image y
    // grows downwards: a result of 0 means the curve touches the top edge.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (dark(image.pixel(x, y)))
                return {x, y};
        }
    }
    return {-1, -1};
}

// Counts by adding each bool as 0 or 1. The result serves to compare two pictures, not to check an
// exact amount of ink.
int darkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += dark(image.pixel(x, y));
    }
    return n;
}

// Runs a real main window over scripted engine input. A test opens graphs through the window's own
// menus, stops their timers, sets values in `stages`, then calls cycle() to publish them and
// drawTick() to draw them. Without the timers, the number of draws is exactly what the test asks
// for, which the scrolling graphs depend on.
class GraphWindowsTest : public DesktopFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because `folder` and the window helpers belong to it. The
        // old working directory is remembered before the change, and the messages shown during
        // start-up are dropped so that a test sees just its own.
        DesktopFixture::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        startWindow();
        messages.shown.clear();
    }
    void TearDown() override {
        // The directory goes back before the base teardown, so that teardown does not run with the
        // test folder as the working directory and the next test in this process starts where this
        // one did.
        std::filesystem::current_path(previous_);
        DesktopFixture::TearDown();
    }

    // One cycle of the window's engine over the scripted stages, and its cycle-done message.
    void cycle() {
        // The environment is taken from the window again for each cycle, and just two parts are
        // replaced: the stages and the shared detector state. Both replacements are fixture
        // members, so the detectors' memory carries over from one cycle to the next within a test.
        CycleEnvironment env = window->liveShow().environment();
        env.stages = &stages;
        env.symptoms.shared = &shared;
        // Test time moves 20 ms per cycle, independent of the real clock, so 20 cycles are 400 ms
        // to the engine however fast the test runs.
        clock.advanceMs(20);
        ProcessingTick(window->engineState(), env);
        // The cycle's results reach the window as a posted message. Without this call a following
        // drawTick() would not yet see them.
        QApplication::processEvents();
    }
    // Finds the item by its caption and checks its command number as well, so a renamed or
    // renumbered item fails here.
    QAction& windowsItem(const char* caption, int command) {
        for (QAction* action : window->windowsMenu()->actions()) {
            if (ItemText(*action) == QLatin1String(caption)) {
                EXPECT_EQ(action->data().toInt(), command);
                return *action;
            }
        }
        ADD_FAILURE() << "no item " << caption;
        // The function must return a reference even after a failed search. This unconnected action
        // lets the caller's trigger() run without effect, and the failure is already recorded.
        static QAction none;
        return none;
    }
    // The graph's timers stopped: the test ticks it by hand.
    static GraphWindow* still(GraphWindow* graph) {
        if (graph) {
            for (QTimer* timer : graph->findChildren<QTimer*>())
                timer->stop();
        }
        return graph;
    }
    // Which type opens depends on how many audio graphs the test opened before: the first call
    // gives the FFT graph, the second the Intensity graph, and so on round the cycle.
    GraphWindow* openAudioGraph() {
        windowsItem("Audio Graphs", 32789).trigger();
        return still(window->graphWindows().lastGraph());
    }
    GraphWindow* openDmxGraph() {
        windowsItem("DMX512 Output Graph", 32818).trigger();
        return still(window->graphWindows().lastGraph());
    }
    // Triggers the action that carries the F2 shortcut instead of sending a key press, so the test
    // does not depend on which window has the keyboard focus.
    void pressF2() {
        for (QAction* action : window->listView().actions()) {
            if (action->shortcut() == QKeySequence(Qt::Key_F2)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no F2 on the symptom list";
    }
    // `at` is in the plot's own coordinates. sendEvent delivers at once, but the tests call
    // drawTick() afterwards, before they read the status line.
    static void moveMouse(GraphWindow& graph, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, graph.plot().mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&graph.plot(), &move);
    }
    // Saves the window's picture with the other windows' screenshots.
    static void shoot(GraphWindow& graph, const char* name) {
        // The path starts from the executable's folder because SetUp has moved the working
        // directory into the test's folder. mkpath also succeeds when the folder exists already.
        const QString folder =
            QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(graph.grab().save(folder + QStringLiteral("/%1.png").arg(name)));
    }

    ScriptedGraphCycle stages;
    SharedDetectorState shared;

private:
    std::filesystem::path previous_;
};

TEST_F(GraphWindowsTest, AudioGraphsOpenTheTypesInTurnEachInANewWindow) {
    // Five types in menu order, then the first one again, to show that the cycle starts over after
    // the Scope graph.
    const struct {
        GraphType type;
        const char* title;
        bool secondMarks;
    } expected[] = {{GraphType::Fft, "FFT Graph", false},
                    {GraphType::Intensity, "Intensity Graph", true},
                    {GraphType::Special, "Special Graph", true},
                    {GraphType::FrequencyIntensity, "Freq Intesity", true},
                    {GraphType::Scope, "Scope Graph", false},
                    {GraphType::Fft, "FFT Graph", false}};
    std::vector<GraphWindow*> opened;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.title);
        // Triggered directly and not through openAudioGraph(), which would stop the timers that
        // are checked below.
        windowsItem("Audio Graphs", 32789).trigger();
        GraphWindow* graph = window->graphWindows().lastGraph();
        ASSERT_NE(graph, nullptr);
        // The earlier windows are still open, so a pointer not yet in the list proves a new window
        // and not a reused one.
        EXPECT_TRUE(std::find(opened.begin(), opened.end(), graph) == opened.end());
        opened.push_back(graph);
        EXPECT_EQ(graph->type(), e.type);
        EXPECT_EQ(graph->windowTitle().toStdString(), e.title);
        EXPECT_TRUE(graph->isVisible());
        EXPECT_TRUE(graph->isWindow());
        EXPECT_TRUE(graph->drawTimer().isActive());
        EXPECT_EQ(graph->drawTimer().interval(), 20);
        EXPECT_EQ(graph->secondTimer().isActive(), e.secondMarks);
        EXPECT_EQ(graph->statusText(), "Output min=0, max=0; Graph min=0, max=0 ");
    }
    EXPECT_EQ(window->graphWindows().windows().size(), 6u);
    EXPECT_EQ(opened[4]->plot().size(), QSize(520, 195)) << "the scope's own plot size";

    // The scope's extremes and mouse read-out are in sample units.
    GraphWindow* scope = still(opened[4]);
    stages.sound.fill(0);
    stages.sound[3] = -12000;
    stages.sound[7] = 20000;
    cycle();
    // The plot is 195 pixels high, so 195 / 2 = 97 is the exact middle of rows 0 to 194. The
    // scope's zero line lies there, hence the read-out of 0.0.
    moveMouse(*scope, QPoint(10, scope->plot().height() / 2));
    scope->drawTick();
    EXPECT_EQ(scope->statusText(), " Min=-12000.0 (-12000.0), Max=20000.0 (20000.0). Mouse=0.0");
}

TEST_F(GraphWindowsTest, DmxOutputGraphStaysCheckedUntilTheLastOneCloses) {
    QAction& item = windowsItem("DMX512 Output Graph", 32818);
    GraphWindow* first = openDmxGraph();
    GraphWindow* second = openDmxGraph();
    ASSERT_NE(first, second);
    EXPECT_TRUE(item.isChecked());
    EXPECT_EQ(window->graphWindows().openDmxGraphs(), 2);
    for (GraphWindow* graph : {first, second}) {
        EXPECT_EQ(graph->type(), GraphType::DmxOutput);
        EXPECT_EQ(graph->zoom(), 2);
        // The width is 512 channels × zoom 2 + 12 = 1036. At zoom 4 the same sum gives the 2060
        // expected in the drawing test.
        EXPECT_EQ(graph->plot().sizeHint(), QSize(1036, 125));
        // The commands that choose an audio type, and Show All, have no action on a DMX graph:
        // action() gives null for them. STOP and the zooms exist.
        for (int command : {kGraphFft, kGraphIntensity, kGraphSpecial, kGraphFrequencyIntensity,
                            kGraphScope, kGraphShowAll}) {
            EXPECT_EQ(graph->action(command), nullptr) << command;
        }
        EXPECT_NE(graph->action(kGraphStop), nullptr);
        EXPECT_NE(graph->action(kGraphZoom4), nullptr);
    }
    // The pointers must not be used after their close(), because closed graphs are destroyed. The
    // item's check follows the number of open DMX graphs, which goes from 2 to 1 and then to 0.
    first->close();
    QApplication::processEvents();
    EXPECT_TRUE(item.isChecked()) << "one DMX graph is still open";
    second->close();
    QApplication::processEvents();
    EXPECT_FALSE(item.isChecked());
    EXPECT_TRUE(window->graphWindows().windows().empty()) << "closed graphs are destroyed";
    // An audio graph's closing counts for nothing.
    openDmxGraph();
    openAudioGraph()->close();
    EXPECT_TRUE(item.isChecked());
}

TEST_F(GraphWindowsTest, StopFreezesThePictureAndTheSecondStopBringsTheTypeBack) {
    // One pass for each of the five audio types, as each opening moves the cycle on. Graphs from
    // earlier passes stay open, but with their timers stopped they do not draw.
    for (int n = 0; n < 5; ++n) {
        GraphWindow* graph = openAudioGraph();
        const GraphType type = graph->type();
        SCOPED_TRACE(static_cast<int>(type));
        stages.spectrum.fill(0.5f);
        stages.sound.fill(8000);
        stages.gainedLevel = 3000.0f;
        // Three rounds give the scrolling types a few segments, so that there is a picture to
        // freeze.
        for (int i = 0; i < 3; ++i) {
            cycle();
            graph->drawTick();
        }
        shoot(*graph, ("graph_type_" + std::to_string(static_cast<int>(type))).c_str());
        graph->action(kGraphStop)->trigger();
        EXPECT_EQ(graph->type(), GraphType::Stopped);
        EXPECT_TRUE(graph->action(kGraphStop)->isChecked());
        // Taken after STOP was pressed, so the comparison covers just what the later ticks do.
        const QImage frozen = graph->plotImage();
        // All three inputs change, so whichever one a type draws from, a graph that still drew
        // would show a different picture.
        stages.spectrum.fill(0.1f);
        stages.sound.fill(-8000);
        stages.gainedLevel = 100.0f;
        cycle();
        graph->drawTick();
        // Called by hand for the types without second marks too; on a scrolling graph it would
        // otherwise add a mark.
        graph->secondTick();
        EXPECT_EQ(graph->plotImage(), frozen) << "a stopped graph draws nothing";
        graph->action(kGraphStop)->trigger();
        EXPECT_EQ(graph->type(), type);
        EXPECT_FALSE(graph->action(kGraphStop)->isChecked());
    }
}

TEST_F(GraphWindowsTest, MouseReadOutShowsIndexHertzAndChannel) {
    GraphWindow* fft = openAudioGraph();
    fft->action(kGraphZoom2)->trigger();
    moveMouse(*fft, QPoint(42, 10));
    fft->drawTick();
    // The index is the inverse of x = 4 + zoom × index: (42 - 4) / 2 = 19. The position x = 1 used
    // next lies left of the 4-pixel margin and would come out negative, so it is held at 0.
    EXPECT_EQ(fft->mouseIndex(), 19);
    EXPECT_TRUE(fft->statusText().endsWith(QStringLiteral("  808 Hz (19)")))
        << fft->statusText().toStdString();
    // Left of the first point the index counts as 0.
    moveMouse(*fft, QPoint(1, 10));
    fft->drawTick();
    EXPECT_TRUE(fft->statusText().endsWith(QStringLiteral("    0 Hz (0)")))
        << fft->statusText().toStdString();

    // Over a DMX graph: the point of the channel under the mouse, channels counted from 1.
    GraphWindow* dmx = openDmxGraph();
    const int bottom = dmx->plot().height() - 1;
    // The y works out as 0, the top row, which reads as 255. The x is 12 at the default zoom 2, so
    // the index is (12 - 4) / 2 = 4, shown as channel 5.
    moveMouse(*dmx, QPoint(4 + 2 * 4, bottom - (dmx->plot().height() - 1)));
    dmx->drawTick();
    EXPECT_TRUE(dmx->statusText().endsWith(QStringLiteral("Mouse: Value = 255, Channel =   5")))
        << dmx->statusText().toStdString();
}

TEST_F(GraphWindowsTest, DmxGraphDrawsTheSentChannelAtItsPlace) {
    DmxUniverse frame{};
    frame[4] = 255;  // channel 5
    // The stage keeps a copy, so later changes to `frame` take effect only after it is assigned
    // again, as further down.
    stages.frame = frame;
    GraphWindow* graph = openDmxGraph();
    QApplication::processEvents();
    cycle();
    graph->drawTick();
    // The polyline's points lie at 4 + zoom × index; only channel 5 rises to the top.
    EXPECT_EQ(peak(graph->plotImage()), std::make_pair(4 + 2 * 4, 0));
    // The extremes in the status line are percentages: the level 255 shows as 100.0. The mouse
    // read-out, by contrast, gives the raw DMX value.
    EXPECT_TRUE(graph->statusText().startsWith(QStringLiteral(" Min=0.0 (0.0), Max=100.0 (100.0)")))
        << graph->statusText().toStdString();
    shoot(*graph, "dmx_output_graph");

    graph->action(kGraphZoom4)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(graph->plot().sizeHint(), QSize(2060, 165));
    // No cycle runs in between: the graph redraws the values it already has at the new zoom, and
    // channel 5 moves from x = 12 to x = 4 + 4 × 4 = 20.
    graph->drawTick();
    EXPECT_EQ(peak(graph->plotImage()), std::make_pair(4 + 4 * 4, 0));

    // Zoom In doubles the height: half a level reaches the top too.
    frame[4] = 0;
    frame[9] = 128;  // channel 10
    stages.frame = frame;
    graph->action(kGraphZoom1)->trigger();
    graph->action(kGraphZoomIn)->trigger();
    QApplication::processEvents();
    cycle();
    graph->drawTick();
    EXPECT_EQ(peak(graph->plotImage()).first, 4 + 9);
    // peak() gives a negative y only together with x = -1, so after the check above this means row
    // 0. Doubled, 128 becomes 256, just enough for the full height.
    EXPECT_LE(peak(graph->plotImage()).second, 0);
}

TEST_F(GraphWindowsTest, ScrollingGraphAddsOneSegmentPerCycleAndStartsAgainAfterTheEnd) {
    // Opened just to move the cycle past the FFT type, so that the next graph is the Intensity
    // graph.
    openAudioGraph();
    GraphWindow* intensity = openAudioGraph();
    ASSERT_EQ(intensity->type(), GraphType::Intensity);
    QApplication::processEvents();
    const int bottom = intensity->plot().height() - 1;
    stages.gainedLevel = 150.0f * 50;  // 50 pixels high at the default scale
    for (int i = 0; i < 3; ++i) {
        cycle();
        intensity->drawTick();
    }
    const QImage drawn = intensity->plotImage();
    EXPECT_TRUE(dark(drawn.pixel(3, bottom - 50)));
    EXPECT_TRUE(dark(drawn.pixel(4, bottom - 50)));
    EXPECT_FALSE(dark(drawn.pixel(6, bottom - 50))) << "three segments only";
    EXPECT_TRUE(intensity->statusText().startsWith(QStringLiteral(" Min=50.0 (50.0), Max=50.0")))
        << intensity->statusText().toStdString();

    // One-second mark at the next segment's place.
    intensity->secondTick();
    // The three segments end at x = 4, so the mark belongs at x = 5. Whatever is not white counts,
    // which leaves the mark's colour open.
    EXPECT_NE(intensity->plotImage().pixel(5, 0), qRgb(255, 255, 255));

    stages.gainedLevel = 0.0f;
    const int width = intensity->plot().width();
    // Starts at 3 for the segments already drawn. Together that makes as many draws as the plot
    // has columns, enough to run off the right edge and begin again at the left.
    for (int i = 3; i < width; ++i) {
        cycle();
        intensity->drawTick();
    }
    const QImage wrapped = intensity->plotImage();
    EXPECT_FALSE(dark(wrapped.pixel(3, bottom - 50))) << "erased at the wrap";
    // The plain values belong to the current pass and start afresh at the wrap. Those in
    // parentheses outlast it, so the 50.0 from the first pass remains there.
    EXPECT_TRUE(
        intensity->statusText().startsWith(QStringLiteral(" Min=0.0 (0.0), Max=0.0 (50.0)")))
        << intensity->statusText().toStdString();
}

TEST_F(GraphWindowsTest, SymptomGraphFromF2FollowsTheSlotsLevel) {
    // The Rise Detect goes second, so its row number is not 0 and a graph bound to the wrong row
    // would show in the title and the level.
    add(kBassLevelOutput);
    add(kRiseDetect);
    window->selectRows({2});  // the empty last row
    pressF2();
    EXPECT_EQ(window->graphWindows().lastGraph(), nullptr) << "F2 on the empty row";
    window->listView().selectionModel()->clear();
    pressF2();
    EXPECT_EQ(window->graphWindows().lastGraph(), nullptr) << "F2 without a selection";

    window->selectRows({1});
    pressF2();
    GraphWindow* graph = window->graphWindows().lastGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->type(), GraphType::Symptom);
    EXPECT_EQ(
        graph->windowTitle(),
        window->listModel().data(window->listModel().index(1, 1), Qt::DisplayRole).toString());
    EXPECT_TRUE(graph->windowTitle().endsWith(QStringLiteral("Rise Detect")));
    EXPECT_TRUE(graph->drawTimer().isActive());
    EXPECT_TRUE(graph->secondTimer().isActive());
    still(graph);
    QApplication::processEvents();

    // A rising spectrum fires the Rise Detect; its level falls back while the spectrum stays.
    const CycleEnvironment env = window->liveShow().environment();
    float highest = 0.0f;
    int risingCycles = 0;
    for (int i = 0; i < 40; ++i) {
        // The spectrum steps up twice and holds its value otherwise: from 0 to 0.12 at i = 5 and
        // to 0.52 at i = 25. The detector answers to the rise, so its level can fall although the
        // spectrum stays high.
        stages.spectrum.fill(i % 20 == 5 ? 0.02f * (i + 1) : stages.spectrum[1]);
        cycle();
        // The expected maximum is read from the table's own cycle data after each cycle, so the
        // test does not fix the detector's exact output.
        const float level = env.symptoms.table->cycleData().row(1).output();
        highest = std::max(highest, level);
        risingCycles += level > 0.0f;
        graph->drawTick();
    }
    ASSERT_GT(highest, 100.0f) << "the slot must have fired for the test to mean anything";
    ASSERT_GT(risingCycles, 2);
    char max[32];
    std::snprintf(max, sizeof max, "Max=%3.1f", highest);
    EXPECT_TRUE(graph->statusText().contains(QString::fromLatin1(max)))
        << graph->statusText().toStdString() << " / " << max;
    // The curve reaches the slot's highest level (256 is the full height).
    const int h = graph->plot().height() - 1;
    const int top = peak(graph->plotImage()).second;
    // A level of 256 would fill the height. With h = 255 and a level of 128, for example, 127.5 is
    // cut to 127 and the line lies at y = 128. One pixel of tolerance covers the rounding.
    EXPECT_NEAR(top, h - static_cast<int>(h * highest / 256.0f), 1);
    shoot(*graph, "symptom_graph");
}

TEST_F(GraphWindowsTest, SymptomSettingGraphButtonOpensTheEditedRowsGraph) {
    add(kSubmaster);
    add(kRiseDetect);
    {
        // The braces release the table's lock before the window and the cycle go on to work with
        // the table.
        auto guard = window->table().lock();
        guard->row(0).params[kSetting1] = 200.0f;  // a Submaster's level is its setting
    }
    window->selectRows({1});
    window->onSetup();
    auto* setting = window->findChild<SymptomSettingsDialog*>();
    ASSERT_NE(setting, nullptr);
    setting->graphButton().click();
    QApplication::processEvents();
    GraphWindow* graph = window->graphWindows().lastGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->type(), GraphType::Symptom);
    EXPECT_TRUE(graph->windowTitle().endsWith(QStringLiteral("Rise Detect")));
    still(graph);

    // The graph draws row 1's output, not row 0's.
    cycle();
    // The spectrum has not changed, so the Rise Detect's level is 0, while the Submaster in row 0
    // stands at 200. A mix-up of the two rows would read Max=200.0.
    graph->drawTick();
    EXPECT_TRUE(graph->statusText().contains(QStringLiteral("Max=0.0")))
        << graph->statusText().toStdString();

    // Each graph follows its symptom when the rows move.
    window->selectRows({0});
    pressF2();
    GraphWindow* submaster = still(window->graphWindows().lastGraph());
    ASSERT_NE(submaster, graph);
    window->selectRows({1});
    // The rows swap: the Rise Detect is now row 0 and the Submaster row 1. Graphs that held on to
    // row numbers would exchange their read-outs of 0 and 200.
    window->onMoveUp();
    ASSERT_TRUE(window->listModel()
                    .data(window->listModel().index(0, 1), Qt::DisplayRole)
                    .toString()
                    .endsWith(QStringLiteral("Rise Detect")));
    for (int i = 0; i < 3; ++i) {
        cycle();
        graph->drawTick();
        submaster->drawTick();
    }
    // The value in parentheses keeps the earlier maximum, so even a single draw from the wrong row
    // would leave 200.0 here.
    EXPECT_TRUE(graph->statusText().contains(QStringLiteral("Max=0.0 (0.0)")))
        << graph->statusText().toStdString();
    EXPECT_TRUE(submaster->statusText().contains(QStringLiteral("Max=200.0 (200.0)")))
        << submaster->statusText().toStdString();

    // Message for no row or a row without a symptom opens nothing.
    for (int row : {-1, 2, 7}) {
        window->handleMessage(Message{OpenGraph{row}});
        EXPECT_EQ(window->graphWindows().lastGraph(), submaster) << row;
    }
}

TEST_F(GraphWindowsTest, MultimediaLayoutOpensSpectrumIntensityAndScope) {
    QAction* multimedia = nullptr;
    QStringList captions;
    for (QAction* a : window->windowsLayoutMenu()->actions()) {
        captions << ItemText(*a);
        // The item is found by its command number, while the captions are collected separately to
        // check the menu's wording and order.
        if (a->data().toInt() == 32873)
            multimedia = a;
    }
    EXPECT_EQ(captions, QStringList({"Default", "Left Top", "Multimedia", "Last Positions"}));
    ASSERT_NE(multimedia, nullptr);
    multimedia->trigger();
    std::vector<GraphType> types;
    for (GraphWindow* graph : window->graphWindows().windows())
        types.push_back(graph->type());
    EXPECT_EQ(types,
              (std::vector<GraphType>{GraphType::Fft, GraphType::Intensity, GraphType::Scope}));
    // The layout opens its graphs without moving the "Audio Graphs" cycle, so the next audio graph
    // from the menu is still the FFT type.
    EXPECT_EQ(window->graphWindows().nextAudioType(), GraphType::Fft);
}

TEST_F(GraphWindowsTest, SaveAsPngWritesThePlotWithItsStatusLine) {
    GraphWindow* fft = openAudioGraph();
    for (int k = 0; k < 256; ++k)
        stages.spectrum[k] = 0.5f * (k % 16) / 16.0f;
    QApplication::processEvents();
    cycle();
    fft->drawTick();
    const QString path = QString::fromStdString(file("graph.png"));
    ASSERT_TRUE(fft->savePng(path));
    QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    // The saved picture is in device pixels and the widget's size is not: at a ratio of 2, a plot
    // 300 wide gives a picture 600 wide.
    const qreal ratio = fft->devicePixelRatioF();
    EXPECT_EQ(saved.width(), static_cast<int>(fft->plot().width() * ratio));
    EXPECT_GT(saved.height(), static_cast<int>(fft->plot().height() * ratio))
        << "the status line is part of the picture";
    EXPECT_GT(darkPixels(saved), darkPixels(fft->plotImage())) << "the status line's text";
    shoot(*fft, "fft_graph");
    // Saving does not create folders: a path into one that does not exist makes savePng return
    // false.
    EXPECT_FALSE(fft->savePng(QString::fromStdString(file("missing/graph.png"))));
}

TEST_F(GraphWindowsTest, FirstRiseDetectTurnsTheLastGraphIntoItsDisplay) {
    add(kRiseDetect);
    GraphWindow* first = openAudioGraph();
    GraphWindow* last = openDmxGraph();
    // The first cycle with a Rise Detect in the table makes the change. The window opened last is
    // converted in place, and the older FFT graph keeps its type.
    cycle();
    EXPECT_EQ(first->type(), GraphType::Fft);
    ASSERT_EQ(last->type(), GraphType::Symptom) << "the graph opened last shows the Rise Detect";
    EXPECT_TRUE(last->secondTimer().isActive());
    // Needed a second time: openDmxGraph() had stopped the timers, but the change of type started
    // them again, as the check above shows.
    still(last);
    last->toggleShowAll();
    QApplication::processEvents();

    // A rise of 0.02 in every bin: 30 x 5.1 = 153 and a rise of 255 over the level.
    stages.spectrum.fill(0.02f);
    cycle();
    last->drawTick();
    const QImage image = last->plotImage();
    const int h = last->plot().height() - 1;
    // Whether the segment ending at x = 2 reaches `value` in `colour` (within a pixel's rounding).
    const auto drawn = [&](float value, Qt::GlobalColor colour) {
        // The same level-to-pixel rule as for the curve: for 255 and h = 100, 99.6 is cut to 99
        // and y is 1. The clamp keeps the neighbouring rows inside the image when y lies at an
        // edge.
        const int y = h - static_cast<int>(h * value / 256.0f);
        for (int dy = -1; dy <= 1; ++dy) {
            if (image.pixel(2, std::clamp(y + dy, 0, h)) == QColor(colour).rgb())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(drawn(153.0f, Qt::red)) << "entry 4 in its pen";
    EXPECT_TRUE(drawn(255.0f, Qt::blue)) << "entry 6 in its pen";

    // Only the first Rise Detect of the run does it.
    GraphWindow* later = openAudioGraph();
    cycle();
    EXPECT_EQ(later->type(), GraphType::Intensity);
}

TEST_F(GraphWindowsTest, RiseDetectWithoutAGraphChangesNothingLater) {
    add(kRiseDetect);
    // No graph is open when the Rise Detect first runs. The conversion is not saved up for later:
    // the graph opened afterwards stays an FFT graph.
    cycle();
    GraphWindow* graph = openAudioGraph();
    cycle();
    EXPECT_EQ(graph->type(), GraphType::Fft);
}

}  // namespace
}  // namespace tarvolin::testing
