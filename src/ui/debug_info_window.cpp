/*
 * Shows sixteen text rows in two boxes and refreshes them by polling. openWindow() marks the rows
 * as open and starts the timer, whose ticks copy changed texts into the labels; done() undoes both
 * when the dialog closes. The slider sets the polling period, and the Reset button goes straight
 * to the row source.
 */
#include "ui/debug_info_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "audio/debug_info.h"

namespace tarvolin {

DebugInfoWindow::DebugInfoWindow(DebugInfoRows& rows, QWidget* parent)
    : QDialog(parent), rows_(rows) {
    setWindowTitle(QStringLiteral("Debug Info"));
    setObjectName(QStringLiteral("debugInfo"));
    auto* layout = new QVBoxLayout(this);

    auto makeBox = [&](const char* title, int firstRow) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* grid = new QGridLayout(box);
        // Two columns of four, each as wide as the longest row text the analysis writes (its
        // name and the widest value and extremes), so no row is ever cut or makes the window jump.
        for (int i = 0; i < 8; ++i) {
            auto* label = new QLabel(box);
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(
                QStringLiteral("auto level mul: -1000000.000  (-1000000.0, 1000000.0)")));
            // A row keeps its line before its first value arrives.
            label->setMinimumHeight(label->fontMetrics().height());
            // The second box starts at row 8, so the two calls together fill slots 0 to 15, the
            // ones copyRows() later walks without a null check.
            labels_[static_cast<std::size_t>(firstRow + i)] = label;
            // Rows run down the first column and then the second: i = 5 lands in grid row 1,
            // column 1.
            grid->addWidget(label, i % 4, i / 4);
        }
        layout->addWidget(box);
    };
    makeBox("Average Info:", 0);
    makeBox("Other Info:", 8);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Refresh:"), this));
    refresh_ = new QSlider(Qt::Horizontal, this);
    refresh_->setRange(kRefreshMinMs, kRefreshMaxMs);
    refresh_->setValue(kRefreshStartMs);
    bottom->addWidget(refresh_, 1);
    auto button = [&](const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
        // one of them.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    button("Save");  // kept for its place in the window; it has nothing to save
    connect(button("Reset"), &QPushButton::clicked, this, &DebugInfoWindow::onReset);
    QPushButton* close = button("Close");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(bottom);

    // The period is applied once when the handle is let go, not at each step of a drag.
    connect(refresh_, &QSlider::sliderReleased, this, &DebugInfoWindow::onRefreshReleased);
    connect(&timer_, &QTimer::timeout, this, &DebugInfoWindow::copyRows);
    timer_.setInterval(kRefreshStartMs);
}

void DebugInfoWindow::openWindow() {
    rows_.setOpen(true);
    // The period is read from the slider, so a setting made earlier holds when the window is
    // reopened. The first copy comes one period later; until then the labels keep their old text.
    timer_.start(refresh_->value());
    show();
    raise();
}

void DebugInfoWindow::copyRows() {
    for (int i = 0; i < kRows; ++i) {
        const QString text = QString::fromStdString(rows_.rowText(i));
        QLabel* label = labels_[static_cast<std::size_t>(i)];
        // Unchanged rows are left alone, which spares the label a needless update on each tick.
        if (label->text() != text) {
            label->setText(text);
        }
    }
}

void DebugInfoWindow::onReset() {
    rows_.resetExtremes();
}

void DebugInfoWindow::onRefreshReleased() {
    if (timer_.isActive()) {
        timer_.start(refresh_->value());
    } else {
        // Starting a stopped timer here would poll for a closed window; setInterval() only stores
        // the period.
        timer_.setInterval(refresh_->value());
    }
}

QString DebugInfoWindow::rowText(int row) const {
    return row >= 0 && row < kRows ? labels_[static_cast<std::size_t>(row)]->text() : QString();
}

// The Close button and Escape both go through reject() and arrive here, so the polling and the
// open mark end in one place. The signal goes out last, when the dialog is already hidden.
void DebugInfoWindow::done(int result) {
    timer_.stop();
    rows_.setOpen(false);
    QDialog::done(result);
    emit windowClosed();
}

}  // namespace tarvolin
