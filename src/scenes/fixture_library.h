// The fixture definitions installed on this machine: the library folder of the Debian package
// "qlcplus-data" and the user's own definitions in ~/.qlcplus/fixtures. Read on the window thread
// when the operator asks for them (never on the cycle thread), searched by maker and model.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "scenes/fixture_definition.h"

namespace tarvolin {

inline constexpr const char* kSystemFixtureFolder = "/usr/share/qlcplus/fixtures";

// The system folder, then the user's ".qlcplus/fixtures" under `home` (left out when `home` is
// empty).
std::vector<std::string> StandardFixtureFolders(std::string_view home);

// StandardFixtureFolders of the HOME environment variable.
std::vector<std::string> StandardFixtureFolders();

class FixtureLibrary {
public:
    // Reads every ".qxf" file below each folder (folders that do not exist are left out). A file
    // that cannot be read is skipped with one line on `warnings`. A later folder's definition of
    // the same maker and model replaces an earlier one, so the user's own copy wins.
    static FixtureLibrary Load(const std::vector<std::string>& folders, std::ostream& warnings);

    // Sorted by maker, then model, ignoring case.
    const std::vector<FixtureDefinition>& definitions() const { return definitions_; }
    int skipped() const { return skipped_; }

    // The definitions whose "maker model" contains every word of `text`, ignoring case; all of
    // them for an empty text.
    std::vector<const FixtureDefinition*> search(std::string_view text) const;

private:
    std::vector<FixtureDefinition> definitions_;
    int skipped_ = 0;
};

}  // namespace tarvolin
