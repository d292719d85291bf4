/*
 * Keeps its own copy of the levels in shown_ and paints from that copy, not from the model.
 * showLevels() compares the copy with the model, updates it and invalidates what differs; resync()
 * refills it whenever rows change, since its entries go by row number. relocate() fits the widget
 * to the visible part of the column and sets columnLeft_, from which cellRect() derives the
 * coordinates that both invalidation and painting use.
 */
#include "ui/symptom_level_bars.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "ui/level_bar.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

// The list must already have its model: setModel() gives the view a new selection model, and the
// selection connection below is made only once. The parent is the list rather than its viewport,
// so the widget's geometry is in the list's coordinates.
SymptomLevelBars::SymptomLevelBars(QTableView& list, const SymptomListModel& model)
    : QWidget(&list), list_(list), model_(model) {
    setObjectName(QStringLiteral("levelBars"));
    // Qt no longer clears the background before a paint, so paintEvent() has to fill the whole
    // dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    // The column moves with the header's sections, the horizontal scroll and the viewport.
    QHeaderView* columns = list.horizontalHeader();
    connect(columns, &QHeaderView::sectionResized, this, &SymptomLevelBars::relocate);
    connect(columns, &QHeaderView::sectionMoved, this, &SymptomLevelBars::relocate);
    connect(columns, &QHeaderView::geometriesChanged, this, &SymptomLevelBars::relocate);
    connect(list.horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &SymptomLevelBars::relocate);
    viewport_ = list.viewport();
    list.viewport()->installEventFilter(this);
    // The rows move with the vertical scroll and their sizes; they come and go with the model's.
    connect(list.verticalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&SymptomLevelBars::update));
    connect(list.verticalHeader(), &QHeaderView::sectionResized, this,
            qOverload<>(&SymptomLevelBars::update));
    connect(&model, &QAbstractItemModel::rowsInserted, this, &SymptomLevelBars::resync);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &SymptomLevelBars::resync);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &SymptomLevelBars::resync);
    connect(&model, &QAbstractItemModel::modelReset, this, &SymptomLevelBars::resync);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &SymptomLevelBars::resync);
    if (QItemSelectionModel* selection = list.selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                qOverload<>(&SymptomLevelBars::update));
    // Levels first, then the place: relocate() may show the widget, and shown_ should be filled by
    // then.
    resync();
    relocate();
}

bool SymptomLevelBars::eventFilter(QObject* watched, QEvent* event) {
    // The viewport's events arrive also while the list is being destroyed: only its own
    // pointer is compared then, the list is asked nothing.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched == viewport_)
        relocate();
    // The event is only observed; the viewport still gets it.
    return QWidget::eventFilter(watched, event);
}

