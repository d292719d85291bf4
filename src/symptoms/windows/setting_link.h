// The main window's end of the symptom setting window: "Setup" opens it on a list row with the
// entry's labels, time factor, cycle period and chase, and CloseSettingFirst reaches it before a
// command renumbers rows.
#pragma once

#include <memory>

#include "ui/tarvolin_dlg.h"

namespace tarvolin {

class CSetting;

class SymptomSettingHost final : public SymptomSettingLink {
public:
    explicit SymptomSettingHost(CTarvolinDlg& mainWindow);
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
    CSetting* window() const { return window_.get(); }

private:
    CTarvolinDlg& main_;
    std::unique_ptr<CSetting> window_;
};

// What the main window creates on its first "Setup".
std::unique_ptr<SymptomSettingLink> MakeSymptomSettingLink(CTarvolinDlg& mainWindow);

}  // namespace tarvolin
