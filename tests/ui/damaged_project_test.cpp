// A damaged project opened in the desktop: the reader's reason in a box, and the project that was
// open stays in the list, in the title and, at the exit, in the last project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/desktop_fixture.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin::testing {
namespace {

using DamagedProjectTest = DesktopFixture;

std::string demoProjectBytes() {
    const char* source = std::getenv("TARVOLIN_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : TARVOLIN_SOURCE_DIR) + "/examples/demo.tvl",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DamagedProjectTest, OpeningACutProjectKeepsTheOpenOne) {
    MainWindow& w = startWindow();
    add(kStrobo);
    add(kBassLevelOutput);
    dialogs.nextSave = file("mine.tvl");
    ASSERT_EQ(w.onSaveProjectAs(), MainWindow::SaveResult::Saved);
    const std::vector<std::string> before = captions();

    const std::string cut = demoProjectBytes();
    ASSERT_GT(cut.size(), 15000u);
    writeFile("cut.tvl", cut.substr(0, 15000));
    messages.answers = {MessageAnswer::No};  // not saving the changes first
    dialogs.nextOpen = file("cut.tvl");
    messages.shown.clear();
    w.onOpenProject();

    ASSERT_EQ(messages.shown.size(), 2u);  // the question, then the reason
    EXPECT_EQ(messages.shown[1].title, "Load");
    EXPECT_NE(messages.shown[1].text.find("\"" + file("cut.tvl") + "\": damaged project"),
              std::string::npos)
        << messages.shown[1].text;
    EXPECT_EQ(captions(), before);
    EXPECT_EQ(w.windowTitle(), "Tarvolin - mine.tvl");
    EXPECT_EQ(w.projectPath(), file("mine.tvl"));

    w.shutDown();
    EXPECT_EQ(readFile("last.tvl"), readFile("mine.tvl"));
}

}  // namespace
}  // namespace tarvolin::testing
