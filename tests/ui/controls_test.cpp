// The self-drawn controls: level bar fill and partial repaint, the changing text lines, the row
// button's states, the channel number strip and the link text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "platform/url_opener.h"
#include "ui/boxed_text_lines.h"
#include "ui/channel_number_strip.h"
#include "ui/level_bar.h"
#include "ui/link_label.h"
#include "ui/support/qt_app.h"
#include "ui/toggle_button.h"

namespace tarvolin {
namespace {

// Draws the bar off screen with the value, scale and style it holds now. The image starts black,
// so a pixel paintBar misses won't pass for white or grey. bar.fillStyle goes in directly, and
// paintBar may change it: after one call with kBlankOnce the bar holds kGradient.
QImage paintOf(LevelBar& bar) {
    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    LevelBar::paintBar(painter, bar.rect(), bar.value, bar.pixelsPerUnit, bar.vertical,
                       bar.fillStyle);
    return image;
}

// Qt requires a QApplication before the first widget is constructed, so the fixture asks for it
// ahead of each test body.
class BarTest : public ::testing::Test {
protected:
    void SetUp() override { testing::qtApp(); }
};

TEST_F(BarTest, VerticalBarOfInnerHeight260HasOnePixelPerUnitAndRepaintsOnlyTheChangedStrip) {
    LevelBar bar(Qt::Vertical);
    bar.resize(20, 266);
    // Qt holds back the resize event of a hidden widget until it is shown, so the scale is read
    // only after show().
    bar.show();  // inner height 260
    EXPECT_FLOAT_EQ(bar.pixelsPerUnit, 1.0f);

    bar.setBarValue(0);
    EXPECT_TRUE(bar.lastInvalidated().isEmpty()) << "an unchanged value repaints nothing";

    // QRect::bottom() is the last row inside the rectangle, not the one after it: with a 3 pixel
    // border, 266 rows leave rows 3 to 262. The width of 14 is 20 minus the border on both sides.
    bar.setBarValue(255);
    const QRect strip = bar.lastInvalidated();
    // From the inner bottom (263) up to 255 pixels above it, only inside the inner rectangle.
    EXPECT_EQ(strip.left(), 3);
    EXPECT_EQ(strip.width(), 14);
    EXPECT_LE(strip.top(), 263 - 255);
    EXPECT_GE(strip.top(), 3);
    EXPECT_EQ(strip.bottom(), 262);

    // At one pixel per unit the fill shrinks by 255 - 200 = 55 rows. The bounds accept up to three
    // spare rows, but a repaint of the entire bar would fail.
    bar.setBarValue(200);
    const QRect small = bar.lastInvalidated();
    EXPECT_LE(small.height(), 55 + 2 + 1) << "only the strip between 200 and 255";
    EXPECT_GE(small.height(), 55);
}

TEST_F(BarTest, HorizontalStripRunsBetweenOldAndNewValue) {
    LevelBar bar(Qt::Horizontal);
    bar.resize(267, 12);
    bar.show();  // inner width 261: (261 - 6) / 255 = 1.0
    EXPECT_FLOAT_EQ(bar.pixelsPerUnit, 1.0f);
    bar.setBarValue(100);
    // The value falls here, so the strip has to start at the new end and stop at the old one. The
    // fill starts at x = 3, which puts the two ends near 43 and 103.
    bar.setBarValue(40);
    const QRect strip = bar.lastInvalidated();
    EXPECT_LE(strip.left(), 3 + 40);
    EXPECT_GE(strip.left(), 3 + 40 - 2);
    EXPECT_GE(strip.right(), 3 + 100 - 1);
    EXPECT_LE(strip.right(), 3 + 100 + 1);
    EXPECT_EQ(strip.top(), 3);
    EXPECT_EQ(strip.height(), 6);
    bar.setBarValue(999);
    EXPECT_EQ(bar.value, 255) << "values are clamped to the bar's range";
}

// The strip a change invalidates must hold every pixel the change alters, and be empty only when
// no pixel changes (a fill ending on the same pixel): bars narrower or wider than 255 pixels, both
// orientations and the styles that end at the value.
TEST_F(BarTest, AChangeRepaintsEveryPixelItAltersAndNothingWhenTheFillEndsOnTheSamePixel) {
    struct Case {
        bool vertical;
        QSize size;
        std::uint8_t style;
        // Checked in both directions: true demands at least one empty strip among the compared
        // pairs, false demands none.
        bool someChangesInvisible;  // fewer than one pixel per unit
        qreal ratio = 1.0;          // device pixels per pixel (a HiDPI screen)
    };
    const std::vector<Case> cases = {
        {true, QSize(20, 150), LevelBar::kGradient, true},
        {true, QSize(20, 266), LevelBar::kGradient, false},
        {false, QSize(100, 12), LevelBar::kRevealed, true},
        {false, QSize(140, 20), LevelBar::kPlain, true},
        {false, QSize(600, 20), LevelBar::kGradient, false},
        // The fill's edge falls on device pixels between the pixels: every change repaints.
        {true, QSize(20, 150), LevelBar::kGradient, false, 2.0},
        {false, QSize(140, 20), LevelBar::kPlain, false, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.vertical ? "vertical " : "horizontal ") << c.size.width() << "x"
                     << c.size.height() << " at " << c.ratio);
        // The rectangle, the scale and the strips are in logical pixels, while the images are in
        // device pixels: 140x20 at ratio 1.5 gives an image of 210x30.
        const QRect client(QPoint(0, 0), c.size);
        const float perUnit = LevelBar::pixelsPerUnitFor(client, c.vertical);
        const QSize devicePixels = (QSizeF(c.size) * c.ratio).toSize();
        // One image per value, so painted[v] shows the bar at v and each pair below is compared
        // without painting again.
        std::vector<QImage> painted;
        for (int v = 0; v <= 255; ++v) {
            // QImage leaves new pixels uninitialised and nothing fills them here, so the
            // comparison relies on paintBar covering the whole client rectangle.
            QImage image(devicePixels, QImage::Format_RGB32);
            // Has to come before the painter is created, which takes its scaling from the image's
            // ratio when it begins.
            image.setDevicePixelRatio(c.ratio);
            QPainter painter(&image);
            // paintBar needs a style it can write to, and the case is const. A fresh copy for each
            // value also keeps one paint from affecting the next.
            std::uint8_t style = c.style;
            LevelBar::paintBar(painter, client, v, perUnit, c.vertical, style);
            painted.push_back(image);
        }
        int invisible = 0;
        for (int from = 0; from <= 255; ++from) {
            // Small steps catch rounding at the edge of the fill, larger ones a strip that is too
            // short. Only rising values are compared; a step past 255 is skipped, such as 250 + 7.
            for (int step : {1, 2, 3, 7, 37}) {
                const int to = from + step;
                if (to > 255)
                    continue;
                // The strip is scaled to device pixels below and rounded outwards. At ratio 1.5, a
                // strip 3 wide from x = 11 runs from 16.5 to 21 and so covers columns 16 to 20.
                const QRect strip =
                    LevelBar::valueStripFor(client, c.vertical, perUnit, from, to, c.ratio);
                // Counts the empty strips. They go through the pixel comparison too, so an empty
                // strip for a visible change still fails.
                invisible += strip.isEmpty();
                // The device pixels the strip's update covers.
                const QRect covered(
                    QRectF(QPointF(strip.topLeft()) * c.ratio, QSizeF(strip.size()) * c.ratio)
                        .toAlignedRect());
                int outside = 0;
                for (int y = 0; y < devicePixels.height(); ++y) {
                    // Format_RGB32 stores a pixel in 32 bits, which lets a scan line be read as
                    // QRgb values.
                    const auto* a = reinterpret_cast<const QRgb*>(painted[from].constScanLine(y));
                    const auto* b = reinterpret_cast<const QRgb*>(painted[to].constScanLine(y));
                    for (int x = 0; x < devicePixels.width(); ++x)
                        outside += a[x] != b[x] && !covered.contains(x, y);
                }
                EXPECT_EQ(outside, 0) << from << " -> " << to;
            }
        }
        EXPECT_EQ(invisible > 0, c.someChangesInvisible);
    }
}

TEST_F(BarTest, FillStylesPaintTheirColours) {
    LevelBar bar(Qt::Horizontal);
    bar.resize(267, 20);
    bar.show();
    // At 267 wide the scale is 1.0, so the fill takes up columns 3 to 102.
    bar.setBarValue(100);
    const QPoint inside(50, 10);   // within the value area
    const QPoint beyond(200, 10);  // beyond the value

    struct Case {
        std::uint8_t style;
        bool greenInside;
        QColor beyondColour;
    };
    const std::vector<Case> cases = {
        {LevelBar::kPlain, true, Qt::white},
        {LevelBar::kGradient, true, Qt::white},
        {LevelBar::kRevealed, true, Qt::white},  // green to orange, revealed up to value
    };
    for (const Case& c : cases) {
        bar.fillStyle = c.style;
        const QImage image = paintOf(bar);
        const QColor in = image.pixelColor(inside);
        // A margin rather than an exact colour, since the gradient styles vary along the bar. The
        // plain green passes with 218 - 80 = 138.
        if (c.greenInside) {
            EXPECT_GT(in.green(), in.blue() + 100) << "style " << int(c.style);
        }
        EXPECT_EQ(image.pixelColor(beyond), c.beyondColour) << "style " << int(c.style);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(140, 140, 140)) << "grey frame";
        EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::white)) << "white inset";
    }
    bar.fillStyle = LevelBar::kPlain;
    EXPECT_EQ(paintOf(bar).pixelColor(inside), QColor(78, 218, 80));
}

