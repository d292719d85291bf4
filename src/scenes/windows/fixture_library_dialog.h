// "Fixture Library": picks one mode of one of the installed fixture definitions, searched by
// maker and model. The definitions are read each time the window opens, so definitions the
// operator has just added are there. Window thread.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "scenes/fixture_library.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvolin {

struct LibraryChoice {
    std::string manufacturer;
    std::string model;
    FixtureMode mode;
};

class FixtureLibraryDialog final : public QDialog {
    Q_OBJECT
public:
    // Reads the definitions below `folders`; unreadable ones are reported on standard error.
    explicit FixtureLibraryDialog(const std::vector<std::string>& folders,
                                  QWidget* parent = nullptr);

    // The chosen mode, after the dialog was accepted.
    const std::optional<LibraryChoice>& choice() const { return choice_; }

    QLineEdit& searchField() { return *search_; }
    QTreeWidget& tree() { return *tree_; }
    QPushButton& okButton() { return *ok_; }
    // Selects mode `mode` of the first definition the search shows whose model is `model`.
    bool selectMode(const QString& model, const QString& mode);

    void accept() override;

private:
    void fill();
    void selectionChanged();
    // The mode an item stands for: itself when it is a mode, the first mode of a definition.
    const FixtureMode* modeOf(const QTreeWidgetItem* item, const FixtureDefinition** owner) const;

    FixtureLibrary library_;
    std::optional<LibraryChoice> choice_;
    QLineEdit* search_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tarvolin
