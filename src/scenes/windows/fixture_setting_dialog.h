// "Fixture Setting": edits one fixture of the patch (its button text, start address and channel
// count) and shows the start address as DIP switch positions. "From library…" takes the name and
// channel count from a mode of an installed fixture definition; on OK that mode's channel names
// become the channels' tool tips and its pan and tilt channels join the axis sets. Modal.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "persistence/tool_tips.h"
#include "scenes/fixture_record.h"
#include "scenes/scene_data.h"
#include "scenes/windows/fixture_library_dialog.h"

class QLineEdit;
class QPushButton;

namespace tarvolin {

class AddressList;
class DipSwitch;

class FixtureSettingDialog final : public QDialog {
    Q_OBJECT
public:
    // Edits `fixture`; a library mode writes into `channelNames` and `axis` (either may be null
    // to leave it alone). `libraryFolders` are where "From library…" looks.
    FixtureSettingDialog(FixtureRecord& fixture, ToolTipTexts* channelNames, AxisChannelSets* axis,
                         std::vector<std::string> libraryFolders, QWidget* parent = nullptr);

    // OK: stores the fixture, or says what is wrong and stays open. A fixture running past
    // channel 512 is stored on the second OK with the same values.
    void accept() override;
    // "Clear": "Fixtures" at address 1 with 8 channels.
    void clear();
    // "From library…".
    void chooseFromLibrary();

    // Whether the accepted setting rewrote channel names (tool tips).
    bool channelNamesChanged() const { return namesChanged_; }
    const std::optional<LibraryChoice>& libraryChoice() const { return choice_; }

    QLineEdit& nameEdit() { return *name_; }
    AddressList& addressList() { return *address_; }
    AddressList& channelList() { return *channels_; }
    DipSwitch& dipSwitch() { return *dip_; }
    QPushButton& libraryButton() { return *library_; }

private:
    void addressTyped();

    FixtureRecord& fixture_;
    ToolTipTexts* channelNames_;
    AxisChannelSets* axis_;
    std::vector<std::string> libraryFolders_;
    std::optional<LibraryChoice> choice_;
    bool namesChanged_ = false;
    std::optional<std::pair<std::int64_t, std::int64_t>> warnedSetting_;  // start, count

    QLineEdit* name_ = nullptr;
    AddressList* address_ = nullptr;
    AddressList* channels_ = nullptr;
    DipSwitch* dip_ = nullptr;
    QPushButton* library_ = nullptr;
};

}  // namespace tarvolin
