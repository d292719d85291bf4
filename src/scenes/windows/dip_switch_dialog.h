// "Dip Switch": converts between a DMX address and the positions of a device's nine address
// switches, both ways. Modal; keeps no state of its own.
#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

namespace tarvolin {

class AddressList;
class DipSwitch;

class DipSwitchDialog final : public QDialog {
    Q_OBJECT
public:
    // `homepage` is what the picture opens.
    explicit DipSwitchDialog(const QString& homepage, QWidget* parent = nullptr);

    DipSwitch& dipSwitch() { return *dip_; }
    AddressList& addressList() { return *list_; }
    QPushButton& picture() { return *picture_; }

private:
    void showTypedAddress();
    void selectClickedAddress(int address);

    QString homepage_;
    DipSwitch* dip_ = nullptr;
    AddressList* list_ = nullptr;
    QPushButton* picture_ = nullptr;
};

}  // namespace tarvolin
