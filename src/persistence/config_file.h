// "config.dat": the machine settings beside the program (sound device and input, volume,
// statistics, output mode, DMX interfaces and their channel windows, DMX input filter, no-signal
// watch, keyboard and LED options). A line of decimal numbers, each followed by one space (the
// parallel port in hexadecimal), then a free text kept unchanged from run to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvolin {

inline constexpr const char* kConfigFileName = "config.dat";
inline constexpr std::int32_t kConfigExtraCount = 11;  // extra fields this program writes
inline constexpr std::int32_t kConfigMaxExtraCount = 200;

// All thirty fields in file order. The values are kept as the file gives them (flags stay
// whole numbers; their owners test them for non-zero) except where reading corrects them: an
// output mode above 4 becomes 0 and a silence limit below 20 becomes 14000. Defaults are those
// of a missing file; the interface fields default to the DMX drivers' own defaults.
struct ConfigData {
    std::int32_t soundDevice = 0;         // 1: list position of the recording device
    std::int32_t inputLine = 0;           // 2: list position of the recording input
    std::int32_t inputVolume = 50;        // 3: "Input Volume Multiply" slider
    std::int32_t autoVolume = 1;          // 4: Auto Volume Adjusting
    std::int32_t warningsOn = 1;          // 5
    std::int32_t statisticsInterval = 0;  // 6: seconds, 0 = statistics off
    std::int32_t autoRun = 0;             // 7
    std::int32_t outputMode = 0;          // 8: 1..4, 0 lets the timing test decide
    std::int32_t autoEqualizer = 1;       // 9: "Auto Frequency Equalizer"
    std::int32_t maxGain = 0;             // 10: "Max. gain:", 0 = no limit
    std::int32_t autoRestart = 0;         // 11
    std::int32_t adaptThreshold = 600;    // 12
    std::int32_t ledSignals = 0;          // 13: "Enable LED Signals"
    std::int32_t reserveInput = -1;       // 14: alternative input line, -1 = none
    std::int32_t silenceLimit = 14000;    // 15: cycles of silence before the reserve input
    std::int32_t parallelPort = 0;        // 16: port address (hexadecimal in the file), 0 = none
    std::int32_t out1Id = 0;              // 17
    std::int32_t inId = 0;                // 18
    std::int32_t extraCount = kConfigExtraCount;  // 19: E as read (0 after a damaged count)
    std::int32_t numKeyboard = 0;                 // 20: E >= 1
    std::int32_t out2Id = 0;                      // 21: E >= 2
    std::int32_t filterOn = 1;                    // 22: E >= 3
    std::int32_t rejectValue = 0;                 // 23: E >= 4
    std::int32_t rejectSlot = 1;                  // 24: E >= 5
    std::int32_t receiveCount = 24;               // 25: E >= 7
    std::int32_t receiveFirst = 1;                // 26: E >= 7
    std::int32_t out1First = 1;                   // 27: E >= 11
    std::int32_t out1Last = 512;                  // 28
    std::int32_t out2First = 1;                   // 29
    std::int32_t out2Last = 512;                  // 30
    // Everything after the last number, as bytes, behind one line feed; empty for a missing
    // file. Nothing else uses it.
    std::string configTail;

    bool operator==(const ConfigData&) const = default;
};

enum class ConfigReadResult {
    Read,     // the file was present (short or damaged files leave defaults for what is missing)
    Missing,  // no file: the defaults
};

// How much of a config.dat could be read, for tools that must tell a damaged file from a good one.
struct ConfigParseInfo {
    int fieldsRead = 0;              // numbers read, 0..30 (19 + E as far as E allows)
    bool extraCountDamaged = false;  // E was above 200
};

// Parses the bytes of a config.dat. Shows "file 'config.dat' error" when the extra count is
// above 200 (and reads no extra fields then).
ConfigData ParseConfig(std::string_view bytes, ConfigParseInfo* info = nullptr);
// The bytes this program writes: fields 1..19 with E = 11, the eleven extra fields, the tail.
std::string SerializeConfig(const ConfigData& config);

std::string ConfigPath(const std::string& programDirectory);
// Thirty numbers and a free text: anything larger is not a config.dat.
inline constexpr std::size_t kMaxConfigFileBytes = std::size_t{1} << 20;

// Reads `programDirectory`/config.dat into `config`. A missing file shows "Config don't exist."
// (title "Load") and leaves the defaults. Window thread.
ConfigReadResult ReadConfig(const std::string& programDirectory, ConfigData& config);
// The same without the message, for programs where a missing file is the usual case.
ConfigReadResult ReadConfigIfPresent(const std::string& programDirectory, ConfigData& config);
// Replaces `programDirectory`/config.dat through a temporary file, so a failed write leaves the
// old file. On failure shows "Config can't be save." (title "Config") and returns false.
bool WriteConfig(const std::string& programDirectory, const ConfigData& config);

}  // namespace tarvolin
