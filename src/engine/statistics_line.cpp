/*
 * Turns one cycle report and the symptom table into a single text line: three volume figures
 * first, then one entry per table row in list order. It only reads its inputs and keeps nothing
 * between calls.
 */
#include "engine/statistics_line.h"

#include <cstdio>

#include "symptoms/slot_loop.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {

namespace {

// An average of 0.3 gives "0.3, " and 0.05 gives "0.0500, "; zero, a negative value or NaN fails
// both tests and gives a plain "0, ".
void appendAverage(std::string& line, float average) {
    char text[64];
    // The float is compared as the double it promotes to, so an average of exactly 0.1f (a hair
    // above 0.1) still takes the one-decimal form.
    if (average > 0.1) {
        std::snprintf(text, sizeof text, "%3.1f, ", static_cast<double>(average));
    } else if (average > 0) {
        std::snprintf(text, sizeof text, "%3.4f, ", static_cast<double>(average));
    } else {
        std::snprintf(text, sizeof text, "0, ");
    }
    line += text;
}

}  // namespace

std::string FormatStatisticsLine(const CycleReport& report, const SymptomTableData& table,
                                 const SymptomRowStates* rows) {
    char head[128];
    std::snprintf(head, sizeof head, "VOL: in=%6.1f, use=%3.2f real=%3.2f, PRIZNAKY: ",
                  static_cast<double>(report.autoGainRaw), static_cast<double>(report.autoGain),
                  static_cast<double>(report.rawLevel));
    std::string line = head;
    const bool rowControls = rows && rows->rowControls();
    const int count = table.count() < kMaxSymptoms ? table.count() : kMaxSymptoms;
    for (int r = 0; r < count; ++r) {
        const int kind = table.row(r).kind;
        // A kind past the catalogue's end gets no name, but its marker and average are still
        // written, so the entries stay in step with the rows.
        if (kind < kSymptomKinds) {
            line += kSymptomCatalogue[static_cast<std::size_t>(kind)].name;
        }
        if (rowControls) {
            const RowState state = rows->get(r);
            if (state == RowState::ForcedOn) {
                line += "(x)";
            } else if (state == RowState::Muted) {
                line += "(o)";
            }
        }
        line += ": ";
        // Row r has its average at index r + 1, so entry 0 of the report's averages is not used
        // here.
        appendAverage(line, report.slotAverage[static_cast<std::size_t>(r + 1)]);
    }
    return line;
}

}  // namespace tarvolin
