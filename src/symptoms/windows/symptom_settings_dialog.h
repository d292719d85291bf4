// The symptom setting window: the modeless dialog that sets up one symptom of the list (its target
// file, channel, gate name or the DMX input, the two kind-dependent sliders and the output flags).
//
// It keeps no private copy of the settings: every apply writes straight into the edited table
// entry under the table's lock. The lock is never held while a message box is open or a message
// is sent to the main window (whose handlers take the lock themselves).
//
// The object lives as long as its owner; its window is "created" by openWindow() and "destroyed" by
// closeWindow(), which hides it and forgets the edited row. Every creation starts from the
// template state again. Window thread only.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <string>

#include "engine/message.h"
#include "scenes/scene_data.h"
#include "symptoms/windows/scene_edit_request.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tarvolin {

class MessageBus;
class SymptomTable;

class SymptomSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    using ChaseValues = decltype(ChaseData::values);

    // `bus` reaches the main window's handlers; `owner` is the main window.
    SymptomSettingsDialog(SymptomTable& table, MessageBus& bus, QWidget* owner = nullptr);
    ~SymptomSettingsDialog() override;

    // --- Set by the main window before openWindow() ---
    // The list row to edit; its table entry is row + 1.
    void setEditedRow(int row) { editedRow_ = row; }
    void setWindowTitleText(const QString& title) { windowTitle_ = title; }
    void setLabels(const std::string& label1, const std::string& label2);
    void setTimeFactor(float factor) { timeFactor_ = factor; }
    void setCyclePeriod(int ms) { cyclePeriod_ = ms; }
    // The window's own copy of the chase values; chase files are loaded into it and it is copied
    // into the entry as a whole.
    ChaseValues& chaseCopy() { return chaseCopy_; }

    // Creates the window from the template if it is not one yet, and shows it.
    void openWindow();
    // Closes the window without applying anything.
    void closeWindow();
    bool isWindow() const { return windowExists_; }

    int editedRow() const { return editedRow_; }
    bool settingChanged() const { return settingChanged_; }
    const QString& windowTitleText() const { return windowTitle_; }
    float timeFactor() const { return timeFactor_; }
    int cyclePeriod() const { return cyclePeriod_; }

    // Writes the window's state into the edited entry and tells the main window (a target refresh
    // request).
    void applySymptomSetting();

    // Handlers of the controls (the controls call them; tests may too).
    void onOk();
    void onCancel();
    void onHold();
    void onSliderMoved();
    void onChannelChanged();
    void onChannelFocus();
    void onFileListChanged();
    void onOutputFlagClicked();
    void onExternalDmxIn();
    void onDisable();
    void onEdit();
    void onGraph();

    // Value texts and the target text, as the handlers refresh them.
    void showSlider1Value();
    void showSlider2Value();
    void showTargetText();

    // The controls, for the main window's tests and this window's own.
    QComboBox& fileList() { return *fileList_; }
    QLineEdit& channelField() { return *channel_; }
    QCheckBox& zeroOutputBox() { return *zeroOutput_; }
    QCheckBox& invertedBox() { return *inverted_; }
    QCheckBox& externalDmxBox() { return *externalDmx_; }
    QSlider& slider1() { return *slider1_; }
    QSlider& slider2() { return *slider2_; }
    QLabel& label1Static() { return *label1Static_; }
    QLabel& label2Static() { return *label2Static_; }
    QLabel& slider1Text() { return *slider1Text_; }
    QLabel& slider2Text() { return *slider2Text_; }
    QPushButton& editButton() { return *editButton_; }
    QPushButton& disableButton() { return *disableButton_; }
    QPushButton& graphButton() { return *graphButton_; }
    QPushButton& cancelButton() { return *cancelButton_; }
    QPushButton& okButton() { return *okButton_; }
    QPushButton& holdButton() { return *holdButton_; }

    // OK and Cancel of the dialog (Enter, Escape, closing): both only destroy the window; the
    // "OK" button applies first through its own handler.
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void initControls();
    void fillFileList();
    void setChannelText(const QString& text);  // with edit tracking off
    void setInvertedCaption(bool chaseMode);
    bool holdPressed() const;
    void setHold(bool pressed);
    // The "Hold" and "Edit" way of applying: marked changed, tracking off, apply, unmarked.
    void applyAsHold();
    void sendToMain(Message message);

    SymptomTable& table_;
    MessageBus& bus_;

    QString windowTitle_ = QStringLiteral("Symptom Setting");
    int editedRow_ = -1;
    bool settingChanged_ = false;
    bool editTracking_ = true;
    float timeFactor_ = 1.0f;
    int cyclePeriod_ = 20;
    std::string label1_;
    std::string label2_;
    ChaseValues chaseCopy_{};
    ChaseData loadBuffer_{};  // a chase file is read here first; only a whole one is taken
    DmxUniverse sceneBuffer_{};
    SceneEditRequest editRequest_;
    bool windowExists_ = false;

    QFont boldFont_;
    QFont normalFont_;

    QComboBox* fileList_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QLineEdit* channel_ = nullptr;
    QPushButton* disableButton_ = nullptr;
    QCheckBox* zeroOutput_ = nullptr;
    QCheckBox* inverted_ = nullptr;
    QCheckBox* externalDmx_ = nullptr;
    QLabel* label1Static_ = nullptr;
    QSlider* slider1_ = nullptr;
    QLabel* slider1Text_ = nullptr;
    QLabel* label2Static_ = nullptr;
    QSlider* slider2_ = nullptr;
    QLabel* slider2Text_ = nullptr;
    QPushButton* graphButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* holdButton_ = nullptr;
};

}  // namespace tarvolin
