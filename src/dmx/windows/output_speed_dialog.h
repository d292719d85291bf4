// "DMX Output Speed": the largest rise and fall per cycle of the output channels and the channels
// exempt from both. The sliders have no live effect; only Apply and OK change the tables the cycle
// limits with. Window thread; modal.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSlider;

namespace tarvolin {

class SpeedTables;

class OutputSpeedDialog final : public QDialog {
    Q_OBJECT
public:
    OutputSpeedDialog(SpeedTables& tables, QWidget* parent = nullptr);

    // Hands the sliders and the exclusion edit to the tables ("Apply"; OK does it, then closes).
    void onApply();

    QSlider& upSlider() const { return *up_; }
    QSlider& downSlider() const { return *down_; }
    QLineEdit& exclusionEdit() const { return *exclude_; }
    QPushButton& okButton() const { return *ok_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QPushButton& applyButton() const { return *apply_; }

private:
    void initControls();

    SpeedTables& tables_;
    QSlider* up_;
    QSlider* down_;
    QLineEdit* exclude_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
};

}  // namespace tarvolin
