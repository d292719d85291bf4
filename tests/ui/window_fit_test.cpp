// Texts shown whole at the user's font: the Tool Tips Editor's channel numbers, the Debug Info
// rows, the kind names of the symptom list and the finder's title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QStyle>
#include <QTableView>

#include "audio/debug_info.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"
#include "ui/channel_number_strip.h"
#include "ui/debug_info_window.h"
#include "ui/dmx_output_window.h"
#include "ui/find_dmx_channel_dialog.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"
#include "ui/symptom_list_model.h"
#include "ui/tool_tips_editor.h"
#include "ui/window_title.h"

namespace tarvolin::testing {
namespace {

// Whether a plain item view shows the cell's text without eliding it: the style keeps a margin
// on each side of the text.
bool showsWhole(const QTableView& view, const QModelIndex& index) {
    // The focus frame margin plus one pixel is what Qt's common style leaves beside an item's
    // text.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QString text = index.data().toString();
    // The margin is taken off both sides: a cell 60 pixels wide with a margin of 3 leaves 54 for
    // the text.
    return view.fontMetrics().horizontalAdvance(text) <=
           view.visualRect(index).width() - 2 * margin;
}

TEST(WindowFitTest, TheToolTipsEditorShowsEveryChannelNumberWhole) {
    qtApp();
    ToolTipTexts texts{};
    ToolTipsEditor editor(texts);
    editor.show();
    // Lets the show and layout events run first, so that the widths measured below are those on
    // screen.
    QApplication::processEvents();
    QTableView& list = editor.list();
    // Rows count from 0 and channels from 1, so these are channels 1, 10, 100 and 512: the first
    // number of each length, and the last channel.
    for (int row : {0, 9, 99, 511}) {
        SCOPED_TRACE(row + 1);
        const QModelIndex number = list.model()->index(row, 0);
        list.scrollTo(number);
        EXPECT_EQ(number.data().toString(), QStringLiteral("%1.").arg(row + 1));
        EXPECT_TRUE(showsWhole(list, number));
    }
    // Guards the other direction: the number column must not gain its width at the cost of the
    // tool tip text.
    EXPECT_GE(list.columnWidth(ToolTipsEditor::kTextColumn), list.columnWidth(0))
        << "the text column keeps most of the room";
}

TEST(WindowFitTest, DebugInfoRowsAreNeverCut) {
    qtApp();
    DebugInfoRows rows;
    DebugInfoWindow window(rows);
    // The widest text a row gets: a large value before the first minimum was ever lowered.
    rows.SetDebugRow(3, "auto level mul", 123456.789f);
    rows.SetDebugRow(11, "auto level mul", -12345.5f);
    window.openWindow();
    // The rows are filled before this call and the events handled after it, so the labels have
    // their final text and width when they are measured.
    window.copyRows();
    QApplication::processEvents();
    for (int row : {3, 11}) {
        SCOPED_TRACE(row);
        const auto labels = window.findChildren<QLabel*>();
        const QString text = window.rowText(row);
        ASSERT_TRUE(text.startsWith("auto level mul: ")) << text.toStdString();
        // The label is found by its text. Without this flag the width check could be skipped
        // unnoticed when no label shows the row.
        bool found = false;
        for (const QLabel* label : labels) {
            if (label->text() == text) {
                found = true;
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text));
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(WindowFitTest, TheFinderIsWideEnoughForItsTitle) {
    qtApp();
    FindDmxChannelDialog dialog;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Find Used DMX Channel");
    EXPECT_GE(dialog.width(), TitleBarWidth(dialog));
    // The current width alone would not be enough, because the user could still shrink the window
    // until its title is cut.
    EXPECT_GE(dialog.minimumWidth(), TitleBarWidth(dialog)) << "nor can it be made narrower";
}

TEST(WindowFitTest, TheDmxOutputNumbersNeverRunTogether) {
    qtApp();
    DmxOutputWindow window("");
    const ChannelNumberStrip& strip = window.numberStrip();
    // The metrics come from the strip's own font, since widths measured in another font would say
    // nothing about what is drawn.
    const QFontMetricsF metrics(strip.numberFont());
    for (int offset : {0, 64, 448}) {
        SCOPED_TRACE(offset);
        // The layout is asked for with the strip's real height and cell width, and the last
        // argument is set when two digits do not fit.
        const auto cells = ChannelNumberStrip::cells(offset, strip.height(), strip.cellWidth(),
                                                     !strip.twoDigitsFit());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Each text fits its own area, and the check below keeps the areas from overlapping;
            // together they mean that no two numbers can touch.
            EXPECT_LE(metrics.horizontalAdvance(cells[i].text), cells[i].area.width())
                << cells[i].text.toStdString();
            if (i > 0) {
                // The small allowance absorbs rounding in the floating-point cell edges. The first
                // cell has no left neighbour to compare with.
                EXPECT_LE(cells[i - 1].area.right(), cells[i].area.left() + 0.01);
            }
        }
    }
}

using SymptomListFitTest = DesktopFixture;

TEST_F(SymptomListFitTest, KindNamesAreNeverElided) {
    MainWindow& w = startWindow();
    // Every kind once, numbered as a long show numbers them.
    for (int kind = 0; kind < kSymptomKinds; ++kind) {
        add(kind);
    }
    w.show();
    QApplication::processEvents();
    QTableView& list = w.listView();
    // Only the symptom rows are walked, and column 1 is the caption, measured exactly as the model
    // hands it out.
    for (int row = 0; row < w.listModel().symptomRows(); ++row) {
        const QModelIndex caption = w.listModel().index(row, 1);
        // Brings the row into view before its cell is measured.
        list.scrollTo(caption);
        EXPECT_TRUE(showsWhole(list, caption)) << caption.data().toString().toStdString();
    }
}

}  // namespace
}  // namespace tarvolin::testing
