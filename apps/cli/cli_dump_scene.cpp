// JSON of scene and chase files.
#include "cli_args.h"
#include "cli_dump.h"
#include "cli_json.h"
#include "persistence/format_scanner.h"
#include "scenes/scene_files.h"

namespace tarvolin::cli {

int dumpScene(const std::string& path, std::string_view bytes, std::ostream& out,
              std::ostream& err) {
    // The program loads any text as a scene; a file whose first entry is not a number is not one.
    FormatScanner probe(bytes);
    // Only the success of this read matters. DecodeScene gets the same bytes and starts again from
    // their beginning.
    std::int32_t first = 0;
    if (!probe.readInt(first)) {
        err << "tarvolin-cli dump: " << path << ": not a scene file\n";
        return kExitUsage;
    }
    // Starts as all zeros, so a value the decoder leaves untouched prints as 0.
    DmxUniverse scene{};
    DecodeScene(bytes, scene);
    out << "{\"type\":\"scene\",\"values\":";
    writeJsonUniverse(out, scene);
    out << "}\n";
    return kExitOk;
}

int dumpChase(const std::string& path, std::string_view bytes, std::ostream& out,
              std::ostream& err) {
    ChaseData chase;
    AxisChannelSets axis;
    // A chase can decode successfully without axis sets, so their presence is reported apart from
    // the return value.
    bool axisFound = false;
    if (!DecodeChase(bytes, chase, &axis, &axisFound)) {
        err << "tarvolin-cli dump: " << path << ": not a chase file, or it ends inside a column\n";
        return kExitUsage;
    }
    out << "{\"type\":\"chase\",\"columns\":";
    writeJsonChaseColumns(out, chase);
    out << ",\"times\":";
    writeJsonChaseTimes(out, chase);
    out << ",\"axisX\":";
    // Printing null keeps a chase without axis sets distinct from one whose sets are all zeros,
    // and both keys are there either way.
    if (axisFound) {
        writeJsonUniverse(out, axis.axisX);
    } else {
        out << "null";
    }
    out << ",\"axisY\":";
    if (axisFound) {
        writeJsonUniverse(out, axis.axisY);
    } else {
        out << "null";
    }
    out << "}\n";
    return kExitOk;
}

}  // namespace tarvolin::cli
