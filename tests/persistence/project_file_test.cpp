/*
 * Checks the project file format from both sides: documents built in memory are serialized, parsed
 * and compared, and files of older layouts are put together piece by piece and then parsed. Later
 * tests cover inserting into a project, damaged input, and loading and saving on disk, also while
 * another thread reads the table. In most of them the rule is the same: the reader takes what it
 * can use, reports through ProjectReadInfo, and a refused or failed operation leaves the existing
 * project or file as it was.
 */
#include "persistence/project_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "common/fifo_guard.h"
#include "persistence/project_test_support.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

using tarvolin::testing::FifoGuard;
using testing_support::FileSizeLimit;
using testing_support::ReadBytes;
using testing_support::RecordingMessages;
using testing_support::ScratchDir;
using testing_support::WriteBytes;

// The table and the records are reset by separate calls, and both are needed to reach the known
// start state that the byte-for-byte test spells out. Tests that need content add it to this
// document.
std::unique_ptr<ProjectDocument> newProject() {
    auto p = std::make_unique<ProjectDocument>();
    ClearSymptomTable(p->table);
    ResetRecordsForNewProject(p->records);
    return p;
}

// Writes scenes + 1 columns, because `scenes` is the index of the last one; 0 still fills column
// 0. The byte wraps at 256: seed 5, channel index 40 and column 2 give 5 + 280 + 26 = 311, stored
// as 55. Times are multiples of 0.25, so six decimals in the file carry them without loss.
void setChase(ChaseData& chase, int scenes, std::uint8_t seed) {
    chase.makeEmpty();
    for (int k = 0; k <= scenes; ++k) {
        for (int c = 0; c < kDmxChannels; ++c) {
            chase.at(c, k) = static_cast<std::uint8_t>(seed + 7 * c + 13 * k);
        }
        chase.times[static_cast<std::size_t>(k)] = 0.25f * static_cast<float>(k);
    }
}

// A project that uses every part of the format: one symptom of each of the 54 kinds with its
// own settings, scene and chase (the chases start their columns with the bytes that white space
// skipping would eat), DJ buttons of every content, fixtures, axis sets and tool tips.
std::unique_ptr<ProjectDocument> fullProject() {
    auto p = newProject();
    SymptomTableData& t = p->table;
    const std::uint8_t awkward[] = {9, 10, 11, 12, 13, 26, 32, 0, 255};
    for (int kind = 0; kind < kSymptomKinds; ++kind) {
        AddSymptom(t, kind, static_cast<SymptomType>(kind));
        SymptomSlot& slot = t.row(kind);
        // Multiples of one eighth are exact both as float and in six decimals, so the values can
        // be compared for equality after a read: kind 1 gives -1.625 at index 0. The loop stops
        // before the tenth value, which keeps what it had after AddSymptom.
        for (int i = 0; i < 9; ++i)
            slot.params[i] = static_cast<float>(kind) * 1.5f + i - 3.125f;
        for (int c = 0; c < kDmxChannels; ++c) {
            slot.scene[c] = static_cast<std::uint8_t>((c * 31 + kind) & 0xff);
        }
        setChase(slot.chase, kind % 21, static_cast<std::uint8_t>(kind));
        // Has to follow setChase, which fills whole columns and would overwrite these bytes. The
        // index shifts with kind and column, so different awkward bytes come first in different
        // columns: kind 10, column 3 takes index 13 % 9 = 4.
        for (int k = 0; k <= kind % 21; ++k) {
            slot.chase.at(0, k) = awkward[(kind + k) % 9];
            slot.chase.at(1, k) = awkward[(kind + k + 1) % 9];
        }
        slot.targetName = kind % 3 == 0 ? "" : "scéna č. " + std::to_string(kind) + ".sc";
    }
    t.row(33).params[kW4] = 1.0f;  // a Time Reloader that was refused before saving
    t.row(33).params[kW5] = 1.0f;
    t.row(33).targetName = "/shows/after midnight.tvl";
    for (int b = 0; b < 7; ++b) {
        DjButton& dj = p->records.djButtons[static_cast<std::size_t>(b)];
        dj.active = b == 2;
        dj.solo = b % 2;
        dj.content = b % 5;
        for (int c = 0; c < kDmxChannels; ++c)
            dj.scene[c] = static_cast<std::uint8_t>(c ^ b);
        dj.scene[0] = awkward[b];
        setChase(dj.chase, b * 3, static_cast<std::uint8_t>(b));
        dj.chase.at(0, 0) = awkward[b + 1];
        dj.label = b == 3 ? "" : "Button " + std::to_string(b);
        dj.fileName = b == 5 ? "" : "file" + std::to_string(b) + ".ch";
    }
    for (int f = 0; f < kFixtures; ++f) {
        FixtureRecord& fx = p->records.fixtures[static_cast<std::size_t>(f)];
        // Only the even fixtures are filled, so the file holds set and untouched ones side by
        // side. Fixture 2 covers addresses 25 to 36. The two blanks in front of the name must
        // survive the read.
        if (f % 2 == 0) {
            fx.firstAddress = 1 + 12 * f;
            fx.lastAddress = 12 + 12 * f;
            fx.name = "  Wash " + std::to_string(f);
            fx.selected = f % 4 == 0;
        }
    }
    for (int c = 0; c < kDmxChannels; ++c) {
        p->records.axis.axisX[c] = c % 16 == 0;
        p->records.axis.axisY[c] = c % 16 == 1 ? 255 : 0;
    }
    p->records.djFilePath = "/home/dj/sety/pátek.dj";
    // The first and last channel test the ends of the range, and the tip between them has a
    // character outside ASCII that must pass through the code page.
    p->records.toolTips[0] = "Dimmer 1";
    p->records.toolTips[100] = "Pan – spot";
    p->records.toolTips[511] = "last one";
    p->records.receiveCount = 24;
    p->records.receiveFirst = 1;
    return p;
}

// Reads into a fresh document, so nothing from an earlier read can hide a field that the reader
// forgot. Callers that test inserting call ParseProject directly, since they need a document that
// already has content.
std::unique_ptr<ProjectDocument> parse(std::string_view bytes, ProjectReadInfo* info = nullptr,
                                       ProjectReadOptions options = {}) {
    auto p = std::make_unique<ProjectDocument>();
    ProjectReadInfo i = ParseProject(bytes, options, p->table, p->records);
    if (info)
        *info = std::move(i);
    return p;
}

