// "Network Output": the Art-Net and sACN receivers the running show sends to, listed with what
// each is doing (sending, looking its name up, why it cannot send). Add, Edit, Remove and the
// Enabled boxes apply to the running show at once and are kept in the settings file. Window
// thread; modeless.
#pragma once

#include <vector>

#include "dmx/network_output.h"
#include "ui/placed_dialog.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tarvolin {

class LiveNetworkOutputs;
class NetworkOutputDialog;

class NetworkOutputWindow final : public PlacedDialog {
    Q_OBJECT
public:
    enum Column { Protocol, Receiver, Universe, Channels, Priority, Enabled, Status, Columns };

    // `live` must outlive the window; the list is kept in `programDirectory`'s settings file.
    NetworkOutputWindow(LiveNetworkOutputs& live, std::string programDirectory,
                        QWidget* parent = nullptr);

    // Lets a test work on the Add and Edit dialogs before they run (a discovery port, say).
    std::function<void(NetworkOutputDialog&)> prepareDialog;

    void onAdd();
    void onEdit();
    void onRemove();
    // Reads the status of every output again (a timer does it while the window is open).
    void refreshStatus();

    QTableWidget& table() const { return *table_; }
    QPushButton& addButton() const { return *add_; }
    QPushButton& editButton() const { return *edit_; }
    QPushButton& removeButton() const { return *remove_; }
    QLabel& problemLabel() const { return *problem_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillTable();
    void apply();
    // The output dialog over `config`, titled `title`; true when OK took it.
    bool edit(NetworkOutputConfig& config, const QString& title);

    LiveNetworkOutputs& live_;
    std::string programDirectory_;
    std::vector<NetworkOutputConfig> outputs_;
    QTableWidget* table_;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* remove_;
    QLabel* problem_;
    QTimer* refresh_;
    bool filling_ = false;
    int preferredTableWidth_ = 0;  // the table's width with a long status whole
};

}  // namespace tarvolin
