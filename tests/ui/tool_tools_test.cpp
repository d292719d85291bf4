// The small tools of the main window: the Tool Tips Editor, "Find DMX Channel", "About" and the
// help commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <memory>
#include <string>

#include "platform/user_messages.h"
#include "ui/support/qt_app.h"
#include "ui/tool_tips_editor.h"

namespace tarvolin::testing {
namespace {

class NoQuestionsAnswered final : public UserMessages {
public:
    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon,
                       MessageButtons buttons) override {
        asked.push_back(std::string(title) + ": " + std::string(text));
        lastButtons = buttons;
        return answer;
    }
    std::vector<std::string> asked;
    MessageButtons lastButtons = MessageButtons::Ok;
    MessageAnswer answer = MessageAnswer::No;
};

class ToolTipsEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        setUserMessages(&messages);
        editor = std::make_unique<CToolTipsEditor>(texts);
        editor->OnToolTipEditor();
    }
    void TearDown() override {
        editor.reset();
        setUserMessages(nullptr);
    }

    // A left click on the cell, scrolled into view first as a person would.
    void clickCell(int row, int column) {
        QTableView& list = editor->list();
        const QModelIndex cell = list.model()->index(row, column);
        list.scrollTo(cell);
        const QPointF at = QRectF(list.visualRect(cell)).center();
        QWidget* viewport = list.viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    void key(Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&editor->edit(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(&editor->edit(), &release);
    }
    void typeThenKey(const char* text, Qt::Key k) {
        editor->edit().setText(QString::fromUtf8(text));
        key(k);
    }
    QString cell(int row, int column) const {
        const QAbstractItemModel* model = editor->list().model();
        return model->data(model->index(row, column)).toString();
    }

    NoQuestionsAnswered messages;
    ToolTipTexts texts;
    std::unique_ptr<CToolTipsEditor> editor;
};

TEST_F(ToolTipsEditorTest, EnterDownAndUpStoreTheTextAndWalkTheRowsUpToTheEnds) {
    texts[1] = "Green";
    editor->Reload();
    EXPECT_EQ(cell(0, 0), "1.");
    EXPECT_EQ(cell(511, 0), "512.");
    EXPECT_EQ(cell(1, 1), "Green");

    clickCell(0, 0);
    EXPECT_EQ(editor->editedRow(), -1) << "the number column opens no edit";
    clickCell(0, 1);
    ASSERT_EQ(editor->editedRow(), 0);
    EXPECT_TRUE(editor->edit().isVisible());
    EXPECT_EQ(editor->focusWidget(), &editor->edit()) << "typing goes to the edit";

    struct Step {
        const char* typed;  // nullptr: the edit's text as it is
        Qt::Key key;
        int rowAfter;
        const char* editTextAfter;
    };
    const Step steps[] = {
        {"Red", Qt::Key_Return, 1, "Green"}, {"Lime", Qt::Key_Down, 2, ""},
        {nullptr, Qt::Key_Up, 1, "Lime"},    {nullptr, Qt::Key_Up, 0, "Red"},
        {"Dimmer", Qt::Key_Up, 0, "Dimmer"}, {"Blue", Qt::Key_Enter, 1, "Lime"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.typed ? s.typed : "-") + " key " + std::to_string(s.key));
        if (s.typed) {
            typeThenKey(s.typed, s.key);
        } else {
            key(s.key);
        }
        EXPECT_EQ(editor->editedRow(), s.rowAfter);
        EXPECT_EQ(editor->edit().text(), s.editTextAfter);
    }
    EXPECT_EQ(texts[0], "Blue") << "each store replaces the row's text";
    EXPECT_EQ(texts[1], "Lime");
    EXPECT_EQ(texts[2], "");
    EXPECT_EQ(cell(0, 1).toStdString(), "Blue") << "the list shows what was stored";

    // The keys stop at row 510; the last row is reached with a click only.
    clickCell(509, 1);
    EXPECT_EQ(texts[1], "Lime") << "the click stored the open edit first";
    typeThenKey("Smoke", Qt::Key_Down);
    EXPECT_EQ(editor->editedRow(), 510);
    typeThenKey("Haze", Qt::Key_Down);
    EXPECT_EQ(editor->editedRow(), 510);
    EXPECT_EQ(texts[510], "Haze") << "the text is kept where the edit cannot move on";
    clickCell(511, 1);
    typeThenKey("Strobe", Qt::Key_Return);
    EXPECT_EQ(editor->editedRow(), 511);
    EXPECT_EQ(texts[509], "Smoke");
    EXPECT_EQ(texts[511], "Strobe");

    // Scrolling stores the open edit and hides it, as does closing the window.
    clickCell(3, 1);
    editor->edit().setText(QStringLiteral("Pan"));
    editor->list().verticalScrollBar()->setValue(200);
    EXPECT_EQ(editor->editedRow(), -1);
    EXPECT_FALSE(editor->edit().isVisible());
    EXPECT_EQ(texts[3], "Pan");
    clickCell(300, 1);
    editor->edit().setText(QStringLiteral("Tilt"));
    editor->reject();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(texts[300], "Tilt");
    editor->OnToolTipEditor();
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(ToolTipsEditorTest, ClearEmptiesEveryTextOnlyWhenAnsweredYes) {
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "Yes" : "No");
        texts[0] = "Red";
        texts[511] = "Strobe";
        editor->Reload();
        clickCell(7, 1);
        editor->edit().setText(QStringLiteral("typed"));
        messages.answer = answer;
        messages.asked.clear();
        editor->clearButton().click();
        ASSERT_EQ(messages.asked, std::vector<std::string>{"Tool Tips: Clear all ToolTips?"});
        EXPECT_EQ(messages.lastButtons, MessageButtons::YesNo);
        if (answer == MessageAnswer::Yes) {
            for (int i = 0; i < kDmxChannels; ++i) {
                ASSERT_EQ(texts[static_cast<std::size_t>(i)], "") << i;
            }
            EXPECT_EQ(editor->editedRow(), -1);
            EXPECT_EQ(cell(511, 1), "");
        } else {
            EXPECT_EQ(texts[0], "Red");
            EXPECT_EQ(texts[511], "Strobe");
            EXPECT_EQ(editor->editedRow(), 7) << "No leaves the edit open";
            EXPECT_EQ(editor->edit().text(), "typed");
            editor->StoreEdit();
            EXPECT_EQ(texts[7], "typed");
        }
    }
}

}  // namespace
}  // namespace tarvolin::testing
