// "Output DMX Setting": the first and last composed channel one DMX output sends. Nothing is
// stored until both numbers pass the checks; the window stays open on a refused entry. Window
// thread; modal.
#pragma once

#include <QDialog>
#include <cstdint>

class QLineEdit;
class QPushButton;

namespace tarvolin {

class OutputChannelsDialog final : public QDialog {
    Q_OBJECT
public:
    // Edits `first` and `last`, which must outlive the window; they change only on a successful
    // OK.
    OutputChannelsDialog(std::int32_t& first, std::int32_t& last, QWidget* parent = nullptr);

    void onOk();

    QLineEdit& firstEdit() const { return *firstEdit_; }
    QLineEdit& lastEdit() const { return *lastEdit_; }
    QPushButton& okButton() const { return *ok_; }

private:
    std::int32_t& first_;
    std::int32_t& last_;
    QLineEdit* firstEdit_;
    QLineEdit* lastEdit_;
    QPushButton* ok_;
};

}  // namespace tarvolin
