// "Manual BPM": a tempo tapped on "Beat / Start" or typed, which BPM III follows instead of its
// own detection while "Use manual BPM" is checked. Created once by the main window and then only
// shown and hidden; window thread only (the cycle reads the tempo through ManualBpm's atomics).
#pragma once

#include <QDialog>
#include <string>

#include "ui/placed_dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tarvolin {

class EngineClock;
class ManualBpm;

class ManualBpmWindow final : public PlacedDialog {
    Q_OBJECT
public:
    // `tempo` is BPM III's manual tempo and `clock` the engine's; both outlive the window. The
    // placement is kept in `settingsPath` ("" keeps none).
    ManualBpmWindow(ManualBpm& tempo, EngineClock& clock, std::string settingsPath,
                    QWidget* parent = nullptr);

    // "Beat / Start"; also what the tap key does while the window is hidden.
    void tap();

    QLineEdit& bpmEdit() { return *edit_; }
    QCheckBox& useManualBox() { return *useManual_; }
    QPushButton& plusButton() { return *plus_; }
    QPushButton& minusButton() { return *minus_; }
    QPushButton& tapButton() { return *tap_; }

private:
    void step(double delta);
    void showOwnText(const std::string& text);

    ManualBpm& tempo_;
    EngineClock& clock_;
    QLineEdit* edit_ = nullptr;
    QCheckBox* useManual_ = nullptr;
    QPushButton* plus_ = nullptr;
    QPushButton* minus_ = nullptr;
    QPushButton* tap_ = nullptr;
};

}  // namespace tarvolin