// Where two files first differ, with a little of each around it; "" when they are the same.
std::string difference(const std::string& a, const std::string& b) {
    if (a == b)
        return "";
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Starts up to 20 bytes before the difference, clamped at 0 so the unsigned subtraction cannot
    // wrap. If one text is the beginning of the other, i is the shorter length, which is still a
    // valid start for substr.
    const std::size_t from = i < 20 ? 0 : i - 20;
    return "first difference at byte " + std::to_string(i) + " of " + std::to_string(a.size()) +
           "/" + std::to_string(b.size()) + ": [" + a.substr(from, 40) + "] vs [" +
           b.substr(from, 40) + "]";
}

std::string repeat(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

TEST(ProjectFile, AnEmptyProjectIsWrittenByteForByte) {
    auto p = newProject();
    // The header holds the signature, the version, the number of symptoms, the number of channels
    // and the symptom counter. Entry 0 is written even when the number of symptoms is 0.
    std::string expected = "20907 18 0 512 0 \n";
    // Entry 0 of a cleared table: N, params 0, 100, 5, 0..., a silent scene and an empty chase.
    expected += "0 0.000000 100.000000 5.000000 " + repeat("0.000000 ", 7) + repeat("0 ", 512);
    // The chase is a count followed by one column more than the count, each with 512 raw bytes and
    // a time in text. A count of 1 therefore brings two columns, and in an empty chase both have
    // the time -1.
    expected +=
        "1 " + std::string(512, '\0') + "-1.000000 " + std::string(512, '\0') + "-1.000000 \n";
    // After the marker comes one name line per entry, here the empty one of entry 0. The next line
    // is the number of DJ buttons, 0, followed by an empty line that is there even without
    // buttons.
    expected += "F\n\n";
    expected += "0 \n\n";
    expected += "16\n";
    for (int f = 1; f <= 16; ++f)
        expected += "-1 512 0\nFixtures " + std::to_string(f) + "\n";
    expected += "New project version 1.7\n";
    // 512 values for the X axis followed by 512 for the Y axis.
    expected += repeat("0 ", 1024);
    expected += "0 0 0 0 0\n";
    expected += "notDef\n";
    expected += "0 \n";
    EXPECT_EQ(difference(SerializeProject(p->table, p->records), expected), "");
}

TEST(ProjectFile, SaveLoadSaveGivesTheSameBytes) {
    auto original = fullProject();
    const std::string first = SerializeProject(original->table, original->records);
    ProjectReadInfo info;
    auto back = parse(first, &info);
    EXPECT_TRUE(info.loaded && info.recognised && info.complete);
    EXPECT_TRUE(info.messages.empty());
    EXPECT_EQ(info.layout, ProjectLayout::Current);
    // The reloader's refused flag is cleared on reading, so the second save differs only there.
    original->table.row(33).params[kW4] = 0.0f;
    original->table.row(33).params[kW5] = 0.0f;
    // Reading leaves all DJ buttons inactive, so the one set by fullProject has to be cleared
    // before the comparison.
    original->records.djButtons[2].active = 0;
    // The receive window is written but never read back; a resave hands it on.
    EXPECT_EQ(back->records.receiveCount, 0);
    back->records.receiveCount = info.receiveCount;
    back->records.receiveFirst = info.receiveFirst;
    // The expected side is serialized again after these changes instead of using the first save.
    // Empty DJ labels need no such change: they read back as "empty", and both forms must
    // therefore produce the same bytes.
    EXPECT_EQ(difference(SerializeProject(back->table, back->records),
                         SerializeProject(original->table, original->records)),
              "");
}

TEST(ProjectFile, EverythingReadsBackAsItWasSaved) {
    auto original = fullProject();
    ProjectReadInfo info;
    auto back = parse(SerializeProject(original->table, original->records), &info);
    const SymptomTableData& a = original->table;
    const SymptomTableData& b = back->table;
    ASSERT_EQ(b.count(), kSymptomKinds);
    EXPECT_EQ(b.symptomCounter, a.symptomCounter);
    ASSERT_EQ(info.rows.size(), static_cast<std::size_t>(kSymptomKinds));
    // Entry 0 comes before the rows, so the loop includes b.count() and row r is entry r + 1. The
    // Time Reloader in row 33 is therefore entry 34. The kind of entry 0 is not compared.
    for (int e = 0; e <= b.count(); ++e) {
        SCOPED_TRACE("entry " + std::to_string(e));
        if (e > 0) {
            EXPECT_EQ(b.entry(e).kind, a.entry(e).kind);
        }
        if (e != 34) {  // the Time Reloader, whose flags the read clears
            EXPECT_EQ(b.entry(e).params, a.entry(e).params);
        }
        EXPECT_TRUE(b.entry(e).scene == a.entry(e).scene);
        EXPECT_TRUE(b.entry(e).chase == a.entry(e).chase);
        EXPECT_EQ(b.entry(e).targetName, a.entry(e).targetName);
    }
    EXPECT_EQ(info.rows[4].entry, 5);
    EXPECT_EQ(info.rows[4].caption, "4. Mid Level Output");
    EXPECT_EQ(info.rows[4].targetName, "scéna č. 4.sc");
    EXPECT_EQ(info.rows[33].caption, "33. Time Reloader");
    EXPECT_EQ(b.row(33).params[kW4], 0.0f);  // read outside the Open dialog: no question
    EXPECT_EQ(b.row(33).params[kW5], 0.0f);

    for (int i = 0; i < kDjButtons; ++i) {
        SCOPED_TRACE("button " + std::to_string(i));
        const DjButton& x = original->records.djButtons[static_cast<std::size_t>(i)];
        const DjButton& y = back->records.djButtons[static_cast<std::size_t>(i)];
        EXPECT_EQ(y.active, 0);
        EXPECT_EQ(y.solo, x.solo);
        EXPECT_EQ(y.content, x.content);
        EXPECT_TRUE(y.scene == x.scene);
        EXPECT_TRUE(y.chase == x.chase);
        // Only the first seven buttons were filled and saved, and for them an empty label or file
        // name comes back as the word "empty". Buttons after those are not in the file and keep
        // their empty text.
        EXPECT_EQ(y.label, x.label.empty() && i < 7 ? "empty" : x.label);
        EXPECT_EQ(y.fileName, x.fileName.empty() && i < 7 ? "empty" : x.fileName);
    }
    EXPECT_EQ(info.djButtonsRead, 7);
    EXPECT_EQ(info.djWindowRows, 2);
    EXPECT_EQ(back->records.fixtures, original->records.fixtures);
    EXPECT_TRUE(back->records.axis == original->records.axis);
    EXPECT_TRUE(back->records.toolTips == original->records.toolTips);
    EXPECT_EQ(back->records.djFilePath, "/home/dj/sety/pátek.dj");
    EXPECT_EQ(info.receiveCount, 24);
    EXPECT_EQ(info.receiveFirst, 1);
    // rfind with position 0 can match only at the start, so this tests the beginning of the text
    // and leaves the rest open.
    EXPECT_EQ(
        info.statisticText.rfind("Priznaky: \nBeat Detection I\nBeat Detection II (disco)\n", 0),
        0u);
}

TEST(ProjectFile, ATimeReloaderOpenedFromTheOpenDialogAsksFirst) {
    auto p = newProject();
    AddSymptom(p->table, 0, kTimeReloader);
    p->table.row(0).params[kW4] = 1.0f;
    ProjectReadOptions fromDialog;
    // The same file read without this option gives 0 in kW5, as the test above shows; with it the
    // reader sets 1, the value that makes the reloader ask. The refused flag in kW4 is cleared
    // either way.
    fromDialog.fromOpenDialog = true;
    auto back = parse(SerializeProject(p->table, p->records), nullptr, fromDialog);
    EXPECT_EQ(back->table.row(0).params[kW4], 0.0f);
    EXPECT_EQ(back->table.row(0).params[kW5], 1.0f);
    EXPECT_EQ(back->table.row(0).params[kSetting1], 10000000.0f);
}

// ---- Hand-built files of the older layouts -----------------------------------------------------

class OldFile {
public:
    // Builds a file step by step; the methods return the object so that calls can be chained in
    // file order. num and real add a blank after the value, bytes adds nothing, and line ends with
    // the line end given here, so one builder serves files with CR LF ends.
    explicit OldFile(std::string eol) : eol_(std::move(eol)) {}
    OldFile& num(long long v) {
        s_ += std::to_string(v) + " ";
        return *this;
    }
    OldFile& real(float v) {
        // The longest float in this format has 39 digits before the point and six after it; with
        // sign, point, blank and terminator that is 49 bytes.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f ", static_cast<double>(v));
        s_ += buf;
        return *this;
    }
    OldFile& bytes(std::string_view b) {
        s_ += b;
        return *this;
    }
    OldFile& line(std::string_view text) {
        s_ += text;
        s_ += eol_;
        return *this;
    }
    // One entry block with raw chase columns: `scenes` scenes, channel 1 of column k = first + k.
    OldFile& block(int kind, float setting2, int channels, int scenes, std::uint8_t first) {
        // The order is fixed: kind, ten values, 512 scene values, the column count, then the
        // columns. Of the ten values the third is `setting2` and the last is kind + 1.
        num(kind).real(0).real(102).real(setting2);
        for (int i = 3; i < 10; ++i)
            real(static_cast<float>(i == 9 ? kind + 1 : 0));
        for (int c = 0; c < 512; ++c)
            num(c == 0 ? 200 : 0);
        // The count is one less than the number of columns written, as in current files. With
        // scenes = 2 it is 3, followed by four columns with the times 0.5, 0.5, 0.5 and -1, the
        // last one marking the end.
        num(scenes + 1);
        for (int k = 0; k <= scenes + 1; ++k) {
            // The column is as wide as the header claims, which may be more than 512 channels,
            // while the scene above stays at 512 values.
            std::string column(static_cast<std::size_t>(channels), '\0');
            column[0] = static_cast<char>(first + k);
            bytes(column);
            real(k == scenes + 1 ? -1.0f : 0.5f);
        }
        return line("");
    }
    const std::string& str() const { return s_; }

private:
    std::string s_;
    std::string eol_;
};

// Appends to the caller's file and also returns the whole text so far. Fixture 2 is the only
// selected one, with addresses 2 to 5; its flag stands directly before the line end without a
// blank, unlike the numbers before it.
std::string fixtureLines(OldFile& f) {
    f.line("16");
    for (int i = 1; i <= 16; ++i) {
        f.num(i).num(i + 3).bytes(i == 2 ? "1" : "0").line("");
        f.line("Old fixture " + std::to_string(i));
    }
    return f.str();
}

TEST(ProjectFile, AVersion17FileHasCrLfLinesAndItsSpeedIsConverted) {
    RecordingMessages messages;
    OldFile f("\r\n");
    // Two symptoms, but three blocks follow, because entry 0 is not included in the number. The 40
    // is the symptom counter, which the reader takes over as it stands.
    f.num(20907).num(17).num(2).num(512).num(40).line("");
    f.block(2, 0, 512, 0, 0).block(kMoveVolumeSpeed, 15, 512, 2, 10).block(7, 3, 512, 20, 32);
    f.line("F").line("").line("volume.ch").line("");
    f.num(1).num(1).num(1).num(1);
    // The scene consists of CR bytes and the chase column of LF bytes. A reader that skipped white
    // space or looked for line ends here would run into the next section, and the label after it
    // would be wrong.
    f.bytes(std::string(512, '\r')).num(0).bytes(std::string(512, '\n')).real(0).line("");
    f.line("").line("Strobe").line("strobe.sc");
    fixtureLines(f);
    f.line("New project version 1.7");
    for (int i = 0; i < 1024; ++i)
        f.num(i == 1023 ? 1 : 0);
    f.num(24).num(1).num(0).num(0).bytes("0").line("");
    f.line("notDef");
    // One tip: the count, then its index and text. The three high bytes are Windows-1250 and must
    // come back as UTF-8.
    f.num(1).line("7 Dimmer \xe8\xed\xf8").line("");

    ProjectReadInfo info;
    auto p = parse(f.str(), &info);
    EXPECT_TRUE(info.complete);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(info.messages.empty());
    ASSERT_EQ(p->table.count(), 2);
    EXPECT_EQ(p->table.symptomCounter, 40);
    EXPECT_EQ(p->table.row(0).kind, kMoveVolumeSpeed);
    // The stored speed of 15 becomes about 23.78. The block of kind 7 keeps its 3, so the
    // conversion depends on the kind and not only on the version.
    EXPECT_NEAR(p->table.row(0).params[kSetting2], 20.0 * std::pow(2.0, 0.25), 1e-4);
    EXPECT_EQ(p->table.row(0).targetName, "volume.ch");
    EXPECT_EQ(p->table.row(0).chase.at(0, 2), 12);
    EXPECT_EQ(p->table.row(0).chase.times[3], -1.0f);
    EXPECT_EQ(p->table.row(1).params[kSetting2], 3.0f);  // other kinds keep theirs
    EXPECT_EQ(p->table.row(1).chase.at(0, 0), 32);       // a column that starts with a space
    EXPECT_EQ(p->table.row(1).chase.sceneCount(), 20);
    EXPECT_EQ(info.rows[0].caption, "22. Move Volume Speed");
    EXPECT_EQ(p->records.djButtons[0].label, "Strobe");
    EXPECT_EQ(p->records.djButtons[0].scene[0], '\r');
    EXPECT_EQ(p->records.djButtons[0].chase.at(0, 0), '\n');
    EXPECT_EQ(p->records.fixtures[1].name, "Old fixture 2");
    EXPECT_EQ(p->records.fixtures[1].firstAddress, 2);
    EXPECT_EQ(p->records.fixtures[1].selected, 1);
    EXPECT_EQ(p->records.axis.axisY[511], 1);
    EXPECT_EQ(p->records.djFilePath, "notDef");
    EXPECT_EQ(p->records.toolTips[7], "Dimmer číř");
}

TEST(ProjectFile, OlderVersionsReadAsFarAsTheirSectionsGo) {
    struct Case {
        int version;
        int nameLines;
        bool dj, axis;
    };
    // Versions 15 and 16 have one name line per entry, here two; 13 and 14 have 48 whatever the
    // number of entries. The DJ section is present from version 14 and the axis section from 15,
    // and the reader must call a file complete when it ends after the last section its version
    // has.
    for (const Case& k : {Case{16, 2, true, true}, Case{15, 2, true, true},
                          Case{14, 48, true, false}, Case{13, 48, false, false}}) {
        SCOPED_TRACE("version " + std::to_string(k.version));
        RecordingMessages messages;
        OldFile f("\r\n");
        f.num(120108).num(k.version).num(1).num(512).num(9).line("");
        f.block(0, 0, 512, 0, 0).block(kMoveVolumeSpeed, 15, 512, 1, 9);
        f.line("F");
        for (int i = 0; i < k.nameLines; ++i)
            f.line(i == 1 ? "first.sc" : "");
        if (k.dj) {
            f.num(1).num(0).num(1).num(2).bytes(std::string(512, '\x01')).num(0);
            f.bytes(std::string(512, '\x02')).real(0).line("");
            f.line("").line("label").line("name.sc");
        }
        fixtureLines(f);
        if (k.axis) {
            f.line("New project version 1.5");
            for (int i = 0; i < 1024; ++i)
                f.num(i == 0 ? 1 : 0);
            f.num(0).num(0).num(0).num(0).bytes("0").line("");
        }
        ProjectReadInfo info;
        auto p = parse(f.str(), &info);
        EXPECT_EQ(info.layout, ProjectLayout::Older);
        EXPECT_TRUE(info.complete);
        ASSERT_EQ(p->table.count(), 1);
        EXPECT_EQ(p->table.symptomCounter, 9);
        EXPECT_EQ(p->table.row(0).targetName, "first.sc");
        EXPECT_EQ(p->table.row(0).chase.at(0, 1), 10);
        EXPECT_NEAR(p->table.row(0).params[kSetting2], 23.7841f, 1e-3);
        // The speed is converted as in a version 17 file, but here the user is also asked to check
        // it; the version 17 test expects no message.
        ASSERT_EQ(info.messages.size(), 1u);
        EXPECT_EQ(info.messages[0].text,
                  "Please check all Move Volume Speed atributes - parameter Speed");
        // Where the version has no DJ section, the buttons must show their reset state instead of
        // bytes taken from the fixtures that follow.
        EXPECT_EQ(p->records.djButtons[0].content, k.dj ? 2 : 0);
        EXPECT_EQ(p->records.djButtons[0].label, k.dj ? "label" : kDjDefaultLabel);
        EXPECT_EQ(p->records.fixtures[15].name, "Old fixture 16");
        EXPECT_EQ(p->records.axis.axisX[0], k.axis ? 1 : 0);
    }
}

TEST(ProjectFile, The300607LayoutLimitsItsChannels) {
    OldFile f("\r\n");
    // This header has no symptom counter, so the counter ends at 0. It claims 600 channels, and
    // the blocks really contain columns of that width.
    f.num(300607).num(16).num(1).num(600).line("");
    f.block(0, 5, 600, 0, 0).block(4, 5, 600, 3, 40);
    f.line("F").line("").line("four.ch");
    ProjectReadInfo info;
    auto p = parse(f.str(), &info);
    EXPECT_EQ(info.layout, ProjectLayout::Layout300607);
    // The message does not stop the read: the symptom, its name and its chase are still loaded,
    // and the read counts as complete.
    ASSERT_EQ(info.messages.size(), 1u);
    EXPECT_EQ(info.messages[0].text, "Invalid file version.");
    EXPECT_EQ(info.messages[0].title, "File error");
    EXPECT_EQ(info.messages[0].icon, MessageIcon::Error);
    ASSERT_EQ(p->table.count(), 1);
    EXPECT_EQ(p->table.row(0).kind, 4);
    // The columns are read at their width and cut to 512 channels, so they stay in step.
    EXPECT_EQ(p->table.row(0).chase.at(0, 0), 40);
    EXPECT_EQ(p->table.row(0).chase.at(0, 3), 43);
    EXPECT_EQ(p->table.row(0).chase.times[4], -1.0f);
    EXPECT_EQ(p->table.row(0).targetName, "four.ch");
    EXPECT_TRUE(info.complete);
    EXPECT_EQ(p->table.symptomCounter, 0);
}

TEST(ProjectFile, TheOldestLayoutHasNumberColumnsOfSixtyFourChannels) {
    OldFile f("\r\n");
    // Entry 0 has no kind number in this layout, hence the flag. Each block has a fixed 21 columns
    // of 64 numbers written as text, with no column count and no end column.
    auto oldestBlock = [&](bool withKind, int kind, bool zeroTimes) {
        if (withKind)
            f.num(kind);
        f.real(0).real(80).real(4);
        for (int i = 3; i < 10; ++i)
            f.real(0);
        for (int c = 0; c < 512; ++c)
            f.num(c == 5 ? 77 : 0);
        for (int k = 0; k < 21; ++k) {
            for (int c = 0; c < 64; ++c)
                f.num(c == 63 ? 300 + k : k);
            f.real(zeroTimes ? 0.0f : 1.0f + k);
        }
        f.line("");
    };
    f.num(3).line("");  // the count stands where later files have the signature
    oldestBlock(false, 0, true);
    oldestBlock(true, kTimeReloader, false);
    oldestBlock(true, 6, true);
    f.line("F");
    for (int i = 0; i < 48; ++i)
        f.line(i == 2 ? "bass.ch" : "");
    ProjectReadInfo info;
    auto p = parse(f.str(), &info);
    EXPECT_EQ(info.layout, ProjectLayout::Oldest);
    EXPECT_TRUE(info.recognised);
    // The 3 in the first line includes entry 0, unlike the count in later headers, so two rows
    // remain.
    ASSERT_EQ(p->table.count(), 2);
    const SymptomSlot& reloader = p->table.row(0);
    EXPECT_EQ(reloader.kind, kTimeReloader);
    EXPECT_EQ(reloader.scene[5], 77);
    EXPECT_EQ(reloader.chase.at(0, 3), 3);
    // The numbers are stored as bytes: 303 becomes 47. Channels from index 64 on do not exist in
    // the file and must be 0.
    EXPECT_EQ(reloader.chase.at(63, 3), (300 + 3) & 0xff);
    EXPECT_EQ(reloader.chase.at(64, 3), 0);
    EXPECT_EQ(reloader.chase.times[20], 21.0f);
    const SymptomSlot& bass = p->table.row(1);
    EXPECT_EQ(bass.kind, 6);
    EXPECT_EQ(bass.targetName, "bass.ch");
    EXPECT_EQ(bass.chase.times[0], 0.0f);
    EXPECT_EQ(bass.chase.sceneCount(), 0);  // all times 0: an empty chase
    EXPECT_EQ(bass.chase.times[21], -1.0f);
}

// ---- Insert, limits and damage ----------------------------------------------------------------

std::string projectWithKinds(std::initializer_list<int> kinds, int counterStart) {
    // The symptoms get their numbers from counterStart on and the names t0, t1 and so on by row.
    // The records carry the text "from the file", so an insert that touched them by mistake would
    // be visible.
    auto p = newProject();
    p->table.symptomCounter = counterStart;
    int row = 0;
    for (int k : kinds) {
        AddSymptom(p->table, row, static_cast<SymptomType>(k));
        p->table.row(row).targetName = "t" + std::to_string(row);
        ++row;
    }
    p->records.djButtons[0].fileName = "from the file.sc";
    p->records.fixtures[0].name = "from the file";
    p->records.toolTips[3] = "from the file";
    return SerializeProject(p->table, p->records);
}

TEST(ProjectFile, InsertAppendsTheSymptomsWithNewNumbersAndNothingElse) {
    ProjectReadInfo info;
    auto p = parse(projectWithKinds({1, 2}, 0), &info);
    p->records.djButtons[0].fileName = "mine";
    p->records.fixtures[0].name = "mine";
    p->records.toolTips[3] = "mine";
    ASSERT_EQ(p->table.symptomCounter, 2);

    ProjectReadOptions insert;
    insert.insert = true;
    // The file numbers its symptoms from 70, but the insert gives them 2, 3 and 4, continuing the
    // counter of the open project, which ends at 5. Entry 3 is the first free place after entry 0
    // and two rows.
    info = ParseProject(projectWithKinds({3, 4, 5}, 70), insert, p->table, p->records);
    EXPECT_TRUE(info.loaded);
    ASSERT_EQ(p->table.count(), 5);
    ASSERT_EQ(info.rows.size(), 3u);
    EXPECT_EQ(info.rows[0].entry, 3);
    EXPECT_EQ(info.rows[0].caption, "2. Bass Level Output");
    EXPECT_EQ(info.rows[2].caption, "4. High Level Output");
    EXPECT_EQ(p->table.symptomCounter, 5);
    EXPECT_EQ(p->table.row(1).kind, 2);
    EXPECT_EQ(p->table.row(1).targetName, "t1");
    EXPECT_EQ(p->table.row(2).targetName, "t0");
    EXPECT_EQ(p->table.row(4).kind, 5);
    EXPECT_EQ(p->records.djButtons[0].fileName, "mine");
    EXPECT_EQ(p->records.fixtures[0].name, "mine");
    EXPECT_EQ(p->records.toolTips[3], "mine");
}

TEST(ProjectFile, InsertRefusesAFileThatIsNotACurrentProjectAndChangesNothing) {
    auto p = parse(projectWithKinds({1, 2}, 0));
    const std::string before = SerializeProject(p->table, p->records);
    ProjectReadOptions insert;
    insert.insert = true;
    for (std::string_view foreign : {std::string_view("300607 16 1 512 "), std::string_view("3 "),
                                     std::string_view(""), std::string_view("\x89PNG\r\n")}) {
        const ProjectReadInfo info = ParseProject(foreign, insert, p->table, p->records);
        EXPECT_FALSE(info.loaded);
        // Comparing the serialized form covers table and records at once. It must match after each
        // foreign file, since the next one is tried on the same document.
        EXPECT_EQ(difference(SerializeProject(p->table, p->records), before), "");
    }
}

TEST(ProjectFile, InsertDropsWhatGoesBeyondTheLastEntry) {
    auto p = newProject();
    for (int i = 0; i < 52; ++i)
        AddSymptom(p->table, i, 0);
    ProjectReadOptions insert;
    insert.insert = true;
    const ProjectReadInfo info =
        ParseProject(projectWithKinds({6, 7, 8, 9}, 0), insert, p->table, p->records);
    EXPECT_TRUE(info.messages.empty());
    // 52 rows leave room for two of the four: kinds 6 and 7 go to rows 52 and 53, while 8 and 9
    // are dropped without a message. The check of the player's kind shows that nothing was written
    // past the rows.
    EXPECT_EQ(p->table.count(), 54);
    EXPECT_EQ(p->table.row(53).kind, 7);
    EXPECT_EQ(p->table.player().kind, kNoSymptom);
}

TEST(ProjectFile, AProjectOfMoreThan54EntriesIsCut) {
    auto big = newProject();
    for (int i = 0; i < 54; ++i)
        AddSymptom(big->table, i, static_cast<SymptomType>(i % 5));
    std::string bytes = SerializeProject(big->table, big->records);
    // Claim 56 symptoms and add two more blocks behind the 54 that are there.
    ASSERT_EQ(bytes.substr(0, 16), "20907 18 54 512 ");
    // The first nine characters are "20907 18 ", so this replaces the 54. Both numbers have two
    // digits, which leaves all later positions unchanged.
    bytes.replace(9, 2, "56");
    const std::size_t marker = bytes.find("\nF\n");
    // The newline found as `marker` ends the last block, and the one before it ends the previous
    // block. This works only while no raw chase byte of the last block is a newline.
    const std::size_t lastBlock = bytes.rfind('\n', marker - 1) + 1;
    const std::string block = bytes.substr(lastBlock, marker + 1 - lastBlock);
    bytes.insert(marker + 1, block + block);
    // The two extra entries need name lines as well. Without them the reader would take the
    // following lines as names and be out of step in the sections behind, and the read could not
    // be complete.
    bytes.insert(bytes.find("\nF\n") + 3, "a\nb\n");

    ProjectReadInfo info;
    auto p = parse(bytes, &info);
    ASSERT_EQ(info.messages.size(), 1u);
    EXPECT_EQ(info.messages[0].text, "Project is too big. Not fully opened.");
    EXPECT_EQ(p->table.count(), 54);
    EXPECT_EQ(info.rows.size(), 54u);
    EXPECT_EQ(p->table.player().kind, kNoSymptom);
    EXPECT_TRUE(info.complete);
}

TEST(ProjectFile, UnknownKindsShowAsTheFirstKindAndFreeEntriesAreSkipped) {
    auto p = newProject();
    for (int i = 0; i < 4; ++i)
        AddSymptom(p->table, i, 3);
    // Kind 60 does not exist, so this row comes back as kind 0 with its own number, while the free
    // row after it disappears. Four rows become three, and the name of the last one must move with
    // it from row 3 to row 2.
    p->table.row(1).kind = 60;
    p->table.row(2).kind = kNoSymptom;
    p->table.row(3).targetName = "last.sc";
    p->table.row(0).params[kSerial] = std::nanf("");  // no number to show
    ProjectReadInfo info;
    auto back = parse(SerializeProject(p->table, p->records), &info);
    ASSERT_EQ(info.rows.size(), 3u);
    EXPECT_EQ(info.rows[0].caption, "0. Bass Level Output");
    EXPECT_EQ(info.rows[1].caption, "1. Beat Detection I");
    EXPECT_EQ(back->table.row(1).kind, 0);
    EXPECT_EQ(back->table.count(), 3);
    // Entries and rows stay together: the entry after the free one moved down.
    EXPECT_EQ(info.rows[2].entry, 3);
    EXPECT_EQ(back->table.row(2).targetName, "last.sc");
}

TEST(ProjectFile, ADamagedToolTipCountLoadsNoTips) {
    auto p = newProject();
    p->records.toolTips[1] = "x";
    std::string bytes = SerializeProject(p->table, p->records);
    // Searched from the end because the tips are the last section: one tip, index 1, text x.
    // Replacing the count with 513 asks for more tips than there are channels, and then not even
    // the valid tip is loaded.
    const std::size_t at = bytes.rfind("1 1 x\n");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 1, "513");
    ProjectReadInfo info;
    auto back = parse(bytes, &info);
    ASSERT_EQ(info.messages.size(), 1u);
    EXPECT_EQ(info.messages[0].text, "File error - Tool Tips damaged");
    EXPECT_EQ(info.messages[0].title, "");
    EXPECT_EQ(back->records.toolTips[1], "");
}

