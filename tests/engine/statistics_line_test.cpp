// The periodic statistics line: the gain values, each symptom's kind with its row mark and its
// running average in the form that fits its size.
#include <gtest/gtest.h>

#include <string>

#include "engine/statistics_line.h"
#include "symptoms/slot_loop.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

// Raw is printed after "in=", gain after "use=" and level after "real=". The slot averages are
// left for each test to fill in.
CycleReport reportWithGain(float raw, float gain, float level) {
    CycleReport report;
    report.autoGainRaw = raw;
    report.autoGain = gain;
    report.rawLevel = level;
    return report;
}

TEST(StatisticsLine, AnEmptyListGivesTheGainPartOnly) {
    SymptomTableData table;
    // With no row states passed, no row gets a mark. The level keeps two decimals, so 0.126 comes
    // out as 0.13.
    EXPECT_EQ(FormatStatisticsLine(reportWithGain(1.0f, 2.5f, 0.126f), table, nullptr),
              "VOL: in=   1.0, use=2.50 real=0.13, PRIZNAKY: ");
    // "in=" is padded to six characters, so 1.0 gets three spaces in front. 12345.7 needs seven,
    // and the field widens instead of cutting digits.
    EXPECT_EQ(FormatStatisticsLine(reportWithGain(12345.67f, 0.0f, 255.0f), table, nullptr),
              "VOL: in=12345.7, use=0.00 real=255.00, PRIZNAKY: ");
}

// The expected text includes the comma and space that end every entry, the last one too.
struct AverageCase {
    float average;
    const char* text;
};
// ctest names each case after its printed parameter, which by default is the struct's bytes.
void PrintTo(const AverageCase& c, std::ostream* out) {
    *out << c.average;
}

class StatisticsLineAverage : public ::testing::TestWithParam<AverageCase> {};

TEST_P(StatisticsLineAverage, TakesTheFormOfItsSize) {
    SymptomTableData table;
    AddSymptom(table, 0, kBassLevelOutput);
    CycleReport report = reportWithGain(1.0f, 1.0f, 0.0f);
    // Averages are indexed by slot, one above the row: row 0 reads slotAverage[1].
    report.slotAverage[1] = GetParam().average;
    EXPECT_EQ(FormatStatisticsLine(report, table, nullptr),
              std::string("VOL: in=   1.0, use=1.00 real=0.00, PRIZNAKY: Bass Level Output: ") +
                  GetParam().text);
}

// From 0.1 up an average has one decimal, below that four, and zero or less is a bare "0". A tiny
// positive value such as 0.00004 still takes the four-decimal form, so it reads "0.0000" and stays
// distinct from a true zero.
INSTANTIATE_TEST_SUITE_P(AroundTheLimits, StatisticsLineAverage,
                         ::testing::Values(AverageCase{255.0f, "255.0, "},
                                           AverageCase{12.34f, "12.3, "},
                                           AverageCase{0.15f, "0.2, "},
                                           // 0.1f is a hair above 0.1.
                                           AverageCase{0.1f, "0.1, "},
                                           AverageCase{0.0999f, "0.0999, "},
                                           AverageCase{0.00004f, "0.0000, "},
                                           AverageCase{0.0f, "0, "}, AverageCase{-3.0f, "0, "}));

TEST(StatisticsLine, MarksForcedAndMutedRowsOnlyWhileTheListShowsRowControls) {
    SymptomTableData table;
    AddSymptom(table, 0, kBeatDetectionI);
    AddSymptom(table, 1, kStrobo);
    AddSymptom(table, 2, kSilentDetection);
    CycleReport report = reportWithGain(1.0f, 1.0f, 0.0f);
    report.slotAverage = {};
    report.slotAverage[1] = 50.0f;
    report.slotAverage[2] = 0.05f;
    report.slotAverage[3] = 0.0f;
    report.slotAverage[4] = 99.0f;  // beyond the list: not written
    // The states are set before row controls are shown, so the first line must ignore them.
    SymptomRowStates rows;
    rows.set(0, RowState::ForcedOn);
    rows.set(2, RowState::Muted);

    const std::string head = "VOL: in=   1.0, use=1.00 real=0.00, PRIZNAKY: ";
    EXPECT_EQ(FormatStatisticsLine(report, table, &rows),
              head + "Beat Detection I: 50.0, Strobo: 0.0500, Silent Detection: 0, ");
    // The same states now show: (x) for the forced row 0, (o) for the muted row 2, nothing for row
    // 1.
    rows.setRowControls(true);
    EXPECT_EQ(FormatStatisticsLine(report, table, &rows),
              head + "Beat Detection I(x): 50.0, Strobo: 0.0500, Silent Detection(o): 0, ");
}

}  // namespace
}  // namespace tarvolin
