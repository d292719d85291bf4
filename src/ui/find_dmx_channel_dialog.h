// "Find Used DMX Channel": asks for the channel that "Find DMX Channel" looks for.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace tarvolin {

class FindDmxChannelDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FindDmxChannelDialog(QWidget* parent = nullptr);

    // After OK: the chosen entry's channel, or the number typed (automatic base detection; text
    // that is no number gives 0). The caller ignores a channel outside 1..512.
    int channel() const;

    QComboBox& channelList() const { return *channels_; }
    QPushButton& okButton() const { return *ok_; }

private:
    QComboBox* channels_;
    QPushButton* ok_;
};

}  // namespace tarvolin
