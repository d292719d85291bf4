// Fixture definitions: any bytes are read without fault, and whatever is accepted can be patched
// (a maker, a model and modes of 1..512 named channels).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "scenes/fixture_definition.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvolin::fuzz::silenceUserMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvolin;
    const FixtureReadResult result =
        ParseFixtureDefinition(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result.ok) {
        fuzz::require(!result.error.empty(), "a refused definition says why");
        return 0;
    }
    const FixtureDefinition& definition = result.definition;
    fuzz::require(!definition.manufacturer.empty() && !definition.model.empty(),
                  "an accepted definition has a maker and a model");
    fuzz::require(!definition.modes.empty(), "an accepted definition has a mode");
    for (const FixtureMode& mode : definition.modes) {
        fuzz::require(!mode.channels.empty() && mode.channels.size() <= kMaxFixtureModeChannels,
                      "a mode fits one universe");
    }
    return 0;
}
