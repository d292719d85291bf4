/*
 * Converts between the bytes of the settings file and a ConfigData, and reads and writes that
 * file. Two tables of member pointers give the field order, and parsing and serializing both walk
 * them, so a field added or moved there changes both directions together. The fields between the
 * two tables, from the parallel port to the extra count, are handled by hand and must be kept in
 * the same order in both functions.
 */
#include "persistence/config_file.h"

#include <array>

#include "persistence/format_scanner.h"
#include "persistence/format_writer.h"
#include "persistence/safe_file_writer.h"
#include "platform/input_file.h"
#include "platform/user_messages.h"

namespace tarvolin {

namespace {

// The extra fields with the smallest E that carries each of them.
struct ExtraField {
    std::int32_t ConfigData::*field;
    // A count of 6 reads the same five fields as 5, a count of 7 adds the two receive fields, and
    // 8 to 10 add nothing until 11 brings the last four.
    std::int32_t neededCount;
};
constexpr std::array<ExtraField, 11> kExtraFields{{
    {&ConfigData::numKeyboard, 1},
    {&ConfigData::out2Id, 2},
    {&ConfigData::filterOn, 3},
    {&ConfigData::rejectValue, 4},
    {&ConfigData::rejectSlot, 5},
    {&ConfigData::receiveCount, 7},
    {&ConfigData::receiveFirst, 7},
    {&ConfigData::out1First, 11},
    {&ConfigData::out1Last, 11},
    {&ConfigData::out2First, 11},
    {&ConfigData::out2Last, 11},
}};

constexpr std::array<std::int32_t ConfigData::*, 15> kLeadingFields{
    &ConfigData::soundDevice, &ConfigData::inputLine,    &ConfigData::inputVolume,
    &ConfigData::autoVolume,  &ConfigData::warningsOn,   &ConfigData::statisticsInterval,
    &ConfigData::autoRun,     &ConfigData::outputMode,   &ConfigData::autoEqualizer,
    &ConfigData::maxGain,     &ConfigData::autoRestart,  &ConfigData::adaptThreshold,
    &ConfigData::ledSignals,  &ConfigData::reserveInput, &ConfigData::silenceLimit,
};

}  // namespace

// The numbers are taken strictly in file order, as the scanner only moves forward. A full file
// counts 15 leading fields, the port, two ids, the extra count and 11 extras, which makes 30.
ConfigData ParseConfig(std::string_view bytes, ConfigParseInfo* info) {
    ConfigData config;
    FormatScanner in(bytes);
    int read = 0;
    for (auto field : kLeadingFields)
        read += in.readInt(config.*field);
    if (config.outputMode > 4)
        config.outputMode = 0;
    // A limit of 19 becomes 14000, while 20 is kept.
    if (config.silenceLimit < 20)
        config.silenceLimit = 14000;
    read += in.readHex(config.parallelPort);
    read += in.readInt(config.out1Id);
    read += in.readInt(config.inId);

    std::int32_t extra = 0;
    read += in.readInt(extra);
    const bool damaged = extra > kConfigMaxExtraCount;
    if (damaged) {
        userMessages().show("file 'config.dat' error", "", MessageIcon::Information,
                            MessageButtons::Ok);
        // With the count at zero the loop below reads nothing, so the extra fields keep their
        // defaults and the numbers still in the file end up in the tail.
        extra = 0;
    }
    config.extraCount = extra;
    for (const ExtraField& f : kExtraFields) {
        if (extra >= f.neededCount)
            read += in.readInt(config.*f.field);
    }
    if (info) {
        info->fieldsRead = read;
        info->extraCountDamaged = damaged;
    }

    // Whatever follows the last number is kept as it is, behind one line feed; skipping the
    // white space first makes the text the same after any number of runs.
    in.skipWhitespace();
    const std::string_view rest = in.rest();
    std::string tail;
    tail.reserve(rest.size() + 1);
    // SerializeConfig puts this text straight after the last number's space. A tail "abc" is
    // stored as a line feed and "abc", written that way, and read back the same because the white
    // space before it is skipped.
    tail.push_back('\n');
    tail.append(rest);
    config.configTail = std::move(tail);
    return config;
}

std::string SerializeConfig(const ConfigData& config) {
    FormatWriter out;
    for (auto field : kLeadingFields)
        out.intSpace(config.*field);
    out.hexSpace(config.parallelPort);
    out.intSpace(config.out1Id);
    out.intSpace(config.inId);
    // The constant is written instead of config.extraCount because all eleven extra fields follow.
    // A file read with a count of 3 is therefore saved with 11, the fields it lacked holding their
    // current values.
    out.intSpace(kConfigExtraCount);
    for (const ExtraField& f : kExtraFields)
        out.intSpace(config.*f.field);
    out.text(config.configTail);
    return out.take();
}

std::string ConfigPath(const std::string& programDirectory) {
    // An empty directory gives the bare file name, which is relative to the current directory;
    // "data" and "data/" both give "data/config.dat".
    if (programDirectory.empty())
        return kConfigFileName;
    if (programDirectory.back() == '/')
        return programDirectory + kConfigFileName;
    return programDirectory + "/" + kConfigFileName;
}

ConfigReadResult ReadConfig(const std::string& programDirectory, ConfigData& config) {
    std::string bytes;
    std::string error;
    const FileReadStatus read =
        ReadRegularFile(ConfigPath(programDirectory), bytes, kMaxConfigFileBytes, error);
    if (read != FileReadStatus::Read) {
        // Something that is there but cannot be a config.dat says so; the defaults apply alike.
        userMessages().inform(read == FileReadStatus::CannotOpen ? "Config don't exist." : error,
                              "Load");
        // Whatever the caller had in config is replaced, so no earlier settings survive a failed
        // read. Missing is returned for every failure, including a file that exists but could not
        // be accepted.
        config = ConfigData{};
        return ConfigReadResult::Missing;
    }
    config = ParseConfig(bytes);
    return ConfigReadResult::Read;
}

ConfigReadResult ReadConfigIfPresent(const std::string& programDirectory, ConfigData& config) {
    std::string bytes;
    if (!ReadWholeFile(ConfigPath(programDirectory), bytes)) {
        config = ConfigData{};
        return ConfigReadResult::Missing;
    }
    // ParseConfig can still show its message about a damaged extra count here; only the one for a
    // missing file is left out.
    config = ParseConfig(bytes);
    return ConfigReadResult::Read;
}

bool WriteConfig(const std::string& programDirectory, const ConfigData& config) {
    if (!WriteFileSafely(ConfigPath(programDirectory), SerializeConfig(config))) {
        userMessages().inform("Config can't be save.", "Config");
        return false;
    }
    return true;
}

}  // namespace tarvolin