TEST_F(BarTest, BlankStylePaintsGreyOnceThenTheGradient) {
    LevelBar bar(Qt::Horizontal);
    bar.resize(267, 20);
    bar.show();
    bar.setBarValue(100);
    bar.fillStyle = LevelBar::kBlankOnce;
    // The grey covers both sides of the value, so this paint shows no level at all. It also moves
    // the style on, which is why the second paint differs though nothing else was set.
    const QImage first = paintOf(bar);
    EXPECT_EQ(first.pixelColor(50, 10), QColor(220, 220, 220));
    EXPECT_EQ(first.pixelColor(200, 10), QColor(220, 220, 220));
    EXPECT_EQ(bar.fillStyle, LevelBar::kGradient);
    const QImage second = paintOf(bar);
    EXPECT_NE(second.pixelColor(50, 10), QColor(220, 220, 220));
    EXPECT_EQ(second.pixelColor(200, 10), QColor(Qt::white));
}

TEST_F(BarTest, WidgetPaintsThroughItsOwnPaintEvent) {
    LevelBar bar(Qt::Vertical);
    bar.resize(20, 266);
    bar.show();
    bar.fillStyle = LevelBar::kPlain;
    bar.setBarValue(128);
    // grab() renders the widget through its paint event. The fill grows from the bottom: 128 rows
    // end at row 262 and start near row 135, so row 250 is green and row 20 still white.
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 250), QColor(78, 218, 80));
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::white));
}

