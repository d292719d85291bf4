// settings.ini (window placements and other per-user values): any bytes parse without fault, every
// value found can be looked up as each kind, and what is kept writes a file that parses back to
// the same settings and writes again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "persistence/settings_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvolin::fuzz::silenceUserMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvolin;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SettingsFile first;
    first.parse(bytes);
    const std::string written = first.serialize();
    SettingsFile second;
    second.parse(written);
    fuzz::require(second.serialize() == written, "a written settings file writes again the same");

    // The first line of each section and key the input names, looked up as every kind of value.
    std::string section;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        if (line.size() >= 2 && line.front() == '[') {
            section.assign(line.substr(1, line.find(']') == std::string_view::npos
                                              ? line.size() - 1
                                              : line.find(']') - 1));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, equals);
        fuzz::require(first.binary(section, name) == second.binary(section, name),
                      "a binary value reads back the same");
        fuzz::require(first.integer(section, name) == second.integer(section, name),
                      "a number reads back the same");
        fuzz::require(first.text(section, name) == second.text(section, name),
                      "a text reads back the same");
    }
    return 0;
}