TEST(ProjectFile, WithoutTheMarkerOnlyTheEntriesAreRead) {
    auto p = fullProject();
    std::string bytes = SerializeProject(p->table, p->records);
    // Entries come before the marker and stay readable, but the names, DJ buttons and fixtures
    // after it do not; these keep their reset values.
    bytes.replace(bytes.find("\nF\n") + 1, 1, "G");
    ProjectReadInfo info;
    auto back = parse(bytes, &info);
    EXPECT_FALSE(info.complete);
    EXPECT_EQ(back->table.count(), kSymptomKinds);
    EXPECT_TRUE(back->table.row(5).scene == p->table.row(5).scene);
    EXPECT_EQ(back->table.row(5).targetName, "");
    EXPECT_EQ(back->records.fixtures[0].name, "Fixtures 1");
    EXPECT_EQ(back->records.djButtons[0].label, kDjDefaultLabel);
}

TEST(ProjectFile, CutAndGarbledFilesNeverBreakTheReader) {
    auto p = fullProject();
    const std::string good = SerializeProject(p->table, p->records);
    // The step is a little more than 1/97 of the file, so at most 97 cuts are tried, starting with
    // the empty file. The cut is always shorter than the whole, which is why no read may claim to
    // be complete.
    for (std::size_t cut = 0; cut < good.size(); cut += good.size() / 97 + 1) {
        ProjectReadInfo info;
        auto back = parse(std::string_view(good).substr(0, cut), &info);
        EXPECT_LE(back->table.count(), kMaxSymptoms);
        EXPECT_FALSE(info.complete) << cut;
    }
    const char* foreign[] = {"",
                             "hello",
                             "\x89PNG\r\n\x1a\n",
                             "20907",
                             "20907 18 2147483647 512 0",
                             "20907 18 3 -5 0 \n1 2 3",
                             "300607 1 99999999 2147483647 ",
                             "-4 1 2 3",
                             "20907 18 1 512 0 \n0 1e999 nan -inf 0x1p3"};
    // Huge and negative counts must not turn into sizes or loop limits: the number of rows stays
    // within kMaxSymptoms whatever the header claims.
    for (const char* bytes : foreign) {
        ProjectReadInfo info;
        auto back = parse(bytes, &info);
        EXPECT_FALSE(info.complete) << bytes;
        EXPECT_LE(back->table.count(), kMaxSymptoms);
    }
    ProjectReadInfo info;
    parse("hello", &info);
    EXPECT_FALSE(info.recognised);
}

