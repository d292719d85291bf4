// Configuration -> "Ableton Link": Off, Follow or Lead, kept in the settings file and applied to
// the show as soon as it is chosen (and at start-up, as it was left).
#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "persistence/settings_file.h"
#include "ui/main_window.h"

namespace tarvolin {

void MainWindow::buildLinkMenu() {
    QMenu* menu = configMenu_->addMenu(QStringLiteral("&Ableton Link"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const std::pair<LinkMode, const char*> items[] = {
        {LinkMode::Off, "&Off"}, {LinkMode::Follow, "&Follow"}, {LinkMode::Lead, "&Lead"}};
    for (const auto& [mode, caption] : items) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setCheckable(true);
        group->addAction(action);
        linkActions_[static_cast<int>(mode)] = action;
        connect(action, &QAction::triggered, this, [this, mode = mode] {
            show_.setLinkMode(mode);
            const std::string path = SettingsFile::PathIn(options_.programDirectory);
            SettingsFile settings;
            settings.load(path);
            settings.setText(kSettingsSection, kAbletonLink, LinkModeName(mode));
            settings.save(path);
        });
    }
    // A machine without Link keeps the menu, greyed, so the help page's item is still there.
    menu->setEnabled(show_.linkAvailable());
    SettingsFile settings;
    settings.load(SettingsFile::PathIn(options_.programDirectory));
    LinkMode kept = LinkMode::Off;
    if (!ParseLinkMode(settings.text(kSettingsSection, kAbletonLink).value_or("off"), kept))
        kept = LinkMode::Off;
    show_.setLinkMode(kept);
    linkActions_[static_cast<int>(show_.linkMode())]->setChecked(true);
}

}  // namespace tarvolin
