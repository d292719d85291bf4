// The 16 fixtures of the patch: named blocks of consecutive DMX channels that the scene window's
// faders can drive together. Owned by the main window and stored in the project.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarvolin {

inline constexpr int kFixtures = 16;

struct FixtureRecord {
    std::int32_t firstAddress = -1;  // first DMX channel 1..512; -1 while never set
    std::int32_t lastAddress = 512;  // last DMX channel, inclusive
    std::string name;                // UTF-8 caption
    std::uint8_t selected = 0;       // the fixture's button is selected in the scene window

    bool operator==(const FixtureRecord&) const = default;
};

using FixtureRecords = std::array<FixtureRecord, kFixtures>;

// The state of a new project: address -1, last 512, "Fixtures 1" .. "Fixtures 16", not selected.
inline void ResetFixturesForNewProject(FixtureRecords& fixtures) {
    for (int i = 0; i < kFixtures; ++i) {
        fixtures[i] = FixtureRecord{};
        fixtures[i].name = "Fixtures " + std::to_string(i + 1);
    }
}

inline FixtureRecords NewProjectFixtures() {
    FixtureRecords fixtures;
    ResetFixturesForNewProject(fixtures);
    return fixtures;
}

}  // namespace tarvolin
