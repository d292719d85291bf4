/*
 * Draws values taken from a GraphPublication into a GraphPlot's pixmap, with a status line above
 * it. type_ chooses the way: at each tick drawTick either draws the whole picture from the latest
 * snapshot (spectrum, sound block or sent frame) or adds one segment at xPos_, and a stopped graph
 * does neither. Choosing a type ends in redraw, which starts the picture and the current extremes
 * afresh. pixelsAbove turns a value into a height and updateMouseValue turns the mouse's height
 * back into a value, so a change of scale concerns both.
 */
#include "ui/graph_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "engine/graph_snapshot.h"
#include "platform/user_messages.h"
#include "ui/graph_plot.h"

namespace tarvolin {

namespace {

const QColor kGridColour(180, 200, 220);
// Indexed by the curve number given to drawSegment. In a symptom graph that is the value's place
// in its parameter array, so value 4 is red; the single-curve graphs use entry 0.
const std::array<QColor, 10> kCurveColours = {Qt::black,   Qt::black, Qt::black, Qt::black,
                                              Qt::red,     Qt::green, Qt::blue,  Qt::cyan,
                                              Qt::magenta, Qt::yellow};
// The symptom graph's curves: the output level and the working values (not the settings).
constexpr int kSymptomCurves[] = {0, 4, 5, 6, 7, 8, 9};

// The plot sizes a DMX graph takes with zoom 1, 2 and 4.
QSize dmxPlotSize(int zoom) {
    // The widths are 512 channels times the zoom plus 12 pixels: 512 + 12 = 524, 1024 + 12 = 1036,
    // 2048 + 12 = 2060.
    switch (zoom) {
        case 1:
            return {524, 125};
        case 4:
            return {2060, 165};
        default:
            return {1036, 125};
    }
}

bool scrolls(GraphType type) {
    // Stopped is neither here nor in drawsWhole, which is what freezes the picture while the
    // timers go on.
    return type == GraphType::Intensity || type == GraphType::Special ||
           type == GraphType::FrequencyIntensity || type == GraphType::Symptom;
}

bool drawsWhole(GraphType type) {
    return type == GraphType::Fft || type == GraphType::Scope || type == GraphType::DmxOutput;
}

QString format(const char* pattern, auto... values) {
    char text[192];
    // The values pass through C varargs, so each must match its pattern: an int for %d, a double
    // for %f. A text over 191 characters is cut.
    std::snprintf(text, sizeof text, pattern, values...);
    return QString::fromLatin1(text);
}

}  // namespace

GraphWindow::GraphWindow(GraphPublication& source, QWidget* owner)
    : QWidget(owner, Qt::Window), source_(source), reading_(source.reader()) {
    setWindowTitle(QStringLiteral("Graph FFT"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    column->setMenuBar(menuBar_);

    // savePng grabs just this widget, so the picture has the status line and the plot but no menu
    // bar.
    drawing_ = new QWidget(this);
    drawing_->setAutoFillBackground(true);
    auto* drawingColumn = new QVBoxLayout(drawing_);
    drawingColumn->setContentsMargins(0, 0, 0, 0);
    drawingColumn->setSpacing(0);
    status_ = new QLabel(QStringLiteral("Output min=0, max=0; Graph min=0, max=0 "), drawing_);
    status_->setTextFormat(Qt::PlainText);
    plot_ = new GraphPlot(drawing_);
    drawingColumn->addWidget(status_, 0);
    drawingColumn->addWidget(plot_, 1);
    column->addWidget(drawing_, 1);

    buildMenus();
    drawTimer_.setInterval(20);
    secondTimer_.setInterval(1000);
    connect(&drawTimer_, &QTimer::timeout, this, &GraphWindow::drawTick);
    connect(&secondTimer_, &QTimer::timeout, this, &GraphWindow::secondTick);
    // After a resize, graphs drawn whole are shown again at once, while a scrolling one starts
    // again at the left edge.
    connect(plot_, &GraphPlot::canvasResized, this, &GraphWindow::redraw);
    connect(plot_, &GraphPlot::mouseMoved, this, [this](QPoint at) {
        // Qt counts rows from the top, this height from the bottom row: in a plot 185 high, row
        // 184 gives 0 and row 0 gives 184.
        mouseHeight_ = static_cast<float>(plot_->height() - 1 - at.y());
        mouseIndex_ = at.x() / zoom_ - 2;
    });
}

GraphWindow::~GraphWindow() = default;

void GraphWindow::buildMenus() {
    auto item = [this](QMenu* menu, const char* caption, int command, auto handler) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        // action() and the check methods find an item again by this command id.
        action->setData(command);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    graphMenu_ = menuBar_->addMenu(QStringLiteral("&Graph"));
    types_ = new QActionGroup(this);
    // This policy allows no type to be checked, as for a stopped or a symptom graph. A click on
    // the checked type clears its check, and checkTypeAction sets it again.
    types_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const struct {
        const char* caption;
        int command;
        GraphType type;
    } types[] = {{"&FFT", kGraphFft, GraphType::Fft},
                 {"&Intensity", kGraphIntensity, GraphType::Intensity},
                 {"S&pecial", kGraphSpecial, GraphType::Special},
                 {"F&req Intensity", kGraphFrequencyIntensity, GraphType::FrequencyIntensity},
                 {"S&cope", kGraphScope, GraphType::Scope}};
    for (const auto& [caption, command, type] : types) {
        QAction* action =
            item(graphMenu_, caption, command, [this, type = type] { selectType(type); });
        action->setCheckable(true);
        types_->addAction(action);
    }
    graphMenu_->addSeparator();
    item(graphMenu_, "S&TOP", kGraphStop, &GraphWindow::toggleStop)->setCheckable(true);
    graphMenu_->addSeparator();
    item(graphMenu_, "Save &as PNG…", kGraphSavePng, &GraphWindow::onSaveAs);

    specialMenu_ = menuBar_->addMenu(QStringLiteral("&Special"));
    zooms_ = new QActionGroup(this);
    for (const auto& [caption, command, zoom] :
         {std::tuple{"x&1", kGraphZoom1, 1}, std::tuple{"x&2", kGraphZoom2, 2},
          std::tuple{"x&4", kGraphZoom4, 4}}) {
        QAction* action =
            item(specialMenu_, caption, command, [this, zoom = zoom] { setZoom(zoom); });
        action->setCheckable(true);
        action->setChecked(zoom == zoom_);
        zooms_->addAction(action);
    }
    specialMenu_->addSeparator();
    item(specialMenu_, "Zoom &In", kGraphZoomIn, &GraphWindow::zoomIn);
    item(specialMenu_, "Zoom &Out", kGraphZoomOut, &GraphWindow::zoomOut);
    specialMenu_->addSeparator();
    item(specialMenu_, "&Show All", kGraphShowAll, &GraphWindow::toggleShowAll)->setCheckable(true);
    // Comes last because action() walks through both menus.
    checkTypeAction();
}

// Looks through the menus' present actions, so an item removed by makeDmxGraph gives null.
QAction* GraphWindow::action(int command) const {
    for (QMenu* menu : {graphMenu_, specialMenu_}) {
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator() && a->data().toInt() == command)
                return a;
        }
    }
    return nullptr;
}

void GraphWindow::checkTypeAction() {
    int command = 0;
    switch (type_) {
        case GraphType::Fft:
            command = kGraphFft;
            break;
        case GraphType::Intensity:
            command = kGraphIntensity;
            break;
        case GraphType::Special:
            command = kGraphSpecial;
            break;
        case GraphType::FrequencyIntensity:
            command = kGraphFrequencyIntensity;
            break;
        case GraphType::Scope:
            command = kGraphScope;
            break;
        default:
            break;
    }
    // setChecked does not emit triggered, so setting the checks does not run selectType or
    // toggleStop again.
    for (QAction* a : types_->actions())
        a->setChecked(a->data().toInt() == command);
    if (QAction* stop = action(kGraphStop))
        stop->setChecked(type_ == GraphType::Stopped);
}

void GraphWindow::startTimers(bool second) {
    // Starting a running QTimer would begin its interval anew, so a running one is left alone. The
    // second timer goes on after a change to FFT or Scope, where secondTick returns early.
    if (!drawTimer_.isActive())
        drawTimer_.start();
    if (second && !secondTimer_.isActive())
        secondTimer_.start();
}

void GraphWindow::selectType(GraphType type) {
    switch (type) {
        case GraphType::Fft:
            setWindowTitle(QStringLiteral("FFT Graph"));
            startTimers(false);
            break;
        case GraphType::Intensity:
            setWindowTitle(QStringLiteral("Intensity Graph"));
            startTimers(true);
            break;
        case GraphType::Special:
            setWindowTitle(QStringLiteral("Special Graph"));
            startTimers(true);
            break;
        case GraphType::FrequencyIntensity:
            setWindowTitle(QStringLiteral("Freq Intesity"));
            startTimers(true);
            break;
        case GraphType::Scope:
            setWindowTitle(QStringLiteral("Scope Graph"));
            startTimers(false);
            plot_->setPreferredSize({520, 195});
            resize(sizeHint());
            break;
        default:
            return;
    }
    // Replacing Stopped here also ends a stop; savedType_ is not used.
    type_ = type;
    checkTypeAction();
    redraw();
}

void GraphWindow::makeDmxGraph() {
    // dmx_ and type_ are set before setZoom, which resizes the window only for a DMX graph and
    // redraws only types drawn whole.
    dmx_ = true;
    type_ = GraphType::DmxOutput;
    setWindowTitle(QStringLiteral("DMX512 Output Graph"));
    // Only the frame sent is there to draw: no audio types, and Show All has nothing to show.
    const QList<QAction*> items = graphMenu_->actions();
    // The first six actions are the five types and their separator. The loop reads a list taken
    // beforehand, so removals do not shift the indexes.
    for (int i = 0; i < 6 && i < items.size(); ++i)
        graphMenu_->removeAction(items[i]);
    const QList<QAction*> special = specialMenu_->actions();
    // The last two are Show All and the separator before it.
    for (int i = std::max<int>(0, special.size() - 2); i < special.size(); ++i)
        specialMenu_->removeAction(special[i]);
    setZoom(2);
    startTimers(false);
    checkTypeAction();
    redraw();
}

void GraphWindow::makeSymptomGraph(int entry, const QString& title, std::uint32_t identity) {
    slotEntry_ = entry;
    // With a nonzero identity, drawSegments looks the entry up again at each tick and so follows
    // it from slot to slot. With 0 the given entry is used as it is.
    slotIdentity_ = identity;
    riseDisplay_ = false;
    type_ = GraphType::Symptom;
    setWindowTitle(title);
    startTimers(true);
    checkTypeAction();
    redraw();
}

void GraphWindow::showRiseDisplay() {
    // While this is set, the values come from the snapshot's riseDisplay whatever slot was chosen
    // before.
    riseDisplay_ = true;
    type_ = GraphType::Symptom;
    startTimers(true);
    checkTypeAction();
    redraw();
}

void GraphWindow::toggleStop() {
    if (type_ == GraphType::Stopped) {
        type_ = savedType_;
        // The frozen picture is erased: a scrolling graph starts again at the left edge, the
        // others show the latest snapshot.
        redraw();
    } else {
        // The picture stays as it was, to be looked at.
        savedType_ = type_;
        type_ = GraphType::Stopped;
    }
    checkTypeAction();
}

void GraphWindow::setZoom(int zoom) {
    zoom_ = zoom;
    for (QAction* a : zooms_->actions()) {
        const int command = a->data().toInt();
        a->setChecked((zoom == 1 && command == kGraphZoom1) ||
                      (zoom == 2 && command == kGraphZoom2) ||
                      (zoom == 4 && command == kGraphZoom4));
    }
    if (dmx_) {
        plot_->setPreferredSize(dmxPlotSize(zoom));
        resize(sizeHint());
    }
    // A scrolling graph keeps what is drawn and takes the new step from its next segment on.
    if (drawsWhole(type_))
        redraw();
}

void GraphWindow::zoomIn() {
    // Only the vertical scale changes. Segments already drawn by a scrolling graph keep the old
    // scale.
    vScale_ *= 2.0f;
}

void GraphWindow::zoomOut() {
    vScale_ /= 2.0f;
}

void GraphWindow::toggleShowAll() {
    showAll_ = !showAll_;
    if (QAction* a = action(kGraphShowAll))
        a->setChecked(showAll_);
}

void GraphWindow::redraw() {
    // The first tracked value replaces both starting values: 0.4 makes the minimum and the maximum
    // 0.4.
    curMin_ = 1000.0f;
    curMax_ = 0.0f;
    xPos_ = 2;
    plot_->erase();
    if (drawsWhole(type_))
        drawFull(source_.latest());
}

// At scale 1 the plot is filled by 3 in Special, 15 in the frequency intensity, 256 in a symptom
// graph and 1 by default. Intensity ignores the plot's height: 150 units make one pixel, so 3000
// stands 20 pixels high.
float GraphWindow::pixelsAbove(float value) const {
    const float h = static_cast<float>(plot_->height() - 1);
    switch (type_) {
        case GraphType::Intensity:
            return vScale_ * value / 150.0f;
        case GraphType::Special:
            return h * vScale_ * value / 3.0f;
        case GraphType::FrequencyIntensity:
            return h * vScale_ * value / 15.0f;
        case GraphType::Symptom:
            return h * vScale_ * value / 256.0f;
        default:
            return h * vScale_ * value;
    }
}

namespace {
// Far-off values stay drawable: a line to them leaves the plot at the right angle anyway.
int toY(int bottom, float above, int height) {
    // Rows grow downwards, so the height is subtracted. The clamp comes before the cast because a
    // float outside the range of int has no defined result; a height of 125 limits y to -500..625.
    const float y = static_cast<float>(bottom) - above;
    return static_cast<int>(std::clamp(y, -4.0f * height, 5.0f * height));
}
}  // namespace

void GraphWindow::drawFull(const GraphSnapshot& snapshot) {
    QPixmap& canvas = plot_->canvas();
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const int width = plot_->width();
    const int height = plot_->height();
    const int bottom = height - 1;
    const float h = static_cast<float>(height - 1);
    // Two points more than the division gives carry the FFT and DMX curves past the right edge. A
    // width of 524 at zoom 2 gives 520 / 2 + 2 = 262 points, the last at x = 4 + 2 * 261 = 526.
    const int visible = std::min(512, (width - 4) / zoom_ + 2);
    // One place more than the 512 values, for the starting point on the base line.
    std::array<QPoint, 513> points;
    painter.setPen(QPen(kGridColour, 1));
    if (type_ == GraphType::Scope) {
        const int middle = height / 2;
        painter.drawLine(0, middle, width, middle);
        for (int i = 0; i < visible; ++i) {
            // 65536 units span the full height around the middle line: with h = 194 at scale 1, a
            // sample of 16384 stands 48.5 pixels above it.
            const float above = h * vScale_ * snapshot.soundBlock[i] / 65536.0f;
            points[i] = QPoint(1 + zoom_ * i, toY(middle, above, height));
        }
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(points.data(), visible);
        // The extremes in sample units, as the mouse reads them.
        const auto [low, high] =
            std::minmax_element(snapshot.soundBlock.begin(), snapshot.soundBlock.end());
        curMin_ = *low;
        curMax_ = *high;
    } else {
        if (type_ == GraphType::DmxOutput) {
            for (int i = 0; i < 512; ++i)
                values_[i] = snapshot.sentFrame[i] / 255.0f;
        } else {
            std::copy(snapshot.spectrum.begin(), snapshot.spectrum.end(), values_.begin());
            // The curve can run over 512 entries, so those from 256 on are zeroed and nothing old
            // is drawn there.
            std::fill(values_.begin() + 256, values_.end(), 0.0f);
        }
        for (int x = 2; x < width; x += 24)
            painter.drawLine(x, 0, x, height);
        points[0] = QPoint(3, bottom);
        for (int i = 0; i < visible; ++i)
            points[i + 1] = QPoint(4 + zoom_ * i, toY(bottom, h * vScale_ * values_[i], height));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(points.data(), visible + 1);
        const auto [low, high] = std::minmax_element(values_.begin(), values_.end());
        // In percent, the unit updateMouseValue uses for these two types.
        curMin_ = *low * 100.0f;
        curMax_ = *high * 100.0f;
    }
    painter.end();
    plot_->update();
}

void GraphWindow::drawSegment(int curve, float previous, float value) {
    QPainter painter(&plot_->canvas());
    painter.setPen(QPen(kCurveColours[static_cast<std::size_t>(curve)], 1));
    const int height = plot_->height();
    const int bottom = height - 1;
    // The segment ends at xPos_ and starts one zoom step before it, so xPos_ may move on only
    // after all curves of a tick are drawn.
    painter.drawLine(xPos_ - zoom_, toY(bottom, pixelsAbove(previous), height), xPos_,
                     toY(bottom, pixelsAbove(value), height));
}

void GraphWindow::drawSegments(const GraphSnapshot& snapshot) {
    auto track = [this](float v) {
        curMin_ = std::min(curMin_, v);
        curMax_ = std::max(curMax_, v);
    };
    switch (type_) {
        case GraphType::Intensity: {
            const float v = snapshot.gainedLevel;
            drawSegment(0, last_[0], v);
            last_[0] = v;
            // Tracked in the mouse value's unit: a level of 3000 counts as 20, which is also what
            // the mouse reads at its height.
            track(v / 150.0f);
            break;
        }
        case GraphType::Special: {
            const float m =
                *std::max_element(snapshot.spectrum.begin() + 1, snapshot.spectrum.begin() + 256);
            // The sum of the largest entries of this tick and the two before, entry 0 left out.
            // Maxima of 0.2, 0.3 and 0.5 in turn give 1.0, a third of the height at scale 1.
            const float v = m + maxHist_[0] + maxHist_[1];
            // Moved from the oldest on, so no maximum is overwritten before it has been passed
            // along.
            maxHist_[2] = maxHist_[1];
            maxHist_[1] = maxHist_[0];
            maxHist_[0] = m;
            drawSegment(0, last_[0], v);
            last_[0] = v;
            track(v);
            break;
        }
        case GraphType::FrequencyIntensity: {
            float v = 0.0f;
            for (int k = 1; k < 256; ++k)
                v += snapshot.spectrum[k];
            drawSegment(0, last_[0], v);
            last_[0] = v;
            track(v);
            break;
        }
        case GraphType::Symptom: {
            static const std::array<float, 10> kNone{};
            if (slotIdentity_ != 0) {
                const auto& ids = snapshot.slotIdentity;
                // The search leaves out entry 0. When no slot has the identity, the entry becomes
                // -1 and zeros are drawn until it turns up again.
                const auto at = std::find(ids.begin() + 1, ids.end(), slotIdentity_);
                slotEntry_ = at == ids.end() ? -1 : static_cast<int>(at - ids.begin());
            }
            // The rise display goes before any slot, and an entry outside the array reads as
            // zeros.
            const auto& params = riseDisplay_ ? snapshot.riseDisplay
                                 : slotEntry_ >= 0 && slotEntry_ < kSymptomEntries
                                     ? snapshot.slotParams[static_cast<std::size_t>(slotEntry_)]
                                     : kNone;
            for (int p : kSymptomCurves) {
                // Without Show All only the output level is drawn.
                if (p != 0 && !showAll_)
                    continue;
                drawSegment(p, last_[p], params[p]);
                last_[p] = params[p];
            }
            track(params[0]);
            break;
        }
        default:
            return;
    }
    // Repaints just the new segment with a pixel on either side: xPos_ = 10 at zoom 2 covers x = 7
    // to 11. It must come before xPos_ moves on.
    plot_->update(xPos_ - zoom_ - 1, 0, zoom_ + 3, plot_->height());
    xPos_ += zoom_;
    wrapIfFull();
}

void GraphWindow::wrapIfFull() {
    if (xPos_ <= plot_->width())
        return;
    // The extremes belong to one pass across the plot. last_ is kept, so the curve goes on from
    // its last value at the left edge.
    curMin_ = 1000.0f;
    curMax_ = 0.0f;
    xPos_ = 2;
    plot_->erase();
}

void GraphWindow::drawTick() {
    if (drawsWhole(type_)) {
        drawFull(source_.latest());
    } else if (scrolls(type_)) {
        drawSegments(source_.latest());
    }
    allMin_ = std::min(allMin_, curMin_);
    allMax_ = std::max(allMax_, curMax_);
    updateMouseValue();
    updateStatus();
}

void GraphWindow::secondTick() {
    if (!scrolls(type_))
        return;
    {
        QPainter painter(&plot_->canvas());
        painter.setPen(QPen(kGridColour, 1));
        // The mark stands where the next segment will end, and the curve is drawn over it. Ticks
        // of 20 ms make about 50 segments a second, so at zoom 2 marks are about 100 pixels apart.
        painter.drawLine(xPos_, 0, xPos_, plot_->height());
    }
    plot_->update(xPos_ - 1, 0, 3, plot_->height());
}

void GraphWindow::updateMouseValue() {
    const float h = static_cast<float>(plot_->height() - 1);
    switch (type_) {
        case GraphType::Fft:
        case GraphType::DmxOutput:
            // The reverse of pixelsAbove, in percent: with h = 124 and scale 2, a height of 62
            // reads 62 / 248 * 100 = 25.
            mouseValue_ = mouseHeight_ / (h * vScale_) * 100.0f;
            break;
        case GraphType::Intensity:
            mouseValue_ = mouseHeight_ / vScale_;
            break;
        case GraphType::Special:
            mouseValue_ = mouseHeight_ / (h * vScale_) * 3.0f;
            break;
        case GraphType::FrequencyIntensity:
            mouseValue_ = mouseHeight_ / (h * vScale_) * 15.0f;
            break;
        case GraphType::Symptom:
            mouseValue_ = mouseHeight_ / (h * vScale_ + 1.0f) * 256.0f;
            break;
        case GraphType::Scope: {
            // Zero is the middle row here. In a plot 195 high that is row 97, whose height of 97
            // less 195 - 1 - 97 = 97 gives 0.
            const float aboveMiddle =
                mouseHeight_ - static_cast<float>(plot_->height() - 1 - plot_->height() / 2);
            mouseValue_ = aboveMiddle / (h * vScale_) * 65536.0f;
            break;
        }
        default:
            break;
    }
}

void GraphWindow::updateStatus() {
    const double cMin = curMin_, aMin = allMin_, cMax = curMax_, aMax = allMax_;
    const double mouse = mouseValue_;
    // Near the left edge the index is negative (x = 0 gives -2), so it is held at 0.
    const int index = std::max(0, mouseIndex_);
    QString text;
    if (type_ == GraphType::Fft) {
        // Neighbouring entries count as 42.5 Hz apart: index 10 reads 425 Hz.
        text = format(" Min=%3.1f (%3.1f), Max=%3.1f (%3.1f). Mouse=%3.1f, %5.0f Hz (%d)", cMin,
                      aMin, cMax, aMax, mouse, index * 42.5, index);
    } else if (type_ == GraphType::DmxOutput) {
        // Channels are numbered from 1, as everywhere else in the program.
        const int channel = std::min(512, index + 1);
        // The mouse value is in percent, and 2.55 turns it back into a channel level: 100 gives
        // 255.
        text = format(" Min=%3.1f (%3.1f), Max=%3.1f (%3.1f). Mouse: Value = %3.0f, Channel = %3d",
                      cMin, aMin, cMax, aMax, mouse * 2.55, channel);
    } else {
        text = format(" Min=%3.1f (%3.1f), Max=%3.1f (%3.1f). Mouse=%3.1f", cMin, aMin, cMax, aMax,
                      mouse);
    }
    // This runs at each 20 ms tick, so an unchanged text is not set again.
    if (text != status_->text())
        status_->setText(text);
}

QString GraphWindow::statusText() const {
    return status_->text();
}

QImage GraphWindow::plotImage() const {
    return plot_->canvas().toImage();
}

bool GraphWindow::savePng(const QString& path) {
    return drawing_->grab().save(path, "PNG");
}

void GraphWindow::onSaveAs() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PNG"),
                                                      QStringLiteral("graph.png"),
                                                      QStringLiteral("PNG images (*.png)"));
    // A cancelled dialog gives an empty path, which is no error.
    if (path.isEmpty())
        return;
    if (!savePng(path)) {
        userMessages().error("Could not save the graph to " + path.toStdString() + ".",
                             "Save as PNG");
    }
}

void GraphWindow::closeEvent(QCloseEvent* event) {
    // Emitted before the event is accepted, so a directly connected listener runs before the
    // window is hidden.
    emit closed();
    event->accept();
}

}  // namespace tarvolin
