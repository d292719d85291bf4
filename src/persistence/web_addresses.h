// The program's web pages (the "Homepage" link of the About window and the online manual of
// "Online Help"), kept in the settings file so an installation can point them elsewhere:
//
//     [Web]
//     Homepage="https://tarvolin.example/"
//     OnlineHelp="https://tarvolin.example/manual/"
#pragma once

#include <string>
#include <string_view>

#include "persistence/settings_file.h"

namespace tarvolin {

inline constexpr const char* kWebSection = "Web";
inline constexpr const char* kHomepageValue = "Homepage";
inline constexpr const char* kOnlineHelpValue = "OnlineHelp";
inline constexpr const char* kDefaultHomepage = "https://tarvolin.example/";
inline constexpr const char* kDefaultOnlineHelp = "https://tarvolin.example/manual/";

struct WebAddresses {
    std::string homepage = kDefaultHomepage;
    std::string onlineHelp = kDefaultOnlineHelp;
};

// True for an "http://" or "https://" address without spaces or control characters.
bool IsWebAddress(std::string_view text);

// The addresses of the settings; a missing value, or one that is no web address, gives the
// default, so an edited settings file can never make a help command launch a program or a file.
WebAddresses ReadWebAddresses(const SettingsFile& settings);

}  // namespace tarvolin
