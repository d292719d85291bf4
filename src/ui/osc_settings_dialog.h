// Configuration → "OSC…": whether the show takes commands over OSC and on which port and
// interface it listens, and where it sends its beats, tempo and levels. Modal; the main window
// applies the choice at once and keeps it in the settings file.
#pragma once

#include <QDialog>

#include "engine/osc_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tarvolin {

class OscSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    // `current` is what the show uses now; `status` tells how it went ("Receiving on port 8000"),
    // `problem` what fails now (shown as an error; empty for none).
    OscSettingsDialog(const OscSettings& current, const QString& status,
                      const QString& problem = QString(), QWidget* parent = nullptr);

    // The choice as the controls show it.
    OscSettings settings() const;

    QCheckBox& enableBox() { return *enable_; }
    QSpinBox& portBox() { return *port_; }
    QComboBox& interfaceList() { return *interface_; }
    QLineEdit& outputEdit() { return *output_; }
    QLineEdit& acceptFromEdit() { return *acceptFrom_; }
    QLabel& statusLabel() { return *status_; }
    QLabel& problemLabel() { return *problem_; }

    // OK: refused, with the reason shown, while the receiver is not HOST:PORT or a sender to
    // accept is not an address or range.
    void accept() override;

private:
    void updateEnabled();
    void showProblem(const QString& problem);

    QCheckBox* enable_ = nullptr;
    QSpinBox* port_ = nullptr;
    QComboBox* interface_ = nullptr;
    QLineEdit* acceptFrom_ = nullptr;
    QLineEdit* output_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* problem_ = nullptr;
};

}  // namespace tarvolin
