// A modeless satellite window that comes back where the user left it: its placement is read from
// the settings file when it first opens and stored whenever it is closed (OK, Cancel, Escape,
// its close box) and when it is destroyed. Window thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

namespace tarvolin {

class PlacedDialog : public QDialog {
    Q_OBJECT
public:
    // `settingsPath` is the settings file ("" keeps no placement); `valueName` the name of the
    // placement in it.
    PlacedDialog(std::string settingsPath, std::string valueName, QWidget* parent = nullptr);
    ~PlacedDialog() override;

    // Shows the window and brings it to the front; the first opening restores the stored
    // placement.
    void openWindow();
    bool opened() const { return opened_; }
    // What places the window at its first opening when no placement is stored.
    void setFirstPlacement(std::function<void(QWidget&)> place) {
        firstPlacement_ = std::move(place);
    }

    // Stores the current placement now (the window layouts' "Last Positions" reads it back).
    void storePlacement() const;
    // Applies the stored placement; false when there is none.
    bool restorePlacement();

    // How long the pointer rests on a control before its tip shows, in the monitoring windows.
    static constexpr int kTipDelayMs = 200;
    // Gives `control` the monitoring windows' quick tips.
    static void useQuickTips(QWidget& control);

signals:
    // The user closed the window; the main window unchecks its menu item.
    void windowClosed();

protected:
    void done(int result) override;

private:
    std::string settingsPath_;
    std::string valueName_;
    bool opened_ = false;
    std::function<void(QWidget&)> firstPlacement_;
};

}  // namespace tarvolin