// One button goes through the whole sequence, so each expectation depends on the clicks before it.
TEST(ToggleButtonTest, ClicksChangeTheCaptionAsTheStateMachineSays) {
    testing::qtApp();
    ToggleButton button;
    button.resize(20, 20);
    button.show();
    auto left = [&] { testing::click(&button, Qt::LeftButton); };
    auto right = [&] { testing::click(&button, Qt::RightButton); };

    left();
    EXPECT_EQ(button.text(), "X");
    left();
    EXPECT_EQ(button.text(), "");
    right();
    EXPECT_EQ(button.text(), "O");
    EXPECT_TRUE(button.ringed());
    left();
    EXPECT_EQ(button.text(), "X") << "a left click on a ringed button crosses it";
    EXPECT_TRUE(button.crossed());
    EXPECT_FALSE(button.ringed());

    button.setButtonState(2);
    EXPECT_EQ(button.text(), "O");
    // Sent while the caption is "O", so that ignoring the state can be told apart from resetting
    // it to the empty caption.
    button.setButtonState(7);
    EXPECT_EQ(button.text(), "O") << "unknown states change nothing";
    button.setButtonState(0);
    EXPECT_EQ(button.text(), "");
}

// A changed line reaches the screen in its own area, an unchanged text repaints nothing, and the
// line shows on its group box as a label would.
TEST(BoxedTextLinesTest, AChangedLineRepaintsOnlyItselfAndAnUnchangedOneNothing) {
    testing::qtApp();
    QGroupBox box(QStringLiteral("Time Counts"));
    auto* layout = new QVBoxLayout(&box);
    auto* lines = new BoxedTextLines({QStringLiteral("first: non"), QStringLiteral("second: non")},
                                     QStringLiteral("MMMMMMMMMMMMMMMMMMMM"), &box);
    layout->addWidget(lines);
    box.show();
    QApplication::processEvents();
    // Reads the window's pixels from the screen. Grabbing the widget would render it afresh and
    // hide a repaint that never happened.
    auto onScreen = [&] {
        const QPoint at = lines->mapTo(&box, QPoint(0, 0));
        return box.screen()
            ->grabWindow(box.winId(), at.x(), at.y(), lines->width(), lines->height())
            .toImage();
    };
    const QImage before = onScreen();
    int paints = 0;
    struct Counter final : QObject {
        int* paints;
        explicit Counter(int* p) : paints(p) {}
        // Returning false lets the paint event go on to the widget, so counting doesn't stop the
        // drawing.
        bool eventFilter(QObject*, QEvent* event) override {
            *paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter(&paints);
    // Installed after the first paint has been processed, so the count covers only what setTexts
    // causes.
    lines->installEventFilter(&counter);

    lines->setTexts({"first: 12.5 ms", "second: non"});
    QApplication::processEvents();
    EXPECT_EQ(lines->text(0), QStringLiteral("first: 12.5 ms"));
    EXPECT_EQ(paints, 1);
    const QImage after = onScreen();
    // The two lines share the height equally. The lower part is taken as height minus half, which
    // keeps the last row when the height is odd.
    const int half = lines->height() / 2;
    EXPECT_NE(after.copy(0, 0, after.width(), half), before.copy(0, 0, before.width(), half));
    EXPECT_EQ(after.copy(0, half, after.width(), after.height() - half),
              before.copy(0, half, before.width(), before.height() - half))
        << "the second line did not change";

    lines->setTexts({"first: 12.5 ms", "second: non"});
    QApplication::processEvents();
    EXPECT_EQ(paints, 1) << "the same texts repaint nothing";

    // A larger font later (the desktop's, say) widens the lines with it.
    const int narrow = lines->sizeHint().width();
    QFont larger = lines->font();
    // Relies on a font sized in points, since pointSizeF() returns -1 for one sized in pixels.
    larger.setPointSizeF(larger.pointSizeF() * 2);
    lines->setFont(larger);
    EXPECT_GE(lines->sizeHint().width(),
              QFontMetrics(larger).horizontalAdvance(QStringLiteral("MMMMMMMMMMMMMMMMMMMM")));
    EXPECT_GT(lines->sizeHint().width(), narrow);
}

TEST(ChannelNumberStripTest, PagesShowTheirChannelNumbers) {
    const auto first = ChannelNumberStrip::cells(0, 10);
    // An assertion that stops the test, because front(), back() and the index below need the cells
    // to exist.
    ASSERT_EQ(first.size(), 64u);
    EXPECT_EQ(first.front().text, "1");
    EXPECT_EQ(first.back().text, "64");
    EXPECT_DOUBLE_EQ(first[1].area.left(), 10.5);

    // This page shows every second number: 128 + 2 = 130 up to 128 + 64 = 192, which makes 32
    // cells instead of 64.
    const auto page2 = ChannelNumberStrip::cells(128, 10);
    ASSERT_EQ(page2.size(), 32u);
    EXPECT_EQ(page2.front().text, "130");
    EXPECT_EQ(page2[1].text, "132");
    EXPECT_EQ(page2.back().text, "192");
    // Widened cells: i = 2 spans 10.5 - 2 to 21 + 3.
    EXPECT_DOUBLE_EQ(page2.front().area.left(), 8.5);
    EXPECT_DOUBLE_EQ(page2.front().area.right(), 24.0);
}

class RecordingOpener final : public UrlOpener {
public:
    bool open(std::string_view target) override {
        // Copies the characters into a string, so the record stays valid after the caller's view
        // is gone.
        opened.emplace_back(target);
        return true;
    }
    std::vector<std::string> opened;
};

TEST(LinkLabelTest, LinkOpensItsTargetAndPlainTextDoesNot) {
    testing::qtApp();
    RecordingOpener opener;
    // The label gets no opener of its own; the clicks reach this one through the pointer set here.
    // It points to a local object, hence the reset to null at the end.
    setUrlOpener(&opener);

    // The text looks like an address on purpose: without makeLink() a click must still open
    // nothing.
    LinkLabel plain(QStringLiteral("https://example.org/plain"));
    plain.resize(200, 16);
    plain.show();
    testing::click(&plain, Qt::LeftButton);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(plain.font().pixelSize(), 16) << "the font follows the control's height";

    LinkLabel link(QStringLiteral("Homepage"));
    link.resize(200, 16);
    link.show();
    link.makeLink(QStringLiteral("https://example.org/"));
    EXPECT_EQ(link.textColour(), QColor(Qt::blue));
    EXPECT_TRUE(link.font().bold());
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    testing::click(&link, Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], "https://example.org/");

    LinkLabel self(QStringLiteral("https://example.org/self"));
    self.resize(200, 16);
    self.show();
    self.makeLink();
    testing::click(&self, Qt::LeftButton);
    // The opener keeps the earlier target, so the new one is the second entry.
    ASSERT_EQ(opener.opened.size(), 2u);
    EXPECT_EQ(opener.opened[1], "https://example.org/self") << "no target: the text itself";
    setUrlOpener(nullptr);
}

}  // namespace
}  // namespace tarvolin
