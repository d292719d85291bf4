// The help page (assets/aplikace.htm) and the README describe the program the user has: every menu
// and menu item of the main window, every key, and each of the symptom kinds.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "symptoms/symptom_catalogue.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

// Checks the help page and the README against the running program, so that a menu item, key or
// symptom kind they do not describe fails a test. Each file is read whole from the source folder;
// one that can't be opened reads as empty text. The page is reduced to plain text and the README
// has its line breaks folded, after which most checks are plain substring searches. The fixture
// collects the expected names from the real main window's menus, while the symptom kinds come from
// the catalogue and are looked up in the raw page.
std::string sourceFile(const std::string& name) {
    std::ifstream in(std::string(TARVOLIN_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The help page as text: tags as spaces, the few entities it uses decoded, white space folded.
std::string pageText(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<') {
            inTag = true;
            // The space keeps the words of neighbouring table cells apart: "F12" in one cell and
            // "Switch" in the next must not become "F12Switch".
            text += ' ';
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag)
            text += (c == '\n' || c == '\t') ? ' ' : c;
    }
    // Entities are decoded only after the tags are gone; otherwise a decoded "<" would be taken
    // for the start of a tag and swallow the text after it.
    const std::pair<const char*, const char*> entities[] = {{"&amp;", "&"},   {"&hellip;", "..."},
                                                            {"&rarr;", "->"}, {"&nbsp;", " "},
                                                            {"&lt;", "<"},    {"&gt;", ">"}};
    for (auto [entity, plain] : entities) {
        // The search resumes where it replaced. It still ends, because each plain form is shorter
        // than its entity.
        for (std::size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at))
            text.replace(at, std::string(entity).size(), plain);
    }
    // Folding comes last, since tags and non-breaking spaces have by now turned into plain spaces
    // and can form runs.
    std::string folded;
    for (char c : text) {
        if (c == ' ' && !folded.empty() && folded.back() == ' ')
            continue;
        // A tag before punctuation ("<b>Close</b>.") leaves no space in the text.
        if (std::strchr(",.;:)", c) && !folded.empty() && folded.back() == ' ')
            folded.pop_back();
        folded += c;
    }
    return folded;
}

// The path is empty for a title on the menu bar itself. It only helps a failure message say where
// the item is; the searches use the text alone.
struct MenuItem {
    std::string path;  // "Configuration -> Windows Layout"
    std::string text;
};

// Every item of a menu and its submenus ("none" stands for no device chosen).
void collect(const QMenu& menu, const std::string& path, std::vector<MenuItem>& items) {
    for (QAction* action : menu.actions()) {
        // Qt marks the shortcut letter of a menu text with "&", which the documents don't write.
        const std::string text = action->text().remove(QLatin1Char('&')).toStdString();
        if (action->isSeparator() || text == "none")
            continue;
        if (action->menu()) {
            // A submenu is an item in its own right, so its title is recorded before its contents
            // are walked with the longer path.
            items.push_back({path, text});
            collect(*action->menu(), path + " -> " + text, items);
        } else {
            items.push_back({path, text});
        }
    }
}

class UserDocumentationTest : public DesktopFixture {
protected:
    void SetUp() override {
        // The base fixture has to be set up before the main window is started, and the menus can
        // be read only once that window exists.
        DesktopFixture::SetUp();
        MainWindow& w = startWindow();
        for (QAction* action : w.menuBar()->actions()) {
            const std::string title = action->text().remove(QLatin1Char('&')).toStdString();
            items.push_back({"", title});
            if (action->menu())
                collect(*action->menu(), title, items);
        }
    }
    std::vector<MenuItem> items;
    // Both documents are read when the fixture object is built, so every test starts with its own
    // fresh copy.
    const std::string page = pageText(sourceFile("assets/aplikace.htm"));
    const std::string readme = sourceFile("README.md");
};

// The match is exact, including case and single spaces, which is why texts are folded before they
// come here.
bool mentions(const std::string& text, const std::string& words) {
    return text.find(words) != std::string::npos;
}

