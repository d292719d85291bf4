// Windows at the user's font made 1.5 and 2 times larger on the 1600 × 900 screen: Scene Setting
// fits the screen with every control within reach, and the DIP switch grows with the text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <string>
#include <vector>

#include "scenes/windows/dip_switch.h"
#include "scenes/windows/dip_switch_dialog.h"
#include "scenes/windows/fixture_panel.h"
#include "scenes/windows/scene_window.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"

namespace tarvolin::testing {
namespace {

constexpr double kFontScales[] = {1.0, 1.5, 2.0};

// The part of `control` that `window` shows: its rectangle, in the window's coordinates, cut by
// every widget it sits in.
QRect shownPart(const QWidget& control, const QWidget& window) {
    QRect shown(control.mapTo(&window, QPoint(0, 0)), control.size());
    for (const QWidget* in = control.parentWidget(); in && in != &window; in = in->parentWidget())
        shown &= QRect(in->mapTo(&window, QPoint(0, 0)), in->size());
    return shown & window.rect();
}

// The controls a person cannot bring whole into view: outside the window, or in a scroll area
// that cannot scroll to them.
std::vector<std::string> unreachableControls(QWidget& window) {
    std::vector<std::string> faults;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const bool isControl =
            qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSlider*>(control) ||
            qobject_cast<QLineEdit*>(control) || qobject_cast<QListWidget*>(control) ||
            qobject_cast<QLabel*>(control);
        if (!isControl || !control->isVisibleTo(&window) ||
            qobject_cast<QScrollArea*>(control->parentWidget()))
            continue;
        // A scroll bar of the window's own scroll areas is part of the way there.
        if (qobject_cast<QAbstractSlider*>(control) && control->parentWidget() &&
            qobject_cast<QScrollArea*>(control->parentWidget()->parentWidget()))
            continue;
        for (QWidget* in = control->parentWidget(); in && in != &window; in = in->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(in)) {
                // The whole control (ensureWidgetVisible shows only a line edit's cursor).
                const QRect whole(control->mapTo(scroll->widget(), QPoint(0, 0)), control->size());
                scroll->ensureVisible(whole.center().x(), whole.center().y(), whole.width() / 2 + 1,
                                      whole.height() / 2 + 1);
            }
        if (shownPart(*control, window) !=
            QRect(control->mapTo(&window, QPoint(0, 0)), control->size())) {
            const QString text = qobject_cast<QAbstractButton*>(control)
                                     ? qobject_cast<QAbstractButton*>(control)->text()
                                 : qobject_cast<QLabel*>(control)
                                     ? qobject_cast<QLabel*>(control)->text()
                                     : control->objectName();
            const QRect shown = shownPart(*control, window);
            const QRect whole(control->mapTo(&window, QPoint(0, 0)), control->size());
            faults.push_back(std::string(control->metaObject()->className()) + " '" +
                             text.toStdString() + "' " + std::to_string(whole.x()) + "," +
                             std::to_string(whole.y()) + " " + std::to_string(whole.width()) + "x" +
                             std::to_string(whole.height()) + " shown " +
                             std::to_string(shown.x()) + "," + std::to_string(shown.y()) + " " +
                             std::to_string(shown.width()) + "x" + std::to_string(shown.height()));
        }
    }
    return faults;
}

void saveScreenshot(QWidget& window, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

using LargeFontWindowsTest = DesktopFixture;

// At every font the window's smallest size, frame and all, fits the screen; opened as the menu
// opens it, then made as small as it goes, in both modes, every control can be brought into view.
TEST_F(LargeFontWindowsTest, SceneSettingFitsTheScreenWithEveryControlWithinReach) {
    for (const double scale : kFontScales) {
        SCOPED_TRACE(scale);
        ScaledFont font(scale);
        MainWindow& w = startWindow();
        w.show();
        w.sceneSettingAction()->trigger();
        QApplication::processEvents();
        SceneWindow& scene = *w.sceneWindow();
        ASSERT_TRUE(scene.isVisible());
        const QRect room = scene.screen()->availableGeometry();
        const QSize frame = scene.frameGeometry().size() - scene.size();
        EXPECT_LE(scene.minimumSizeHint().width() + frame.width(), room.width());
        EXPECT_LE(scene.minimumSizeHint().height() + frame.height(), room.height());
        EXPECT_TRUE(room.contains(scene.frameGeometry()))
            << scene.frameGeometry().width() << "x" << scene.frameGeometry().height();
        if (scale == 1.0) {
            // At the usual font nothing scrolls, and nothing shows that the columns could.
            const auto* columns = scene.findChild<QScrollArea*>();
            ASSERT_NE(columns, nullptr);
            EXPECT_FALSE(columns->horizontalScrollBar()->isVisible());
            const QImage picture = scene.grab().toImage();
            const QWidget& group = scene.faderGroup();
            const QPoint betweenFaders =
                scene.fader(0).mapTo(&scene, QPoint(0, 0)) + QPoint(scene.fader(0).width() + 1, 2);
            const QPoint inTheGroup =
                group.mapTo(&scene, QPoint(0, group.height() / 2)) +
                QPoint(group.style()->pixelMetric(QStyle::PM_LayoutLeftMargin) / 2, 0);
            EXPECT_EQ(picture.pixel(betweenFaders), picture.pixel(inTheGroup))
                << "the columns have the group's own shade";
        }
        const QString name = QStringLiteral("scene_setting_font_%1").arg(scale);
        saveScreenshot(scene, name);
        for (const bool fixtures : {false, true}) {
            SCOPED_TRACE(fixtures ? "fixture mode" : "direct faders");
            if (fixtures) {
                scene.patchButton().click();
                QApplication::processEvents();
                ASSERT_TRUE(scene.fixtureMode());
                EXPECT_TRUE(room.contains(scene.frameGeometry()))
                    << scene.frameGeometry().x() << "," << scene.frameGeometry().y() << " "
                    << scene.frameGeometry().width() << "x" << scene.frameGeometry().height();
                saveScreenshot(scene, name + QStringLiteral("_fixtures"));
            }
            for (const std::string& fault : unreachableControls(scene))
                ADD_FAILURE() << "at the first size: " << fault;
            scene.resize(scene.minimumSizeHint());
            QApplication::processEvents();
            for (const std::string& fault : unreachableControls(scene))
                ADD_FAILURE() << "at the smallest size: " << fault;
        }
        w.shutDown();
        window.reset();
    }
}

// The switch is drawn as large as the text it carries: its smallest size grows with the font.
TEST(LargeFontDipSwitch, GrowsWithTheFont) {
    qtApp();
    std::vector<QSize> smallest;
    for (const double scale : kFontScales) {
        SCOPED_TRACE(scale);
        ScaledFont font(scale);
        DipSwitchDialog dialog(QStringLiteral("https://tarvolin.example/"));
        dialog.show();
        QApplication::processEvents();
        const DipSwitch& dip = dialog.dipSwitch();
        smallest.push_back(dip.minimumSizeHint());
        EXPECT_GE(dip.width(), dip.minimumSizeHint().width());
        EXPECT_GE(dip.height(), dip.minimumSizeHint().height());
        // Nine switch numbers stand side by side over the switches: each as wide as "9" is.
        EXPECT_GE(dip.minimumSizeHint().width(),
                  10 * dip.fontMetrics().horizontalAdvance(QLatin1Char('9')));
        saveScreenshot(dialog, QStringLiteral("dip_switch_font_%1").arg(scale));
    }
    // As a screen of twice the pixels (QT_SCALE_FACTOR=2) draws it: sharp, not an enlarged picture.
    DipSwitchDialog dialog(QStringLiteral("https://tarvolin.example/"));
    dialog.dipSwitch().setValue(300);
    dialog.show();
    QApplication::processEvents();
    QPixmap doubled(dialog.size() * 2);
    doubled.setDevicePixelRatio(2);
    dialog.render(&doubled);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    doubled.save(folder + QStringLiteral("/dip_switch_pixel_ratio_2.png"));
    for (std::size_t i = 1; i < smallest.size(); ++i) {
        EXPECT_GT(smallest[i].width(), smallest[i - 1].width());
        EXPECT_GT(smallest[i].height(), smallest[i - 1].height());
    }
}

}  // namespace
}  // namespace tarvolin::testing
