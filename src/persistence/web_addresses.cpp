/*
 * Reads two page addresses from the settings and checks each one, falling back to its own default
 * separately, so one bad value does not affect the other.
 */
#include "persistence/web_addresses.h"

#include <cctype>

namespace tarvolin {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the prefix must be passed in lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

std::string addressOr(const SettingsFile& settings, const char* name, const char* fallback) {
    const auto text = settings.text(kWebSection, name);
    return text && IsWebAddress(*text) ? *text : std::string(fallback);
}

}  // namespace

bool IsWebAddress(std::string_view text) {
    std::size_t rest = 0;
    if (startsWithNoCase(text, "https://"))
        rest = 8;
    else if (startsWithNoCase(text, "http://"))
        rest = 7;
    else
        return false;
    if (text.size() == rest)
        return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 letters are accepted. As signed characters they would
        // be negative and fail the first test.
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

WebAddresses ReadWebAddresses(const SettingsFile& settings) {
    WebAddresses addresses;
    addresses.homepage = addressOr(settings, kHomepageValue, kDefaultHomepage);
    addresses.onlineHelp = addressOr(settings, kOnlineHelpValue, kDefaultOnlineHelp);
    return addresses;
}

}  // namespace tarvolin
