// JSON of project files (.tvl): the entries of the symptom list, the DJ buttons the file holds,
// the fixtures, axis sets, the DJ file path and the tool tips, as the program reads them.
#include <memory>

#include "cli_args.h"
#include "cli_dump.h"
#include "cli_json.h"
#include "persistence/project_file.h"

namespace tarvolin::cli {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a layout is added. A value outside the four cases prints as an empty string.
const char* layoutName(ProjectLayout layout) {
    switch (layout) {
        case ProjectLayout::Current:
            return "current";
        case ProjectLayout::Older:
            return "older";
        case ProjectLayout::Layout300607:
            return "300607";
        case ProjectLayout::Oldest:
            return "oldest";
    }
    return "";
}

}  // namespace

int dumpProject(const std::string& path, std::string_view bytes, std::ostream& out,
                std::ostream& err) {
    // Lives on the heap until the function returns, because table and records below are references
    // into it.
    auto project = std::make_unique<ProjectDocument>();
    const ProjectReadInfo info = ParseProject(bytes, {}, project->table, project->records);
    // Both refusals come before the first write to out, so a file that cannot be used leaves that
    // stream empty instead of holding half a JSON object.
    if (!info.recognised) {
        err << "tarvolin-cli dump: " << path << ": not a Tarvolin project\n";
        return kExitUsage;
    }
    if (!info.complete) {
        err << "tarvolin-cli dump: " << path
            << ": damaged project (it ends early or holds something unreadable)\n";
        return kExitUsage;
    }
    // Messages do not stop the dump. They go to err so that out holds nothing but JSON, and the
    // exit code stays kExitOk.
    for (const ProjectMessage& m : info.messages) {
        err << "tarvolin-cli dump: " << path << ": " << m.text << "\n";
    }
    const SymptomTableData& table = project->table;
    const ProjectRecords& records = project->records;

    out << "{\"type\":\"project\",\"signature\":" << info.signature << ",\"layout\":\""
        << layoutName(info.layout) << "\",\"version\":" << info.version
        << ",\"symptomCounter\":" << table.symptomCounter << ",\"entries\":[";
    // Entries are numbered from 1 up to and including count(), hence the comma test against 1. A
    // count of 0 prints an empty array.
    for (int e = 1; e <= table.count(); ++e) {
        const SymptomSlot& slot = table.entry(e);
        if (e > 1)
            out << ',';
        out << "{\"kind\":" << static_cast<int>(slot.kind) << ",\"params\":[";
        for (std::size_t i = 0; i < slot.params.size(); ++i) {
            if (i)
                out << ',';
            writeJsonNumber(out, slot.params[i]);
        }
        out << "],\"scene\":";
        writeJsonUniverse(out, slot.scene);
        out << ",\"chase\":";
        writeJsonChase(out, slot.chase);
        out << ",\"targetName\":";
        writeJsonString(out, slot.targetName);
        out << '}';
    }
    out << "],\"djButtons\":[";
    // The loop stops at the number of buttons the file held, not at the size of the record array:
    // with djButtonsRead at 3, indexes 0 to 2 are printed, and with 0 the array is empty.
    for (int i = 0; i < info.djButtonsRead; ++i) {
        const DjButton& b = records.djButtons[static_cast<std::size_t>(i)];
        if (i)
            out << ',';
        writeJsonDjButton(out, b);
    }
    out << "],\"fixtures\":[";
    // Unlike the buttons, all kFixtures records are printed, so a fixture's place in the array is
    // its index.
    for (int i = 0; i < kFixtures; ++i) {
        const FixtureRecord& f = records.fixtures[static_cast<std::size_t>(i)];
        if (i)
            out << ',';
        out << "{\"firstAddress\":" << f.firstAddress << ",\"lastAddress\":" << f.lastAddress
            << ",\"name\":";
        writeJsonString(out, f.name);
        out << ",\"selected\":" << static_cast<int>(f.selected) << '}';
    }
    out << "],\"axisX\":";
    writeJsonUniverse(out, records.axis.axisX);
    out << ",\"axisY\":";
    writeJsonUniverse(out, records.axis.axisY);
    out << ",\"djFile\":";
    writeJsonString(out, records.djFilePath);
    out << ",\"toolTips\":{";
    // Channels without a tip are skipped, so the index cannot tell whether a comma is due; this
    // flag can. Tips at indexes 4 and 9 alone print as {"4":"...","9":"..."}, with no comma before
    // the 4.
    bool first = true;
    for (int c = 0; c < kDmxChannels; ++c) {
        const std::string& tip = records.toolTips[static_cast<std::size_t>(c)];
        if (tip.empty())
            continue;
        if (!first)
            out << ',';
        first = false;
        // JSON keys must be strings, so the index is put in quotes. It counts from 0, which makes
        // the first channel "0".
        out << '"' << c << "\":";
        writeJsonString(out, tip);
    }
    out << "}}\n";
    return kExitOk;
}

}  // namespace tarvolin::cli
