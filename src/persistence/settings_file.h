// The per-user settings beside "config.dat" (window placements today, more later): a small text
// file of named sections holding named, typed values, written through a temporary file.
//
//     [TarvolinReg]
//     WindowPos_Main=hex:2c000000000000000100000000...
//     SomeNumber=int:42
//     SomeText="a \"quoted\" text\n"
//
// Binary values are "hex:" and an even number of hexadecimal digits, numbers "int:" and a
// decimal 64-bit integer, texts a double-quoted string with \\ \" \n \r \t escapes. Blank lines
// and lines starting with '#' or ';' are ignored. Names are case-sensitive and may not contain
// '=', '[' , ']' or line breaks. Unknown sections and values are kept when the file is saved.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvolin {

inline constexpr const char* kSettingsFileName = "settings.ini";
inline constexpr const char* kSettingsSection = "TarvolinReg";
// 1 while the analysis takes the newest 512 samples instead of the newest complete block.
inline constexpr const char* kLowLatencyAnalysis = "LowLatencyAnalysis";
// Configuration -> "Ableton Link": "off", "follow" or "lead".
inline constexpr const char* kAbletonLink = "AbletonLink";
inline constexpr const char* kWindowPosMain = "WindowPos_Main";
inline constexpr const char* kWindowPosInfoBar = "WindowPos_InfoBar";
inline constexpr const char* kWindowPosOutputDmx = "WindowPos_OutputDMX";
inline constexpr const char* kWindowPosDjControl = "WindowPos_DJControl";

class SettingsFile {
public:
    using Binary = std::vector<std::uint8_t>;
    using Value = std::variant<Binary, std::int64_t, std::string>;

    enum class LoadResult {
        Read,     // the file was read; lines that could not be understood were skipped
        Missing,  // no file: empty settings
    };

    // Replaces the contents with those of the file at `path`. Window thread.
    LoadResult load(const std::string& path);
    // Writes through a temporary file in the same folder; false leaves the old file as it was.
    bool save(const std::string& path) const;

    void parse(std::string_view text);
    std::string serialize() const;

    std::optional<Binary> binary(std::string_view section, std::string_view name) const;
    std::optional<std::int64_t> integer(std::string_view section, std::string_view name) const;
    std::optional<std::string> text(std::string_view section, std::string_view name) const;

    // False (and nothing stored) for a name or section that the file could not hold.
    bool setBinary(std::string_view section, std::string_view name, const Binary& value);
    bool setInteger(std::string_view section, std::string_view name, std::int64_t value);
    bool setText(std::string_view section, std::string_view name, std::string_view value);
    bool remove(std::string_view section, std::string_view name);

    bool empty() const { return sections_.empty(); }

    static std::string PathIn(const std::string& programDirectory);

private:
    struct Entry {
        std::string name;
        Value value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const Value* find(std::string_view section, std::string_view name) const;
    bool set(std::string_view section, std::string_view name, Value value);

    std::vector<Section> sections_;
};

// The platform's window-placement record as the registry held it: length (44), flags, show
// command, minimised position, maximised position and normal rectangle, eleven little-endian
// 32-bit words.
struct WindowPlacement {
    std::uint32_t length = 44;
    std::uint32_t flags = 0;
    std::uint32_t showCommand = 1;
    std::int32_t minX = -1, minY = -1;
    std::int32_t maxX = -1, maxY = -1;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    static constexpr std::size_t kBytes = 44;
    std::array<std::uint8_t, kBytes> encode() const;
    // Nothing for a value of another length.
    static std::optional<WindowPlacement> decode(const SettingsFile::Binary& bytes);

    bool operator==(const WindowPlacement&) const = default;
};

// Reads or stores one of the "WindowPos_*" values of the "TarvolinReg" section.
std::optional<WindowPlacement> ReadWindowPlacement(const SettingsFile& settings,
                                                   std::string_view valueName);
void StoreWindowPlacement(SettingsFile& settings, std::string_view valueName,
                          const WindowPlacement& placement);

}  // namespace tarvolin
