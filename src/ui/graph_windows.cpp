/*
 * Opens graph windows from menu actions and calls, and keeps track of those still open. Each
 * opening runs makeWindow(), which creates and records the window, then sets what it draws, and
 * last places and shows it. Windows delete themselves on close, so they are held by QPointer and a
 * null entry means a closed one. A count of DMX graphs, lowered by their closed signal, drives the
 * menu's check mark.
 */
#include "ui/graph_windows.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "engine/graph_snapshot.h"
#include "ui/window_layouts.h"

namespace tarvolin {

namespace {

GraphType typeAfter(GraphType type) {
    switch (type) {
        case GraphType::Fft:
            return GraphType::Intensity;
        case GraphType::Intensity:
            return GraphType::Special;
        case GraphType::Special:
            return GraphType::FrequencyIntensity;
        case GraphType::FrequencyIntensity:
            return GraphType::Scope;
        // Scope ends the cycle, so it leads back to FFT, as does a type outside the cycle.
        default:
            return GraphType::Fft;
    }
}

}  // namespace

GraphWindows::GraphWindows(GraphPublication& source, QWidget* owner)
    : QObject(owner), source_(source), owner_(owner) {}

GraphWindows::~GraphWindows() {
    // Windows already closed have null pointers here, and deleting null does nothing.
    for (const QPointer<GraphWindow>& window : windows_)
        delete window.data();
}

void GraphWindows::addMenuItems(QMenu& menu) {
    QAction* audio = menu.addAction(QStringLiteral("Audio &Graphs"));
    audio->setData(kAudioGraphsCommand);
    connect(audio, &QAction::triggered, this, [this] { openAudioGraph(); });
    dmxAction_ = menu.addAction(QStringLiteral("DMX512 &Output Graph"));
    dmxAction_->setData(kDmxOutputGraphCommand);
    dmxAction_->setCheckable(true);
    // The item only opens graphs; its check mark says whether one is open.
    connect(dmxAction_, &QAction::triggered, this, [this] { openDmxGraph(); });
}

void GraphWindows::addLayoutItem(QMenu& layoutMenu, int before) {
    auto* multimedia = new QAction(QStringLiteral("&Multimedia"), &layoutMenu);
    multimedia->setData(kMultimediaLayoutCommand);
    connect(multimedia, &QAction::triggered, this, &GraphWindows::openMultimedia);
    const QList<QAction*> items = layoutMenu.actions();
    const auto at = std::find_if(items.begin(), items.end(),
                                 [before](QAction* a) { return a->data().toInt() == before; });
    // A null position makes insertAction append. An item without data reads as 0, so `before`
    // should be a nonzero command.
    layoutMenu.insertAction(at == items.end() ? nullptr : *at, multimedia);
}

void GraphWindows::showBesideOthers(GraphWindow& window) {
    // Each new graph beside the windows on the screen, the Multimedia layout's three included.
    PlaceFirstTime(window, owner_);
    window.show();
}

GraphWindow* GraphWindows::makeWindow() {
    auto* window = new GraphWindow(source_, owner_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Entries of closed windows are dropped only here, so the list may hold nulls until the next
    // window is made.
    std::erase_if(windows_, [](const QPointer<GraphWindow>& w) { return w.isNull(); });
    windows_.emplace_back(window);
    last_ = window;
    return window;
}

GraphWindow* GraphWindows::openAudioGraph() {
    const GraphType type = nextType_;
    nextType_ = typeAfter(type);
    return openAudioGraph(type);
}

GraphWindow* GraphWindows::openAudioGraph(GraphType type) {
    GraphWindow* window = makeWindow();
    window->selectType(type);
    showBesideOthers(*window);
    return window;
}

GraphWindow* GraphWindows::openDmxGraph() {
    GraphWindow* window = makeWindow();
    window->makeDmxGraph();
    ++dmxGraphs_;
    connect(window, &GraphWindow::closed, this, [this] {
        if (--dmxGraphs_ <= 0) {
            dmxGraphs_ = 0;
            if (dmxAction_)
                dmxAction_->setChecked(false);
        }
    });
    // A click toggles a checkable action before triggered arrives, so a click with one graph open
    // has just cleared the mark; this sets it again. The count is then 2, and the mark goes only
    // when both are closed.
    if (dmxAction_)
        dmxAction_->setChecked(true);
    showBesideOthers(*window);
    return window;
}

GraphWindow* GraphWindows::openSymptomGraph(int entry, const QString& title,
                                            std::uint32_t identity) {
    GraphWindow* window = makeWindow();
    window->makeSymptomGraph(entry, title, identity);
    showBesideOthers(*window);
    return window;
}

void GraphWindows::openMultimedia() {
    for (GraphType type : {GraphType::Fft, GraphType::Intensity, GraphType::Scope}) {
        // Presetting the type makes each pass independent of earlier choices. After Scope the
        // cycle wraps, so the next audio graph is FFT.
        nextType_ = type;
        openAudioGraph();
    }
}

void GraphWindows::cycleDone() {
    if (riseShown_ || !source_.riseShown())
        return;
    // Set even when the graph opened last is gone, so the switch is tried once only.
    riseShown_ = true;
    if (last_)
        last_->showRiseDisplay();
}

std::vector<GraphWindow*> GraphWindows::windows() const {
    std::vector<GraphWindow*> open;
    for (const QPointer<GraphWindow>& window : windows_) {
        if (window)
            open.push_back(window.data());
    }
    return open;
}

}  // namespace tarvolin
