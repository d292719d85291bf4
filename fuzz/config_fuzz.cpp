// config.dat: any bytes read without fault, and what is read writes into a file that reads back
// to the same values and writes again to the same bytes (the tail included).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "persistence/config_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvolin::fuzz::silenceUserMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvolin;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ConfigData first = ParseConfig(bytes);
    fuzz::require(first.outputMode <= 4, "an output mode above 4 reads as 0");
    fuzz::require(first.silenceLimit >= 20, "a silence limit below 20 reads as 14000");
    fuzz::require(!first.configTail.empty() && first.configTail[0] == '\n',
                  "the tail starts with a line feed");
    const std::string written = SerializeConfig(first);
    ConfigParseInfo info;
    const ConfigData second = ParseConfig(written, &info);
    fuzz::require(info.fieldsRead == 30, "a written config.dat has all thirty fields");
    fuzz::require(second.configTail == first.configTail, "the tail stays the same");
    fuzz::require(SerializeConfig(second) == written, "a written config.dat writes again the same");
    return 0;
}
