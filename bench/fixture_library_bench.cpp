// Reading the fixture library, as the Fixture Setting does each time "From library…" opens it:
// one moving-head definition from text, the installed library (when the package is there) and
// a search over it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "scenes/fixture_library.h"

namespace tarvolin {
namespace {

// The mode refers to channels by name, so each name in its list has to match a Channel element
// above. The two Color capabilities split the byte range without a gap, 0 to 127 and 128 to 255.
const char* kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<FixtureDefinition xmlns="http://www.qlcplus.org/FixtureDefinition">
 <Manufacturer>Testlight</Manufacturer><Model>Head 8</Model><Type>Moving Head</Type>
 <Channel Name="Pan" Preset="PositionPan"/><Channel Name="Tilt" Preset="PositionTilt"/>
 <Channel Name="Dimmer" Preset="IntensityMasterDimmer"/>
 <Channel Name="Color"><Group Byte="0">Colour</Group>
  <Capability Min="0" Max="127">White</Capability><Capability Min="128" Max="255">Red</Capability>
 </Channel>
 <Mode Name="4 Channel"><Channel Number="0">Pan</Channel><Channel Number="1">Tilt</Channel>
  <Channel Number="2">Dimmer</Channel><Channel Number="3">Color</Channel></Mode>
</FixtureDefinition>)";

void BM_ParseOneDefinition(benchmark::State& state) {
    // Converted to a string once, before the loop, so that copying the literal is not timed with
    // the parsing.
    const std::string text = kHead;
    for (auto _ : state) {
        FixtureReadResult result = ParseFixtureDefinition(text);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ParseOneDefinition);

void BM_LoadInstalledLibrary(benchmark::State& state) {
    // A missing folder marks the run as skipped with a message, and the return keeps the loop from
    // starting. Otherwise the timing would describe a load with no installed library behind it.
    if (!std::filesystem::is_directory(kSystemFixtureFolder)) {
        state.SkipWithError("package qlcplus-data is not installed");
        return;
    }
    // Declared outside the loop because each library is destroyed at the end of its pass; the
    // count from the last pass is what the counter reports.
    std::size_t definitions = 0;
    for (auto _ : state) {
        // A new stream for each pass keeps warning text from piling up across iterations. Creating
        // it and destroying the library both fall within the measured time.
        std::ostringstream warnings;
        const FixtureLibrary library = FixtureLibrary::Load({kSystemFixtureFolder}, warnings);
        definitions = library.definitions().size();
        benchmark::DoNotOptimize(definitions);
    }
    state.counters["definitions"] = static_cast<double>(definitions);
}
BENCHMARK(BM_LoadInstalledLibrary)->Unit(benchmark::kMillisecond);

void BM_SearchInstalledLibrary(benchmark::State& state) {
    if (!std::filesystem::is_directory(kSystemFixtureFolder)) {
        state.SkipWithError("package qlcplus-data is not installed");
        return;
    }
    std::ostringstream warnings;
    // Loading once ahead of the loop leaves only the search and the release of its result in the
    // timing.
    const FixtureLibrary library = FixtureLibrary::Load({kSystemFixtureFolder}, warnings);
    for (auto _ : state) {
        auto found = library.search("led par");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchInstalledLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvolin
