// JSON of the machine settings file config.dat: its thirty fields by name and the kept tail.
#include "cli_args.h"
#include "cli_dump.h"
#include "cli_json.h"
#include "persistence/config_file.h"
#include "persistence/text_codepage.h"

namespace tarvolin::cli {

// Parses the whole file first and rejects it before anything reaches `out`, so a bad file leaves
// no half document. The numbers are printed in the order of the table below and the tail follows
// as a string. The field names need no JSON escaping and are written as they stand; the tail can
// hold any text and goes through writeJsonString.
int dumpConfig(const std::string& path, std::string_view bytes, std::ostream& out,
               std::ostream& err) {
    ConfigParseInfo info;
    const ConfigData c = ParseConfig(bytes, &info);
    // Nineteen numbers are enough: a file with 18 is refused, while one with 19 is printed with
    // all thirty names, the fields not read showing what ParseConfig left in them. A damaged extra
    // count is refused however many numbers were read.
    if (info.fieldsRead < 19 || info.extraCountDamaged) {
        err << "tarvolin-cli dump: " << path << ": not a config.dat, or damaged (only "
            << info.fieldsRead << " of its numbers could be read)\n";
        return kExitUsage;
    }
    const std::pair<const char*, std::int32_t> fields[] = {
        {"soundDevice", c.soundDevice},
        {"inputLine", c.inputLine},
        {"inputVolume", c.inputVolume},
        {"autoVolume", c.autoVolume},
        {"warningsOn", c.warningsOn},
        {"statisticsInterval", c.statisticsInterval},
        {"autoRun", c.autoRun},
        {"outputMode", c.outputMode},
        {"autoEqualizer", c.autoEqualizer},
        {"maxGain", c.maxGain},
        {"autoRestart", c.autoRestart},
        {"adaptThreshold", c.adaptThreshold},
        {"ledSignals", c.ledSignals},
        {"reserveInput", c.reserveInput},
        {"silenceLimit", c.silenceLimit},
        {"parallelPort", c.parallelPort},
        {"out1Id", c.out1Id},
        {"inId", c.inId},
        {"extraCount", c.extraCount},
        {"numKeyboard", c.numKeyboard},
        {"out2Id", c.out2Id},
        {"filterOn", c.filterOn},
        {"rejectValue", c.rejectValue},
        {"rejectSlot", c.rejectSlot},
        {"receiveCount", c.receiveCount},
        {"receiveFirst", c.receiveFirst},
        {"out1First", c.out1First},
        {"out1Last", c.out1Last},
        {"out2First", c.out2First},
        {"out2Last", c.out2Last},
    };
    out << "{\"type\":\"config\"";
    for (const auto& [name, value] : fields)
        out << ",\"" << name << "\":" << value;
    out << ",\"tail\":";
    // The tail is held in Windows-1250 and is converted before it is quoted: the byte E8, a c with
    // a caron, becomes the UTF-8 bytes C4 8D.
    writeJsonString(out, Windows1250ToUtf8(c.configTail));
    out << "}\n";
    return kExitOk;
}

}  // namespace tarvolin::cli
