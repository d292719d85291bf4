// "DJ Buttons": up to 24 buttons that play scenes, chases and projects by hand, in rows of four,
// with the "File" and "Settings" menus, and "DJ Button Settings" for one button. The window is a
// view over the show's DJ button bank; switching goes through the main window, which also
// serves the keys. Window thread only.
#pragma once

#include <QPushButton>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "engine/dj_button_bank.h"
#include "ui/placed_dialog.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenuBar;

namespace tarvolin {

// One button of the grid: left click (or double click) plays, right click sets.
class DjButtonWidget final : public QPushButton {
    Q_OBJECT
public:
    DjButtonWidget(int index, QWidget* parent = nullptr);
    int index() const { return index_; }
    // Lit while its button plays; `blink` alternates its face while it does.
    void showState(bool on, bool blink);

signals:
    void leftClicked(int index);
    void rightClicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int index_;
};

// "DJ Control Setting (n)": label, file of the working directory, Solo. Modal.
class DjButtonSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    DjButtonSettingsDialog(DjButtonBank& bank, int index, std::string directory,
                           QWidget* parent = nullptr);

    QLineEdit& labelEdit() { return *label_; }
    QComboBox& fileList() { return *files_; }
    QCheckBox& soloBox() { return *solo_; }
    QCheckBox& noSwitchBox() { return *noSwitch_; }
    void clearButton();
    void accept() override;

private:
    DjButtonBank& bank_;
    int index_;
    std::string directory_;
    QLineEdit* label_ = nullptr;
    QComboBox* files_ = nullptr;
    QCheckBox* solo_ = nullptr;
    QCheckBox* noSwitch_ = nullptr;
};

class DjWindow final : public PlacedDialog {
    Q_OBJECT
public:
    // `djFilePath` is the project's record of the set last loaded; `directory` the working
    // directory the settings list and the file dialogs start in ("" for the current one).
    DjWindow(DjButtonBank& bank, std::string& djFilePath, std::string settingsPath,
             std::string directory = {}, QWidget* parent = nullptr);

    // Visible rows of four, 1..6 ("4 Buttons" .. "24 Buttons").
    void setRows(int rows);
    int rows() const { return rows_; }
    // Captions, states and title from the bank.
    void refresh();
    void showTitle(const std::string& title);

    // The "File" menu.
    enum class SaveResult { Saved, Cancelled, Failed };
    SaveResult saveToFile();
    void openFromFile();
    void clearAll();
    // Loads a set into the 24 buttons, every one switched off. False when it cannot be read.
    bool loadSet(const std::string& path);

    // A click on a button: it plays through the main window, or is set up first when empty.
    void onButtonClicked(int index);
    void openSettings(int index);

    DjButtonWidget& button(int index) { return *buttons_[static_cast<std::size_t>(index)]; }
    QMenuBar& menuBar() { return *menuBar_; }
    // The six-row height the rows take their share of.
    int templateHeight() const { return templateHeight_; }

signals:
    // A button asks to be switched (on or off); the main window switches it.
    void toggleRequested(int index);
    // Space: the switched-on chase button steps on.
    void stepRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void blinkTick();
    std::optional<std::string> chooseFile(bool save);
    bool askToSaveFirst(const char* title);

    DjButtonBank& bank_;
    std::string& djFilePath_;
    std::string directory_;
    std::array<DjButtonWidget*, kDjButtons> buttons_{};
    QGridLayout* grid_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QTimer blink_;
    bool blinkPhase_ = false;
    int rows_ = 2;
    int templateHeight_ = 0;
};

}  // namespace tarvolin