// ---- Files on disk ------------------------------------------------------------------------------

TEST(ProjectFile, LoadAndSaveThroughTheTable) {
    ScratchDir dir;
    RecordingMessages messages;
    auto p = fullProject();
    const std::string path = dir.file("show.tvl");
    ASSERT_TRUE(SaveProjectDocument(path, *p));

    auto table = std::make_unique<SymptomTable>();
    auto records = std::make_unique<ProjectRecords>();
    ProjectReadInfo info;
    ASSERT_TRUE(LoadProject(path, {}, *table, *records, &info));
    EXPECT_EQ(table->lock()->count(), kSymptomKinds);
    EXPECT_EQ(records->fixtures, p->records.fixtures);
    EXPECT_EQ(ProjectWindowTitle(path), "Tarvolin - show.tvl");

    const std::string again = dir.file("again.tvl");
    // LoadProject does not put the receive window into the records, so it is set by hand before
    // the save and taken over from the info after the reread. Otherwise the two texts would differ
    // in these numbers.
    records->receiveCount = 24;
    records->receiveFirst = 1;
    ASSERT_TRUE(SaveProject(again, *table, *records));
    ProjectReadInfo rereadInfo;
    auto reread = parse(ReadBytes(again), &rereadInfo);
    reread->records.receiveCount = rereadInfo.receiveCount;
    reread->records.receiveFirst = rereadInfo.receiveFirst;
    EXPECT_EQ(difference(SerializeProject(reread->table, reread->records), ReadBytes(again)), "");
    EXPECT_TRUE(messages.shown.empty());

    EXPECT_FALSE(LoadProject(dir.file("missing.tvl"), {}, *table, *records));
    // A load that fails must leave the rows of the earlier successful one.
    EXPECT_EQ(table->lock()->count(), kSymptomKinds);
}

