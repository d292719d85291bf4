// The network outputs and the sACN component id survive a save and a load of the settings file.
#include "dmx/network_settings.h"

#include <gtest/gtest.h>

#include "persistence/settings_file.h"

namespace tarvolin {
namespace {

// Checks the text form of network outputs, alone and inside the settings. Settings are loaded from
// an empty file, filled from parsed lines, stored, serialized and read back through a second
// SettingsFile, so what is compared has passed through text. Loading reports through its arguments
// whether it made a new component id and which lines it could not use.
TEST(NetworkSettings, OutputsAndTheComponentIdRoundTrip) {
    SettingsFile file;
    bool generated = false;
    std::vector<std::string> problems;
    NetworkSettings first = LoadNetworkSettings(file, generated, problems);
    EXPECT_TRUE(generated);  // a new machine gets its id once
    NetworkOutputConfig art, sacn;
    ASSERT_EQ(ParseNetworkOutput("artnet 10.0.0.5:17 257 256", art), "");
    ASSERT_EQ(ParseNetworkOutput("sacn multicast:3", sacn), "");
    first.outputs = {art, sacn};
    first.sacnPriority = 150;
    StoreNetworkSettings(file, first);

    SettingsFile reread;
    reread.parse(file.serialize());
    // `generated` still holds true from the first load, so this load has to set it to false
    // itself.
    NetworkSettings second = LoadNetworkSettings(reread, generated, problems);
    EXPECT_FALSE(generated);
    EXPECT_EQ(second.cid, first.cid);
    EXPECT_EQ(second.sacnPriority, 150);
    ASSERT_EQ(second.outputs.size(), 2u);
    EXPECT_EQ(FormatNetworkOutput(second.outputs[0]), "artnet 10.0.0.5:17 257 256");
    EXPECT_EQ(FormatNetworkOutput(second.outputs[1]), "sacn multicast:3 1 512");
    EXPECT_TRUE(problems.empty());
}

TEST(NetworkSettings, UnreadableOutputsAreSkippedWithAReason) {
    SettingsFile file;
    // The second line's window would end at 500 + 100 - 1 = 599, past channel 512; the window 257
    // 256 in the test above ends exactly there.
    file.setText(kNetworkSection, "Outputs",
                 "dmxnet 1.2.3.4\nartnet 10.0.0.1:0 500 100\nsacn 10.0.0.2:9\n");
    bool generated = false;
    std::vector<std::string> problems;
    NetworkSettings s = LoadNetworkSettings(file, generated, problems);
    ASSERT_EQ(s.outputs.size(), 1u);
    EXPECT_EQ(s.outputs[0].universe, 9);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("unknown network protocol"), std::string::npos);
    EXPECT_NE(problems[1].find("does not fit"), std::string::npos);
}

// The options after the channel window: each line read and written back as it was, or refused
// with what is wrong.
TEST(NetworkSettings, OutputOptionsRoundTripOrAreRefused) {
    struct Case {
        const char* line;
        const char* written;  // nullptr: refused
        const char* problem;
    };
    // An empty `written` means the line comes back unchanged. Universe 0.0.3 comes back as the
    // single number 0 * 256 + 0 * 16 + 3 = 3, and priority 0 is kept as a value of its own.
    const Case cases[] = {
        {"sacn multicast:7 1 512 priority=150 interface=eth1", "", ""},
        {"artnet 10.0.0.5:0.0.3 1 16 off", "artnet 10.0.0.5:3 1 16 off", ""},
        {"sacn 10.0.0.2:9 1 512 priority=0", "", ""},
        {"sacn multicast:1 1 512 priority=201", nullptr, "priority '201' is not 0..200"},
        {"sacn multicast:1 1 512 priority=", nullptr, "priority '' is not 0..200"},
        {"artnet 10.0.0.5:1 1 512 loud", nullptr, "unknown option 'loud'"},
    };
    for (const Case& c : cases) {
        NetworkOutputConfig config;
        const std::string error = ParseNetworkOutput(c.line, config);
        // Has to come before *c.written is read below, since a refused case holds a null pointer
        // there.
        if (!c.written) {
            EXPECT_NE(error.find(c.problem), std::string::npos) << c.line << ": " << error;
            continue;
        }
        ASSERT_EQ(error, "") << c.line;
        EXPECT_EQ(FormatNetworkOutput(config), *c.written ? c.written : c.line);
    }
    NetworkOutputConfig sacn;
    // Relies on the line with priority and interface staying first in the table.
    ASSERT_EQ(ParseNetworkOutput(cases[0].line, sacn), "");
    EXPECT_EQ(sacn.priority, 150);
    EXPECT_EQ(sacn.interfaceName, "eth1");
    EXPECT_TRUE(sacn.enabled);
}

}  // namespace
}  // namespace tarvolin