// README lines are wrapped: compare with white space folded.
std::string folded(const std::string& text) {
    std::string out;
    for (char c : text) {
        const char d = (c == '\n') ? ' ' : c;
        if (d == ' ' && !out.empty() && out.back() == ' ')
            continue;
        out += d;
    }
    return out;
}

TEST_F(UserDocumentationTest, HelpPageAndReadmeNameEveryMenuAndItem) {
    // Without this the loop would pass on an empty list and prove nothing.
    ASSERT_GT(items.size(), 30u);
    const std::string readmeText = folded(readme);
    for (const MenuItem& item : items) {
        const std::string where = (item.path.empty() ? "" : item.path + " -> ") + item.text;
        EXPECT_TRUE(mentions(page, item.text)) << "the help page does not name " << where;
        EXPECT_TRUE(mentions(readmeText, item.text)) << "the README does not name " << where;
    }
}

TEST_F(UserDocumentationTest, HelpPageAndReadmeGiveTheSameKeys) {
    const std::string readmeText = folded(readme);
    for (const char* key : {"F1", "F3", "F4", "F5", "F12", "Enter"}) {
        EXPECT_TRUE(mentions(page, key)) << key;
        EXPECT_TRUE(mentions(readmeText, key)) << key;
    }
    // This phrase spans two pieces of the page, the last key of the row and its description,
    // joined by the space that replaced the tags.
    EXPECT_TRUE(mentions(page, "F12 Switch DJ buttons 1 to 8"));
    // F5 to F12 are eight keys for eight buttons. The dash is part of the text searched for, so a
    // plain hyphen in the README would not match.
    EXPECT_TRUE(mentions(readmeText, "F5–F12 DJ buttons 1–8"));
    EXPECT_TRUE(mentions(page, "9 Switch DJ buttons 1 to 10"));
    EXPECT_TRUE(mentions(readmeText, "keypad digits 0–9 toggle DJ buttons 1–10"));
}

TEST_F(UserDocumentationTest, HelpPageAndReadmeKeepTheFilesInTheHomeFolder) {
    const std::string readmeText = folded(readme);
    for (const std::string& text : {page, readmeText}) {
        // Two spellings are accepted because Markdown keeps its backquotes in the text, while the
        // page loses its tags.
        EXPECT_TRUE(
            mentions(text,
                     "--home DIR`, else `$TARVOLIN_HOME`, else `$XDG_CONFIG_HOME/tarvolin`") ||
            mentions(text, "--home DIR, else $TARVOLIN_HOME, else $XDG_CONFIG_HOME/tarvolin"));
        for (const char* file : {"config.dat", "last.tvl", "statistic.txt"})
            EXPECT_TRUE(mentions(text, file)) << file;
        // Placing the file beside the program would contradict the home folder described above.
        EXPECT_FALSE(mentions(text, "\"last.tvl\" beside the program"));
    }
}

TEST_F(UserDocumentationTest, HelpPageDescribesEveryKindInASentence) {
    // The raw page is used here because the cell tags mark where a description starts and ends.
    const std::string html = sourceFile("assets/aplikace.htm");
    for (const SymptomKindInfo& kind : kSymptomCatalogue) {
        const std::string cell = std::string("<tr><td>") + kind.name + "</td><td>";
        const std::size_t at = html.find(cell);
        // Stops the test at once, as the position is needed for the cutting below.
        ASSERT_NE(at, std::string::npos) << kind.name;
        const std::size_t end = html.find("</td></tr>", at);
        // The description runs from the end of the name cell to the end of the row. With the cell
        // at 100, 30 characters long, and the row end at 200, it is the 70 characters from 130.
        const std::string sentence = html.substr(at + cell.size(), end - at - cell.size());
        EXPECT_GE(sentence.size(), 30u) << kind.name;
        EXPECT_EQ(sentence.back(), '.') << kind.name;
    }
}

}  // namespace
}  // namespace tarvolin::testing
