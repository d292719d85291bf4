// The network outputs and the sACN component id survive a save and a load of the settings file.
#include "dmx/network_settings.h"

#include <gtest/gtest.h>

#include "persistence/settings_file.h"

namespace tarvolin {
namespace {

TEST(NetworkSettings, OutputsAndTheComponentIdRoundTrip) {
    SettingsFile file;
    bool generated = false;
    std::vector<std::string> problems;
    NetworkSettings first = LoadNetworkSettings(file, generated, problems);
    EXPECT_TRUE(generated);  // a new machine gets its id once
    NetworkOutputConfig art, sacn;
    // Universe 17, then the first channel and the count: 257 and 256 fill the frame exactly up to
    // channel 512.
    ASSERT_EQ(ParseNetworkOutput("artnet 10.0.0.5:17 257 256", art), "");
    ASSERT_EQ(ParseNetworkOutput("sacn multicast:3", sacn), "");
    first.outputs = {art, sacn};
    first.sacnPriority = 150;
    StoreNetworkSettings(file, first);

    SettingsFile reread;
    // Goes through the text form, so the second load sees only what was really written.
    reread.parse(file.serialize());
    NetworkSettings second = LoadNetworkSettings(reread, generated, problems);
    // The load must set the flag back itself, as it is still true from the first one.
    EXPECT_FALSE(generated);
    EXPECT_EQ(second.cid, first.cid);
    EXPECT_EQ(second.sacnPriority, 150);
    ASSERT_EQ(second.outputs.size(), 2u);
    EXPECT_EQ(FormatNetworkOutput(second.outputs[0]), "artnet 10.0.0.5:17 257 256");
    // The window was not given for this output; the defaults 1 and 512 are written out.
    EXPECT_EQ(FormatNetworkOutput(second.outputs[1]), "sacn multicast:3 1 512");
    EXPECT_TRUE(problems.empty());
}

TEST(NetworkSettings, UnreadableOutputsAreSkippedWithAReason) {
    SettingsFile file;
    // The first line has an unknown protocol. The second would end at channel 500 + 100 - 1 = 599,
    // beyond 512. The third must still load after the two refusals, and problems keep the order of
    // the lines.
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

}  // namespace
}  // namespace tarvolin