// What is not a whole project never replaces the one in memory: saved at the next exit as the
// last project, the damage would become permanent.
TEST(ProjectFile, LoadRefusesWhatIsNotAWholeProjectAndKeepsTheCurrentOne) {
    ScratchDir dir;
    RecordingMessages messages;
    auto p = fullProject();
    const std::string good = SerializeProject(p->table, p->records);
    // The cuts hit different sections: the middle of the file, the last entry shortly before the
    // marker, and the tool tips at the very end. scene.sc holds two zeros with 510 blanks between
    // them, so it starts with a number but has no signature.
    WriteBytes(dir.file("cut.tvl"), good.substr(0, good.size() / 2));
    WriteBytes(dir.file("entries-cut.tvl"), good.substr(0, good.find("\nF\n") - 300));
    WriteBytes(dir.file("tips-cut.tvl"), good.substr(0, good.size() - 3));
    WriteBytes(dir.file("scene.sc"), std::string(512, '0').replace(1, 510, 510, ' '));
    WriteBytes(dir.file("notes.tvl"), "hello\n");
    // Opening a pipe for reading normally blocks until a writer appears, and here none does.
    // finishesWithin turns such a wait into a test failure instead of a hang.
    FifoGuard fifo(dir.file("pipe.tvl"));
    struct Case {
        std::string path;
        const char* says;
        bool foreign = false;  // no project signature
    };
    const Case cases[] = {
        {dir.file("cut.tvl"), "damaged project"},
        {dir.file("entries-cut.tvl"), "damaged project"},
        {dir.file("tips-cut.tvl"), "damaged project"},
        {dir.file("scene.sc"), "damaged project", true},
        {dir.file("notes.tvl"), "not a Tarvolin project", true},
        {"/dev/zero", "is a character device, not a file"},
        {fifo.path(), "is a pipe (FIFO), not a file"},
    };
    for (const bool insert : {false, true}) {
        for (const Case& c : cases) {
            // An insert uses nothing after the symptoms and their names.
            if (insert && c.path == dir.file("tips-cut.tvl"))
                continue;
            SCOPED_TRACE(c.path + (insert ? " inserted" : ""));
            auto table = std::make_unique<SymptomTable>();
            auto records = std::make_unique<ProjectRecords>();
            // One symptom and one fixture name mark the project in memory; both must still be
            // there after the refusal. The lock is a temporary and ends with this statement,
            // before LoadProject needs the table.
            AddSymptom(*table->lock(), 0, kStrobo);
            records->fixtures[0].name = "mine";
            messages.shown.clear();
            ProjectReadInfo info;
            ProjectReadOptions options;
            options.insert = insert;
            // Starts as true so that the check below can pass only if LoadProject really returned
            // false.
            bool loaded = true;
            ASSERT_TRUE(fifo.finishesWithin(std::chrono::seconds(5), [&] {
                loaded = LoadProject(c.path, options, *table, *records, &info);
            })) << "the read waited for a writer";
            EXPECT_FALSE(loaded);
            EXPECT_EQ(table->lock()->count(), 1);
            EXPECT_EQ(table->lock()->row(0).kind, kStrobo);
            EXPECT_EQ(records->fixtures[0].name, "mine");
            if (insert && c.foreign)
                continue;  // an insert refuses a file without the signature silently, as before
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].title, "Load");
            EXPECT_EQ(messages.shown[0].text.rfind("\"" + c.path + "\": ", 0), 0u)
                << messages.shown[0].text;
            EXPECT_NE(messages.shown[0].text.find(c.says), std::string::npos)
                << messages.shown[0].text;
            EXPECT_EQ(info.refusal, messages.shown[0].text);
        }
    }

    // A file that cannot be opened is no refusal: the callers say the file does not exist.
    auto table = std::make_unique<SymptomTable>();
    auto records = std::make_unique<ProjectRecords>();
    messages.shown.clear();
    ProjectReadInfo info;
    EXPECT_FALSE(LoadProject(dir.file("missing.tvl"), {}, *table, *records, &info));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(info.refusal, "");
}

