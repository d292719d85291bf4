// "Scene Drift" / "Chase Drift": where a scene or chase read from a file lands in the channel
// space when it is inserted into the scene window's working scene or chase.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tarvolin {

class SceneDriftDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Form { Scene, Chase };
    static constexpr int kInvertScene = 1;
    static constexpr int kAppendChase = 16;
    // The title the messages of this dialog carry.
    static constexpr const char* kMessageTitle = "Tarvolin";

    explicit SceneDriftDialog(QWidget* parent = nullptr);

    // Window thread, before the dialog is shown: the lowest used channel found by the caller and
    // the drift offered (the scene window's drift origin).
    void prepare(Form form, int firstChannel, int drift);

    // "OK": closes the dialog only when both numbers are in range.
    void onOk();

    // Handed back as they were read by the last "OK", before each check.
    int firstChannel() const { return firstChannel_; }
    int drift() const { return drift_; }
    int flags() const { return flags_; }

    QLineEdit& firstEdit() { return *first_; }
    QLineEdit& driftEdit() { return *driftEdit_; }
    QCheckBox& invertBox() { return *invert_; }
    QCheckBox& appendBox() { return *append_; }
    QPushButton& okButton() { return *ok_; }

private:
    int firstChannel_ = 0;
    int drift_ = 0;
    int flags_ = 0;
    QLineEdit* first_ = nullptr;
    QLineEdit* driftEdit_ = nullptr;
    QCheckBox* invert_ = nullptr;
    QCheckBox* append_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tarvolin
