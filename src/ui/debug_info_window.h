// "Debug Info": sixteen labelled working values of the analysis and the symptoms with their
// extremes, copied from the rows the cycle publishes into on a timer of its own. Window thread
// only; the rows guard themselves against the cycle thread.
#pragma once

#include <QTimer>
#include <array>

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

namespace tarvolin {

class DebugInfoRows;

class DebugInfoWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 16;
    static constexpr int kRefreshMinMs = 20;
    static constexpr int kRefreshMaxMs = 1000;
    static constexpr int kRefreshStartMs = 300;

    // `rows` is read on the window's timer and by its buttons.
    explicit DebugInfoWindow(DebugInfoRows& rows, QWidget* parent = nullptr);

    // "Basic Calculations": shows the window; the rows publish values while it is shown.
    void openWindow();
    // Timer 1: the rows' texts into the sixteen statics.
    void copyRows();
    // "Reset": every row's extremes start afresh.
    void onReset();
    // Releasing "Refresh:" restarts the timer with the slider's period.
    void onRefreshReleased();

    QString rowText(int row) const;
    QSlider& refreshSlider() const { return *refresh_; }
    const QTimer& refreshTimer() const { return timer_; }

signals:
    // "Close" or Escape; the main window unchecks "Basic Calculations".
    void windowClosed();

protected:
    void done(int result) override;

private:
    DebugInfoRows& rows_;
    std::array<QLabel*, kRows> labels_{};
    QSlider* refresh_ = nullptr;
    QTimer timer_;
};

}  // namespace tarvolin