TEST(ProjectFile, LoadKeepsWhatTheReaderToleratesOfOlderAndUnusualFiles) {
    ScratchDir dir;
    RecordingMessages messages;
    auto p = fullProject();
    std::string noMarker = SerializeProject(p->table, p->records);
    // ParseProject reports such a file as incomplete, yet LoadProject must accept it: an
    // incomplete read alone is no reason to refuse, as long as the entries themselves are whole.
    noMarker.replace(noMarker.find("\nF\n") + 1, 1, "G");
    WriteBytes(dir.file("nomarker.tvl"), noMarker);
    // An older release's file ends after its last section.
    OldFile old("\r\n");
    old.num(20907).num(14).num(1).num(512).num(7).line("").block(1, 0, 512, 0, 0);
    old.block(12, 0, 512, 0, 0).line("F");
    // Version 14 has 48 name lines whatever the number of entries, so they are needed here
    // although there is only one symptom.
    for (int i = 0; i < 48; ++i)
        old.line("");
    WriteBytes(dir.file("v14.tvl"), old.str());
    struct Case {
        const char* name;
        int rows;
    };
    for (const Case c : {Case{"nomarker.tvl", kSymptomKinds}, Case{"v14.tvl", 1}}) {
        SCOPED_TRACE(c.name);
        auto table = std::make_unique<SymptomTable>();
        auto records = std::make_unique<ProjectRecords>();
        ProjectReadInfo info;
        EXPECT_TRUE(LoadProject(dir.file(c.name), {}, *table, *records, &info));
        EXPECT_EQ(info.refusal, "");
        EXPECT_EQ(table->lock()->count(), c.rows);
    }
}

