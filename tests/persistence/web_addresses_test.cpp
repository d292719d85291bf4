/*
 * Checks how the homepage and online help addresses are taken from parsed settings, with a
 * built-in default standing in for each value that is not an acceptable http or https address.
 */
#include "persistence/web_addresses.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(WebAddresses, SettingsNameThePagesAndAnythingButAWebAddressGivesTheDefault) {
    struct Case {
        const char* settings;
        const char* homepage;
        const char* onlineHelp;
    };
    // The scheme matches in either case and the address is kept as written. A scheme with nothing
    // after it, a space or line break inside, a value that is not text, and a name outside [Web]
    // each lead to the default.
    const Case cases[] = {
        {"", kDefaultHomepage, kDefaultOnlineHelp},
        {"[Web]\nHomepage=\"https://lights.example/home\"\nOnlineHelp=\"HTTP://lights.example/"
         "m\"\n",
         "https://lights.example/home", "HTTP://lights.example/m"},
        // A file, another program or a scheme handler must not be reachable through the setting.
        {"[Web]\nHomepage=\"/usr/bin/xterm\"\nOnlineHelp=\"file:///etc/passwd\"\n",
         kDefaultHomepage, kDefaultOnlineHelp},
        {"[Web]\nHomepage=\"javascript:alert(1)\"\nOnlineHelp=\"https://\"\n", kDefaultHomepage,
         kDefaultOnlineHelp},
        {"[Web]\nHomepage=\"https://a.example/ -x\"\nOnlineHelp=\"https://a.example/\\n\"\n",
         kDefaultHomepage, kDefaultOnlineHelp},
        {"[Web]\nHomepage=int:5\n[TarvolinReg]\nOnlineHelp=\"https://elsewhere.example/\"\n",
         kDefaultHomepage, kDefaultOnlineHelp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        SettingsFile settings;
        settings.parse(c.settings);
        const WebAddresses addresses = ReadWebAddresses(settings);
        EXPECT_EQ(addresses.homepage, c.homepage);
        EXPECT_EQ(addresses.onlineHelp, c.onlineHelp);
    }
}

}  // namespace
}  // namespace tarvolin
