/*
 * Keeps one settings window and points it at whichever list row is asked for. open() checks the
 * row and its kind, creates the window on first use and fills it before showing it. The other
 * methods forward to that window and fall back to false, -1, an empty text or no action while it
 * has not been created.
 */
#include "symptoms/windows/symptom_settings_link.h"

#include "symptoms/symptom_catalogue.h"
#include "symptoms/windows/symptom_settings_dialog.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

SymptomSettingHost::SymptomSettingHost(MainWindow& mainWindow) : main_(mainWindow) {}

// The window is a child of the main window; deleting it first leaves the main window's own
// clean-up nothing to do for it.
SymptomSettingHost::~SymptomSettingHost() = default;

// The pointer stays set after destroyWindow(), which only asks the window to close, so isWindow()
// has to be asked as well.
bool SymptomSettingHost::exists() const {
    return window_ && window_->isWindow();
}

int SymptomSettingHost::editedRow() const {
    return window_ ? window_->editedRow() : -1;
}

bool SymptomSettingHost::changed() const {
    return window_ && window_->settingChanged();
}

QString SymptomSettingHost::title() const {
    return window_ ? window_->windowTitleText() : QString();
}

void SymptomSettingHost::apply() {
    if (window_) {
        window_->applySymptomSetting();
    }
}

void SymptomSettingHost::destroyWindow() {
    if (window_) {
        window_->closeWindow();
    }
}

void SymptomSettingHost::open(int row) {
    if (row < 0 || row >= main_.listModel().symptomRows()) {
        return;
    }
    int kind = 0;
    {
        // The lock ends with this block, so the table is free again before the window, which works
        // on the same table, is built and filled.
        auto guard = main_.table().lock();
        kind = guard->row(row).kind;
    }
    const SymptomKindInfo* info = symptomKindInfo(kind);
    if (!info || kind == kTimeReloader) {
        return;
    }
    if (!window_) {
        window_ = std::make_unique<SymptomSettingsDialog>(main_.table(), main_.bus(), &main_);
    }
    // The window object is reused between rows, so each value is set anew here; one left out would
    // still show the previous row's.
    window_->setEditedRow(row);
    window_->setWindowTitleText(QStringLiteral("Symptom Setting - ") +
                                main_.listModel().caption(row));
    window_->setLabels(info->slider1Label, info->slider2Label);
    window_->setTimeFactor(static_cast<float>(info->timeFactor));
    window_->setCyclePeriod(main_.engineState().periodMs.load());
    {
        auto guard = main_.table().lock();
        window_->chaseCopy() = guard->row(row).chase.values;
    }
    window_->openWindow();
    if (kind == kSubmaster) {
        window_->onHold();
    }
}

std::unique_ptr<SymptomSettingLink> MakeSymptomSettingLink(MainWindow& mainWindow) {
    return std::make_unique<SymptomSettingHost>(mainWindow);
}

}  // namespace tarvolin
