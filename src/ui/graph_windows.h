// The main window's graph windows: the "Audio Graphs" and "DMX512 Output Graph" items, symptom
// graphs, the "Multimedia" layout, the list of open graphs and the one opened last. Any number
// may be open; all draw from the snapshot the cycle publishes. Window thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

#include "ui/graph_window.h"

class QAction;
class QMenu;
class QWidget;

namespace tarvolin {

class GraphPublication;

inline constexpr int kAudioGraphsCommand = 32789;
inline constexpr int kDmxOutputGraphCommand = 32818;
inline constexpr int kMultimediaLayoutCommand = 32873;

class GraphWindows final : public QObject {
    Q_OBJECT
public:
    // `owner` (the main window) owns the graph windows; `source` must outlive them.
    GraphWindows(GraphPublication& source, QWidget* owner);
    ~GraphWindows() override;

    // "Audio Graphs" and "DMX512 Output Graph" at the end of `menu`.
    void addMenuItems(QMenu& menu);
    // "Multimedia" into the "Windows Layout" menu, before the item with command `before` (at the
    // end when there is none).
    void addLayoutItem(QMenu& layoutMenu, int before);

    // "Audio Graphs": a new window of the next type of the cycle FFT, intensity, special,
    // frequency intensity, scope.
    GraphWindow* openAudioGraph();
    GraphWindow* openDmxGraph();
    // A graph of the symptom `identity` at table entry `entry` (list row entry - 1), titled
    // `title`.
    GraphWindow* openSymptomGraph(int entry, const QString& title, std::uint32_t identity = 0);
    // The "Multimedia" layout: FFT, intensity and scope graphs.
    void openMultimedia();

    // Window thread, on every cycle-done message: the first Rise Detect of the run turns the graph
    // opened last into a graph of its display values.
    void cycleDone();

    GraphType nextAudioType() const { return nextType_; }
    int openDmxGraphs() const { return dmxGraphs_; }
    GraphWindow* lastGraph() const { return last_; }
    std::vector<GraphWindow*> windows() const;

private:
    GraphWindow* makeWindow();
    void showBesideOthers(GraphWindow& window);
    GraphWindow* openAudioGraph(GraphType type);

    GraphPublication& source_;
    QWidget* owner_;
    std::vector<QPointer<GraphWindow>> windows_;
    QPointer<GraphWindow> last_;
    GraphType nextType_ = GraphType::Fft;
    int dmxGraphs_ = 0;
    bool riseShown_ = false;
    QAction* dmxAction_ = nullptr;
};

}  // namespace tarvolin
