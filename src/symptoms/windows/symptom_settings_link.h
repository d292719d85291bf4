// The main window's end of the symptom setting window: "Setup" opens it on a list row with the
// entry's labels, time factor, cycle period and chase, and closeSettingFirst reaches it before a
// command renumbers rows.
#pragma once

#include <memory>

#include "ui/main_window.h"

namespace tarvolin {

class SymptomSettingsDialog;

class SymptomSettingHost final : public SymptomSettingLink {
public:
    explicit SymptomSettingHost(MainWindow& mainWindow);
    ~SymptomSettingHost() override;

    bool exists() const override;
    int editedRow() const override;
    bool changed() const override;
    QString title() const override;
    void apply() override;
    void destroyWindow() override;
    // "Setup" of an ordinary row: a Time Reloader row has its own window and is left alone here.
    void open(int row) override;

    // The window object, created by the first open(); nullptr before.
    SymptomSettingsDialog* window() const { return window_.get(); }

private:
    MainWindow& main_;
    std::unique_ptr<SymptomSettingsDialog> window_;
};

// What the main window creates on its first "Setup".
std::unique_ptr<SymptomSettingLink> MakeSymptomSettingLink(MainWindow& mainWindow);

}  // namespace tarvolin
