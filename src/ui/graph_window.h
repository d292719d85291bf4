// A graph window: draws, live, one of the spectrum, the intensity over time, the recent spectrum
// maxima, the frequency intensity, the scope of the sound block, the DMX512 frame sent or one
// symptom's working values, from the snapshot the cycle publishes. It only displays.
//
// Scrolling types (intensity, special, frequency intensity, symptom) add one segment per tick
// into the plot's pixmap and erase only when they wrap; the others draw their 512 points anew.
// Window thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "engine/graph_snapshot.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;

namespace tarvolin {

class GraphPlot;

enum class GraphType : std::uint8_t {
    Fft = 0,
    Intensity = 1,
    Special = 2,
    FrequencyIntensity = 3,
    Symptom = 5,
    Scope = 7,
    DmxOutput = 100,
    Stopped = 255,
};

// The menu commands of a graph window; the actions carry them as data.
enum GraphCommand : int {
    kGraphFft = 32793,
    kGraphIntensity = 32794,
    kGraphSpecial = 32795,
    kGraphStop = 32796,
    kGraphZoom2 = 32798,
    kGraphZoom1 = 32799,
    kGraphZoom4 = 32800,
    kGraphFrequencyIntensity = 32801,
    kGraphShowAll = 32805,
    kGraphZoomIn = 32806,
    kGraphZoomOut = 32807,
    kGraphScope = 32829,
    kGraphSavePng = 1,  // no number of its own
};

class GraphWindow final : public QWidget {
    Q_OBJECT
public:
    // `source` must outlive the window; `owner` destroys it at the latest.
    explicit GraphWindow(GraphPublication& source, QWidget* owner = nullptr);
    ~GraphWindow() override;

    // The "Graph" menu's type choice (FFT, Intensity, Special, Freq Intensity, Scope), with its
    // title and timers.
    void selectType(GraphType type);
    // A window of the DMX512 output: zoom 2, its own sizes and the shortened menus.
    void makeDmxGraph();
    // A window of the ten parameters of the symptom `identity` (as the table names it), titled
    // `title`; it follows the symptom when rows move and draws 0 once it is removed. Without an
    // identity it draws table entry `entry`.
    void makeSymptomGraph(int entry, const QString& title, std::uint32_t identity = 0);
    // A symptom graph of Rise Detect's display values (its level, and with "Show All" the sum of
    // its rises and the rise it triggers on).
    void showRiseDisplay();
    // STOP: freezes the graph, or brings back the type it had.
    void toggleStop();
    void setZoom(int zoom);
    void zoomIn();
    void zoomOut();
    void toggleShowAll();
    // Saves the plot as drawn, with its status line.
    bool savePng(const QString& path);

    // Timer 1 (20 ms) and timer 2 (1000 ms); the timers call them.
    void drawTick();
    void secondTick();

    GraphType type() const { return type_; }
    bool isDmxGraph() const { return dmx_; }
    int zoom() const { return zoom_; }
    float verticalScale() const { return vScale_; }
    bool showsAll() const { return showAll_; }
    int mouseIndex() const { return mouseIndex_; }
    QString statusText() const;
    // The plot's pixels as drawn now.
    QImage plotImage() const;
    GraphPlot& plot() const { return *plot_; }
    QAction* action(int command) const;
    const QTimer& drawTimer() const { return drawTimer_; }
    const QTimer& secondTimer() const { return secondTimer_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void startTimers(bool second);
    void applyDmxSize();
    // Erases the plot and draws the whole graph again.
    void redraw();
    void drawFull(const GraphSnapshot& snapshot);
    void drawSegments(const GraphSnapshot& snapshot);
    void drawSegment(int curve, float previous, float value);
    void wrapIfFull();
    float pixelsAbove(float value) const;  // per type, above the plot's bottom
    void updateMouseValue();
    void updateStatus();
    void onSaveAs();
    void checkTypeAction();

    GraphPublication& source_;
    GraphPublication::Reader reading_;  // the cycle fills the snapshot while this window exists
    QMenuBar* menuBar_ = nullptr;
    QMenu* graphMenu_ = nullptr;
    QMenu* specialMenu_ = nullptr;
    QActionGroup* types_ = nullptr;
    QActionGroup* zooms_ = nullptr;
    QWidget* drawing_ = nullptr;  // status line and plot, as "Save as PNG…" writes them
    QLabel* status_ = nullptr;
    GraphPlot* plot_ = nullptr;
    // Children, so that a test can hold them still and tick by hand.
    QTimer drawTimer_{this};
    QTimer secondTimer_{this};

    GraphType type_ = GraphType::Fft;
    GraphType savedType_ = GraphType::Fft;
    bool dmx_ = false;
    int slotEntry_ = -1;
    std::uint32_t slotIdentity_ = 0;
    bool riseDisplay_ = false;
    std::array<float, 512> values_{};
    int xPos_ = 2;
    int zoom_ = 1;
    float vScale_ = 1.0f;
    bool showAll_ = false;
    float curMin_ = 1000.0f, curMax_ = 0.0f;
    float allMin_ = 1000.0f, allMax_ = 0.0f;
    std::array<float, 10> last_{};
    std::array<float, 3> maxHist_{};
    float mouseHeight_ = 0.0f, mouseValue_ = 0.0f;
    int mouseIndex_ = 0;
};

}  // namespace tarvolin