TEST(ProjectFile, MessagesAreShownAfterTheRead) {
    ScratchDir dir;
    RecordingMessages messages;
    OldFile f("\r\n");
    f.num(300607).num(16).num(0).num(513).line("").block(0, 0, 513, 0, 0).line("F").line("");
    WriteBytes(dir.file("old.tvl"), f.str());
    auto table = std::make_unique<SymptomTable>();
    auto records = std::make_unique<ProjectRecords>();
    ASSERT_TRUE(LoadProject(dir.file("old.tvl"), {}, *table, *records));
    // ParseProject only collects messages in its info; LoadProject is what shows them, also when
    // the caller passes no info, and the load still succeeds.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Invalid file version."});
}

TEST(ProjectFile, ASaveThatFailsPartWayKeepsThePreviousFile) {
    ScratchDir dir;
    RecordingMessages messages;
    const std::string path = dir.file("last.tvl");
    auto small = newProject();
    ASSERT_TRUE(SaveProjectDocument(path, *small));
    const std::string previous = ReadBytes(path);

    auto big = fullProject();
    {
        // Larger than the old file but too small for 54 symptoms with scenes and chases, so the
        // write gets well under way before it fails. The old bytes must survive that, and no
        // second file may remain in the directory.
        FileSizeLimit limit(previous.size() + 1000);
        EXPECT_FALSE(SaveProjectDocument(path, *big));
    }
    EXPECT_EQ(difference(ReadBytes(path), previous), "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"last.tvl"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Save error.");
    EXPECT_EQ(messages.shown[0].title, "Save");

    EXPECT_FALSE(SaveProjectDocument(dir.file("no/such/folder.tvl"), *small));
}

