// The "Information" dialog that shows the program's message boxes and the restart countdown of
// the USB and cycle error boxes.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <cstdint>

class QLabel;
class QPushButton;

namespace tarvolin {

class MessageBox : public QDialog {
    Q_OBJECT
public:
    // Style bits, as callers pass them.
    static constexpr std::uint32_t kStyleIconInformation = 0x40;
    static constexpr std::uint32_t kStyleAutoRestart = 0x40000;
    static constexpr std::uint32_t kStyleErrorHide = 0x10000;
    static constexpr std::uint32_t kStyleTopMost = 0x100000;
    static constexpr std::uint32_t kStyleOkCancel = 1;
    static constexpr std::uint32_t kStyleYesNo = 4;
    static constexpr std::uint32_t kStyleRetryCancel = 5;

    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit MessageBox(QWidget* parent = nullptr);

    // Shows the box modally and returns 1 (OK) or 2 (Cancel).
    int showMessage(const QString& text, std::uint32_t style);
    // Sets the box up for `text` and `style` without running it, for callers that show it with
    // open() and wait for finished().
    void prepare(const QString& text, std::uint32_t style);

    // One second of the countdown; the timer calls it, tests may too.
    void countdownTick();
    // Ends the box from outside as Cancel (a reconnected interface does this).
    void cancelFromOutside() { done(kCancel); }

    QString text;
    std::uint32_t style = kStyleIconInformation;
    QString caption;
    bool okOnFirst = true;
    std::int32_t countdown = 0;

    QPushButton* button1() const { return button1_; }
    QPushButton* button2() const { return button2_; }
    QLabel* textLabel() const { return text_; }
    bool countdownRunning() const { return timer_.isActive(); }

public slots:
    // Escape and the close box always mean Cancel, whichever button carries it.
    void reject() override { done(kCancel); }

private:
    void pressButton1() { done(okOnFirst ? kOk : kCancel); }
    void pressButton2() { done(okOnFirst ? kCancel : kOk); }

    QLabel* text_;
    QPushButton* button1_;
    QPushButton* button2_;
    QTimer timer_;
};

}  // namespace tarvolin