void SymptomLevelBars::changeEvent(QEvent* event) {
    // The highlight and background come from palettes and the enabled state, so these changes make
    // the painted pixels stale.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}

void SymptomLevelBars::relocate() {
    const QRect viewport = list_.viewport()->geometry();
    // The column's position is relative to the viewport, so the viewport's own offset in the list
    // is added.
    const QRect column(
        viewport.left() + list_.columnViewportPosition(SymptomListModel::kOutputColumn),
        viewport.top(), list_.columnWidth(SymptomListModel::kOutputColumn), viewport.height());
    const QRect shown = column & viewport;
    // Negative while the column is partly scrolled out. With the viewport at 20 and the column at
    // -30 in it, 100 wide, the column starts at -10, the visible part at 20 and is 70 wide, and
    // columnLeft_ is -30.
    columnLeft_ = column.left() - shown.left();
    if (shown.isEmpty()) {
        hide();
        return;
    }
    setGeometry(shown);
    raise();
    show();
    update();
}

void SymptomLevelBars::resync() {
    // Rows past the array's size have no bar. Unused entries are set to 0, so a row added later
    // does not start from an old level.
    const int rows = std::min(model_.symptomRows(), kMaxSymptoms);
    for (int r = 0; r < kMaxSymptoms; ++r)
        shown_[static_cast<std::size_t>(r)] =
            static_cast<std::uint8_t>(r < rows ? model_.level(r) : 0);
    update();
}

// Row positions need no vertical offset because relocate() puts the widget's top at the viewport's
// top.
QRect SymptomLevelBars::cellRect(int row) const {
    return QRect(columnLeft_, list_.rowViewportPosition(row),
                 list_.columnWidth(SymptomListModel::kOutputColumn), list_.rowHeight(row));
}

void SymptomLevelBars::showLevels() {
    QRect changed;
    const int rows = std::min(model_.symptomRows(), kMaxSymptoms);
    for (int r = 0; r < rows; ++r) {
        std::uint8_t& shown = shown_[static_cast<std::size_t>(r)];
        const auto level = static_cast<std::uint8_t>(model_.level(r));
        if (level == shown)
            continue;
        const QRect bar = barRect(cellRect(r));
        const QRect local(QPoint(0, 0), bar.size());
        // The strip depends on both the old and the new level, so shown may be overwritten only
        // afterwards. The union is a bounding rectangle: changes in rows 2 and 5 also cover rows 3
        // and 4.
        changed |= LevelBar::valueStripFor(local, false, LevelBar::pixelsPerUnitFor(local, false),
                                           shown, level, devicePixelRatioF())
                       .translated(bar.topLeft());
        shown = level;
    }
    // Bars scrolled out of sight are cut off here, though their levels are already stored for a
    // later paint.
    lastInvalidated_ = changed & rect();
    if (!lastInvalidated_.isEmpty())
        update(lastInvalidated_);
}

void SymptomLevelBars::paintEvent(QPaintEvent* event) {
    const QRect dirty = event->rect();
    KeptPainter::Painting painting(painter_, this);
    QPainter& painter = painting.painter();
    // What the column's cells showed: the viewport's background, a selected row's highlight as
    // the list's delegate drew it (the enabled colours also in an inactive window), the bar.
    QWidget& viewport = *list_.viewport();
    painter.fillRect(dirty, viewport.palette().brush(viewport.backgroundRole()));
    const QPalette::ColorGroup group = list_.isEnabled() ? QPalette::Normal : QPalette::Disabled;
    const QBrush& highlight = list_.palette().brush(group, QPalette::Highlight);
    const QItemSelectionModel* selection = list_.selectionModel();
    const int first = std::max(list_.rowAt(dirty.top()), 0);
    const int last = list_.rowAt(dirty.bottom());
    // rowAt() gives -1 below the last row. With five rows of 20 pixels and a dirty area from 60 to
    // 139, first is 3, last is -1 and end becomes 5, so rows 3 and 4 are painted.
    const int end = last < 0 ? model_.rowCount() : last + 1;
    for (int r = first; r < end; ++r) {
        const QRect cell = cellRect(r);
        if (!cell.intersects(dirty))
            continue;
        if (selection && selection->isSelected(model_.index(r, SymptomListModel::kOutputColumn)))
            painter.fillRect(cell & dirty, highlight);
        // Rows without a stored level still got their highlight above; reading shown_ for them
        // could run past its end.
        if (r >= std::min(model_.symptomRows(), kMaxSymptoms))
            continue;
        const QRect bar = barRect(cell);
        const QRect local(QPoint(0, 0), bar.size());
        std::uint8_t fill = LevelBar::kGradient;
        // Translated there and back: save() and restore() allocate a painter state per row.
        painter.translate(bar.topLeft());
        // Uses the same local rectangle and scale as showLevels(), so the strips invalidated there
        // match what is drawn here.
        LevelBar::paintBar(painter, local, shown_[static_cast<std::size_t>(r)],
                           LevelBar::pixelsPerUnitFor(local, false), false, fill);
        painter.translate(-bar.topLeft());
    }
}

}  // namespace tarvolin