TEST(ProjectFile, LoadingWhileTheCycleRunsNeverShowsItAHalfReadTable) {
    ScratchDir dir;
    RecordingMessages messages;
    auto big = newProject();
    for (int i = 0; i < 20; ++i)
        AddSymptom(big->table, i, kBassLevelOutput);
    auto small = newProject();
    for (int i = 0; i < 3; ++i)
        AddSymptom(small->table, i, kAverageMid);
    ASSERT_TRUE(SaveProjectDocument(dir.file("big.tvl"), *big));
    ASSERT_TRUE(SaveProjectDocument(dir.file("small.tvl"), *small));

    auto table = std::make_unique<SymptomTable>();
    auto records = std::make_unique<ProjectRecords>();
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    // The cycle's side, as the slot loop takes the table: at the start of each cycle the newest
    // handed-over copy, which must be one whole project (all rows of one kind).
    std::thread cycle([&] {
        while (!stop.load()) {
            // Takes over a newly loaded table only here, between two passes. The reference from
            // cycleData is then used for the whole pass, and the writes to output() go to the
            // cycle's copy without a lock, while the main thread keeps loading.
            table->takeEdits();
            SymptomTableData& t = table->cycleData();
            const int n = t.count();
            for (int e = 1; e <= n; ++e) {
                // A table put together from two loads would contain both kinds. The outer check
                // cannot miss the case of a changed count, because n is read from the same copy as
                // the entries.
                if (t.entry(e).kind != t.entry(1).kind)
                    mixed.fetch_add(1);
                t.entry(e).output() = 255.0f;
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(LoadProject(dir.file(i % 2 ? "small.tvl" : "big.tvl"), {}, *table, *records));
    }
    stop.store(true);
    cycle.join();
    EXPECT_EQ(mixed.load(), 0);
    // The last pass has i = 19, which is odd and loads small.tvl with its three symptoms.
    EXPECT_EQ(table->lock()->count(), 3);
}

TEST(ProjectFile, NewProjectClearsTheTableButKeepsAxesAndTips) {
    auto table = std::make_unique<SymptomTable>();
    auto records = std::make_unique<ProjectRecords>();
    {
        auto t = table->lock();
        ClearSymptomTable(*t);
        AddSymptom(*t, 0, 5);
    }
    records->djButtons[4].fileName = "x.sc";
    records->fixtures[3].firstAddress = 9;
    records->axis.axisX[0] = 1;
    records->toolTips[0] = "keep";
    NewProject(*table, *records);
    EXPECT_EQ(table->lock()->count(), 0);
    EXPECT_EQ(table->lock()->symptomCounter, 0);
    EXPECT_EQ(records->djButtons[4].fileName, "");
    // A reset button keeps its own position as index. Fixtures likewise return to their own
    // default: the address -1 and a name that counts from 1, so element 3 is "Fixtures 4".
    EXPECT_EQ(records->djButtons[4].index, 4);
    EXPECT_EQ(records->fixtures[3].firstAddress, -1);
    EXPECT_EQ(records->fixtures[3].name, "Fixtures 4");
    EXPECT_EQ(records->axis.axisX[0], 1);
    EXPECT_EQ(records->toolTips[0], "keep");
}

}  // namespace
}  // namespace tarvolin
