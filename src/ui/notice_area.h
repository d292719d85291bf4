// The main window's strip of start-up notices (no sound input, no USB-DMX512 interface, a first
// start without "config.dat", ...): shown without blocking, so the window is usable at once.
#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;
class QToolButton;

namespace tarvolin {

class NoticeArea final : public QFrame {
    Q_OBJECT
public:
    explicit NoticeArea(QWidget* parent = nullptr);

    // Adds one notice under its title and shows the strip.
    void addNotice(const QString& title, const QString& text);
    // The notices' texts exactly as they were given.
    QStringList notices() const { return texts_; }

private:
    QLabel* text_ = nullptr;
    QToolButton* dismiss_ = nullptr;
    QStringList texts_;
    QStringList lines_;
};

}  // namespace tarvolin
