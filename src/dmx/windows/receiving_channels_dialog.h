// "Receiving channels": how many slots the DMX input reads and where slot 1 lands. Created once and
// shown again on later commands, so the edits keep what was last typed. Window thread; modeless.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarvolin {

class DmxReceiver;

class ReceivingChannelsDialog final : public QDialog {
    Q_OBJECT
public:
    // `receiver` must outlive the window; its receive thread may run meanwhile.
    ReceivingChannelsDialog(DmxReceiver& receiver, QWidget* parent = nullptr);

    // Shows the window and brings it to the front.
    void openWindow();
    void onOk();

    QLineEdit& countEdit() const { return *countEdit_; }
    QLineEdit& firstEdit() const { return *firstEdit_; }
    QPushButton& okButton() const { return *ok_; }
    QPushButton& cancelButton() const { return *cancel_; }

signals:
    // After every OK, taken or refused: even a refused entry may have changed the receive settings.
    void receiveSettingsChanged();

private:
    DmxReceiver& receiver_;
    QLineEdit* countEdit_;
    QLineEdit* firstEdit_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace tarvolin
